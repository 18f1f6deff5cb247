// Cost of recomputing response curves over the 395-point grid.
#include "CChannelCalculator.h"
#include "CPEQCalculator.h"
#include "CXoverCalculator.h"
#include "FrequencyTable.h"

#include <benchmark/benchmark.h>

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

struct Channel
{
    CPEQCalculator bands[5];
    CXoverCalculator highPass, lowPass;
    CChannelCalculator sum;
    Channel()
    {
        for (CPEQCalculator &b : bands)
            sum.addCalculator(&b);
        sum.addCalculator(&highPass);
        sum.addCalculator(&lowPass);
        bands[0].m_type = 1;
        bands[4].m_type = 0;
    }
    void recompute(int n, int slope)
    {
        const double shift = (n & 1) ? 1.02 : 1.0;
        const double hz[5] = {60.0, 250.0, 1000.0, 4000.0, 12000.0};
        for (int b = 0; b < 5; ++b)
            bands[b].setParameters(hz[b] * shift, b % 2 ? -4.5 : 3.0, 2.0);
        highPass.setHighPass(40.0 * shift, slope);
        lowPass.setLowPass(16000.0 * shift, slope);
    }
};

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

BENCHMARK_MAIN();
