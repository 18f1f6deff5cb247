#pragma once

#include "CParamSpinBox.h"

// Limiter attack: the value plus 1, in dB/s.
class CLimitAttSpinBox : public CParamSpinBox
{
public:
    explicit CLimitAttSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
