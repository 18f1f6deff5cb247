#pragma once

#include "CParamSpinBox.h"

// Limiter hold: the value itself, in ms.
class CLimitHoldSpinBox : public CParamSpinBox
{
public:
    explicit CLimitHoldSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
