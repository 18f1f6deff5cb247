#pragma once

#include "CParamSpinBox.h"

// A frequency as an index into FrequencyTable, shown in Hz (tenths below
// 101 Hz). A typed frequency goes to the first grid point not below it.
class CFreqSpinBox : public CParamSpinBox
{
public:
    explicit CFreqSpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};
