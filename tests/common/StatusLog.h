#pragma once

#include "ICommStatus.h"

#include <QStringList>

// Status sink that keeps every text.
struct StatusLog : ICommStatus
{
    QStringList texts;
    void notifyTextChanged(QString text) override { texts.append(text); }
};
