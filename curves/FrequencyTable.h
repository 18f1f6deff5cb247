#pragma once

#include <QtGlobal>

// The fixed frequency grid: every frequency of the unit is an index into it.
// Entries below FrequencyTableFirstHertz are tenths of a hertz, the rest
// whole hertz.
constexpr int FrequencyTableSize = 395;
constexpr int FrequencyTableFirstHertz = 119;

extern const quint32 FrequencyTable[FrequencyTableSize];
