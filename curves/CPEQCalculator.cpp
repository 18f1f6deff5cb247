/*
 * Turns one EQ band's type, frequency, gain and Q into a cached power curve over the frequency
 * grid. setParameters rebuilds the curve, and responseAt and gridPower read it. While the band is
 * bypassed, the stored curve is left untouched and both readers report a flat response.
 */
#include "CPEQCalculator.h"

#include "CSectionCascade.h"

#include <algorithm>

namespace {

// The band's filter; an empty chain when the parameters make none.
CSectionCascade bandFilter(int type, double hz, double dB, double q)
{
    CSectionCascade chain;
    BiquadSection section;
    bool ok;
    switch (type) {
    case 0:
        ok = BiquadSection::highShelf(hz, dB, section);
        break;
    case 1:
        ok = BiquadSection::lowShelf(hz, dB, section);
        break;
    default:
        ok = BiquadSection::peaking(hz, dB, q, section);
        break;
    }
    // A rejected design leaves the chain empty, and an empty chain's power is 1 at every index.
    if (ok)
        chain.add(section);
    return chain;
}

} // namespace

CPEQCalculator::CPEQCalculator()
{
    std::fill(m_power, m_power + FrequencyTableSize, 1.0);
}

double CPEQCalculator::gainOfIndex(int index)
{
    // Gain indices are tenths of a dB centred on 120: index 120 gives 0 dB, and 150 gives +3.0 dB.
    return (index - 120) / 10.0;
}

double CPEQCalculator::responseAt(double hz)
{
    const int i = indexOfFreq(hz);
    return m_bypass ? 0.0 : CSectionCascade::toDecibels(m_power[i]);
}

const double *CPEQCalculator::gridPower()
{
    if (m_bypass)
        return CSectionCascade::flatPower();
    // Null means some entry lies at or beyond the power limits, so the raw array would not match
    // the limited decibels.
    return m_powerInRange ? m_power : nullptr;
}

void CPEQCalculator::setParameters(double hz, double dB, double q)
{
    m_freq = hz;
    m_gain = dB;
    m_q = q;
    if (m_bypass)
        return;
    m_powerInRange = bandFilter(m_type, hz, dB, q).fillPower(m_power);
}

double CPEQCalculator::shapeAt(int index, double hz, double dB, double q) const
{
    return bandFilter(m_type, hz, dB, q).levelAt(index);
}
