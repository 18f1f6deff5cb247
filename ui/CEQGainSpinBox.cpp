/*
 * Converts between an EQ gain index and its dB text, 0.1 dB per step with 0 dB at 120.
 */
#include "CEQGainSpinBox.h"

CEQGainSpinBox::CEQGainSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("((\\-)?([0-9]+(\\.))?[0-9]*)(\\s*)(dB)"), parent)
{
}

QString CEQGainSpinBox::textFromValue(int value) const { return fixed((value - 120) / 10.0, 1); }

int CEQGainSpinBox::valueFromText(const QString &text) const
{
    QString group;
    // A lone minus sign, or a text without the dB word, keeps the current value.
    if (!firstGroup(text, &group) || group == QLatin1String("-"))
        return value();
    // "-3.5 dB" gives -35 + 120 = 85, which shows back as "-3.5".
    return boundedTrunc(readNumber(group) * 10.0 + 120.0);
}
