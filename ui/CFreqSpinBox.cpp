/*
 * Converts between a frequency index and its Hz text through frequencyOfIndex, using one decimal
 * for indices below FrequencyTableFirstHertz.
 */
#include "CFreqSpinBox.h"

#include "FrequencyTable.h"

CFreqSpinBox::CFreqSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("(([0-9]+(\\.))?[0-9]*)(\\s*)(Hz)?"), parent)
{
}

QString CFreqSpinBox::textFromValue(int value) const
{
    const int index = qBound(0, value, FrequencyTableSize - 1);
    return printfFixed(frequencyOfIndex(index), index < FrequencyTableFirstHertz ? 1 : 0);
}

int CFreqSpinBox::valueFromText(const QString &text) const
{
    QString group;
    // Only a number at the text's start counts; without one the text reads as 0 Hz.
    const double n = firstGroup(text, &group) ? readNumber(group) : 0.0;
    for (int i = 0; i < FrequencyTableSize; ++i)
        if (frequencyOfIndex(i) >= n)
            return i;
    // A frequency above the last grid point gives FrequencyTableSize, one past the last index.
    return FrequencyTableSize;
}
