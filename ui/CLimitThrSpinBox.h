#pragma once

#include "CParamSpinBox.h"

// Limiter threshold: the value less 20, in dBV.
class CLimitThrSpinBox : public CParamSpinBox
{
public:
    explicit CLimitThrSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
