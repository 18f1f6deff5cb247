#pragma once

#include <QtGlobal>

// The fixed frequency grid: every frequency of the unit is an index into it.
// Entries below FrequencyTableFirstHertz are tenths of a hertz, the rest
// whole hertz.
constexpr int FrequencyTableSize = 395;
constexpr int FrequencyTableFirstHertz = 119;

extern const quint32 FrequencyTable[FrequencyTableSize];

// The grid in hertz, in table order.
extern const double (&FrequencyTableHertz)[FrequencyTableSize];

// Hertz of a grid index; indices outside the grid are taken to its ends.
inline double frequencyOfIndex(int index)
{
    return FrequencyTableHertz[index < 0 ? 0
                               : index >= FrequencyTableSize ? FrequencyTableSize - 1
                                                             : index];
}

// The first grid index whose frequency is at or above hz; the last index
// when none is (above the grid, or not a number).
inline int indexOfFrequency(double hz)
{
    if (hz != hz)
        return FrequencyTableSize - 1;
    // Lower bound without branches on the data: the steps are fixed by the
    // size, each keeps or moves the base by a conditional select.
    const double *base = FrequencyTableHertz;
    int n = FrequencyTableSize;
    while (n > 1) {
        const int half = n / 2;
        base = base[half - 1] < hz ? base + half : base;
        n -= half;
    }
    const int index = int(base - FrequencyTableHertz) + (*base < hz ? 1 : 0);
    return index < FrequencyTableSize ? index : FrequencyTableSize - 1;
}
