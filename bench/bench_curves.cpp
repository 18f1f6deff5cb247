// Cost of recomputing response curves over the 395-point grid.
#include "CChannelCalculator.h"
#include "CPEQCalculator.h"
#include "CXoverCalculator.h"
#include "BiquadSection.h"
#include "CSectionCascade.h"
#include "FrequencyTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

// One EQ band set; the frequency alternates so every call does the work.
void BM_EqBandSet(benchmark::State &state)
{
    CPEQCalculator band;
    band.m_type = int(state.range(0));
    int n = 0;
    for (auto _ : state) {
        band.setParameters((n++ & 1) ? 1000.0 : 1020.0, 6.0, 3.0);
        benchmark::DoNotOptimize(band.responseAt(1000.0));
    }
}
BENCHMARK(BM_EqBandSet)->ArgName("type")->Arg(0)->Arg(1)->Arg(2);

// One crossover set; the frequency alternates so the change test lets it build.
void BM_XoverSet(benchmark::State &state)
{
    CXoverCalculator xover;
    const int type = int(state.range(0));
    int n = 0;
    for (auto _ : state) {
        xover.setHighPass((n++ & 1) ? 1000.0 : 1020.0, type);
        benchmark::DoNotOptimize(xover.responseAt(1000.0));
    }
}
// 12dB/Q=1.0, 12dB Butterworth, 24dB Link-Riley, 48dB Butterworth, 48dB Link-Riley
BENCHMARK(BM_XoverSet)->ArgName("type")->Arg(17)->Arg(2)->Arg(7)->Arg(9)->Arg(10);

// The parameters of one channel; odd runs shift every frequency by 2 %, so
// each run does the work.
struct ChannelSettings
{
    static constexpr int BandTypes[5] = {1, 2, 2, 2, 0};   // low shelf, 3 bells, high shelf
    static constexpr double BandHz[5] = {60.0, 250.0, 1000.0, 4000.0, 12000.0};
    static double shift(int n) { return (n & 1) ? 1.02 : 1.0; }
    static double bandGain(int b) { return b % 2 ? -4.5 : 3.0; }
    static constexpr double BandQ = 2.0;
    static constexpr double HighPassHz = 40.0;
    static constexpr double LowPassHz = 16000.0;
};

struct Channel
{
    CPEQCalculator bands[5];
    CXoverCalculator highPass, lowPass;
    CChannelCalculator sum;
    Channel()
    {
        for (int b = 0; b < 5; ++b) {
            bands[b].m_type = ChannelSettings::BandTypes[b];
            sum.addCalculator(&bands[b]);
        }
        sum.addCalculator(&highPass);
        sum.addCalculator(&lowPass);
    }
    void recompute(int n, int slope)
    {
        const double shift = ChannelSettings::shift(n);
        for (int b = 0; b < 5; ++b)
            bands[b].setParameters(ChannelSettings::BandHz[b] * shift, ChannelSettings::bandGain(b),
                                   ChannelSettings::BandQ);
        highPass.setHighPass(ChannelSettings::HighPassHz * shift, slope);
        lowPass.setLowPass(ChannelSettings::LowPassHz * shift, slope);
    }
    // What a curve render reads: the level at every grid frequency.
    void read(double out[FrequencyTableSize])
    {
        for (int i = 0; i < FrequencyTableSize; ++i)
            out[i] = sum.responseAt(sum.freqOfIndex(i));
    }
};

// The same channel evaluated straight: design its seven sections (five
// bands, a 12 dB Butterworth high-pass and low-pass) and multiply their
// magnitudes at every grid point, one logarithm per point.
struct DirectChannel
{
    double t[FrequencyTableSize];
    DirectChannel()
    {
        for (int i = 0; i < FrequencyTableSize; ++i)
            t[i] = CSectionCascade::gridTan(i);
    }
    void compute(int n, double out[FrequencyTableSize]) const
    {
        const double shift = ChannelSettings::shift(n);
        BiquadSection s[7];
        for (int b = 0; b < 5; ++b) {
            const double hz = ChannelSettings::BandHz[b] * shift;
            const double dB = ChannelSettings::bandGain(b);
            switch (ChannelSettings::BandTypes[b]) {
            case 0: BiquadSection::highShelf(hz, dB, s[b]); break;
            case 1: BiquadSection::lowShelf(hz, dB, s[b]); break;
            default: BiquadSection::peaking(hz, dB, ChannelSettings::BandQ, s[b]); break;
            }
        }
        const double q = 1.0 / (2.0 * std::sin(3.14159265358979323846 / 4.0));
        BiquadSection::prototype(ChannelSettings::HighPassHz * shift, 1.0, q, true, s[5]);
        BiquadSection::prototype(ChannelSettings::LowPassHz * shift, 1.0, q, false, s[6]);
        for (int i = 0; i < FrequencyTableSize; ++i) {
            double power = 1.0;
            for (const BiquadSection &section : s)
                power *= section.magnitudeSquared(t[i]);
            out[i] = 10.0 * std::log10(power);
        }
    }
};

constexpr int Butterworth12 = 2;

// Both ways give the same curve, or the comparison below means nothing.
bool sameCurves()
{
    Channel ch;
    DirectChannel direct;
    for (int n = 0; n < 2; ++n) {
        double a[FrequencyTableSize], b[FrequencyTableSize];
        ch.recompute(n, Butterworth12);
        ch.read(a);
        direct.compute(n, b);
        for (int i = 0; i < FrequencyTableSize; ++i)
            if (!(std::abs(a[i] - b[i]) <= 1e-9)) {
                std::fprintf(stderr, "curves differ at %d: %.17g %.17g\n", i, a[i], b[i]);
                return false;
            }
    }
    return true;
}

// A channel change as the application does it: five bands and both
// crossovers recomputed, then the 395 levels read.
void BM_ChannelRecomputeAndRead(benchmark::State &state)
{
    Channel ch;
    double out[FrequencyTableSize];
    int n = 0;
    for (auto _ : state) {
        ch.recompute(n++, Butterworth12);
        ch.read(out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChannelRecomputeAndRead);

// The straightforward evaluation of the same seven sections.
void BM_ChannelDirectEvaluation(benchmark::State &state)
{
    DirectChannel direct;
    double out[FrequencyTableSize];
    int n = 0;
    for (auto _ : state) {
        direct.compute(n++, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChannelDirectEvaluation);

// Full channel: five bands, high-pass and low-pass, all rebuilt.
void BM_ChannelRecompute(benchmark::State &state)
{
    Channel ch;
    const int slope = int(state.range(0));
    int n = 0;
    for (auto _ : state) {
        ch.recompute(n++, slope);
        benchmark::DoNotOptimize(ch.sum.responseAt(1000.0));
    }
}
BENCHMARK(BM_ChannelRecompute)->ArgName("slope")->Arg(7)->Arg(10);

// What a curve render asks of a channel: its level at all 395 grid points.
void BM_ChannelResponseLookup(benchmark::State &state)
{
    Channel ch;
    ch.recompute(0, 10);
    CCoordinateCalculator grid;
    double hz[FrequencyTableSize];
    for (int i = 0; i < FrequencyTableSize; ++i)
        hz[i] = grid.freqOfIndex(i);
    for (auto _ : state) {
        double total = 0.0;
        for (double f : hz)
            total += ch.sum.responseAt(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ChannelResponseLookup);

} // namespace

int main(int argc, char **argv)
{
    if (!sameCurves())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
