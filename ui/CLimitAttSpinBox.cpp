#include "CLimitAttSpinBox.h"

CLimitAttSpinBox::CLimitAttSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("([0-9]+)(\\s*)(dB/s)?"), parent)
{
}

QString CLimitAttSpinBox::textFromValue(int value) const { return QString::number(qint64(value) + 1); }

// A text without a number reads as 0.
int CLimitAttSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const double n = firstGroup(text, &group) ? readNumber(group) : 0.0;
    return boundedTrunc(n - 1.0);
}
