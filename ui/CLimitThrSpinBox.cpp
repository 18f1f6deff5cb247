#include "CLimitThrSpinBox.h"

CLimitThrSpinBox::CLimitThrSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("((\\-)?[0-9]+)(\\s*)(dBV)?"), parent)
{
}

QString CLimitThrSpinBox::textFromValue(int value) const { return QString::number(qint64(value) - 20); }

// A text without a number reads as 0.
int CLimitThrSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const double n = firstGroup(text, &group) ? readNumber(group) : 0.0;
    return boundedTrunc(n + 20.0);
}
