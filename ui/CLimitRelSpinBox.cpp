/*
 * Shows the limiter release as ten times the value plus 10 dB/s, and reads typed text back
 * truncated to whole tens.
 */
#include "CLimitRelSpinBox.h"

#include <cmath>

CLimitRelSpinBox::CLimitRelSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("([0-9]+)(\\s*)(dB/s)?"), parent)
{
}

// The 64-bit product cannot overflow for any int value.
QString CLimitRelSpinBox::textFromValue(int value) const { return QString::number(qint64(value) * 10 + 10); }

// A text without a number reads as 0.
int CLimitRelSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const double n = firstGroup(text, &group) ? readNumber(group) : 0.0;
    // "35" gives trunc(3.5) - 1 = 2, which shows back as "30".
    return boundedTrunc(std::trunc(n / 10.0) - 1.0);
}
