#include "CCoordinateCalculator.h"

#include "FrequencyTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Grid frequencies in hertz, in table order.
const double *gridHertz()
{
    static const struct Grid {
        double hz[FrequencyTableSize];
        Grid()
        {
            for (int i = 0; i < FrequencyTableSize; ++i)
                hz[i] = i < FrequencyTableFirstHertz ? FrequencyTable[i] / 10.0
                                                     : double(FrequencyTable[i]);
        }
    } grid;
    return grid.hz;
}

// Truncates toward zero like a cast, but keeps huge values and NaN defined.
int toPixel(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -1.0e6, 1.0e6));
}

} // namespace

CCoordinateCalculator::~CCoordinateCalculator() = default;

int CCoordinateCalculator::xOfFreq(double hz)
{
    const int lo = indexOfFreq(m_freqMin);
    const int hi = indexOfFreq(m_freqMax);
    if (hi == lo)
        return m_xOffset;
    const double scale = m_width / double(hi - lo);
    return toPixel((indexOfFreq(hz) - lo) * scale + m_xOffset);
}

int CCoordinateCalculator::yOfLevel(double dB)
{
    if (std::isnan(dB))
        dB = m_levelMin;
    const double factor = m_height / (m_levelMax - m_levelMin);
    return toPixel(m_height - ((dB - m_levelMin) * factor + m_yOffset));
}

int CCoordinateCalculator::xOfIndex(int index)
{
    return xOfFreq(freqOfIndex(index));
}

double CCoordinateCalculator::freqOfX(int)
{
    return 0.0;
}

double CCoordinateCalculator::levelOfY(int)
{
    return 0.0;
}

double CCoordinateCalculator::freqOfIndex(int index)
{
    return gridHertz()[std::clamp(index, 0, FrequencyTableSize - 1)];
}

double CCoordinateCalculator::gainOfIndex(int index)
{
    return (index - 120) / 10.0;
}

int CCoordinateCalculator::indexOfFreq(double hz)
{
    // First grid entry at or above hz; the last one when none is.
    if (std::isnan(hz))
        return FrequencyTableSize - 1;
    const double *grid = gridHertz();
    const double *it = std::lower_bound(grid, grid + FrequencyTableSize, hz);
    return it == grid + FrequencyTableSize ? FrequencyTableSize - 1 : int(it - grid);
}

int CCoordinateCalculator::indexOfGain(double)
{
    return 0;
}

double CCoordinateCalculator::responseAt(double)
{
    return 0.0;
}

void CCoordinateCalculator::setFreqRange(double min, double max)
{
    if (min < max) {
        m_freqMin = min;
        m_freqMax = max;
    }
}

void CCoordinateCalculator::setLevelRange(double min, double max)
{
    if (min < max) {
        m_levelMin = min;
        m_levelMax = max;
    }
}

void CCoordinateCalculator::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CCoordinateCalculator::setOffset(int x, int y)
{
    m_xOffset = x;
    m_yOffset = y;
}
