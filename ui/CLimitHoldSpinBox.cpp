#include "CLimitHoldSpinBox.h"

CLimitHoldSpinBox::CLimitHoldSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("([0-9]+)(\\s*)(ms)?"), parent)
{
}

QString CLimitHoldSpinBox::textFromValue(int value) const { return QString::number(value); }

// A text without a number reads as 0.
int CLimitHoldSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const double n = firstGroup(text, &group) ? readNumber(group) : 0.0;
    return boundedTrunc(n);
}
