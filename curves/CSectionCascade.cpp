#include "CSectionCascade.h"

#include <algorithm>
#include <cmath>

namespace {

// tan(w / 2) of the grid, padded by a copy of the last entry to an even
// count, so that the loops over it run in whole vector steps.
constexpr int PaddedSize = FrequencyTableSize + FrequencyTableSize % 2;

const double *tanTable()
{
    static const struct Table {
        double t[PaddedSize];
        Table()
        {
            const double pi = 3.14159265358979323846;
            for (int i = 0; i < FrequencyTableSize; ++i)
                t[i] = std::tan(pi * frequencyOfIndex(i) / BiquadSection::SampleRate);
            for (int i = FrequencyTableSize; i < PaddedSize; ++i)
                t[i] = t[FrequencyTableSize - 1];
        }
    } table;
    return table.t;
}

} // namespace

bool CSectionCascade::add(const BiquadSection &section)
{
    if (m_count >= MaxSections)
        return false;
    m_sections[m_count++] = section;
    return true;
}

double CSectionCascade::gridTan(int index)
{
    return tanTable()[std::clamp(index, 0, FrequencyTableSize - 1)];
}

const double *CSectionCascade::flatPower()
{
    static const struct Flat {
        double p[FrequencyTableSize];
        Flat() { std::fill(p, p + FrequencyTableSize, 1.0); }
    } flat;
    return flat.p;
}

double CSectionCascade::decibels(double power)
{
    // 10 log10(x), through the faster natural logarithm
    return 4.3429448190325182 * std::log(power);
}

double CSectionCascade::toDecibels(double magnitudeSquared)
{
    if (!(magnitudeSquared > FloorPower))    // also catches NaN
        return FloorDb;
    if (magnitudeSquared >= CeilingPower)
        return CeilingDb;
    return decibels(magnitudeSquared);
}

void CSectionCascade::fill(double values[FrequencyTableSize]) const
{
    if (m_count == 0) {
        std::fill(values, values + FrequencyTableSize, 0.0);
        return;
    }
    fillPower(values);
    for (int i = 0; i < FrequencyTableSize; ++i)
        values[i] = toDecibels(values[i]);
}

bool CSectionCascade::fillPower(double power[FrequencyTableSize]) const
{
    // Section by section over the whole (padded) grid: the inner loop has
    // a fixed even count and no branch, so the compiler runs it two points
    // per vector instruction, divisions included.
    const double *t = tanTable();
    double acc[PaddedSize];
    std::fill(acc, acc + PaddedSize, 1.0);
    for (int s = 0; s < m_count; ++s) {
        const BiquadSection section = m_sections[s];
        for (int i = 0; i < PaddedSize; ++i)
            acc[i] *= section.magnitudeSquared(t[i]);
    }
    std::copy(acc, acc + FrequencyTableSize, power);
    bool inRange = true;
    for (int i = 0; i < FrequencyTableSize; ++i)
        inRange &= acc[i] > FloorPower && acc[i] < CeilingPower;
    return inRange;
}

double CSectionCascade::levelAt(int index) const
{
    const double t = gridTan(index);
    double power = 1.0;
    for (int s = 0; s < m_count; ++s)
        power *= m_sections[s].magnitudeSquared(t);
    return m_count == 0 ? 0.0 : toDecibels(power);
}
