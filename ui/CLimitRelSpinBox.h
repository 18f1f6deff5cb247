#pragma once

#include "CParamSpinBox.h"

// Limiter release: ten times the value plus 10, in dB/s.
class CLimitRelSpinBox : public CParamSpinBox
{
public:
    explicit CLimitRelSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
