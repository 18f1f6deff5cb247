#include "CChannelCalculator.h"

#include "CSectionCascade.h"

// The sum in dB of the members is the level of the product of their
// powers, so a member that keeps its power on the grid costs one lookup
// and the whole sum one logarithm. Members without grid powers add their
// own level.
double CChannelCalculator::responseAt(double hz)
{
    int index = -1;
    double product = 1.0;
    int factors = 0;
    double sum = 0.0;
    for (CCoordinateCalculator *member : qAsConst(m_calculators)) {
        if (!member)
            continue;
        const double *power = member->gridPower();
        if (!power) {
            sum += member->responseAt(hz);
            continue;
        }
        if (index < 0)
            index = indexOfFreq(hz);
        product *= power[index];
        // Each factor lies within 1e-20..1e20, so eight of them stay well
        // inside the range of a double; a longer list is taken in parts.
        if (++factors == 8) {
            sum += CSectionCascade::decibels(product);
            product = 1.0;
            factors = 0;
        }
    }
    if (factors > 0)
        sum += CSectionCascade::decibels(product);
    return sum;
}

void CChannelCalculator::addCalculator(CCoordinateCalculator *member)
{
    m_calculators.append(member);
}
