#pragma once

#include "CCoordinateCalculator.h"

#include <QList>

// The response of a channel: the sum in dB of its member calculators.
// The members are not owned.
class CChannelCalculator : public CCoordinateCalculator
{
public:
    CChannelCalculator() = default;

    double responseAt(double hz) override;
    virtual void addCalculator(CCoordinateCalculator *member);

protected:
    QList<CCoordinateCalculator *> m_calculators;
};
