#pragma once

#include <QtGlobal>

// The fixed frequency grid: every frequency of the unit is an index into it.
// Entries below FrequencyTableFirstHertz are tenths of a hertz, the rest
// whole hertz.
constexpr int FrequencyTableSize = 395;
constexpr int FrequencyTableFirstHertz = 119;

extern const quint32 FrequencyTable[FrequencyTableSize];

// The grid in hertz, in table order (FrequencyTableSize entries).
const double *frequencyTableHertz();

// Hertz of a grid index; indices outside the grid are taken to its ends.
double frequencyOfIndex(int index);

// The first grid index whose frequency is at or above hz; the last index
// when none is (above the grid, or not a number).
int indexOfFrequency(double hz);
