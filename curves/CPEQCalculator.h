#pragma once

#include "CCoordinateCalculator.h"
#include "FrequencyTable.h"

// Response of one EQ band (peaking, high shelf or low shelf) over the
// frequency grid, computed once per parameter change.
class CPEQCalculator : public CCoordinateCalculator
{
public:
    CPEQCalculator();

    double gainOfIndex(int index) override;
    double responseAt(double hz) override;
    const double *gridPower() override;

    // Stores the parameters and, unless bypassed, recomputes the curve for
    // m_type. Parameters that make no filter give a flat curve.
    void setParameters(double hz, double dB, double q);
    // The band's level at one grid index for the given parameters and m_type.
    double shapeAt(int index, double hz, double dB, double q) const;

    int m_type = 2;          // 0 High-Shelf, 1 Low-Shelf, anything else PEQ
    bool m_bypass = false;

protected:
    double m_freq = 0.0;
    double m_gain = 0.0;
    double m_q = 0.0;
    // |H|^2 of the band at every grid index; 1 (flat) until computed.
    double m_power[FrequencyTableSize];
    bool m_powerInRange = true;   // no entry of m_power is limited
};
