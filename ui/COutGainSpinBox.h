#pragma once

#include "CParamSpinBox.h"

// An output or input gain index (80 = 0 dB, 0.5 dB steps), shown in dB.
class COutGainSpinBox : public CParamSpinBox
{
public:
    explicit COutGainSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
