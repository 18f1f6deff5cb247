#include "CCoordinateCurve.h"

#include "CCoordinateCalculator.h"
#include "PixelClamp.h"

#include <QPainter>
#include <QPen>

namespace {

const double GridFrequencies[] = {
    10, 20, 30, 40, 50, 60, 70, 80, 90,
    100, 200, 300, 400, 500, 600, 700, 800, 900,
    1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000,
    10000, 20000, 30000};
const double GridLevels[] = {-40, -30, -20, -10, 0, 20, 10};

// Grid lines are axis-parallel, so holding their ends far off-screen does not
// change what is visible.
int safe(int v)
{
    return PixelClamp::bounded(v, -PixelClamp::Limit, PixelClamp::Limit);
}

} // namespace

void CCoordinateCurve::draw(QPainter *painter)
{
    CCoordinateCalculator *calc = m_pCalculator;
    if (!painter || !calc)
        return;

    QPen pen(lineColour());
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter->setPen(pen);

    const int bottom = safe(calc->yOfLevel(-40.0));
    const int top = safe(calc->yOfLevel(20.0));
    for (double hz : GridFrequencies) {
        const int x = safe(calc->xOfFreq(hz));
        painter->drawLine(x, bottom, x, top);
    }
    const int left = safe(calc->xOfFreq(0.0));
    const int right = safe(calc->xOfFreq(20200.0));
    for (double dB : GridLevels) {
        const int y = safe(calc->yOfLevel(dB));
        painter->drawLine(left, y, right, y);
    }
}
