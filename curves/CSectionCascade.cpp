#include "CSectionCascade.h"

#include <algorithm>
#include <cmath>

namespace {

const double *tanTable()
{
    static const struct Table {
        double t[FrequencyTableSize];
        Table()
        {
            const double pi = 3.14159265358979323846;
            for (int i = 0; i < FrequencyTableSize; ++i) {
                const double hz = i < FrequencyTableFirstHertz ? FrequencyTable[i] / 10.0
                                                               : double(FrequencyTable[i]);
                t[i] = std::tan(pi * hz / BiquadSection::SampleRate);
            }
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

double CSectionCascade::toDecibels(double magnitudeSquared)
{
    constexpr double floorPower = 1e-20;    // FloorDb
    constexpr double ceilingPower = 1e20;   // CeilingDb
    if (!(magnitudeSquared > floorPower))    // also catches NaN
        return FloorDb;
    if (magnitudeSquared >= ceilingPower)
        return CeilingDb;
    // 10 log10(x), through the faster natural logarithm
    return 4.3429448190325182 * std::log(magnitudeSquared);
}

void CSectionCascade::fill(double values[FrequencyTableSize]) const
{
    if (m_count == 0) {
        std::fill(values, values + FrequencyTableSize, 0.0);
        return;
    }
    // Section by section over the whole grid, so the inner loop vectorises.
    const double *t = tanTable();
    double power[FrequencyTableSize];
    std::fill(power, power + FrequencyTableSize, 1.0);
    for (int s = 0; s < m_count; ++s) {
        const BiquadSection section = m_sections[s];
        for (int i = 0; i < FrequencyTableSize; ++i)
            power[i] *= section.magnitudeSquared(t[i]);
    }
    for (int i = 0; i < FrequencyTableSize; ++i)
        values[i] = toDecibels(power[i]);
}

double CSectionCascade::levelAt(int index) const
{
    const double t = gridTan(index);
    double power = 1.0;
    for (int s = 0; s < m_count; ++s)
        power *= m_sections[s].magnitudeSquared(t);
    return m_count == 0 ? 0.0 : toDecibels(power);
}
