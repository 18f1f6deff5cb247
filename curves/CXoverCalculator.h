#pragma once

#include "CCoordinateCalculator.h"
#include "FrequencyTable.h"

class CSectionCascade;

// Response of a crossover high-pass or low-pass filter of one of the 28
// slope types over the frequency grid. Both builders write the one curve.
class CXoverCalculator : public CCoordinateCalculator
{
public:
    static constexpr int SlopeTypeCount = 28;

    CXoverCalculator();

    double responseAt(double hz) override;
    const double *gridPower() override;
    // Rebuild only when the frequency or the type differs from the stored one.
    virtual void setHighPass(double hz, int type);
    virtual void setLowPass(double hz, int type);

    void buildHighPass();
    void buildLowPass();

    // The filter of a slope type at hz as a chain of sections; empty (flat)
    // for "FLAT THRU", for types outside 0..27 and for unusable frequencies.
    static void design(double hz, int type, bool highPass, CSectionCascade &out);

protected:
    double m_hpFreq = 10.1;
    int m_hpType = -1;
    double m_lpFreq = 20200.0;
    int m_lpType = -1;
    // |H|^2 of the filter at every grid index; 1 (flat) until built.
    double m_power[FrequencyTableSize];
    bool m_powerInRange = true;   // no entry of m_power is limited
};
