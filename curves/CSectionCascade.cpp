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
    static const double floorPower = std::pow(10.0, FloorDb / 10.0);
    static const double ceilingPower = std::pow(10.0, CeilingDb / 10.0);
    if (!(magnitudeSquared > floorPower))    // also catches NaN
        return FloorDb;
    if (magnitudeSquared >= ceilingPower)
        return CeilingDb;
    return 10.0 * std::log10(magnitudeSquared);
}

void CSectionCascade::fill(double values[FrequencyTableSize]) const
{
    if (m_count == 0) {
        std::fill(values, values + FrequencyTableSize, 0.0);
        return;
    }
    const double *t = tanTable();
    for (int i = 0; i < FrequencyTableSize; ++i) {
        double power = 1.0;
        for (int s = 0; s < m_count; ++s)
            power *= m_sections[s].magnitudeSquared(t[i]);
        values[i] = toDecibels(power);
    }
}

double CSectionCascade::levelAt(int index) const
{
    const double t = gridTan(index);
    double power = 1.0;
    for (int s = 0; s < m_count; ++s)
        power *= m_sections[s].magnitudeSquared(t);
    return m_count == 0 ? 0.0 : toDecibels(power);
}
