/*
 * Maps grid index linearly onto the plot's width and level linearly onto its height, measured up
 * from the bottom, and wraps the frequency table's lookups. indexOfFreq remembers its last answer,
 * so a sweep asking index after index costs one or two checks per point.
 */
#include "CCoordinateCalculator.h"

#include "FrequencyTable.h"

#include <algorithm>
#include <cmath>

namespace {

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
    // When both ends of the range fall on one grid index, the scale would divide by zero, so every
    // frequency lands on the offset.
    if (hi == lo)
        return m_xOffset;
    const double scale = m_width / double(hi - lo);
    // Frequencies outside the range give pixels left of the offset or beyond the width.
    return toPixel((indexOfFreq(hz) - lo) * scale + m_xOffset);
}

int CCoordinateCalculator::yOfLevel(double dB)
{
    if (std::isnan(dB))
        dB = m_levelMin;
    // With the defaults (height 160, levels -40..20) the factor is 160/60, so 0 dB gives 160 -
    // 106.7, truncated to row 53.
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
    return frequencyOfIndex(index);
}

double CCoordinateCalculator::gainOfIndex(int index)
{
    // Index 120 is 0 dB, and each index is 0.1 dB, so index 130 gives 1 dB.
    return (index - 120) / 10.0;
}

int CCoordinateCalculator::indexOfFreq(double hz)
{
    // Index i answers hz when grid[i] >= hz and grid[i - 1] < hz.
    const double *grid = FrequencyTableHertz;
    for (int i = m_lastIndex; i <= m_lastIndex + 1 && i < FrequencyTableSize; ++i)
        if (grid[i] >= hz && (i == 0 || grid[i - 1] < hz))
            return m_lastIndex = i;
    // A jump elsewhere falls back to the full table lookup, whose answer becomes the remembered
    // index.
    return m_lastIndex = indexOfFrequency(hz);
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
    // The range is ignored unless min < max, which also rejects NaN. yOfLevel relies on this span
    // being positive.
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

const double *CCoordinateCalculator::gridPower()
{
    return nullptr;
}

void CCoordinateCalculator::setOffset(int x, int y)
{
    m_xOffset = x;
    m_yOffset = y;
}
