/*
 * Builds crossover filters as cascades of biquad and first-order sections and caches their power
 * curve over the grid. A slope type indexes SlopeShapes, which gives the family, the order and,
 * for single-section types, the Q. design expands that row into sections, using the Butterworth
 * pole formula, the Bessel tables, or two identical Butterworth chains for Linkwitz-Riley.
 * setHighPass and setLowPass skip unchanged settings and otherwise rebuild. Both write the same
 * m_power, so the curve holds whichever filter was built last.
 */
#include "CXoverCalculator.h"

#include "CSectionCascade.h"

#include <algorithm>
#include <cmath>

namespace {

enum class Family { Butterworth, Bessel, LinkwitzRiley, Flat, SingleQ };

// One row per slope type. The order counts poles, so the dB label is six times the order, e.g.
// order 4 gives 24 dB. For Linkwitz-Riley the order is per half, so order 2 also gives 24 dB.
struct SlopeShape
{
    Family family;
    int order;     // prototype order (Link-Riley: of each Butterworth half)
    double q;      // single-section types only
};

// Indexed by slope type, in the order of the slope list.
const SlopeShape SlopeShapes[CXoverCalculator::SlopeTypeCount] = {
    {Family::Butterworth, 1, 0.0},    // 6dB Butterworth
    {Family::Bessel, 2, 0.0},         // 12dB Bessel
    {Family::Butterworth, 2, 0.0},    // 12dB Butterworth
    {Family::Bessel, 3, 0.0},         // 18dB Bessel
    {Family::Butterworth, 3, 0.0},    // 18dB Butterworth
    {Family::Bessel, 4, 0.0},         // 24dB Bessel
    {Family::Butterworth, 4, 0.0},    // 24dB Butterworth
    {Family::LinkwitzRiley, 2, 0.0},  // 24dB Link-Riley
    {Family::Bessel, 8, 0.0},         // 48dB Bessel
    {Family::Butterworth, 8, 0.0},    // 48dB Butterworth
    {Family::LinkwitzRiley, 4, 0.0},  // 48dB Link-Riley
    {Family::Flat, 0, 0.0},           // FLAT THRU
    {Family::SingleQ, 2, 0.5},        // 12dB/Q=0.5 ...
    {Family::SingleQ, 2, 0.6},
    {Family::SingleQ, 2, 0.7},
    {Family::SingleQ, 2, 0.8},
    {Family::SingleQ, 2, 0.9},
    {Family::SingleQ, 2, 1.0},
    {Family::SingleQ, 2, 1.1},
    {Family::SingleQ, 2, 1.2},
    {Family::SingleQ, 2, 1.3},
    {Family::SingleQ, 2, 1.4},
    {Family::SingleQ, 2, 1.5},
    {Family::SingleQ, 2, 1.6},
    {Family::SingleQ, 2, 1.7},
    {Family::SingleQ, 2, 1.8},
    {Family::SingleQ, 2, 1.9},
    {Family::SingleQ, 2, 2.0},        // ... 12dB/Q=2.0
};

// Sections of the Bessel low-pass prototypes normalised to -3 dB at 1 rad/s:
// natural frequency and Q of each pole pair, Q 0 for the real pole.
struct PrototypeSection
{
    double w0;
    double q;
};

const PrototypeSection Bessel2[] = {{1.2720196495140685, 0.5773502691896258}};
const PrototypeSection Bessel3[] = {{1.3226757999104444, 0.0},
                                    {1.4476171331469865, 0.6910466258250713}};
const PrototypeSection Bessel4[] = {{1.4301715599939893, 0.5219345816689801},
                                    {1.6033575162169713, 0.8055382818416660}};
const PrototypeSection Bessel8[] = {{1.7784659117746590, 0.5059910693974700},
                                    {1.8320926011985925, 0.5596091647957911},
                                    {1.9531957590220752, 0.7108520744416981},
                                    {2.1887262305274510, 1.2256694254081704}};

template <int N>
bool addSections(const PrototypeSection (&sections)[N], double hz, bool highPass,
                 CSectionCascade &out)
{
    // Stops at the first section that prototype rejects; sections already added stay in the chain
    // until design clears it.
    for (const PrototypeSection &p : sections) {
        BiquadSection s;
        if (!BiquadSection::prototype(hz, p.w0, p.q, highPass, s))
            return false;
        out.add(s);
    }
    return true;
}

// Butterworth of the given order: pole pairs of Q 1 / (2 sin((2k - 1) pi / 2n))
// at 1 rad/s, and a real pole when the order is odd.
bool addButterworth(int order, double hz, bool highPass, CSectionCascade &out)
{
    const double pi = 3.14159265358979323846;
    BiquadSection s;
    // For order 4, k = 1 gives q = 1 / (2 sin(pi/8)) ≈ 1.3066 and k = 2 gives 1 / (2 sin(3pi/8)) ≈
    // 0.5412.
    for (int k = 1; k <= order / 2; ++k) {
        const double q = 1.0 / (2.0 * std::sin((2 * k - 1) * pi / (2.0 * order)));
        if (!BiquadSection::prototype(hz, 1.0, q, highPass, s))
            return false;
        out.add(s);
    }
    // An odd order adds a real pole, passed as Q 0, so order 3 gives one pair of Q 1.0 and one
    // real section.
    if (order % 2) {
        if (!BiquadSection::prototype(hz, 1.0, 0.0, highPass, s))
            return false;
        out.add(s);
    }
    return true;
}

bool addBessel(int order, double hz, bool highPass, CSectionCascade &out)
{
    switch (order) {
    case 2: return addSections(Bessel2, hz, highPass, out);
    case 3: return addSections(Bessel3, hz, highPass, out);
    case 4: return addSections(Bessel4, hz, highPass, out);
    case 8: return addSections(Bessel8, hz, highPass, out);
    // Only orders 2, 3, 4 and 8 have tables; any other order fails, and design then empties the
    // chain.
    default: return false;
    }
}

} // namespace

void CXoverCalculator::design(double hz, int type, bool highPass, CSectionCascade &out)
{
    // The chain is cleared first, so a caller's chain never keeps sections from an earlier design,
    // even when the type is out of range.
    out.clear();
    if (type < 0 || type >= SlopeTypeCount)
        return;
    const SlopeShape &shape = SlopeShapes[type];
    bool ok = true;
    switch (shape.family) {
    case Family::Flat:
        break;
    case Family::Butterworth:
        ok = addButterworth(shape.order, hz, highPass, out);
        break;
    case Family::LinkwitzRiley:
        // Adding the same Butterworth sections twice squares the response. Type 10 (order 4)
        // therefore yields four biquads, and type 7 yields two.
        ok = addButterworth(shape.order, hz, highPass, out)
             && addButterworth(shape.order, hz, highPass, out);
        break;
    case Family::Bessel:
        ok = addBessel(shape.order, hz, highPass, out);
        break;
    case Family::SingleQ: {
        BiquadSection s;
        ok = highPass ? BiquadSection::highPass(hz, shape.q, s)
                      : BiquadSection::lowPass(hz, shape.q, s);
        if (ok)
            out.add(s);
        break;
    }
    }
    // Any failed step discards the partial sections, so an unusable frequency gives a flat curve
    // rather than part of a slope.
    if (!ok)
        out.clear();
}

CXoverCalculator::CXoverCalculator()
{
    std::fill(m_power, m_power + FrequencyTableSize, 1.0);
}

double CXoverCalculator::responseAt(double hz)
{
    // Reads the cached power at the grid index for hz and limits it to the -200 to 200 dB range.
    return CSectionCascade::toDecibels(m_power[indexOfFreq(hz)]);
}

const double *CXoverCalculator::gridPower()
{
    return m_powerInRange ? m_power : nullptr;
}

void CXoverCalculator::setHighPass(double hz, int type)
{
    // The comparison is exact. The stored types start at -1, outside 0..27, so the first call with
    // any valid type always rebuilds.
    if (hz == m_hpFreq && type == m_hpType)
        return;
    m_hpType = type;
    m_hpFreq = hz;
    buildHighPass();
}

void CXoverCalculator::setLowPass(double hz, int type)
{
    if (hz == m_lpFreq && type == m_lpType)
        return;
    m_lpType = type;
    m_lpFreq = hz;
    buildLowPass();
}

void CXoverCalculator::buildHighPass()
{
    CSectionCascade chain;
    design(m_hpFreq, m_hpType, true, chain);
    // Overwrites the shared curve, so building the high-pass replaces whatever the low-pass built.
    m_powerInRange = chain.fillPower(m_power);
}

void CXoverCalculator::buildLowPass()
{
    CSectionCascade chain;
    design(m_lpFreq, m_lpType, false, chain);
    m_powerInRange = chain.fillPower(m_power);
}
