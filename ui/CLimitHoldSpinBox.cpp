#include "CLimitHoldSpinBox.h"

CLimitHoldSpinBox::CLimitHoldSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("([0-9]+)(\\s*)(ms)?"), parent)
{
}

QString CLimitHoldSpinBox::textFromValue(int value) const { return QString::number(value); }

// A text without a number, or one beyond the int range, reads as 0.
int CLimitHoldSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const int n = firstGroup(text, &group) ? readInt(group) : 0;
    return boundedTrunc(double(n));
}
