#pragma once

#include "CParamSpinBox.h"

// A delay in samples at 48 kHz, shown in milliseconds, metres or feet. The
// box's own text always reads back as its current value, so confirming an
// unchanged text never moves the delay.
class CDelaySpinBox : public CParamSpinBox
{
public:
    explicit CDelaySpinBox(QWidget *parent = nullptr);

    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    // DelayUnit: 0 ms, 1 m, 2 ft. Changes the suffix and the accepted unit
    // word; the value in samples stays.
    virtual void setUnit(int unit);

    int unit() const;

private:
    int m_unit;
};
