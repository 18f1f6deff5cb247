/*
 * Checks, with Qt Test, the grid-based response calculators against their tables, their geometry
 * and known filter facts. CCoordinateCalculator maps the 395-entry frequency grid and dB levels to
 * pixels. CPEQCalculator and CXoverCalculator each build one cached curve of dB levels on that
 * grid and read it back through responseAt. CChannelCalculator sums the levels of the members it
 * is given. BiquadSection and CSectionCascade supply the sections and the dB conversion that the
 * calculators are compared against, and the last group compares whole curves with stored reference
 * rows.
 */
#include "CChannelCalculator.h"
#include "CCoordinateCalculator.h"
#include "CPEQCalculator.h"
#include "BiquadSection.h"
#include "CSectionCascade.h"
#include "CXoverCalculator.h"
#include "FrequencyTable.h"
#include "QFactorTable.h"
#include "ReferenceResponses.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <limits>
#include <memory>

namespace {

// A quiet NaN, fed in as frequency, gain or level to check that bad input gives a defined result
// and not a propagated NaN.
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
// Sample rate the test formulas assume for pre-warping and for points on the unit circle; 24000 Hz
// in the bad-input rows is half of it.
constexpr double Fs = 48000.0;
const double Pi = std::acos(-1.0);
// Facts about the filters, not formulas of the code.
const double HalfPowerDb = 10.0 * std::log10(0.5);   // -3.0103
const double DbPerOctavePerOrder = 20.0 * std::log10(2.0);   // 6.0206

// The numeric values matter: the kind field of the reference rows is cast straight to Kind, and 2
// selects an EQ band instead of a crossover.
enum Kind { LowPass = 0, HighPass = 1, EqBand = 2 };

// Entries before FrequencyTableFirstHertz are stored in tenths of a hertz, later ones in whole
// hertz. For example, index 35 must give 19.7 Hz and index 119, whose stored value is 101, gives
// 101 Hz.
double hzOf(int index)
{
    return index < FrequencyTableFirstHertz ? FrequencyTable[index] / 10.0
                                            : double(FrequencyTable[index]);
}

// Exposes the stored state and the cached curve.
class PeekPEQ : public CPEQCalculator
{
public:
    using CPEQCalculator::m_freq;
    using CPEQCalculator::m_gain;
    using CPEQCalculator::m_q;
};

// Lifts the stored frequencies and types of both filters to public, so tests can see whether a
// setter stored its arguments.
class PeekXover : public CXoverCalculator
{
public:
    using CXoverCalculator::m_hpFreq;
    using CXoverCalculator::m_hpType;
    using CXoverCalculator::m_lpFreq;
    using CXoverCalculator::m_lpType;
};

// Level of every grid point of a calculator.
std::vector<double> curveOf(CCoordinateCalculator &c)
{
    // One level per grid index, so v[i] is the level at hzOf(i), and tests index the result with
    // grid indices such as 238 for 1 kHz.
    std::vector<double> v(FrequencyTableSize);
    for (int i = 0; i < FrequencyTableSize; ++i)
        v[i] = c.responseAt(hzOf(i));
    return v;
}

std::vector<double> xoverCurve(Kind kind, double hz, int type)
{
    // A fresh calculator, so the filter that is not set keeps its default, which
    // xoverFirstCallBuilds shows to be flat.
    CXoverCalculator x;
    if (kind == HighPass)
        x.setHighPass(hz, type);
    else
        x.setLowPass(hz, type);
    return curveOf(x);
}

std::vector<double> bandCurve(int type, double hz, double dB, double q)
{
    CPEQCalculator p;
    // The type is written before setParameters because the curve is rebuilt there; responseAt only
    // reads the cache, as the bypass test shows.
    p.m_type = type;
    p.setParameters(hz, dB, q);
    return curveOf(p);
}

QByteArray kindName(Kind kind)
{
    // Row labels only; EqBand is never passed here and would read as "LP".
    return kind == HighPass ? "HP" : "LP";
}

} // namespace

// Each private slot is one test function, and each _data slot fills the rows that QFETCH reads in
// the slot of the same name.
class TestCurves : public QObject
{
    Q_OBJECT

private slots:
    // Frequency grid
    void frequencyTableLandmarks_data();
    void frequencyTableLandmarks();
    void frequencyTableIrregularSteps_data();
    void frequencyTableIrregularSteps();
    void frequencyTableShape();

    // Q table
    void qFactorTable_data();
    void qFactorTable();
    void qFactorTableSteps();

    // Coordinate mapping
    void indexOfFreq_data();
    void indexOfFreq();
    void indexOfFreqMatchesScan();
    void xOfFreq_data();
    void xOfFreq();
    void yOfLevel_data();
    void yOfLevel();
    void gainOfIndex_data();
    void gainOfIndex();
    void rangesIgnoreEmptyPairs();

    // Channel sum
    void channelSumsMembers();
    void channelDoesNotOwnMembers();
    void channelSumEqualsMemberLevels_data();
    void channelSumEqualsMemberLevels();

    // EQ bands
    void freshBandIsFlat();
    void peqFullGainAtCentre_data();
    void peqFullGainAtCentre();
    void peqWidthFollowsQ_data();
    void peqWidthFollowsQ();
    void peqWidthNarrowsWithQ();
    void shelves_data();
    void shelves();
    void shelfIgnoresQ();
    void unknownTypeIsPeq();
    void bypass();
    void shapeAtMatchesCurve();
    void badBandParametersGiveFlatCurve_data();
    void badBandParametersGiveFlatCurve();

    // Crossovers
    void xoverAtSetFrequency_data();
    void xoverAtSetFrequency();
    void xoverStopBandSlope_data();
    void xoverStopBandSlope();
    void xoverPassBandIsFlat_data();
    void xoverPassBandIsFlat();
    void besselKneeIsGentler_data();
    void besselKneeIsGentler();
    void qTypesPeak_data();
    void qTypesPeak();
    void xoverIgnoresOtherFilterFrequency();
    void xoverChangeDetection();
    void xoverFirstCallBuilds();
    void xoverBadInputIsFlat_data();
    void xoverBadInputIsFlat();
    void everyCurveIsFinite();

    // Sections in z^-1 and their magnitude
    void sectionMatchesDigitalCoefficients_data();
    void sectionMatchesDigitalCoefficients();

    // Against the scipy reference values
    void referenceResponses_data();
    void referenceResponses();
};

// ---------------------------------------------------------------- grid

void TestCurves::frequencyTableLandmarks_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("hz");
    // Rows pin landmarks on both sides of the switch from tenths to whole hertz: index 118 is the
    // last tenths entry (99.0 Hz) and 119 the first whole one (101 Hz).
    QTest::newRow("first") << 0 << 10.0;
    QTest::newRow("19.7 Hz") << 35 << 19.7;
    QTest::newRow("last tenths") << 118 << 99.0;
    QTest::newRow("first hertz") << 119 << 101.0;
    QTest::newRow("1 kHz") << 238 << 1000.0;
    QTest::newRow("4 kHz") << 310 << 4000.0;
    QTest::newRow("10.1 kHz") << 358 << 10100.0;
    QTest::newRow("16 kHz") << 382 << 16000.0;
    QTest::newRow("last") << 394 << 20200.0;
}

void TestCurves::frequencyTableLandmarks()
{
    QFETCH(int, index);
    QFETCH(double, hz);
    CCoordinateCalculator c;
    // freqOfIndex and indexOfFreq must be inverse at grid points, so each row checks both
    // directions.
    QCOMPARE(c.freqOfIndex(index), hz);
    QCOMPARE(c.indexOfFreq(hz), index);
}

void TestCurves::frequencyTableIrregularSteps_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<uint>("stored");
    // Stored values around places where the step between entries is uneven, compared as raw table
    // contents and not as hertz.
    const struct { int index; uint stored; } rows[] = {
        {113, 884}, {114, 901}, {115, 940}, {116, 950}, {117, 970}, {118, 990}, {119, 101},
        {325, 5340}, {326, 5440}, {327, 5500}, {328, 5660}, {329, 5770},
        {365, 11500}, {366, 11800}, {367, 12100}, {368, 12200}, {369, 12500},
    };
    for (const auto &r : rows)
        QTest::addRow("%d", r.index) << r.index << r.stored;
}

void TestCurves::frequencyTableIrregularSteps()
{
    QFETCH(int, index);
    QFETCH(uint, stored);
    QCOMPARE(uint(FrequencyTable[index]), stored);
}

void TestCurves::frequencyTableShape()
{
    // The grid has 395 entries, indices 0 to 394, which other tests use as the right edge.
    QCOMPARE(int(sizeof(FrequencyTable) / sizeof(FrequencyTable[0])), 395);
    for (int i = 0; i < FrequencyTableFirstHertz; ++i)
        QVERIFY2(FrequencyTable[i] >= 100 && FrequencyTable[i] <= 990, qPrintable(QString::number(i)));
    for (int i = 1; i < FrequencyTableSize; ++i)
        QVERIFY2(hzOf(i) > hzOf(i - 1), qPrintable(QString::number(i)));
    // About 36 steps per octave across the whole grid, in spite of the odd steps.
    for (int i = 0; i + 36 < FrequencyTableSize; ++i) {
        // 36 grid steps should span close to one octave anywhere; 1.9 to 2.1 leaves room for the
        // uneven steps checked above.
        const double ratio = hzOf(i + 36) / hzOf(i);
        QVERIFY2(ratio > 1.9 && ratio < 2.1, qPrintable(QString::number(i)));
    }
}

// ---------------------------------------------------------------- Q table

void TestCurves::qFactorTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("q");
    QTest::newRow("0") << 0 << 0.4;
    QTest::newRow("6") << 6 << 1.0;
    QTest::newRow("7") << 7 << 1.2;
    // The default index 16 lies 10 steps of 0.2 past index 6 (1.0), giving 3.0.
    QTest::newRow("default") << QFactorDefaultIndex << 3.0;
    QTest::newRow("26") << 26 << 5.0;
    QTest::newRow("27") << 27 << 5.5;
    QTest::newRow("36") << 36 << 10.0;
    QTest::newRow("37") << 37 << 11.0;
    QTest::newRow("46") << 46 << 20.0;
    QTest::newRow("47") << 47 << 22.0;
    QTest::newRow("last") << 100 << 128.0;
}

void TestCurves::qFactorTable()
{
    QFETCH(int, index);
    QFETCH(double, q);
    QCOMPARE(QFactorTable[index], q);   // exact: decimal constants
}

void TestCurves::qFactorTableSteps()
{
    // 101 Q values, indices 0 to 100, ending at 128.0.
    QCOMPARE(int(sizeof(QFactorTable) / sizeof(QFactorTable[0])), 101);
    QCOMPARE(QFactorDefaultIndex, 16);
    // Each region holds a constant step. For example, 0.4 plus six steps of 0.1 gives 1.0 at index
    // 6, then twenty steps of 0.2 give 5.0 at 26, ten of 0.5 give 10.0 at 36, ten of 1.0 give 20.0
    // at 46, and fifty-four of 2.0 give 128.0 at 100.
    const struct { int from, to; double step; } regions[] = {
        {0, 6, 0.1}, {6, 26, 0.2}, {26, 36, 0.5}, {36, 46, 1.0}, {46, 100, 2.0}};
    for (const auto &r : regions)
        for (int i = r.from + 1; i <= r.to; ++i)
            QVERIFY2(std::abs(QFactorTable[i] - QFactorTable[i - 1] - r.step) < 1e-9,
                     qPrintable(QString::number(i)));
}

// ---------------------------------------------------------------- mapping

void TestCurves::indexOfFreq_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("index");
    QTest::newRow("10.0") << 10.0 << 0;
    // A frequency between two entries maps to the higher one: 10.1 gives index 1 and 99.5 gives
    // 119 (101 Hz).
    QTest::newRow("10.1 between") << 10.1 << 1;
    QTest::newRow("99.0") << 99.0 << 118;
    QTest::newRow("99.5 between") << 99.5 << 119;
    QTest::newRow("100.0 between") << 100.0 << 119;
    QTest::newRow("1000.0") << 1000.0 << 238;
    QTest::newRow("999.9 between") << 999.9 << 238;
    QTest::newRow("19999.0") << 19999.0 << 394;
    QTest::newRow("20200.0") << 20200.0 << 394;
    // Everything above the last entry, NaN and infinity included, clamps to index 394; zero and
    // negative frequencies clamp to 0.
    QTest::newRow("above") << 30000.0 << 394;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("negative") << -5.0 << 0;
    QTest::newRow("NaN") << Nan << 394;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 394;
}

void TestCurves::indexOfFreq()
{
    QFETCH(double, hz);
    QFETCH(int, index);
    CCoordinateCalculator c;
    QCOMPARE(c.indexOfFreq(hz), index);
}

// The search must agree with a plain scan for the first entry not below hz.
void TestCurves::indexOfFreqMatchesScan()
{
    CCoordinateCalculator c;
    // Reference linear scan: the first index whose hertz is not below hz, or the last index when
    // none is.
    auto scan = [](double hz) {
        for (int i = 0; i < FrequencyTableSize; ++i)
            if (hzOf(i) >= hz)
                return i;
        return FrequencyTableSize - 1;
    };
    for (int i = 0; i < FrequencyTableSize; ++i) {
        const double hz = hzOf(i);
        // Each grid frequency is probed exactly, one representable step to either side, and 0.1
        // percent to either side, to catch off-by-one errors at the boundaries of the search.
        for (double probe : {hz, std::nextafter(hz, 0.0), std::nextafter(hz, 1e9), hz * 0.999, hz * 1.001})
            QVERIFY2(c.indexOfFreq(probe) == scan(probe), qPrintable(QString::number(probe, 'g', 17)));
    }
}

void TestCurves::xOfFreq_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("x");
    // x is the grid index of hz scaled by width / 394 and truncated, plus the offset. For example,
    // at width 450, 20 Hz has index 36 and 36 * 450 / 394 = 41.1 gives 41. Out-of-range
    // frequencies clamp to the grid ends first, so 5 Hz gives x 0.
    const struct { int width, xOffset; double hz; int x; } rows[] = {
        {394, 0, 10, 0}, {394, 0, 20, 36}, {394, 0, 100, 119}, {394, 0, 1000, 238},
        {394, 0, 20000, 394}, {394, 0, 30000, 394}, {394, 0, 5, 0},
        // the plot's size: 238 * 450 / 394 = 271.8
        {450, 0, 1000, 271}, {450, 0, 20200, 450}, {450, 0, 20, 41},
        {394, 7, 1000, 245}, {394, -3, 10, -3},
    };
    for (const auto &r : rows)
        QTest::addRow("w%d off%d %g Hz", r.width, r.xOffset, r.hz) << r.width << r.xOffset << r.hz << r.x;
}

void TestCurves::xOfFreq()
{
    QFETCH(int, width);
    QFETCH(int, xOffset);
    QFETCH(double, hz);
    QFETCH(int, x);
    CCoordinateCalculator c;
    c.setSize(width, 160);
    c.setOffset(xOffset, 0);
    QCOMPARE(c.xOfFreq(hz), x);
    // The pixel must be the same whether taken from the frequency or from its grid index.
    QCOMPARE(c.xOfIndex(c.indexOfFreq(hz)), x);
}

void TestCurves::yOfLevel_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("yOffset");
    QTest::addColumn<double>("dB");
    QTest::addColumn<int>("y");
    // With the default -40..20 dB range over 160 rows, y is (20 - dB) * 160 / 60 truncated toward
    // zero. For example, 0 dB gives 53.3, so 53; 3.3 dB gives 44.5, so 44; 30 dB gives -26.7, so
    // -26.
    const struct { int height, yOffset; double dB; int y; } rows[] = {
        {160, 0, 20, 0}, {160, 0, 10, 26}, {160, 0, 3.3, 44}, {160, 0, 0, 53},
        {160, 0, -10, 80}, {160, 0, -40, 160}, {160, 0, -50, 186}, {160, 0, 30, -26},
        // the plot's size
        {142, 0, 0, 47}, {142, 0, -50, 165}, {142, 0, 20, 0},
        // the offset is added before the row is flipped
        {160, 10, 0, 43}, {160, -10, 20, 10},
        // deep floors and bad levels stay defined
        {160, 0, -200, 586}, {160, 0, -1e300, 1000000},
    };
    for (const auto &r : rows)
        QTest::addRow("h%d off%d %g dB", r.height, r.yOffset, r.dB) << r.height << r.yOffset << r.dB << r.y;
    // A NaN level must land on the bottom row, 160 for this height.
    QTest::newRow("NaN is the bottom") << 160 << 0 << Nan << 160;
}

void TestCurves::yOfLevel()
{
    QFETCH(int, height);
    QFETCH(int, yOffset);
    QFETCH(double, dB);
    QFETCH(int, y);
    CCoordinateCalculator c;
    c.setSize(394, height);
    c.setOffset(0, yOffset);
    QCOMPARE(c.yOfLevel(dB), y);
}

void TestCurves::gainOfIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("dB");
    // The gain index runs from -12 dB in 0.1 dB steps: index 95 is -12 + 9.5 = -2.5, 120 is 0 and
    // 240 is +12.
    QTest::newRow("0") << 0 << -12.0;
    QTest::newRow("95") << 95 << -2.5;
    QTest::newRow("120") << 120 << 0.0;
    QTest::newRow("121") << 121 << 0.1;
    QTest::newRow("240") << 240 << 12.0;
}

void TestCurves::gainOfIndex()
{
    QFETCH(int, index);
    QFETCH(double, dB);
    CCoordinateCalculator c;
    CPEQCalculator p;
    QCOMPARE(c.gainOfIndex(index), dB);
    // The band calculator is checked too, so both must map gain indices the same way.
    QCOMPARE(p.gainOfIndex(index), dB);
}

void TestCurves::rangesIgnoreEmptyPairs()
{
    CCoordinateCalculator c;
    // Ranges whose ends are equal or reversed must be ignored, so the default grid span 10 to
    // 20200 Hz still maps to pixels 0 to 394.
    c.setFreqRange(100, 100);
    c.setFreqRange(200, 100);
    QCOMPARE(c.xOfFreq(10), 0);
    QCOMPARE(c.xOfFreq(20200), 394);
    c.setLevelRange(-40, 20);
    // 53 is the value for the default -40..20 dB range, so calling setLevelRange(-40, 20) changes
    // nothing.
    QCOMPARE(c.yOfLevel(0), 53);
    c.setLevelRange(5, 5);
    c.setLevelRange(20, -40);
    QCOMPARE(c.yOfLevel(0), 53);

    // a real range is taken
    c.setFreqRange(101, 1000);   // indices 119..238
    QCOMPARE(c.xOfFreq(101), 0);
    QCOMPARE(c.xOfFreq(1000), 394);
    // With indices 119 to 238 spread over 394 pixels, 10 Hz (index 0) lies one full width to the
    // left: -119 * 394 / 119 = -394.
    QCOMPARE(c.xOfFreq(10), -394);
    c.setLevelRange(-20, 20);
    // In a 40 dB range over 160 rows, 0 dB is 20 dB below the top: 20 * 160 / 40 = 80.
    QCOMPARE(c.yOfLevel(0), 80);

    // two ends on one grid index: no division by zero
    c.setFreqRange(10.1, 10.2);
    // When both ends fall on one grid index the width in indices is zero; the expected 0 shows the
    // mapping does not divide by it.
    QCOMPARE(c.xOfFreq(1000), 0);
}

// ---------------------------------------------------------------- channel

void TestCurves::channelSumsMembers()
{
    CChannelCalculator channel;
    // A channel with no members reads 0 dB at every sampled frequency.
    for (int i = 0; i < FrequencyTableSize; i += 7)
        QCOMPARE(channel.responseAt(hzOf(i)), 0.0);

    CPEQCalculator boost, cut;
    boost.setParameters(1000, 6, 3);
    cut.setParameters(1000, -6, 3);
    CXoverCalculator hp;
    hp.setHighPass(100, 6);
    channel.addCalculator(&boost);
    channel.addCalculator(&hp);
    channel.addCalculator(&cut);
    for (int i = 0; i < FrequencyTableSize; ++i) {
        const double hz = hzOf(i);
        // +6 and -6 dB bells cancel in dB, leaving the high-pass
        QVERIFY(std::abs(channel.responseAt(hz) - hp.responseAt(hz)) < 1e-9);
        // The level is the plain sum in dB of the members' levels; 1e-12 leaves room only for
        // rounding.
        QVERIFY(std::abs(channel.responseAt(hz)
                         - (boost.responseAt(hz) + hp.responseAt(hz) + cut.responseAt(hz))) < 1e-12);
    }

    // a member added twice counts twice
    channel.addCalculator(&boost);
    // Adding boost again counts it twice, so at 1 kHz the channel reads +6 -6 +6 = +6 dB plus the
    // high-pass.
    QVERIFY(std::abs(channel.responseAt(1000) - (6.0 + hp.responseAt(1000))) < 1e-9);
    // members are read live, not copied
    boost.m_bypass = true;
    // The channel holds pointers, so bypassing boost removes both of its entries at once: -6 dB
    // remains from cut.
    QVERIFY(std::abs(channel.responseAt(1000) - (-6.0 + hp.responseAt(1000))) < 1e-9);
}

namespace {

// A member that is no grid lookup: its level follows hz itself.
class SlopeMember : public CCoordinateCalculator
{
public:
    // Overrides only responseAt and has no grid power, so the channel has to call responseAt for
    // it, also between grid points.
    double responseAt(double hz) override { return std::log2(std::max(hz, 1.0)) - 10.0; }
};

// A member with a huge flat power on the grid (190 dB).
class LoudMember : public CCoordinateCalculator
{
public:
    // A power of 1e19 on every grid point is 190 dB, matching responseAt.
    LoudMember() { std::fill(std::begin(m_power), std::end(m_power), 1e19); }
    double responseAt(double) override { return 190.0; }
    const double *gridPower() override { return m_power; }

private:
    double m_power[FrequencyTableSize];
};

} // namespace

void TestCurves::channelSumEqualsMemberLevels_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("five bands and both crossovers") << QStringLiteral("channel");
    QTest::newRow("members at the floor") << QStringLiteral("floor");
    QTest::newRow("bypassed and flat members") << QStringLiteral("bypass");
    QTest::newRow("member without grid") << QStringLiteral("slope");
    QTest::newRow("many loud members") << QStringLiteral("loud");
}

// The channel's level is the sum of its members' levels, each limited as
// the member limits it, at grid and off-grid frequencies alike.
void TestCurves::channelSumEqualsMemberLevels()
{
    QFETCH(QString, setup);
    CPEQCalculator bands[5];
    CXoverCalculator hp, lp;
    SlopeMember slope;
    // 24 loud members sum to 4560 dB, a linear power of 1e456, which is beyond the range of a
    // double; the case checks that the channel sum stays equal to the member sum at that size.
    LoudMember loud[24];
    CChannelCalculator channel;
    QList<CCoordinateCalculator *> members;
    if (setup == QLatin1String("loud")) {
        for (LoudMember &m : loud)
            members << &m;
        bands[0].setParameters(1000, -12, 2);
        members << &bands[0];
    } else {
        for (int b = 0; b < 5; ++b) {
            // Types 0, 1, 2, 0, 1 across the five bands, so both shelves and the peaking band
            // appear, with alternating cut and boost and Q from 0.4 to 12.4.
            bands[b].m_type = b % 3;
            bands[b].setParameters(hzOf(60 + 60 * b), b % 2 ? -9.5 : 11.0, 0.4 + 3 * b);
            members << &bands[b];
        }
        members << &hp << &lp;
        if (setup == QLatin1String("floor")) {
            // Steep filters placed far from the measured region push many grid levels down to
            // CSectionCascade::FloorDb.
            hp.setHighPass(16000, 10);   // 48 dB Link-Riley
            lp.setLowPass(20, 9);        // 48 dB Butterworth
        } else {
            hp.setHighPass(40, 7);
            lp.setLowPass(12000, 2);
        }
        if (setup == QLatin1String("bypass")) {
            bands[1].m_bypass = true;
            bands[3].m_bypass = true;
            // Type 11 re-sets the high-pass as flat, next to two bypassed bands.
            hp.setHighPass(40, 11);      // FLAT THRU
        }
        if (setup == QLatin1String("slope"))
            members.insert(3, &slope);
    }
    for (CCoordinateCalculator *m : members)
        channel.addCalculator(m);

    QList<double> freqs;
    for (int i = 0; i < FrequencyTableSize; ++i)
        freqs << hzOf(i);
    // Off-grid frequencies, including values below and above the grid and between entries, must
    // sum the same way as grid points.
    freqs << 0.0 << 5.0 << 10.05 << 99.5 << 1234.5 << 30000.0;
    int floored = 0;
    for (double hz : freqs) {
        double expected = 0.0;
        for (CCoordinateCalculator *m : members) {
            expected += m->responseAt(hz);
            // Counts member levels at the floor, so the floor case can prove it reaches that
            // limit.
            floored += m->responseAt(hz) == CSectionCascade::FloorDb;
        }
        const double got = channel.responseAt(hz);
        // Written as a negated comparison so that a NaN result fails too.
        if (!(std::abs(got - expected) <= 1e-9))
            QFAIL(qPrintable(QString("%1 Hz: %2, members %3").arg(hz).arg(got, 0, 'g', 17)
                                 .arg(expected, 0, 'g', 17)));
    }
    if (setup == QLatin1String("floor"))
        QVERIFY(floored > 100);   // the case does reach the limit
}

void TestCurves::channelDoesNotOwnMembers()
{
    CPEQCalculator band;
    band.setParameters(1000, 3, 3);
    {
        // The channel is deleted through a base-class pointer while band lives on the stack; band
        // must still read +3 dB afterwards, so deleting the channel must leave its members alone.
        std::unique_ptr<CCoordinateCalculator> channel(new CChannelCalculator);
        static_cast<CChannelCalculator *>(channel.get())->addCalculator(&band);
        QVERIFY(std::abs(channel->responseAt(1000) - 3.0) < 1e-9);
    }
    QVERIFY(std::abs(band.responseAt(1000) - 3.0) < 1e-9);
}

// ---------------------------------------------------------------- EQ

void TestCurves::freshBandIsFlat()
{
    PeekPEQ p;
    // A fresh band is of type 2, the peaking band, not bypassed, and flat on the whole grid.
    QCOMPARE(p.m_type, 2);
    QCOMPARE(p.m_bypass, false);
    for (int i = 0; i < FrequencyTableSize; ++i)
        QCOMPARE(p.responseAt(hzOf(i)), 0.0);
}

void TestCurves::peqFullGainAtCentre_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("q");
    const struct { int index; double dB, q; } rows[] = {
        {238, 12, 3}, {238, -12, 3}, {238, 0.1, 0.4}, {238, 12, 128}, {0, 12, 3}, {3, 12, 3},
        {35, -7.5, 10}, {113, 12, 3}, {119, 6, 0.7}, {394, 12, 3}, {382, -12, 0.4},
    };
    for (const auto &r : rows)
        QTest::addRow("%g Hz %+g dB Q %g", hzOf(r.index), r.dB, r.q) << r.index << r.dB << r.q;
}

void TestCurves::peqFullGainAtCentre()
{
    QFETCH(int, index);
    QFETCH(double, dB);
    QFETCH(double, q);
    const std::vector<double> v = bandCurve(2, hzOf(index), dB, q);
    // The centre lies exactly on a grid frequency, so the full gain must appear there within 1e-9.
    QVERIFY2(std::abs(v[index] - dB) < 1e-9, qPrintable(QString::number(v[index], 'g', 12)));
    // and it is the extreme of the curve
    for (int i = 0; i < FrequencyTableSize; ++i)
        QVERIFY(std::abs(v[i]) <= std::abs(dB) + 1e-9);
    if (index > 0)
        QVERIFY(std::abs(v[index - 1]) < std::abs(dB));
}

void TestCurves::peqWidthFollowsQ_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("q");
    for (double q : {0.4, 0.7, 3.0, 10.0, 128.0})
        for (double dB : {12.0, -6.0})
            QTest::addRow("Q %g %+g dB", q, dB) << dB << q;
}

// The cookbook's Q: the band edges at half the gain in dB lie where the
// pre-warped frequency ratio W = tan(pi f / fs) / tan(pi f0 / fs) meets
// |1/W - W| = 1/Q.
void TestCurves::peqWidthFollowsQ()
{
    QFETCH(double, dB);
    QFETCH(double, q);
    const double f0 = 1000.0;
    const std::vector<double> v = bandCurve(2, f0, dB, q);
    int checked = 0;
    for (int i = 0; i < FrequencyTableSize; ++i) {
        // w is the pre-warped ratio; at f = f0 it is 1. Points with |1/w - w| below 1/Q lie inside
        // the band.
        const double w = std::tan(Pi * hzOf(i) / Fs) / std::tan(Pi * f0 / Fs);
        const double margin = std::abs(1.0 / w - w) - 1.0 / q;
        // Points within 1e-6 of a band edge are skipped, since there the level is half the gain
        // and rounding could put it on either side.
        if (std::abs(margin) < 1e-6)
            continue;
        const bool inside = std::abs(v[i]) > std::abs(dB) / 2.0;
        QVERIFY2(inside == (margin < 0), qPrintable(QString("index %1: %2 dB").arg(i).arg(v[i])));
        ++checked;
    }
    // Almost every one of the 395 points must have been checked; few may fall on an edge.
    QVERIFY(checked > 390);
}

void TestCurves::peqWidthNarrowsWithQ()
{
    int previous = FrequencyTableSize + 1;
    // Every fourth Q index, from 0.4 up to 128.
    for (int qi = 0; qi < QFactorTableSize; qi += 4) {
        const std::vector<double> v = bandCurve(2, 1000.0, 12.0, QFactorTable[qi]);
        int above = 0;
        for (double x : v)
            above += x > 6.0;
        QVERIFY2(above <= previous, qPrintable(QString("Q %1").arg(QFactorTable[qi])));
        previous = above;
    }
    // Q 0.7 and Q 10 differ plainly an octave off the centre (500 Hz)
    const double wide = bandCurve(2, 1000.0, 12.0, 0.7)[202];
    const double narrow = bandCurve(2, 1000.0, 12.0, 10.0)[202];
    QVERIFY2(wide > 5.0 && narrow < 0.3, qPrintable(QString("%1 %2").arg(wide).arg(narrow)));
    // The last loop pass is Q 128 (index 100), where only the 1 kHz centre itself stays above +6
    // dB.
    QCOMPARE(previous, 1);   // Q 128: only the centre is above half gain
}

void TestCurves::shelves_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("dB");
    QTest::addColumn<int>("farIndex");
    QTest::addColumn<int>("flatIndex");
    // far: where the shelf has its full gain; flat: the other end, 0 dB
    QTest::newRow("high +6 at 1 kHz") << 0 << 238 << 6.0 << 394 << 0;
    QTest::newRow("high -12 at 1 kHz") << 0 << 238 << -12.0 << 394 << 0;
    QTest::newRow("low +6 at 1 kHz") << 1 << 238 << 6.0 << 0 << 394;
    QTest::newRow("low -12 at 1 kHz") << 1 << 238 << -12.0 << 0 << 394;
    QTest::newRow("low +12 at 101 Hz") << 1 << 119 << 12.0 << 0 << 394;
    QTest::newRow("high +12 at 101 Hz") << 0 << 119 << 12.0 << 394 << 0;
}

void TestCurves::shelves()
{
    QFETCH(int, type);
    QFETCH(int, index);
    QFETCH(double, dB);
    QFETCH(int, farIndex);
    QFETCH(int, flatIndex);
    const std::vector<double> v = bandCurve(type, hzOf(index), dB, 3.0);
    // At the corner frequency a shelf is at exactly half its gain in dB.
    QVERIFY2(std::abs(v[index] - dB / 2.0) < 1e-9, qPrintable(QString::number(v[index])));
    QVERIFY2(std::abs(v[farIndex] - dB) < 0.05, qPrintable(QString::number(v[farIndex])));
    QVERIFY2(std::abs(v[flatIndex]) < 0.05, qPrintable(QString::number(v[flatIndex])));
    // S = 1: monotonic, no overshoot beyond the gain or below 0 dB
    for (int i = 1; i < FrequencyTableSize; ++i) {
        QVERIFY(std::abs(v[i]) <= std::abs(dB) + 1e-9);
        QVERIFY(v[i] * dB >= -1e-12);
        // The sign factors turn every case into "must not fall": a high shelf with boost rises
        // with frequency, and a low shelf or a cut flips the sign.
        const double step = (v[i] - v[i - 1]) * (type == 0 ? 1 : -1) * (dB > 0 ? 1 : -1);
        QVERIFY2(step >= -1e-12, qPrintable(QString::number(i)));
    }
}

void TestCurves::shelfIgnoresQ()
{
    for (int type : {0, 1}) {
        const std::vector<double> a = bandCurve(type, 1000, 9, 0.4);
        const std::vector<double> b = bandCurve(type, 1000, 9, 128);
        // Both shelf types give exactly the same curve at Q 0.4 and Q 128, so their slope does not
        // depend on the Q argument.
        QCOMPARE(a, b);
    }
    // while the bell's does
    QVERIFY(bandCurve(2, 1000, 9, 0.4) != bandCurve(2, 1000, 9, 128));
}

void TestCurves::unknownTypeIsPeq()
{
    const std::vector<double> peq = bandCurve(2, 2000, -4, 2);
    // Types outside 0 to 2, on either side, must give exactly the peaking curve.
    QCOMPARE(bandCurve(3, 2000, -4, 2), peq);
    QCOMPARE(bandCurve(-1, 2000, -4, 2), peq);
}

void TestCurves::bypass()
{
    PeekPEQ p;
    p.setParameters(1000, 12, 3);
    const std::vector<double> before = curveOf(p);
    QVERIFY(std::abs(before[238] - 12.0) < 1e-9);

    p.m_bypass = true;
    // While bypassed, setParameters still stores all three values but responseAt reads 0 dB
    // everywhere.
    p.setParameters(2000, -6, 10);
    QCOMPARE(p.m_freq, 2000.0);
    QCOMPARE(p.m_gain, -6.0);
    QCOMPARE(p.m_q, 10.0);
    for (int i = 0; i < FrequencyTableSize; ++i)
        QCOMPARE(p.responseAt(hzOf(i)), 0.0);

    // the cached curve was left as it was
    p.m_bypass = false;
    // Clearing the bypass brings back the old +12 dB curve, so setParameters did not rebuild the
    // curve during the bypass.
    QCOMPARE(curveOf(p), before);
    // and the next call recomputes it
    p.setParameters(2000, -6, 10);
    // Only a new setParameters call rebuilds it, here as -6 dB at 2 kHz.
    QVERIFY(std::abs(p.responseAt(2000) + 6.0) < 1e-9);
}

void TestCurves::shapeAtMatchesCurve()
{
    for (int type : {0, 1, 2}) {
        CPEQCalculator p;
        p.m_type = type;
        p.setParameters(330, 5.5, 1.4);
        for (int i = 0; i < FrequencyTableSize; i += 11)
            QCOMPARE(p.shapeAt(i, 330, 5.5, 1.4), p.responseAt(hzOf(i)));
    }
}

void TestCurves::badBandParametersGiveFlatCurve_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("q");
    QTest::newRow("NaN frequency") << 2 << Nan << 6.0 << 3.0;
    QTest::newRow("zero frequency") << 2 << 0.0 << 6.0 << 3.0;
    QTest::newRow("at Nyquist") << 2 << 24000.0 << 6.0 << 3.0;
    QTest::newRow("NaN gain") << 2 << 1000.0 << Nan << 3.0;
    QTest::newRow("zero Q") << 2 << 1000.0 << 6.0 << 0.0;
    QTest::newRow("negative Q") << 2 << 1000.0 << 6.0 << -1.0;
    QTest::newRow("infinite gain shelf") << 0 << 1000.0 << std::numeric_limits<double>::infinity() << 3.0;
    QTest::newRow("NaN frequency shelf") << 1 << Nan << 6.0 << 3.0;
}

void TestCurves::badBandParametersGiveFlatCurve()
{
    QFETCH(int, type);
    QFETCH(double, hz);
    QFETCH(double, dB);
    QFETCH(double, q);
    CPEQCalculator p;
    p.m_type = type;
    // A valid curve is set first, so that the flat result proves the bad call replaced it rather
    // than leaving it in place.
    p.setParameters(1000, 6, 3);   // something to overwrite
    p.setParameters(hz, dB, q);
    for (int i = 0; i < FrequencyTableSize; ++i)
        QCOMPARE(p.responseAt(hzOf(i)), 0.0);
}

// ---------------------------------------------------------------- crossovers

void TestCurves::xoverAtSetFrequency_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("tolerance");
    // Butterworth designs are at -3.01 dB at their corner and Link-Riley at twice that, -6.02 dB.
    const double butterworth = HalfPowerDb, linkRiley = 2 * HalfPowerDb;
    struct Row { int type; double dB; double tolerance; };
    std::vector<Row> rows = {
        {0, butterworth, 1e-9}, {2, butterworth, 1e-9}, {4, butterworth, 1e-9},
        {6, butterworth, 1e-9}, {9, butterworth, 1e-9},
        {1, butterworth, 1e-6}, {3, butterworth, 1e-6}, {5, butterworth, 1e-6}, {8, butterworth, 1e-6},
        {7, linkRiley, 1e-9}, {10, linkRiley, 1e-9}, {11, 0.0, 0.0},
    };
    // a second-order section has |H| = Q at its corner
    for (int t = 12; t <= 27; ++t)
        rows.push_back({t, 20.0 * std::log10(0.5 + 0.1 * (t - 12)), 1e-9});
    for (Kind kind : {HighPass, LowPass})
        for (int index : {0, 10, 35, 238, kind == HighPass ? 382 : 394})
            for (const Row &r : rows)
                QTest::addRow("%s type %d at %g Hz", kindName(kind).constData(), r.type, hzOf(index))
                    << int(kind) << index << r.type << r.dB << r.tolerance;
}

void TestCurves::xoverAtSetFrequency()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(int, type);
    QFETCH(double, dB);
    QFETCH(double, tolerance);
    const double v = xoverCurve(Kind(kind), hzOf(index), type)[index];
    QVERIFY2(std::abs(v - dB) <= tolerance, qPrintable(QString::number(v, 'g', 12)));
}

void TestCurves::xoverStopBandSlope_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("order");
    QTest::addColumn<double>("tolerance");   // fraction of the slope
    // High-pass measured from 250 to 500 Hz, low-pass from 101 to 202 Hz
    // (exact octaves of the grid), each several octaves into the stop band.
    const struct { int type, order; double hpHz, lpHz, tolerance; } rows[] = {
        {0, 1, 8000, 10, 0.01}, {1, 2, 8000, 10, 0.01}, {2, 2, 8000, 10, 0.01},
        {3, 3, 8000, 10, 0.01}, {4, 3, 8000, 10, 0.01}, {5, 4, 4000, 10, 0.01},
        {6, 4, 4000, 10, 0.01}, {7, 4, 4000, 10, 0.01}, {8, 8, 4000, 10, 0.01},
        {9, 8, 2000, 20.1, 0.01}, {10, 8, 2000, 20.1, 0.01},
        {12, 2, 8000, 10, 0.01}, {14, 2, 8000, 10, 0.01}, {17, 2, 8000, 10, 0.01},
        {22, 2, 8000, 10, 0.01}, {27, 2, 8000, 10, 0.01},
    };
    for (const auto &r : rows) {
        QTest::addRow("HP type %d", r.type) << int(HighPass) << r.type << r.hpHz << r.order << r.tolerance;
        QTest::addRow("LP type %d", r.type) << int(LowPass) << r.type << r.lpHz << r.order << r.tolerance;
    }
}

void TestCurves::xoverStopBandSlope()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(double, hz);
    QFETCH(int, order);
    QFETCH(double, tolerance);
    const int lo = kind == HighPass ? 166 : 119;
    const int hi = kind == HighPass ? 202 : 155;
    // The measured pair must be an exact octave on the grid: 250 and 500 Hz for the high-pass, 101
    // and 202 Hz for the low-pass.
    QCOMPARE(hzOf(hi), 2.0 * hzOf(lo));
    const std::vector<double> v = xoverCurve(Kind(kind), hz, type);
    QVERIFY(v[lo] > -190 && v[hi] > -190);   // above the floor
    QVERIFY(std::max(v[lo], v[hi]) < -20);   // well inside the stop band
    const double slope = std::abs(v[hi] - v[lo]);
    // About 6.02 dB per octave for each order. For example, an eighth-order type must fall 48.16
    // dB per octave, within 1 percent, or 0.48 dB.
    const double expected = DbPerOctavePerOrder * order;
    QVERIFY2(std::abs(slope - expected) <= tolerance * expected,
             qPrintable(QString("%1 dB/octave, expected %2").arg(slope).arg(expected)));
}

void TestCurves::xoverPassBandIsFlat_data()
{
    QTest::addColumn<int>("type");
    // Runs every crossover type up to SlopeTypeCount, including type 11.
    for (int t = 0; t < CXoverCalculator::SlopeTypeCount; ++t)
        QTest::addRow("type %d", t) << t;
}

void TestCurves::xoverPassBandIsFlat()
{
    QFETCH(int, type);
    // five octaves into the pass band
    const std::vector<double> hp = xoverCurve(HighPass, 101, type);
    const std::vector<double> lp = xoverCurve(LowPass, 10100, type);
    // Index 310 is 4 kHz, above the 101 Hz high-pass; index 72 lies far below the 10.1 kHz
    // low-pass.
    QVERIFY2(std::abs(hp[310]) < 0.01, qPrintable(QString::number(hp[310])));
    QVERIFY2(std::abs(lp[72]) < 0.01, qPrintable(QString::number(lp[72])));
}

void TestCurves::besselKneeIsGentler_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bessel");
    QTest::addColumn<int>("butterworth");
    const int pairs[][2] = {{1, 2}, {3, 4}, {5, 6}, {8, 9}};
    for (Kind kind : {HighPass, LowPass})
        for (const auto &p : pairs)
            QTest::addRow("%s type %d against %d", kindName(kind).constData(), p[0], p[1])
                << int(kind) << p[0] << p[1];
}

// Same -3 dB point; the Bessel starts to fall earlier in the pass band and
// falls more slowly just past the corner.
void TestCurves::besselKneeIsGentler()
{
    QFETCH(int, kind);
    QFETCH(int, bessel);
    QFETCH(int, butterworth);
    const std::vector<double> be = xoverCurve(Kind(kind), 1000, bessel);
    const std::vector<double> bw = xoverCurve(Kind(kind), 1000, butterworth);
    const int passOctave = kind == HighPass ? 274 : 202;   // 2000 or 500 Hz
    const int stopOctave = kind == HighPass ? 202 : 274;
    // Both curves have the same level at the 1 kHz corner.
    QVERIFY(std::abs(be[238] - bw[238]) < 1e-6);
    // One octave into the pass band the Bessel must be at least 0.2 dB lower, and one octave into
    // the stop band at least 1 dB higher.
    QVERIFY2(be[passOctave] < bw[passOctave] - 0.2,
             qPrintable(QString("%1 %2").arg(be[passOctave]).arg(bw[passOctave])));
    QVERIFY2(be[stopOctave] > bw[stopOctave] + 1.0,
             qPrintable(QString("%1 %2").arg(be[stopOctave]).arg(bw[stopOctave])));
    // monotonic: no ripple or overshoot
    for (int i = 1; i < FrequencyTableSize; ++i) {
        const double step = be[i] - be[i - 1];
        // A high-pass must never fall and a low-pass never rise from one grid point to the next.
        QVERIFY(kind == HighPass ? step >= -1e-12 : step <= 1e-12);
    }
}

void TestCurves::qTypesPeak_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("q");
    for (Kind kind : {HighPass, LowPass})
        for (int t = 12; t <= 27; ++t)
            QTest::addRow("%s type %d", kindName(kind).constData(), t) << int(kind) << t << 0.5 + 0.1 * (t - 12);
}

// A second-order section peaks by Q^2 / sqrt(Q^2 - 1/4) when Q > 1/sqrt(2),
// and not at all below.
void TestCurves::qTypesPeak()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(double, q);
    const std::vector<double> v = xoverCurve(Kind(kind), 1000, type);
    const double top = *std::max_element(v.begin(), v.end());
    // Types 12 to 14 (Q 0.5, 0.6, 0.7) lie below 1/sqrt(2) and must not rise above 0 dB anywhere.
    if (q < std::sqrt(0.5)) {
        QVERIFY2(top <= 1e-9, qPrintable(QString::number(top)));
    } else {
        // For example, Q 1.0 gives 1 / sqrt(0.75) = 1.1547, that is a 1.249 dB peak; the grid
        // maximum may fall up to 0.01 dB short of it because the true peak lies between grid
        // points.
        const double peak = 20.0 * std::log10(q * q / std::sqrt(q * q - 0.25));
        QVERIFY2(top <= peak + 1e-9 && top > peak - 0.01,
                 qPrintable(QString("%1, expected %2").arg(top).arg(peak)));
    }
    // the peak is near the corner, on the pass-band side
    const int at = int(std::max_element(v.begin(), v.end()) - v.begin());
    // For Q above 0.8 the maximum lies within one octave of 1 kHz, on the pass-band side: indices
    // 238 to 273 for the high-pass, 203 to 238 for the low-pass.
    if (q > 0.8)
        QVERIFY2(kind == HighPass ? (at >= 238 && at < 274) : (at <= 238 && at > 202),
                 qPrintable(QString::number(at)));
    // and the far stop band does not run away as a parabola
    QVERIFY(v[kind == HighPass ? 0 : 394] > -100.0);
}

void TestCurves::xoverIgnoresOtherFilterFrequency()
{
    for (int type : {7, 17, 27}) {
        CXoverCalculator alone, other;
        alone.setHighPass(1000, type);
        other.setLowPass(200, 3);
        other.setHighPass(1000, type);
        // A curve built with the other filter's frequency already set must equal a curve built
        // without it.
        QCOMPARE(curveOf(other), curveOf(alone));

        CXoverCalculator lpAlone, lpOther;
        lpAlone.setLowPass(1000, type);
        lpOther.setHighPass(50, 3);
        lpOther.setLowPass(1000, type);
        QCOMPARE(curveOf(lpOther), curveOf(lpAlone));
    }
}

// Both builders write one curve, so a skipped rebuild is visible: the curve
// stays that of the other builder.
void TestCurves::xoverChangeDetection()
{
    PeekXover x;
    // Type 7 at 1 kHz stores exactly the frequency and type that were passed.
    x.setHighPass(1000, 7);
    const std::vector<double> hp = curveOf(x);
    QCOMPARE(x.m_hpFreq, 1000.0);
    QCOMPARE(x.m_hpType, 7);
    x.setLowPass(1000, 7);
    const std::vector<double> lp = curveOf(x);
    QVERIFY(lp != hp);

    // Arguments equal to the stored high-pass skip the rebuild, so the curve still shows the
    // low-pass built just before.
    x.setHighPass(1000, 7);           // same: nothing happens
    QCOMPARE(curveOf(x), lp);
    x.setHighPass(1000, 6);           // only the type differs: rebuild
    QVERIFY(curveOf(x) != lp);
    // Type 6 is read here at -3.01 dB at its corner.
    QVERIFY(std::abs(x.responseAt(1000) - HalfPowerDb) < 1e-9);
    x.setLowPass(1000, 7);            // same as stored: nothing happens
    QVERIFY(std::abs(x.responseAt(1000) - HalfPowerDb) < 1e-9);
    x.setLowPass(1020, 7);            // only the frequency differs: rebuild
    // Type 7 at the new 1020 Hz corner reads -6.02 dB, proving the low-pass was rebuilt.
    QVERIFY(std::abs(x.responseAt(1020) - 2 * HalfPowerDb) < 1e-9);
    QCOMPARE(x.m_lpFreq, 1020.0);

    // a frequency that is not a number never compares equal
    x.setHighPass(Nan, 6);
    x.setLowPass(1000, 7);
    x.setHighPass(Nan, 6);
    QCOMPARE(x.responseAt(1000), 0.0);
}

void TestCurves::xoverFirstCallBuilds()
{
    PeekXover x;
    // The defaults are the second grid entry, 10.1 Hz, for the high-pass and the top entry, 20200
    // Hz, for the low-pass; a fresh calculator is flat.
    QCOMPARE(x.m_hpFreq, 10.1);
    QCOMPARE(x.m_lpFreq, 20200.0);
    for (int i = 0; i < FrequencyTableSize; ++i)
        QCOMPARE(x.responseAt(hzOf(i)), 0.0);
    // the low-pass default frequency with any type still builds
    for (int type = 0; type < CXoverCalculator::SlopeTypeCount; ++type) {
        PeekXover y;
        // 20200 Hz equals the stored default, so the change check alone would skip this first
        // build; the stored type and the curve must still change.
        y.setLowPass(20200.0, type);
        QCOMPARE(y.m_lpType, type);
        if (type != 11)
            QVERIFY2(y.responseAt(20200) < -1.0 || type >= 12, qPrintable(QString::number(type)));
    }
    PeekXover z;
    z.setLowPass(20200.0, 7);
    QVERIFY(std::abs(z.responseAt(20200) - 2 * HalfPowerDb) < 1e-9);
}

void TestCurves::xoverBadInputIsFlat_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("type");
    QTest::newRow("type -1") << 1000.0 << -1;
    // Types below 0 and from 28 up lie outside the types the other tests use, and must give a flat
    // curve like type 11.
    QTest::newRow("type 28") << 1000.0 << 28;
    QTest::newRow("type 255") << 1000.0 << 255;
    QTest::newRow("FLAT THRU") << 1000.0 << 11;
    QTest::newRow("NaN") << Nan << 7;
    QTest::newRow("zero") << 0.0 << 9;
    QTest::newRow("Nyquist") << 24000.0 << 17;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 2;
}

void TestCurves::xoverBadInputIsFlat()
{
    QFETCH(double, hz);
    QFETCH(int, type);
    for (Kind kind : {HighPass, LowPass}) {
        CXoverCalculator x;
        // A non-flat curve is built first so that the flat result shows the bad call replaced it.
        x.setHighPass(500, 9);   // something to overwrite
        if (kind == HighPass)
            x.setHighPass(hz, type);
        else
            x.setLowPass(hz, type);
        for (int i = 0; i < FrequencyTableSize; ++i)
            QCOMPARE(x.responseAt(hzOf(i)), 0.0);
    }
}

void TestCurves::everyCurveIsFinite()
{
    for (int f = 0; f < FrequencyTableSize; ++f) {
        for (int type = 0; type < CXoverCalculator::SlopeTypeCount; ++type) {
            for (Kind kind : {HighPass, LowPass}) {
                PeekXover x;
                if (kind == HighPass)
                    x.setHighPass(hzOf(f), type);
                else
                    x.setLowPass(hzOf(f), type);
                // -200 dB bounds the floor, and 6.31 dB lies just above the largest section peak:
                // Q 2.0 (type 27) gives 4 / sqrt(3.75) = 2.0656, that is 6.30 dB.
                for (double v : curveOf(x))
                    if (!(v >= -200.0 && v <= 6.31))
                        QFAIL(qPrintable(QString("%1 type %2 at %3: %4")
                                             .arg(kindName(kind).constData()).arg(type).arg(f).arg(v)));
            }
        }
        // Each band type at each grid frequency with the gain and Q extremes must stay within the
        // 12 dB of its gain.
        for (int type : {0, 1, 2})
            for (double dB : {-12.0, 12.0})
                for (double q : {0.4, 128.0}) {
                    PeekPEQ p;
                    p.m_type = type;
                    p.setParameters(hzOf(f), dB, q);
                    for (double v : curveOf(p))
                        if (!(std::abs(v) <= 12.0 + 1e-9))
                            QFAIL(qPrintable(QString("band type %1 at %2: %3").arg(type).arg(f).arg(v)));
                }
    }
}

// ---------------------------------------------------------------- sections

void TestCurves::sectionMatchesDigitalCoefficients_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<double>("hz");
    // Designs 0 to 8 follow the switch below, each tried near both ends of the audio range and at
    // 1 kHz.
    const char *names[] = {"peaking", "low shelf", "high shelf", "low-pass", "high-pass",
                           "prototype LP pair", "prototype HP pair", "prototype LP pole",
                           "prototype HP pole"};
    for (int d = 0; d < 9; ++d)
        for (double hz : {40.0, 1000.0, 15000.0})
            QTest::addRow("%s %g Hz", names[d], hz) << d << hz;
}

// The z^-1 coefficients, evaluated directly on the unit circle, give the
// magnitude the calculators use.
void TestCurves::sectionMatchesDigitalCoefficients()
{
    QFETCH(int, design);
    QFETCH(double, hz);
    BiquadSection s;
    bool ok = false;
    switch (design) {
    case 0: ok = BiquadSection::peaking(hz, 7.5, 2.2, s); break;
    case 1: ok = BiquadSection::lowShelf(hz, -9, s); break;
    case 2: ok = BiquadSection::highShelf(hz, 11, s); break;
    case 3: ok = BiquadSection::lowPass(hz, 1.7, s); break;
    case 4: ok = BiquadSection::highPass(hz, 0.6, s); break;
    case 5: ok = BiquadSection::prototype(hz, 1.43, 0.52, false, s); break;
    case 6: ok = BiquadSection::prototype(hz, 1.43, 0.52, true, s); break;
    case 7: ok = BiquadSection::prototype(hz, 1.32, 0.0, false, s); break;
    case 8: ok = BiquadSection::prototype(hz, 1.32, 0.0, true, s); break;
    }
    QVERIFY(ok);
    double b[3], a[3];
    // digital yields numerator b and denominator a in powers of z^-1.
    s.digital(b, a);
    int compared = 0;
    for (int i = 0; i < FrequencyTableSize; ++i) {
        // z1 is z^-1 on the unit circle at the grid frequency, and h is evaluated by Horner's
        // scheme in z1.
        const std::complex<double> z1 = std::polar(1.0, -2.0 * Pi * hzOf(i) / Fs);
        const std::complex<double> h = (b[0] + z1 * (b[1] + z1 * b[2])) / (a[0] + z1 * (a[1] + z1 * a[2]));
        const double direct = 20.0 * std::log10(std::abs(h));
        // The calculators' own path: the section's squared magnitude at the grid index's gridTan
        // value, turned into dB by toDecibels.
        const double level = CSectionCascade::toDecibels(s.magnitudeSquared(CSectionCascade::gridTan(i)));
        // Deep in a stop band the direct polynomial form cancels to rounding noise, so only levels
        // above -100 dB are compared.
        if (direct < -100.0)
            continue;   // the direct form loses its digits there
        QVERIFY2(std::abs(direct - level) < 1e-6,
                 qPrintable(QString("index %1: %2 against %3").arg(i).arg(level).arg(direct)));
        ++compared;
    }
    // More than 100 of the 395 points must survive the -100 dB cut for every design.
    QVERIFY(compared > 100);
}

// ---------------------------------------------------------------- references

void TestCurves::referenceResponses_data()
{
    QTest::addColumn<int>("row");
    // Row count from the array size, so adding reference rows needs no change here.
    const int count = int(sizeof(ReferenceResponses) / sizeof(ReferenceResponses[0]));
    for (int r = 0; r < count; ++r)
        QTest::addRow("%s @ %d", ReferenceResponses[r].name, ReferenceResponses[r].index) << r;
}

void TestCurves::referenceResponses()
{
    QFETCH(int, row);
    const ReferenceResponse &ref = ReferenceResponses[row];
    std::vector<double> v;
    // kind 2 (EqBand) builds a band with the row's type, gain and Q; other kinds build a
    // crossover, for which gain and Q are not used.
    if (ref.kind == EqBand)
        v = bandCurve(ref.type, ref.hz, ref.gain, ref.q);
    else
        v = xoverCurve(Kind(ref.kind), ref.hz, ref.type);
    const double got = v[ref.index];
    QVERIFY2(std::abs(got - ref.dB) < 1e-6,
             qPrintable(QString("%1, reference %2").arg(got, 0, 'g', 12).arg(ref.dB, 0, 'g', 12)));
}

// The tests need no application object, so the generated main creates none.
QTEST_APPLESS_MAIN(TestCurves)
#include "tst_curves.moc"
