#pragma once

#include <QString>

// Sink of progress and result texts.
class ICommStatus
{
public:
    virtual void notifyTextChanged(QString text) = 0;

protected:
    ~ICommStatus() = default;
};
