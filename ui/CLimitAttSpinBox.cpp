#include "CLimitAttSpinBox.h"

CLimitAttSpinBox::CLimitAttSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("([0-9]+)(\\s*)(dB/s)?"), parent)
{
}

QString CLimitAttSpinBox::textFromValue(int value) const { return QString::number(qint64(value) + 1); }

// A text without a number, or one beyond the int range, reads as 0.
int CLimitAttSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const int n = firstGroup(text, &group) ? readInt(group) : 0;
    return boundedTrunc(double(n) - 1.0);
}
