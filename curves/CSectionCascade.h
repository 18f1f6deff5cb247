#pragma once

#include "BiquadSection.h"
#include "FrequencyTable.h"

// A chain of filter sections evaluated over the frequency grid.
class CSectionCascade
{
public:
    static constexpr int MaxSections = 16;
    // Magnitudes are kept between these levels (1e-20 and 1e20 in power),
    // so every value is finite.
    static constexpr double FloorDb = -200.0;
    static constexpr double CeilingDb = 200.0;
    static constexpr double FloorPower = 1e-20;
    static constexpr double CeilingPower = 1e20;

    void clear() { m_count = 0; }
    // Appends a section; false (and nothing added) when the chain is full.
    bool add(const BiquadSection &section);
    int count() const { return m_count; }

    // 20 log10 |H| of the whole chain at every grid frequency; an empty
    // chain gives 0 dB.
    void fill(double values[FrequencyTableSize]) const;
    // |H|^2 of the whole chain at every grid frequency, not limited; an
    // empty chain gives 1. toDecibels() of an entry is fill()'s value.
    // True when every entry lies strictly between FloorPower and
    // CeilingPower, where toDecibels() limits nothing.
    bool fillPower(double power[FrequencyTableSize]) const;
    // The same at one grid index (clamped to the grid).
    double levelAt(int index) const;

    // tan(w / 2) of grid entry index, w = 2 pi f / sample rate.
    static double gridTan(int index);
    static double toDecibels(double magnitudeSquared);
    // 10 log10 of a power, without toDecibels()'s limits.
    static double decibels(double power);
    // The power of a flat response (1) at every grid index.
    static const double *flatPower();

private:
    BiquadSection m_sections[MaxSections];
    int m_count = 0;
};
