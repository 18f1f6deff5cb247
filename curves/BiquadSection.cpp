/*
 * Designs filter sections as analog transfer functions in s normalised to the pre-warp frequency,
 * stores the pre-warp factor with them, and expands a section into z^-1 coefficients on request.
 * Each design checks its parameters and only then writes the section through set.
 */
#include "BiquadSection.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// The limit is strictly below half the sample rate because prewarp's tangent reaches pi/2 there
// and diverges.
bool validFrequency(double hz)
{
    return std::isfinite(hz) && hz > 0.0 && hz < BiquadSection::SampleRate / 2.0;
}

bool validQ(double q)
{
    return std::isfinite(q) && q > 0.0;
}

// At 12000 Hz, a quarter of the sample rate, the argument is pi/4 and K is 1.
double prewarp(double hz)
{
    return std::tan(Pi * hz / BiquadSection::SampleRate);
}

void set(BiquadSection &out, double k, double n0, double n1, double n2, double d0, double d1,
         double d2)
{
    out.k = k;
    out.n0 = n0;
    out.n1 = n1;
    out.n2 = n2;
    out.d0 = d0;
    out.d1 = d1;
    out.d2 = d2;
}

} // namespace

// Multiplying the numerator and denominator by K^2 (1 + z^-1)^2 clears the fractions in s. a[0] is
// left as it comes and is not scaled to 1.
void BiquadSection::digital(double b[3], double a[3]) const
{
    // x2 s^2 + x1 s + x0 times K^2 (1 + z^-1)^2
    const double kk = k * k;
    b[0] = n2 + n1 * k + n0 * kk;
    b[1] = 2.0 * (n0 * kk - n2);
    b[2] = n2 - n1 * k + n0 * kk;
    a[0] = d2 + d1 * k + d0 * kk;
    a[1] = 2.0 * (d0 * kk - d2);
    a[2] = d2 - d1 * k + d0 * kk;
}

// With A = 10^(dB/40), at s = j the numerator is jA/Q and the denominator is j/(AQ), so the centre
// gain is A^2, exactly dB. A dB of 0 gives A = 1 and a flat section.
bool BiquadSection::peaking(double hz, double dB, double q, BiquadSection &out)
{
    if (!validFrequency(hz) || !validQ(q) || !std::isfinite(dB))
        return false;
    // (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1)
    const double a = std::pow(10.0, dB / 40.0);
    set(out, prewarp(hz), 1.0, a / q, 1.0, 1.0, 1.0 / (a * q), 1.0);
    return true;
}

bool BiquadSection::lowShelf(double hz, double dB, BiquadSection &out)
{
    if (!validFrequency(hz) || !std::isfinite(dB))
        return false;
    // A (s^2 + sqrt(A)/Q s + A) / (A s^2 + sqrt(A)/Q s + 1), 1/Q = sqrt(2) at S = 1
    const double a = std::pow(10.0, dB / 40.0);
    // m is sqrt(A)/Q with 1/Q = sqrt(2). The section gives A^2 (the shelf gain) at s = 0 and tends
    // to 1 as s grows.
    const double m = std::sqrt(a) * std::sqrt(2.0);
    set(out, prewarp(hz), a * a, a * m, a, 1.0, m, a);
    return true;
}

bool BiquadSection::highShelf(double hz, double dB, BiquadSection &out)
{
    if (!validFrequency(hz) || !std::isfinite(dB))
        return false;
    // A (A s^2 + sqrt(A)/Q s + 1) / (s^2 + sqrt(A)/Q s + A)
    const double a = std::pow(10.0, dB / 40.0);
    // This mirrors the low shelf: 1 at s = 0, tending to A^2 as s grows.
    const double m = std::sqrt(a) * std::sqrt(2.0);
    set(out, prewarp(hz), a, a * m, a * a, a, m, 1.0);
    return true;
}

bool BiquadSection::lowPass(double hz, double q, BiquadSection &out)
{
    if (!validFrequency(hz) || !validQ(q))
        return false;
    // 1 / (s^2 + s/Q + 1)
    set(out, prewarp(hz), 1.0, 0.0, 0.0, 1.0, 1.0 / q, 1.0);
    return true;
}

bool BiquadSection::highPass(double hz, double q, BiquadSection &out)
{
    if (!validFrequency(hz) || !validQ(q))
        return false;
    // s^2 / (s^2 + s/Q + 1)
    set(out, prewarp(hz), 0.0, 0.0, 1.0, 1.0, 1.0 / q, 1.0);
    return true;
}

bool BiquadSection::prototype(double hz, double w0, double q, bool highPass, BiquadSection &out)
{
    // Here q may be exactly 0, which selects the first-order real pole. In the low-pass forms n0
    // equals d0, so the gain at s = 0 is 1.
    if (!validFrequency(hz) || !std::isfinite(w0) || w0 <= 0.0 || !std::isfinite(q) || q < 0.0)
        return false;
    // s -> 1/s moves the section's natural frequency to 1/w0.
    const double w = highPass ? 1.0 / w0 : w0;
    const double k = prewarp(hz);
    if (q == 0.0) {
        if (highPass)
            set(out, k, 0.0, 1.0, 0.0, w, 1.0, 0.0);   // s / (s + w)
        else
            set(out, k, w, 0.0, 0.0, w, 1.0, 0.0);     // w / (s + w)
    } else {
        if (highPass)
            set(out, k, 0.0, 0.0, 1.0, w * w, w / q, 1.0);       // s^2 / (...)
        else
            set(out, k, w * w, 0.0, 0.0, w * w, w / q, 1.0);     // w^2 / (...)
    }
    return true;
}
