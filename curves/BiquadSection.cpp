#include "BiquadSection.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

bool validFrequency(double hz)
{
    return std::isfinite(hz) && hz > 0.0 && hz < BiquadSection::SampleRate / 2.0;
}

bool validQ(double q)
{
    return std::isfinite(q) && q > 0.0;
}

} // namespace

double BiquadSection::magnitudeSquared(double phi) const
{
    const double bs = b0 + b1 + b2;
    const double as = a0 + a1 + a2;
    const double num = bs * bs - 4.0 * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2) * phi
                       + 16.0 * b0 * b2 * phi * phi;
    const double den = as * as - 4.0 * (a0 * a1 + 4.0 * a0 * a2 + a1 * a2) * phi
                       + 16.0 * a0 * a2 * phi * phi;
    return num / den;
}

bool BiquadSection::peaking(double hz, double dB, double q, BiquadSection &out)
{
    if (!validFrequency(hz) || !validQ(q) || !std::isfinite(dB))
        return false;
    const double w0 = 2.0 * Pi * hz / SampleRate;
    const double a = std::pow(10.0, dB / 40.0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    out.b0 = 1.0 + alpha * a;
    out.b1 = -2.0 * c;
    out.b2 = 1.0 - alpha * a;
    out.a0 = 1.0 + alpha / a;
    out.a1 = -2.0 * c;
    out.a2 = 1.0 - alpha / a;
    return true;
}

bool BiquadSection::lowShelf(double hz, double dB, BiquadSection &out)
{
    if (!validFrequency(hz) || !std::isfinite(dB))
        return false;
    const double w0 = 2.0 * Pi * hz / SampleRate;
    const double a = std::pow(10.0, dB / 40.0);
    const double c = std::cos(w0);
    // alpha = sin(w0)/2 * sqrt((A + 1/A)(1/S - 1) + 2) with S = 1
    const double k = 2.0 * std::sqrt(a) * (std::sin(w0) / std::sqrt(2.0));
    out.b0 = a * ((a + 1.0) - (a - 1.0) * c + k);
    out.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
    out.b2 = a * ((a + 1.0) - (a - 1.0) * c - k);
    out.a0 = (a + 1.0) + (a - 1.0) * c + k;
    out.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
    out.a2 = (a + 1.0) + (a - 1.0) * c - k;
    return true;
}

bool BiquadSection::highShelf(double hz, double dB, BiquadSection &out)
{
    if (!validFrequency(hz) || !std::isfinite(dB))
        return false;
    const double w0 = 2.0 * Pi * hz / SampleRate;
    const double a = std::pow(10.0, dB / 40.0);
    const double c = std::cos(w0);
    const double k = 2.0 * std::sqrt(a) * (std::sin(w0) / std::sqrt(2.0));
    out.b0 = a * ((a + 1.0) + (a - 1.0) * c + k);
    out.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
    out.b2 = a * ((a + 1.0) + (a - 1.0) * c - k);
    out.a0 = (a + 1.0) - (a - 1.0) * c + k;
    out.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c);
    out.a2 = (a + 1.0) - (a - 1.0) * c - k;
    return true;
}

bool BiquadSection::lowPass(double hz, double q, BiquadSection &out)
{
    if (!validFrequency(hz) || !validQ(q))
        return false;
    const double w0 = 2.0 * Pi * hz / SampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    out.b0 = (1.0 - c) / 2.0;
    out.b1 = 1.0 - c;
    out.b2 = (1.0 - c) / 2.0;
    out.a0 = 1.0 + alpha;
    out.a1 = -2.0 * c;
    out.a2 = 1.0 - alpha;
    return true;
}

bool BiquadSection::highPass(double hz, double q, BiquadSection &out)
{
    if (!validFrequency(hz) || !validQ(q))
        return false;
    const double w0 = 2.0 * Pi * hz / SampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    out.b0 = (1.0 + c) / 2.0;
    out.b1 = -(1.0 + c);
    out.b2 = (1.0 + c) / 2.0;
    out.a0 = 1.0 + alpha;
    out.a1 = -2.0 * c;
    out.a2 = 1.0 - alpha;
    return true;
}

bool BiquadSection::prototype(double hz, double w0, double q, bool highPass, BiquadSection &out)
{
    if (!validFrequency(hz) || !std::isfinite(w0) || w0 <= 0.0 || !std::isfinite(q) || q < 0.0)
        return false;
    // s -> (1/K)(1 - z^-1)/(1 + z^-1) maps analog 1 rad/s onto hz. A high-pass
    // replaces s by 1/s, which moves the section's natural frequency to 1/w0.
    const double k = std::tan(Pi * hz / SampleRate);
    const double w = (highPass ? 1.0 / w0 : w0) * k;
    if (q == 0.0) {
        out.a0 = 1.0 + w;
        out.a1 = w - 1.0;
        out.a2 = 0.0;
        out.b0 = highPass ? 1.0 : w;
        out.b1 = highPass ? -1.0 : w;
        out.b2 = 0.0;
    } else {
        out.a0 = 1.0 + w / q + w * w;
        out.a1 = 2.0 * (w * w - 1.0);
        out.a2 = 1.0 - w / q + w * w;
        const double g = highPass ? 1.0 : w * w;
        out.b0 = g;
        out.b1 = highPass ? -2.0 : 2.0 * g;
        out.b2 = g;
    }
    return true;
}
