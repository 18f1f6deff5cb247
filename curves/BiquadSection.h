#pragma once

// One second-order (or first-order) digital filter section made by the
// bilinear transform from an analog section in s normalised to the
// pre-warp frequency:
//   Ha(s) = (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0)
//   s = (1/K) (1 - z^-1) / (1 + z^-1),  K = tan(pi fw / fs).
// The transform gives H(e^jw) = Ha(j tan(w/2) / K) exactly, and that form
// keeps double precision at high Q and deep in the stop band, where the
// polynomials in z^-1 cancel. digital() gives the coefficients in z^-1.
//
// The designs return false, and leave the section untouched, for parameters
// that make no filter (not finite, Q not above zero, frequency not between 0
// and half the sample rate).
struct BiquadSection
{
    static constexpr double SampleRate = 48000.0;

    double n0 = 1.0, n1 = 0.0, n2 = 0.0;
    double d0 = 1.0, d1 = 0.0, d2 = 0.0;
    double k = 1.0;

    // |H(e^jw)|^2 for t = tan(w / 2).
    double magnitudeSquared(double t) const
    {
        const double x = t / k;
        const double x2 = x * x;
        const double nr = n0 - n2 * x2, ni = n1 * x;
        const double dr = d0 - d2 * x2, di = d1 * x;
        return (nr * nr + ni * ni) / (dr * dr + di * di);
    }

    // H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)
    void digital(double b[3], double a[3]) const;

    // Audio EQ cookbook designs.
    static bool peaking(double hz, double dB, double q, BiquadSection &out);
    static bool lowShelf(double hz, double dB, BiquadSection &out);   // S = 1
    static bool highShelf(double hz, double dB, BiquadSection &out);  // S = 1
    static bool lowPass(double hz, double q, BiquadSection &out);
    static bool highPass(double hz, double q, BiquadSection &out);

    // A section of a low-pass prototype normalised to 1 rad/s: the pole pair
    // s^2 + (w0/q) s + w0^2, or the real pole s + w0 when q is 0, as a
    // low-pass or (s -> 1/s) high-pass with its corner at hz.
    static bool prototype(double hz, double w0, double q, bool highPass, BiquadSection &out);
};
