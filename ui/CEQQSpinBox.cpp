#include "CEQQSpinBox.h"

#include "QFactorTable.h"

CEQQSpinBox::CEQQSpinBox(QWidget *parent)
    : CParamSpinBox(QStringLiteral("([0-9]+\\.)?[0-9]*"), parent)
{
}

QString CEQQSpinBox::textFromValue(int value) const
{
    return fixed(QFactorTable[qBound(0, value, QFactorTableSize - 1)], 2);
}

// The whole text is the number: the box has no unit word.
int CEQQSpinBox::valueFromText(const QString &text) const
{
    const double n = readNumber(text);
    for (int i = 0; i < QFactorTableSize; ++i)
        if (n <= QFactorTable[i])
            return i;
    return QFactorTableSize;
}
