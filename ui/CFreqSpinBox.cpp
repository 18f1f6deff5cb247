#include "CFreqSpinBox.h"

#include "FrequencyTable.h"

namespace {

// Hz of a grid index, held to the table.
double hertzOf(int index)
{
    index = qBound(0, index, FrequencyTableSize - 1);
    const quint32 e = FrequencyTable[index];
    return index < FrequencyTableFirstHertz ? e / 10.0 : double(e);
}

} // namespace

CFreqSpinBox::CFreqSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("(([0-9]+(\\.))?[0-9]*)(\\s*)(Hz)?"), parent)
{
}

QString CFreqSpinBox::textFromValue(int value) const
{
    const int index = qBound(0, value, FrequencyTableSize - 1);
    return printfFixed(hertzOf(index), index < FrequencyTableFirstHertz ? 1 : 0);
}

int CFreqSpinBox::valueFromText(const QString &text) const
{
    QString group;
    const double n = firstGroup(text, &group) ? readNumber(group) : 0.0;
    for (int i = 0; i < FrequencyTableSize; ++i)
        if (hertzOf(i) >= n)
            return i;
    return FrequencyTableSize;
}
