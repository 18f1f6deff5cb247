/*
 * Pixel tests for the level meters. Each case builds a bar as a child widget on a magenta window
 * colour, sets its range, value and colour stops straight through its members, grabs it and reads
 * the painted rows back. A column is cut into runs of non-background rows with one letter per row,
 * so segment positions, heights and colours can be compared as strings. The segmented bar is
 * checked for layout, colour by stop, and how its fitted height depends on the range at resize.
 * The gradual bar is checked for blacking out above the value, its gradient, and extreme or empty
 * ranges.
 */
#include "QGradualLevelBar.h"
#include "QLevelBar.h"
#include "QSegmentedLevelBar.h"

#include <QtTest>

#include <limits>

namespace {

// The bars' background in these tests: no segment is ever painted in it.
const QRgb kBackground = qRgb(255, 0, 255);

// Ranges and values at the ends of int are used to check that the bars' arithmetic neither
// overflows nor scrambles the picture.
const int kIntMax = std::numeric_limits<int>::max();
const int kIntMin = std::numeric_limits<int>::min();

// Maps a stop letter or expected letter to its colour. Any other letter gives an invalid QColor,
// which letterOf never meets because its loop tries only these six letters.
QColor colourOf(QChar c)
{
    switch (c.toLatin1()) {
    case 'G': return QColor(Qt::green);
    case 'Y': return QColor(Qt::yellow);
    case 'R': return QColor(Qt::red);
    case 'B': return QColor(Qt::blue);
    case 'W': return QColor(Qt::white);
    case 'K': return QColor(Qt::black);
    }
    return QColor();
}

// Inverse of colourOf for a grabbed pixel. It gives '.' for the background and '?' for any colour
// not in the table, so a blended or unexpected shade makes a run's string differ from the expected
// letters.
QChar letterOf(QRgb rgb)
{
    for (QChar c : QStringLiteral("GYRBWK"))
        if (colourOf(c).rgb() == rgb)
            return c;
    return rgb == kBackground ? QChar('.') : QChar('?');
}

// "5G,6Y,7R" -> addColorStop(5, green), addColorStop(6, yellow), ...
void addStops(QLevelBar &bar, const QString &list)
{
    // Each entry's last character is the colour and the rest is the value, so "6Y" gives 6 and
    // yellow. Empty parts are skipped, so an empty list adds no stop and leaves the bar with its
    // default colour.
    for (const QString &s : list.split(',', Qt::SkipEmptyParts))
        bar.addColorStop(s.chopped(1).toInt(), colourOf(s.back()));
}

// One block of adjacent painted rows in a column: its first row, its row count, and a letter per
// row from top to bottom.
struct Run
{
    int top;
    int height;
    QString colour; // one letter per row
};

// Runs of painted (non-background) rows in column x of the image.
QList<Run> runsInColumn(const QImage &img, int x)
{
    QList<Run> runs;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb px = img.pixel(x, y);
        if (px == kBackground)
            continue;
        // A row starts a new run unless it directly follows the last run's final row. Rows 1..5
        // followed by rows 8..12 give two runs, with tops 1 and 8.
        if (runs.isEmpty() || runs.last().top + runs.last().height != y)
            runs.append(Run{y, 0, QString()});
        ++runs.last().height;
        runs.last().colour += letterOf(px);
    }
    return runs;
}

QImage grabbed(QWidget &w)
{
    // Converting to RGB32 makes pixel() return opaque values that compare equal to qRgb constants
    // such as kBackground.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A meter as a child of a parent, as in the panels, on a background that
// no segment uses.
template <typename Bar>
struct Meter
{
    // The parent is declared before bar, so it exists when bar is created. The parent owns bar and
    // deletes it.
    QWidget parent;
    Bar *bar = new Bar(&parent);

    Meter()
    {
        // The tests rely on unpainted areas grabbing as kBackground, which runsInColumn treats as
        // empty.
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(kBackground));
        bar->setPalette(pal);
    }
};

} // namespace

class TestLevelBars : public QObject
{
    Q_OBJECT

private slots:
    void childDefaults();
    void addColorStopKeepsOrder();

    void segmentedLightsSegments_data();
    void segmentedLightsSegments();
    void segmentedSpansFromConstructionWidth();
    void segmentedHeightFollowsRangeAtResize_data();
    void segmentedHeightFollowsRangeAtResize();
    void segmentedHugeRangeShowsTopSegments();
    void segmentedEmptyRangePaintsNothing_data();
    void segmentedEmptyRangePaintsNothing();

    void gradualBlacksOutAboveValue_data();
    void gradualBlacksOutAboveValue();
    void gradualGradientRunsFromStops();
    void gradualStopOutsideRangeSitsAtEnd();
    void gradualExtremeRange();
    void gradualEmptyRangeIsUnlit_data();
    void gradualEmptyRangeIsUnlit();
};

void TestLevelBars::childDefaults()
{
    QWidget parent;
    QLevelBar base(&parent);
    QCOMPARE(base.m_min, 0);
    QCOMPARE(base.m_max, 99);
    QCOMPARE(base.m_value, 0);
    QCOMPARE(base.m_segWidth, 98); // from the initial 100 x 30 of a child
    QCOMPARE(base.m_segHeight, 2);
    QCOMPARE(base.m_gap, 1);
    QVERIFY(base.m_colorStops.isEmpty());

    // The segmented bar differs from the base in its range (0..10) and its gap (2), but keeps the
    // same 98-pixel segment width.
    QSegmentedLevelBar seg(&parent);
    QCOMPARE(seg.m_min, 0);
    QCOMPARE(seg.m_max, 10);
    QCOMPARE(seg.m_gap, 2);
    QCOMPARE(seg.m_segWidth, 98);

    // The gradual bar keeps the base's maximum, segment height and gap.
    QGradualLevelBar grad(&parent);
    QCOMPARE(grad.m_max, 99);
    QCOMPARE(grad.m_segHeight, 2);
    QCOMPARE(grad.m_gap, 1);
}

// Stops are expected sorted by value, with a repeated value placed after those already present,
// and each colour kept with its alpha. Adding 5, 3, 5 gives 3, then 5 with the first colour, then
// 5 half-transparent.
void TestLevelBars::addColorStopKeepsOrder()
{
    QSegmentedLevelBar bar;
    bar.addColorStop(5, QColor(1, 1, 1));
    bar.addColorStop(3, QColor(2, 2, 2));
    bar.addColorStop(5, QColor(3, 3, 3, 128));
    QCOMPARE(bar.m_colorStops.size(), 3);
    QCOMPARE(bar.m_colorStops[0]->value, 3);
    QCOMPARE(bar.m_colorStops[0]->rgba, qRgb(2, 2, 2));
    QCOMPARE(bar.m_colorStops[1]->value, 5);
    QCOMPARE(bar.m_colorStops[1]->rgba, qRgb(1, 1, 1));
    QCOMPARE(bar.m_colorStops[2]->value, 5);
    QCOMPARE(bar.m_colorStops[2]->rgba, qRgba(3, 3, 3, 128));
}

void TestLevelBars::segmentedLightsSegments_data()
{
    QTest::addColumn<QString>("stops");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("bottomToTop"); // segments 1..7

    // Lit segments up to 5 are green, segment 6 is yellow and segment 7 is red; unlit segments are
    // expected black.
    const QString meter = QStringLiteral("5G,6Y,7R");
    QTest::newRow("full") << meter << 7 << "GGGGGYR";
    QTest::newRow("six") << meter << 6 << "GGGGGYK";
    QTest::newRow("five") << meter << 5 << "GGGGGKK";
    QTest::newRow("three") << meter << 3 << "GGGKKKK";
    QTest::newRow("one") << meter << 1 << "GKKKKKK";
    QTest::newRow("zero") << meter << 0 << "KKKKKKK";
    QTest::newRow("no stops is white") << QString() << 4 << "WWWWKKK";
    // A segment above the last stop takes that stop's colour: with 1R,2G,3B, segments 3 to 7 are
    // blue.
    QTest::newRow("stop per segment") << "1R,2G,3B" << 7 << "RGBBBBB";
    QTest::newRow("last colour above last stop") << "2R,4G" << 7 << "RRGGGGG";
    // A stop above the range only cuts off: segments 6 and 7 take red from the stop at 9.
    QTest::newRow("stop beyond the top") << "5G,9R" << 7 << "GGGGGRR";
    QTest::newRow("one stop per segment") << "2R,2G,2B" << 7 << "RRGBBBB";
    // Values outside the range light the segments as the nearest end does: 9 and int max look like
    // 7, while -3 and int min look like 0.
    QTest::newRow("above range") << meter << 9 << "GGGGGYR";
    QTest::newRow("far above range") << meter << kIntMax << "GGGGGYR";
    QTest::newRow("below range") << meter << -3 << "KKKKKKK";
    QTest::newRow("far below range") << meter << kIntMin << "KKKKKKK";
}

void TestLevelBars::segmentedLightsSegments()
{
    QFETCH(QString, stops);
    QFETCH(int, value);
    QFETCH(QString, bottomToTop);

    // The level-meter panel's meter: 10 x 54, range 0..7, gap 2.
    Meter<QSegmentedLevelBar> m;
    m.bar->m_min = 0;
    m.bar->m_max = 7;
    addStops(*m.bar, stops);
    m.bar->resize(10, 54);
    m.bar->m_value = value;

    const QImage img = grabbed(*m.bar);
    QCOMPARE(img.size(), QSize(10, 54));

    const QList<Run> runs = runsInColumn(img, 5);
    // Seven segments 5 rows high with a gap of 2 repeat every 7 rows from row 1 (1, 8, ..., 43).
    // The last ends at row 47, inside the 54-row bar.
    const int tops[] = {1, 8, 15, 22, 29, 36, 43}; // segments 7 down to 1
    QCOMPARE(runs.size(), 7);
    QString seen;
    for (int k = 0; k < 7; ++k) {
        QCOMPARE(runs[k].top, tops[k]);
        QCOMPARE(runs[k].height, 5);
        // Each run must be a single colour, so its first letter stands for the whole segment.
        QCOMPARE(runs[k].colour, QString(5, runs[k].colour.front()));
        // Runs come top to bottom, so prepending builds the string from segment 1 upwards.
        seen.prepend(runs[k].colour.front());
    }
    QCOMPARE(seen, bottomToTop);

    // Each segment spans from x = 1 to the right edge; column 0 stays clear.
    for (int y = 0; y < img.height(); ++y)
        QCOMPARE(img.pixel(0, y), kBackground);
    for (int k = 0; k < 7; ++k) {
        // In the middle row of each segment, x = 1 and x = 9 match the centre column, so the
        // segment fills the width to the right of column 0.
        QCOMPARE(img.pixel(1, tops[k] + 2), img.pixel(5, tops[k] + 2));
        QCOMPARE(img.pixel(9, tops[k] + 2), img.pixel(5, tops[k] + 2));
    }
}

void TestLevelBars::segmentedSpansFromConstructionWidth()
{
    // The segment width is taken at construction (98 for a child), so a
    // wider meter keeps its segments 98 pixels wide.
    Meter<QSegmentedLevelBar> m;
    m.bar->m_max = 7;
    m.bar->addColorStop(7, Qt::red);
    m.bar->resize(120, 54);
    m.bar->m_value = 7;

    const QImage img = grabbed(*m.bar);
    // Row 3 lies in the top segment, which spans rows 1 to 5.
    const int y = 3; // inside the top segment
    QCOMPARE(img.pixel(0, y), kBackground);
    QCOMPARE(img.pixel(1, y), QColor(Qt::red).rgb());
    // The lit span runs from x = 1 to x = 98, the stored width, leaving x = 99 to 119 unpainted.
    QCOMPARE(img.pixel(98, y), QColor(Qt::red).rgb());
    QCOMPARE(img.pixel(99, y), kBackground);
    QCOMPARE(img.pixel(119, y), kBackground);
}

void TestLevelBars::segmentedHeightFollowsRangeAtResize_data()
{
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<int>("maxAtResize");
    QTest::addColumn<int>("maxAtPaint");
    QTest::addColumn<QList<int>>("tops");
    QTest::addColumn<int>("height");

    // The rows agree with a height of (bar height - segments x gap) / segments, truncated: (54 -
    // 14) / 7 = 5, (55 - 14) / 7 = 5, (56 - 14) / 7 = 6, (54 - 6) / 3 = 16 and (54 - 20) / 10 = 3.
    // The pitch is height plus gap, e.g. 8 rows at height 6.
    QTest::newRow("0..7") << 54 << 7 << 7 << QList<int>{1, 8, 15, 22, 29, 36, 43} << 5;
    QTest::newRow("0..7, 55 high") << 55 << 7 << 7 << QList<int>{1, 8, 15, 22, 29, 36, 43} << 5;
    QTest::newRow("0..7, 56 high") << 56 << 7 << 7 << QList<int>{1, 9, 17, 25, 33, 41, 49} << 6;
    QTest::newRow("0..3") << 54 << 3 << 3 << QList<int>{1, 19, 37} << 16;
    QTest::newRow("0..10") << 54 << 10 << 10 << QList<int>{1, 6, 11, 16, 21, 26, 31, 36, 41, 46} << 3;
    // A later change of the range keeps the height fitted at the resize.
    QTest::newRow("0..7 then 0..3") << 54 << 7 << 3 << QList<int>{1, 8, 15} << 5;
}

void TestLevelBars::segmentedHeightFollowsRangeAtResize()
{
    QFETCH(int, barHeight);
    QFETCH(int, maxAtResize);
    QFETCH(int, maxAtPaint);
    QFETCH(QList<int>, tops);
    QFETCH(int, height);

    Meter<QSegmentedLevelBar> m;
    m.bar->m_max = maxAtResize;
    m.bar->resize(10, barHeight);
    // The show and wait come before the range is changed, so the height is fitted while
    // maxAtResize is still set.
    m.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m.parent));

    m.bar->m_max = maxAtPaint;
    // A value equal to the top lights every segment, and with no stops the segments are expected
    // white.
    m.bar->m_value = maxAtPaint;
    const QList<Run> runs = runsInColumn(grabbed(*m.bar), 5);
    QCOMPARE(runs.size(), tops.size());
    for (int k = 0; k < runs.size(); ++k) {
        QCOMPARE(runs[k].top, tops[k]);
        QCOMPARE(runs[k].height, height);
        QCOMPARE(runs[k].colour, QString(height, 'W'));
    }
}

void TestLevelBars::segmentedHugeRangeShowsTopSegments()
{
    Meter<QSegmentedLevelBar> m;
    m.bar->m_max = 7;
    addStops(*m.bar, QStringLiteral("5G,6Y,7R"));
    m.bar->resize(10, 54);
    m.parent.show(); // fits the segments to 0..7: height 5
    QVERIFY(QTest::qWaitForWindowExposed(&m.parent));

    // Only the top of a range of billions of segments is visible: the
    // segments there lie above the last stop, so they are red when lit.
    m.bar->m_min = 0;
    // With the range 0..int max and the height still 5, the 54-row bar holds seven whole segments
    // (tops 1 to 43) plus rows 50 to 53 of an eighth, cut off by the bottom edge.
    m.bar->m_max = kIntMax;
    m.bar->m_value = kIntMax;
    QList<Run> runs = runsInColumn(grabbed(*m.bar), 5);
    QCOMPARE(runs.size(), 8); // seven whole ones and the top rows of an eighth
    for (const Run &r : runs)
        QCOMPARE(r.colour, QString(r.height, 'R'));
    QCOMPARE(runs.last().top, 50);
    QCOMPARE(runs.last().height, 4);

    // The value counts from the bottom, so a value of half the range leaves
    // the top black.
    m.bar->m_value = kIntMax / 2;
    runs = runsInColumn(grabbed(*m.bar), 5);
    QCOMPARE(runs.size(), 8);
    for (const Run &r : runs)
        QCOMPARE(r.colour, QString(r.height, 'K'));

    // The widest range there is.
    m.bar->m_min = kIntMin;
    m.bar->m_max = kIntMax;
    m.bar->m_value = kIntMax;
    runs = runsInColumn(grabbed(*m.bar), 5);
    QCOMPARE(runs.size(), 8);
    for (const Run &r : runs)
        QCOMPARE(r.colour, QString(r.height, 'K'));
}

void TestLevelBars::segmentedEmptyRangePaintsNothing_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // Equal bounds, an inverted range and int max over int min each leave no segment count to fit.
    QTest::newRow("equal") << 3 << 3;
    QTest::newRow("inverted") << 7 << 0;
    QTest::newRow("extreme inverted") << kIntMax << kIntMin;
}

void TestLevelBars::segmentedEmptyRangePaintsNothing()
{
    QFETCH(int, min);
    QFETCH(int, max);

    Meter<QSegmentedLevelBar> m;
    m.bar->m_min = min;
    m.bar->m_max = max;
    m.bar->m_value = 5;
    m.bar->addColorStop(5, Qt::green);
    m.bar->resize(10, 54); // no segments to fit: the height stays as it was
    const QImage img = grabbed(*m.bar);
    QCOMPARE(m.bar->m_segHeight, 2);
    // Every column is scanned, so a stray pixel of any segment anywhere would fail the test.
    for (int x = 0; x < img.width(); ++x)
        QVERIFY(runsInColumn(img, x).isEmpty());
}

namespace {

// The output-channel panel's meter: 9 x 96, range 0..7, stops 3 green,
// 6 yellow, 7 red; 31 segments 2 pixels high at y = 1, 4, ..., 91.
void setUpOutputMeter(Meter<QGradualLevelBar> &m, int value)
{
    m.bar->m_min = 0;
    m.bar->m_max = 7;
    addStops(*m.bar, QStringLiteral("3G,6Y,7R"));
    m.bar->resize(9, 96);
    m.bar->m_value = value;
}

// Segment rows come in pairs with one gap row between pairs: 1, 2, then 4, 5, and so on up to 91,
// 92. Rows 0, 3, 6, ..., 90 and rows from 93 down are never segment rows.
bool isSegmentRow(int y) { return y >= 1 && y <= 92 && (y - 1) % 3 != 2; }

} // namespace

void TestLevelBars::gradualBlacksOutAboveValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("blackRows"); // rows from the top painted black

    // The black rows agree with 96 - 96 x value / 7, truncated: value 6 gives 96 - 82 = 14, value
    // 3 gives 96 - 41 = 55, and value 1 gives 96 - 13 = 83. Out-of-range values act like the
    // nearest end.
    QTest::newRow("full") << 7 << 0;
    QTest::newRow("six") << 6 << 14;
    QTest::newRow("three") << 3 << 55;
    QTest::newRow("one") << 1 << 83;
    QTest::newRow("zero") << 0 << 96;
    QTest::newRow("above range") << 9 << 0;
    QTest::newRow("far above range") << kIntMax << 0;
    QTest::newRow("below range") << -2 << 96;
    QTest::newRow("far below range") << kIntMin << 96;
}

void TestLevelBars::gradualBlacksOutAboveValue()
{
    QFETCH(int, value);
    QFETCH(int, blackRows);

    Meter<QGradualLevelBar> m;
    setUpOutputMeter(m, value);
    const QImage img = grabbed(*m.bar);
    QCOMPARE(img.size(), QSize(9, 96));

    const QList<Run> runs = runsInColumn(img, 4);
    // Unlike the segmented bar, unlit segments are still painted (black), so all 31 runs are found
    // at every value.
    QCOMPARE(runs.size(), 31);
    for (int k = 0; k < 31; ++k) {
        QCOMPARE(runs[k].top, 1 + 3 * k);
        QCOMPARE(runs[k].height, 2);
    }

    const QRgb black = qRgb(0, 0, 0);
    // Every pixel is classed. Column 0 and gap rows must be background, segment rows above
    // blackRows must be black, and the rest must be lit by the gradient.
    for (int y = 0; y < img.height(); ++y) {
        QCOMPARE(img.pixel(0, y), kBackground);
        for (int x = 1; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (!isSegmentRow(y)) {
                QCOMPARE(px, kBackground);
            } else if (y < blackRows) {
                QCOMPARE(px, black);
            } else {
                QVERIFY2(px != black && px != kBackground,
                         qPrintable(QStringLiteral("row %1 not lit").arg(y)));
                // None of the stops (green, yellow, red) has any blue, so blue in a lit pixel
                // would mean a colour from outside the stops.
                QCOMPARE(qBlue(px), 0);
            }
        }
    }
}

void TestLevelBars::gradualGradientRunsFromStops()
{
    // Gradient stops at 0.0 red, 0.143 yellow, 0.571 green: red at the top,
    // yellow near row 14, green from row 55 down.
    Meter<QGradualLevelBar> m;
    setUpOutputMeter(m, 7);
    const QImage img = grabbed(*m.bar);

    const QRgb top = img.pixel(4, 1);
    QVERIFY2(qRed(top) > 220 && qGreen(top) < 60, qPrintable(QString::number(top, 16)));
    const QRgb yellowRow = img.pixel(4, 14);
    QVERIFY2(qRed(yellowRow) > 220 && qGreen(yellowRow) > 220,
             qPrintable(QString::number(yellowRow, 16)));
    // Row 34 is near the midpoint of rows 14 and 55, where red should have fallen to about half.
    const QRgb middle = img.pixel(4, 34); // half-way from yellow to green
    QVERIFY2(qRed(middle) > 90 && qRed(middle) < 170 && qGreen(middle) > 220,
             qPrintable(QString::number(middle, 16)));
    // From row 56, just below the green stop near row 55, rows must be nearly pure green.
    for (int y = 56; y <= 92; ++y) {
        if (!isSegmentRow(y))
            continue;
        const QRgb px = img.pixel(4, y);
        QVERIFY2(qRed(px) < 10 && qGreen(px) > 245, qPrintable(QStringLiteral("row %1").arg(y)));
    }

    // Red falls and green rises from the top down to the yellow stop; below
    // it red keeps falling.
    int lastRed = 256, lastGreen = -1;
    for (int y = 1; y <= 92; ++y) {
        if (!isSegmentRow(y))
            continue;
        const QRgb px = img.pixel(4, y);
        QVERIFY(qRed(px) <= lastRed);
        // Green rises only between red and yellow; further down it stays high while red falls, so
        // only rows above 14 check green.
        if (y <= 13)
            QVERIFY(qGreen(px) >= lastGreen);
        lastRed = qRed(px);
        lastGreen = qGreen(px);
    }
}

void TestLevelBars::gradualStopOutsideRangeSitsAtEnd()
{
    // Any message logged as a warning while this test runs makes it fail.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    Meter<QGradualLevelBar> m;
    m.bar->m_max = 7;
    m.bar->addColorStop(-4, Qt::blue);
    m.bar->addColorStop(12, Qt::red);
    m.bar->resize(9, 96);
    m.bar->m_value = 7;
    const QImage img = grabbed(*m.bar);

    // The stops land at the bottom and the top instead of being dropped.
    const QRgb top = img.pixel(4, 1);
    const QRgb bottom = img.pixel(4, 92);
    QVERIFY2(qRed(top) > 240 && qBlue(top) < 15, qPrintable(QString::number(top, 16)));
    QVERIFY2(qBlue(bottom) > 240 && qRed(bottom) < 15, qPrintable(QString::number(bottom, 16)));
}

void TestLevelBars::gradualExtremeRange()
{
    // Range int min..int max with the value 0 fills half the meter; the
    // product height x value does not fit an int.
    Meter<QGradualLevelBar> m;
    // Here max - min is 2^32 - 1, more than an int holds. Value 0 sits at 2^31 / (2^32 - 1), just
    // over half the range, so 48 of the 96 rows are lit and rows above 48 stay black.
    m.bar->m_min = kIntMin;
    m.bar->m_max = kIntMax;
    m.bar->addColorStop(0, Qt::green);
    m.bar->resize(9, 96);
    m.bar->m_value = 0;
    const QImage img = grabbed(*m.bar);
    for (int y = 1; y <= 92; ++y) {
        if (!isSegmentRow(y))
            continue;
        const QRgb px = img.pixel(4, y);
        if (y < 48)
            QCOMPARE(px, qRgb(0, 0, 0));
        else
            QCOMPARE(px, QColor(Qt::green).rgb());
    }
}

void TestLevelBars::gradualEmptyRangeIsUnlit_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::newRow("equal") << 5 << 5 << 5;
    QTest::newRow("inverted") << 7 << 0 << 3;
    // In each empty range, every segment is expected black (two rows per run) whatever the value.
    QTest::newRow("extreme inverted") << kIntMax << kIntMin << kIntMax;
}

void TestLevelBars::gradualEmptyRangeIsUnlit()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    Meter<QGradualLevelBar> m;
    m.bar->m_min = min;
    m.bar->m_max = max;
    m.bar->addColorStop(5, Qt::green);
    m.bar->resize(9, 96);
    m.bar->m_value = value;
    const QImage img = grabbed(*m.bar);
    const QList<Run> runs = runsInColumn(img, 4);
    QCOMPARE(runs.size(), 31);
    for (const Run &r : runs)
        QCOMPARE(r.colour, QStringLiteral("KK"));
}

QTEST_MAIN(TestLevelBars)
#include "tst_levelbars.moc"
