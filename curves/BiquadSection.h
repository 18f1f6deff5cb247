#pragma once

// One digital second-order (or first-order, b2 = a2 = 0) filter section
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)
// at the unit's sample rate. The designs return false, and leave the
// section untouched, for parameters that make no filter (not finite, Q not
// above zero, frequency not between 0 and half the sample rate).
struct BiquadSection
{
    static constexpr double SampleRate = 48000.0;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;

    // |H(e^jw)|^2 as a function of phi = sin^2(w / 2); this form keeps its
    // precision deep in the stop band, where the cos(w) form cancels.
    double magnitudeSquared(double phi) const;

    // Audio EQ cookbook designs.
    static bool peaking(double hz, double dB, double q, BiquadSection &out);
    static bool lowShelf(double hz, double dB, BiquadSection &out);   // S = 1
    static bool highShelf(double hz, double dB, BiquadSection &out);  // S = 1
    static bool lowPass(double hz, double q, BiquadSection &out);
    static bool highPass(double hz, double q, BiquadSection &out);

    // A section of a normalised analog low-pass prototype, s^2 + (w0/q)s + w0^2
    // (or s + w0 when q is 0: first order), turned into a low-pass or
    // high-pass at cutoff hz by the bilinear transform pre-warped at hz.
    static bool prototype(double hz, double w0, double q, bool highPass, BiquadSection &out);
};
