#include "CChannelCalculator.h"

double CChannelCalculator::responseAt(double hz)
{
    double sum = 0.0;
    for (CCoordinateCalculator *member : m_calculators)
        if (member)
            sum += member->responseAt(hz);
    return sum;
}

void CChannelCalculator::addCalculator(CCoordinateCalculator *member)
{
    m_calculators.append(member);
}
