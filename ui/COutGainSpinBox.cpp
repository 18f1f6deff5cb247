/*
 * Converts between a gain index and its dB text, 0.5 dB per step with 0 dB at 80.
 */
#include "COutGainSpinBox.h"

COutGainSpinBox::COutGainSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("((\\-)?([0-9]+(\\.))?[0-9]*)(\\s*)(dB)"), parent)
{
}

QString COutGainSpinBox::textFromValue(int value) const { return fixed((value - 80) * 0.5, 1); }

int COutGainSpinBox::valueFromText(const QString &text) const
{
    QString group;
    // A lone minus sign, or a text without the dB word, keeps the current value.
    if (!firstGroup(text, &group) || group == QLatin1String("-"))
        return value();
    // "-3.2 dB" gives 73.6, which truncates to 73 and shows back as "-3.5".
    return boundedTrunc(2.0 * readNumber(group) + 80.0);
}
