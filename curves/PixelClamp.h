#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// Safe conversions of plot coordinates to pixels. Values far outside any
// plot are held at a bound well beyond it, where they still draw off-screen,
// so no conversion to int ever sees an out-of-range or NaN double and no box
// arithmetic overflows.
namespace PixelClamp {

// Farthest a coordinate may lie from the plot; beyond this nothing is visible.
constexpr int Limit = 1 << 20;

// Rounds to the nearest pixel as QPointF::toPoint does; NaN gives 0.
inline int fromDouble(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::lround(std::clamp(v, -double(Limit), double(Limit))));
}

// v truncated toward zero and held to lo..hi; the bound comes first, so the
// conversion to int is always defined. NaN gives lo.
inline int truncated(double v, int lo, int hi)
{
    if (std::isnan(v) || v <= lo)
        return lo;
    if (v >= hi)
        return hi;
    return int(v);
}

inline int bounded(qint64 v, qint64 lo, qint64 hi)
{
    return int(std::clamp(v, lo, hi));
}

// A fraction 0..1; NaN gives fallback.
inline double unit(double v, double fallback)
{
    if (std::isnan(v))
        return fallback;
    return std::clamp(v, 0.0, 1.0);
}

} // namespace PixelClamp
