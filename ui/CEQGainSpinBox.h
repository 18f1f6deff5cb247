#pragma once

#include "CParamSpinBox.h"

// An EQ gain index (120 = 0 dB, 0.1 dB steps), shown in dB; the unit word
// is part of every accepted text.
class CEQGainSpinBox : public CParamSpinBox
{
public:
    explicit CEQGainSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
