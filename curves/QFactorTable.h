#pragma once

// Q value of each EQ Q index 0..100; index 16 (Q 3.0) is the default.
constexpr int QFactorTableSize = 101;
constexpr int QFactorDefaultIndex = 16;

extern const double QFactorTable[QFactorTableSize];
