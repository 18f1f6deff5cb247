#include "CLimitThrSpinBox.h"

CLimitThrSpinBox::CLimitThrSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("((\\-)?[0-9]+)(\\s*)(dBV)?"), parent)
{
}

QString CLimitThrSpinBox::textFromValue(int value) const { return QString::number(qint64(value) - 20); }

// A text without a number, or one beyond the int range, reads as 0.
int CLimitThrSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const int n = firstGroup(text, &group) ? readInt(group) : 0;
    return boundedTrunc(double(n) + 20.0);
}
