#pragma once

#include "CAudioCurve.h"

// The frequency/level grid of the response plot, drawn straight onto the
// painter through the curve's calculator.
class CCoordinateCurve : public CAudioCurve
{
public:
    CCoordinateCurve() = default;

    void draw(QPainter *painter) override;
};
