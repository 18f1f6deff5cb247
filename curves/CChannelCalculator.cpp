#include "CChannelCalculator.h"

#include "CSectionCascade.h"

#include <cmath>

namespace {

// 10 log10, unlimited, the way toDecibels() takes it.
double decibels(double power)
{
    return 4.3429448190325182 * std::log(power);
}

} // namespace

// The sum in dB of the members is the level of the product of their
// powers, so members that keep their power on the grid cost one lookup
// each and the whole sum one logarithm. A member power outside the range
// toDecibels() keeps is limited there; such a member, and every member
// without grid powers, adds its own level as before.
double CChannelCalculator::responseAt(double hz)
{
    constexpr double floorPower = 1e-20;    // CSectionCascade::FloorDb
    constexpr double ceilingPower = 1e20;   // CSectionCascade::CeilingDb
    int index = -1;
    double product = 1.0;
    double sum = 0.0;
    for (CCoordinateCalculator *member : m_calculators) {
        if (!member)
            continue;
        const double *power = member->gridPower();
        if (!power) {
            sum += member->responseAt(hz);
            continue;
        }
        if (index < 0)
            index = indexOfFreq(hz);
        const double p = power[index];
        if (p > floorPower && p < ceilingPower) {
            product *= p;
            // Taken out before a long list could leave the range of a double.
            if (!(product > 1e-250 && product < 1e250)) {
                sum += decibels(product);
                product = 1.0;
            }
        } else {
            sum += CSectionCascade::toDecibels(p);
        }
    }
    if (product != 1.0)
        sum += decibels(product);
    return sum;
}

void CChannelCalculator::addCalculator(CCoordinateCalculator *member)
{
    m_calculators.append(member);
}
