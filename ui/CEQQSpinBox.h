#pragma once

#include "CParamSpinBox.h"

// An EQ Q as an index into QFactorTable; a typed Q goes to the first table
// entry not below it.
class CEQQSpinBox : public CParamSpinBox
{
public:
    explicit CEQQSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
