/*
 * Qt Test suite for the curve plot: drawing a curve or grid into a cached image, hover-point
 * markers, and how the widget handles mouse, wheel and list changes. Small calculator subclasses
 * feed CAudioCurve chosen levels or extreme pixels. They also count the responses a render asks
 * for and record which levels reach the row mapping, so a test can check pixels and recomputation
 * together. Helpers paint a curve or marker into a fresh image, and the Plot fixture shows a 451 x
 * 143 widget with three markers; the tests treat the first one in the list as the front, painted
 * on top and hit first. Tests set public fields directly, send synthesized mouse and wheel events,
 * and check emitted signals with QSignalSpy.
 */
#include "CAudioCurve.h"
#include "CChannelCalculator.h"
#include "CCoordinateCalculator.h"
#include "CCoordinateCurve.h"
#include "CCurveWidget.h"
#include "CHoverPoint.h"
#include "FrequencyTable.h"
#include "IAUDIOCURVE.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

// Non-finite values used both as bad levels and as mouse positions that no screen produces.
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Resource paths that placeMarker loads. The tests expect the active one to paint opaque red and
// the inactive one opaque blue, each 20 x 20 pixels.
const QString ActiveImage = QStringLiteral(":/graph/images/hoverPoint_active.png");
const QString InactiveImage = QStringLiteral(":/graph/images/hoverPoint_inactive.png");
// Colours of the stand-in images the test registers.
const QRgb Red = qRgb(255, 0, 0);
// Pixel comparisons mask off alpha with 0xffffff, so only the RGB parts of these colours matter.
const QRgb Blue = qRgb(0, 0, 255);

// The plot as the graph panel sets it up: 451 x 143 widget, calculators
// sized one pixel less, -40..+20 dB.
constexpr int PlotWidth = 451;
// Markers and widget grabs use the full widget size. The curve calculators get 450 x 142, so the
// 60 dB span is spread over 142 rows.
constexpr int PlotHeight = 143;

// A calculator with a chosen level at every grid index. It counts the
// responses asked of it and records every level handed to the row mapping.
class LevelCalculator : public CCoordinateCalculator
{
public:
    // Every grid index starts at 0 dB, which gives a flat response unless a test overwrites
    // entries of levels.
    LevelCalculator() : levels(FrequencyTableSize, 0.0)
    {
        // The expected rows in the tests depend on this mapping: 0 dB is (20 - 0) / 60 * 142 =
        // 47.3, so row 47, and -20 dB is 40 / 60 * 142 = 94.7, so row 94.
        setSize(PlotWidth - 1, PlotHeight - 1);
        setLevelRange(-40.0, 20.0);
    }

    // Looks the level up by grid index instead of computing a response, so a test shapes the curve
    // point by point through levels.
    double responseAt(double hz) override
    {
        // Counted so that tests can show a render asks for one response per grid point and that
        // repaints ask for none.
        ++responses;
        return levels[indexOfFreq(hz)];
    }

    // Records every level that reaches the row mapping and then delegates to the base mapping. The
    // clamp test uses this to require that no NaN, infinity or huge level gets through.
    int yOfLevel(double dB) override
    {
        if (!std::isfinite(dB))
            sawNonFinite = true;
        else
            largestLevel = std::max(largestLevel, std::fabs(dB));
        return CCoordinateCalculator::yOfLevel(dB);
    }

    // Indexed by indexOfFreq and sized to FrequencyTableSize, so every grid index has an entry.
    std::vector<double> levels;
    int responses = 0;
    bool sawNonFinite = false;
    // Largest absolute finite level seen so far; the clamp test requires it to stay below 1e4.
    double largestLevel = 0.0;
};

// A calculator whose mapping answers the most extreme columns and rows.
class ExtremeCalculator : public CCoordinateCalculator
{
public:
    // Alternates between the two int extremes by index parity, so neighbouring points jump across
    // the whole int range.
    int xOfIndex(int index) override { return index % 2 ? INT_MAX : INT_MIN; }
    int yOfLevel(double) override { return yExtreme; }
    // The row returned for every level. The extreme-pixel test runs once with INT_MAX and once
    // with INT_MIN.
    int yExtreme = INT_MAX;
};

// A curve that logs what the widget asks of it.
class LoggingCurve : public IAUDIOCURVE
{
public:
    // Every instance appends to the same log, so one list records the order of calls across
    // several curves. The log must outlive the curve.
    explicit LoggingCurve(QStringList *log, const QString &name) : m_log(log), m_name(name) {}

    // Only counts draws, so the painting order can be observed without any real drawing.
    void draw(QPainter *) override { ++draws; }
    void setVisible(bool) override {}
    bool isVisible() override { return true; }
    void setLineAlpha(double a) override { *m_log << m_name + " line " + QString::number(a); }
    void setFillAlpha(double a) override { *m_log << m_name + " fill " + QString::number(a); }
    void render() override { *m_log << m_name + " render"; }
    void setLineColor(const QColor &) override {}
    void setLineWidth(int) override {}
    void setFillColor(const QColor &) override {}
    void setXRange(double, double) override {}
    void setYRange(double, double) override {}
    void setFilled(bool) override {}

    int draws = 0;

private:
    QStringList *m_log;
    QString m_name;
};

// Exposes the stored ranges.
class PeekCurve : public CAudioCurve
{
public:
    using CAudioCurve::m_xMax;
    using CAudioCurve::m_xMin;
    using CAudioCurve::m_yMax;
    using CAudioCurve::m_yMin;
};

// A transparent ARGB fill makes every untouched pixel compare equal to 0, which the tests read as
// nothing drawn.
QImage blankCanvas(int width = PlotWidth, int height = PlotHeight)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Paints the curve without calling render, so the result is whatever image the curve last cached.
// Ending the painter before returning finishes the drawing into the image.
QImage drawn(IAUDIOCURVE &curve, int width = PlotWidth, int height = PlotHeight)
{
    QImage image = blankCanvas(width, height);
    QPainter painter(&image);
    curve.draw(&painter);
    painter.end();
    return image;
}

// Uses a black background instead of a transparent one, so the masked RGB of an untouched pixel is
// 0 and a white label shows up as non-black.
QImage drawn(CHoverPoint &point)
{
    QImage image(PlotWidth, PlotHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    point.draw(&painter);
    painter.end();
    return image;
}

// Inclusive at both ends. A range with fromX > toX returns true. A full row of the plot is x
// 0..450.
bool rowHas(const QImage &image, int y, QRgb colour, int fromX, int toX)
{
    for (int x = fromX; x <= toX; ++x)
        if (image.pixel(x, y) != colour)
            return false;
    return true;
}

// Sets the fields directly, which centres the box on (x, y) with the given size. Loading both
// images means the marker paints red or blue depending on m_active.
void placeMarker(CHoverPoint &p, int x, int y, const QString &label, int width = 20, int height = 20)
{
    p.m_x = x;
    p.m_y = y;
    p.m_width = width;
    p.m_height = height;
    p.m_label = label;
    p.m_labelColor = Qt::white;
    p.setActiveImage(ActiveImage);
    p.setInactiveImage(InactiveImage);
}

// Builds an event with only an angle delta, no pixel delta and no inversion. The phase argument
// lets tests replay a touchpad's begin, update and end sequence.
void sendWheel(QWidget *w, QPoint pos, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), angle, Qt::NoButton,
                  Qt::NoModifier, phase, false);
    QApplication::sendEvent(w, &e);
}

// Reports the left button as held with no button change. Tests use it to show that a held button
// alone, without a press on a marker, moves nothing.
void sendMove(QWidget *w, QPointF pos)
{
    QMouseEvent e(QEvent::MouseMove, pos, pos, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A plot widget with three markers, shown offscreen.
struct Plot
{
    // The widget's list holds raw pointers into markers. Members are destroyed in reverse order,
    // so the markers go first while the widget still lists them.
    CCurveWidget widget;
    // markers[0] is appended first, so the tests treat it as the front: painted on top and hit
    // first.
    CHoverPoint markers[3];

    Plot()
    {
        widget.resize(PlotWidth, PlotHeight);
        // The boxes are 50..69 x 30..49, 190..209 x 60..79 and 370..389 x 90..109. They do not
        // overlap, so each press can hit at most one marker.
        placeMarker(markers[0], 60, 40, "1");
        placeMarker(markers[1], 200, 70, "2");
        placeMarker(markers[2], 380, 100, "H");
        for (CHoverPoint &m : markers)
            widget.m_hoverPoints.append(&m);
    }
    // Returns whether the window was exposed. Tests that grab the widget or need a mapped window
    // check this first.
    bool show()
    {
        widget.show();
        return QTest::qWaitForWindowExposed(&widget);
    }
};

} // namespace

// Each private slot is one test case. A slot ending in _data supplies rows for the slot of the
// same name, which reads them with QFETCH.
class TestCurveWidget : public QObject
{
    Q_OBJECT

private slots:
    // Curves and their cached image
    void newCurveDrawsNothingUntilRendered();
    void hidingShowsCachedImageWithoutRerender();
    void flatResponseDrawsLineAtZeroDb_data();
    void flatResponseDrawsLineAtZeroDb();
    void curveFollowsLevels();
    void settingsTakeEffectAtNextRender();
    void rangesStoreOnlyOrderedPairsAndDoNotDraw();
    void renderWithoutCalculatorLeavesEmptyImage();
    void outOfRangeLevelsAreClampedBeforeMapping_data();
    void outOfRangeLevelsAreClampedBeforeMapping();
    void extremePixelsFromCalculatorDrawSafely();
    void channelCurveSumsMembersOncePerPoint();

    // Grid
    void gridLinesAtDocumentedColumnsAndRows();
    void gridIgnoresVisibilityAndNeedsCalculator();

    // Markers
    void markerImageSitsOnItsBox_data();
    void markerImageSitsOnItsBox();
    void markerLabelWithoutImagesAndInvisibleMarker();
    void markerImageReplacedAndBadPathDrawsNothing();
    void markerImageFormatFromContents();

    // Plot widget
    void pressDragAndRelease();
    void pressOnMarkerEdges_data();
    void pressOnMarkerEdges();
    void pressBesideEveryMarkerEmitsNothing();
    void overlappingMarkersFrontWins();
    void wheelOnMarker_data();
    void wheelOnMarker();
    void touchpadScrollCountsOnlyMovement_data();
    void touchpadScrollCountsOnlyMovement();
    void moveWithoutPressEmitsNothing();
    void extremePositionsAreSafe();
    void setActiveCurveOrderAndAlphas();
    void setActiveHoverPoint();
    void emptyListsAreSafe();
    void curvesDrawnInOrderAndRepaintDoesNotRecompute();
    void widgetDoesNotOwnItsLists();
};

// ---------------------------------------------------------------- curves

void TestCurveWidget::newCurveDrawsNothingUntilRendered()
{
    // Before render nothing is asked of the calculator, so drawing uses only the cached image,
    // which starts out empty.
    LevelCalculator calc;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    curve.setLineColor(Qt::red);
    const QImage before = drawn(curve);
    QCOMPARE(before, blankCanvas());
    QCOMPARE(calc.responses, 0);

    // The first render fills the cache, and the flat red line at 0 dB makes the image non-blank.
    curve.render();
    QVERIFY(drawn(curve) != blankCanvas());
}

void TestCurveWidget::hidingShowsCachedImageWithoutRerender()
{
    // The response count is taken after one render, so the visibility toggles below can be shown
    // to reuse the cache.
    LevelCalculator calc;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    curve.setLineColor(Qt::red);
    curve.render();
    const QImage shown = drawn(curve);
    const int responses = calc.responses;

    // A hidden curve paints nothing but keeps its cache. Showing it again reproduces the same
    // pixels without any new response.
    curve.setVisible(false);
    QVERIFY(!curve.isVisible());
    QCOMPARE(drawn(curve), blankCanvas());
    curve.setVisible(true);
    QVERIFY(curve.isVisible());
    QCOMPARE(drawn(curve), shown);
    QCOMPARE(calc.responses, responses);
}

void TestCurveWidget::flatResponseDrawsLineAtZeroDb_data()
{
    QTest::addColumn<bool>("filled");
    QTest::newRow("line") << false;
    QTest::newRow("filled") << true;
}

void TestCurveWidget::flatResponseDrawsLineAtZeroDb()
{
    QFETCH(bool, filled);
    LevelCalculator calc;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    // An opaque red line and an opaque blue fill allow exact comparisons against qRgba values.
    curve.setLineColor(QColor(255, 0, 0));
    curve.setLineWidth(2);
    curve.setFillColor(QColor(0, 0, 255));
    curve.setFilled(filled);
    curve.render();
    const QImage img = drawn(curve);

    // 0 dB on a 142-pixel span of -40..+20 dB is row 47.
    const QRgb line = qRgba(255, 0, 0, 255);
    // The width-2 line covers row 47 across all 451 columns. Rows 20 and 44 above it stay
    // transparent because the fill only goes below the line.
    QVERIFY(rowHas(img, 47, line, 0, PlotWidth - 1));
    QVERIFY(rowHas(img, 20, 0, 0, PlotWidth - 1));
    QVERIFY(rowHas(img, 44, 0, 0, PlotWidth - 1));
    // From row 50 down to the bottom edge the pixels are blue when filled and transparent
    // otherwise. Rows 48 and 49 are not checked.
    const QRgb below = filled ? qRgba(0, 0, 255, 255) : 0;
    for (int y = 50; y < PlotHeight; ++y)
        QVERIFY2(rowHas(img, y, below, 0, PlotWidth - 1), qPrintable(QString("row %1").arg(y)));
}

void TestCurveWidget::curveFollowsLevels()
{
    // A step from 0 dB to -20 dB at grid index 200.
    LevelCalculator calc;
    // Indices 0..199 stay at 0 dB; indices 200 and up drop to -20 dB.
    for (int i = 200; i < FrequencyTableSize; ++i)
        calc.levels[i] = -20.0;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    curve.setLineColor(QColor(255, 0, 0));
    curve.render();
    const QImage img = drawn(curve);

    const QRgb line = qRgba(255, 0, 0, 255);
    // Index 100 is column 114 and index 300 column 342 at 450 pixels over
    // 394 steps; -20 dB is row 94.
    QCOMPARE(img.pixel(114, 47), line);
    // 100 * 450 / 394 = 114.2 and 300 * 450 / 394 = 342.6 truncate to columns 114 and 342. For the
    // step, 199 * 450 / 394 = 227.3 and 200 * 450 / 394 = 228.4, so the vertical run may fall in
    // either of the two columns.
    QCOMPARE(img.pixel(114, 94), 0u);
    QCOMPARE(img.pixel(342, 94), line);
    QCOMPARE(img.pixel(342, 47), 0u);
    // An unfilled curve is a line only: nothing between it and the chord
    // from its first to its last point.
    QCOMPARE(img.pixel(114, 52), 0u);
    QCOMPARE(img.pixel(342, 88), 0u);
    // The step itself is a vertical run between the columns of indices 199
    // and 200 (227 and 228).
    for (int y = 48; y < 94; ++y)
        QVERIFY(img.pixel(227, y) == line || img.pixel(228, y) == line);
}

void TestCurveWidget::settingsTakeEffectAtNextRender()
{
    LevelCalculator calc;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    curve.setLineColor(QColor(255, 0, 0));
    curve.setFilled(true);
    curve.setFillColor(QColor(0, 0, 255));
    // A half-alpha fill is 0.5 * 255, which rounds to 128 within one step, while the blue channel
    // of the stored pixel stays close to full.
    curve.setFillAlpha(0.5);
    curve.render();
    QImage img = drawn(curve);
    QCOMPARE(img.pixel(100, 47), qRgba(255, 0, 0, 255));
    QVERIFY(qAbs(qAlpha(img.pixel(100, 100)) - 128) <= 1);
    QVERIFY(qBlue(img.pixel(100, 100)) >= 250);

    // Changing the colour and alpha after a render leaves the cached image untouched until render
    // runs again.
    curve.setLineColor(QColor(0, 255, 0));
    curve.setFillAlpha(1.0);
    QCOMPARE(drawn(curve), img);   // not yet

    curve.render();
    img = drawn(curve);
    QCOMPARE(img.pixel(100, 47), qRgba(0, 255, 0, 255));
    QCOMPARE(img.pixel(100, 100), qRgba(0, 0, 255, 255));
}

// A +10 dB point at index 150 gives the curve a feature, so an unchanged image after new ranges
// shows that the ranges do not affect drawing.
void TestCurveWidget::rangesStoreOnlyOrderedPairsAndDoNotDraw()
{
    LevelCalculator calc;
    calc.levels[150] = 10.0;
    PeekCurve curve;
    curve.m_pCalculator = &calc;
    curve.setLineColor(Qt::red);
    curve.render();
    const QImage before = drawn(curve);

    // (5, 5) is not strictly ordered and (3, 1) is reversed. Both calls are ignored, so the
    // defaults checked below remain.
    curve.setXRange(5, 5);
    curve.setYRange(3, 1);
    QCOMPARE(curve.m_xMin, 10.0);
    QCOMPARE(curve.m_xMax, 20200.0);
    QCOMPARE(curve.m_yMin, 16.0);
    curve.setXRange(100, 1000);
    curve.setYRange(-10, 10);
    QCOMPARE(curve.m_xMin, 100.0);
    QCOMPARE(curve.m_xMax, 1000.0);
    QCOMPARE(curve.m_yMin, -10.0);
    QCOMPARE(curve.m_yMax, 10.0);
    // Rendering after the ranges change must reproduce the earlier pixels exactly.
    curve.render();
    QCOMPARE(drawn(curve), before);
}

void TestCurveWidget::renderWithoutCalculatorLeavesEmptyImage()
{
    LevelCalculator calc;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    curve.setLineColor(Qt::red);
    curve.render();
    // A render without a calculator empties the cache. The calculator is put back before drawing
    // to show that draw does not refill the cache by itself.
    curve.m_pCalculator = nullptr;
    curve.render();   // must not crash, and must clear the old rendering
    curve.m_pCalculator = &calc;
    QCOMPARE(drawn(curve), blankCanvas());
}

void TestCurveWidget::outOfRangeLevelsAreClampedBeforeMapping_data()
{
    QTest::addColumn<double>("level");
    // At the column of the bad points: a row that must stay clear and one
    // that must be filled (-1: none).
    QTest::addColumn<int>("clearRow");
    QTest::addColumn<int>("filledRow");
    // Low and NaN levels are expected to leave row 20 clear with no fill in the bad column. High
    // levels are expected to fill up to row 0. For the gain-index row, (255 - 120) / 10.0 = 13.5
    // dB maps to 6.5 / 60 * 142 = 15.4, so row 15, which lies between clear row 10 and filled row
    // 30.
    QTest::newRow("NaN") << Nan << 20 << -1;
    QTest::newRow("+inf") << Inf << -1 << 0;
    QTest::newRow("-inf") << -Inf << 20 << -1;
    QTest::newRow("+1e300") << 1e300 << -1 << 0;
    QTest::newRow("-1e300") << -1e300 << 20 << -1;
    QTest::newRow("+3e9") << 3e9 << -1 << 0;
    QTest::newRow("-3e9") << -3e9 << 20 << -1;
    // What an EQ gain index of 255 from a bad program file gives: +13.5 dB,
    // above the plot's +12 dB but inside the image (row 15).
    QTest::newRow("gain index 255") << (255 - 120) / 10.0 << 10 << 30;
}

void TestCurveWidget::outOfRangeLevelsAreClampedBeforeMapping()
{
    QFETCH(double, level);
    QFETCH(int, clearRow);
    QFETCH(int, filledRow);
    // Indices 190..210 hold the bad level: a 21-point plateau around column 228.
    LevelCalculator calc;
    for (int i = 190; i <= 210; ++i)
        calc.levels[i] = level;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    curve.setLineColor(QColor(255, 0, 0));
    curve.setFilled(true);
    curve.setFillColor(QColor(0, 0, 255));
    curve.render();

    // Only finite levels of sane size reach the row mapping.
    QVERIFY(!calc.sawNonFinite);
    // The bound is far beyond -40..+20 dB but far below the tested magnitudes of 3e9 and up, so
    // any level passed through unchanged fails it.
    QVERIFY2(calc.largestLevel < 1e4, qPrintable(QString::number(calc.largestLevel)));

    // Columns 50 and 400 are far from indices 190..210, so the 0 dB line and the fill below it
    // must be unchanged there.
    const QImage img = drawn(curve);
    const QRgb line = qRgba(255, 0, 0, 255);
    const QRgb fill = qRgba(0, 0, 255, 255);
    // Far from the bad points the curve is intact.
    QCOMPARE(img.pixel(50, 47), line);
    QCOMPARE(img.pixel(400, 47), line);
    QCOMPARE(img.pixel(50, 100), fill);
    // Index 200 is column 228.
    if (clearRow >= 0)
        QCOMPARE(img.pixel(228, clearRow), 0u);
    if (filledRow >= 0)
        QCOMPARE(img.pixel(228, filledRow), fill);
    // When nothing is filled at column 228, both row 60 and the last row must stay clear, so no
    // fill remains under the low point.
    if (filledRow < 0) {   // the curve left the plot at the bottom
        QCOMPARE(img.pixel(228, 60), 0u);
        QCOMPARE(img.pixel(228, PlotHeight - 1), 0u);
    }
}

// Every x is INT_MIN or INT_MAX, every y is one extreme, and the line width is INT_MAX. The test
// only requires that rendering and drawing finish and give a normally sized image.
void TestCurveWidget::extremePixelsFromCalculatorDrawSafely()
{
    ExtremeCalculator calc;
    for (int extreme : {INT_MAX, INT_MIN}) {
        calc.yExtreme = extreme;
        for (bool filled : {false, true}) {
            CAudioCurve curve;
            curve.m_pCalculator = &calc;
            curve.setFilled(filled);
            curve.setLineWidth(INT_MAX);
            curve.render();
            const QImage img = drawn(curve);
            QCOMPARE(img.size(), QSize(PlotWidth, PlotHeight));
        }
    }
}

// The channel combines two members at +6 and +4 dB. Their sum of 10 dB maps to (20 - 10) / 60 *
// 142 = 23.7, which is row 23.
void TestCurveWidget::channelCurveSumsMembersOncePerPoint()
{
    LevelCalculator a, b;
    a.levels.assign(FrequencyTableSize, 6.0);
    b.levels.assign(FrequencyTableSize, 4.0);
    CChannelCalculator channel;
    channel.setSize(PlotWidth - 1, PlotHeight - 1);
    channel.setLevelRange(-40.0, 20.0);
    channel.addCalculator(&a);
    channel.addCalculator(&b);
    CAudioCurve curve;
    curve.m_pCalculator = &channel;
    curve.setLineColor(QColor(255, 0, 0));
    // A count of exactly FrequencyTableSize per member means the channel asks each member once per
    // point; asking twice would double it.
    curve.render();
    // One response per grid point from every member.
    QCOMPARE(a.responses, FrequencyTableSize);
    QCOMPARE(b.responses, FrequencyTableSize);
    // +10 dB on the panel mapping is row 23.
    const QImage img = drawn(curve);
    QVERIFY(rowHas(img, 23, qRgba(255, 0, 0, 255), 0, PlotWidth - 1));
}

// ---------------------------------------------------------------- grid

void TestCurveWidget::gridLinesAtDocumentedColumnsAndRows()
{
    CCoordinateCalculator calc;   // 394 x 160, -40..+20 dB
    CCoordinateCurve grid;
    grid.m_pCalculator = &calc;
    // An opaque grid colour, compared with its full qRgba value including alpha.
    grid.setLineColor(QColor(91, 103, 103, 255));
    // The 400 x 170 canvas leaves room past the 394 x 160 plot, so any line running beyond the
    // plot would show.
    const QImage img = drawn(grid, 400, 170);
    const QRgb colour = qRgba(91, 103, 103, 255);

    const std::set<int> columns = {0, 36, 57, 72, 84, 93, 101, 108, 114, 119, 155, 176, 191, 202, 212,
                                   220, 227, 233, 238, 274, 295, 310, 322, 332, 340, 346, 353, 358, 394};
    // -40 dB is row 160 and +20 dB is row 0. Each 10 dB step is 160 / 6 = 26.7 rows, and
    // truncating (20 - level) / 60 * 160 gives 133, 106, 80, 53 and 26.
    const std::set<int> rows = {160, 133, 106, 80, 53, 0, 26};
    // Row 140 lies between the -40 and -30 dB lines: only vertical lines cross it.
    for (int x = 0; x < 400; ++x)
        QVERIFY2((img.pixel(x, 140) == colour) == (columns.count(x) == 1),
                 qPrintable(QString("column %1").arg(x)));
    // Column 10 lies between the 10 and 20 Hz lines: only horizontal lines cross it.
    for (int y = 0; y < 170; ++y)
        QVERIFY2((img.pixel(10, y) == colour) == (rows.count(y) == 1),
                 qPrintable(QString("row %1").arg(y)));
    // Extents: -40..+20 dB and the first to the last grid column.
    QCOMPARE(img.pixel(36, 160), colour);
    // Vertical lines stop at the -40 dB row and horizontal lines at the last grid column. The
    // pixel just past each end is clear.
    QCOMPARE(img.pixel(36, 161), 0u);
    QCOMPARE(img.pixel(394, 53), colour);
    QCOMPARE(img.pixel(395, 53), 0u);
}

// Without a calculator the grid draws nothing. With one it draws even after setVisible(false);
// (36, 100) lies on a vertical line.
void TestCurveWidget::gridIgnoresVisibilityAndNeedsCalculator()
{
    CCoordinateCalculator calc;
    CCoordinateCurve grid;
    grid.setLineColor(Qt::red);
    QCOMPARE(drawn(grid, 400, 170), blankCanvas(400, 170));
    grid.m_pCalculator = &calc;
    grid.setVisible(false);
    QCOMPARE(drawn(grid, 400, 170).pixel(36, 100), qRgba(255, 0, 0, 255));
}

// ---------------------------------------------------------------- markers

void TestCurveWidget::markerImageSitsOnItsBox_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    // Both halves are taken of the height.
    QTest::newRow("20x20 inactive") << 20 << 20 << false << 90 << 40;
    QTest::newRow("20x20 active") << 20 << 20 << true << 90 << 40;
    // Both offsets subtract half the height. 30 x 10 at (100, 50) gives 100 - 5 = 95 and 50 - 5 =
    // 45; 20 x 31 gives 31 / 2 = 15, so 85 and 35.
    QTest::newRow("30x10") << 30 << 10 << false << 95 << 45;
    QTest::newRow("20x31") << 20 << 31 << true << 85 << 35;
}

void TestCurveWidget::markerImageSitsOnItsBox()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, active);
    QFETCH(int, left);
    QFETCH(int, top);
    CHoverPoint p;
    // The centre is (100, 50) in every row, so only the size changes where the box starts.
    placeMarker(p, 100, 50, QString(), width, height);
    p.m_active = active;
    const QImage img = drawn(p);
    const QRgb colour = active ? Red : Blue;
    // The image keeps its own 20 x 20 size.
    QCOMPARE(img.pixel(left, top) & 0xffffff, colour & 0xffffff);
    QCOMPARE(img.pixel(left + 19, top + 19) & 0xffffff, colour & 0xffffff);
    // The pixels just outside the 20 x 20 image on each side must remain the black background.
    QCOMPARE(img.pixel(left - 1, top) & 0xffffff, 0u);
    QCOMPARE(img.pixel(left, top - 1) & 0xffffff, 0u);
    QCOMPARE(img.pixel(left + 20, top + 10) & 0xffffff, 0u);
    QCOMPARE(img.pixel(left + 10, top + 20) & 0xffffff, 0u);
}

void TestCurveWidget::markerLabelWithoutImagesAndInvisibleMarker()
{
    CHoverPoint p;
    QCOMPARE(p.m_width, 20);
    QCOMPARE(p.m_height, 20);
    QVERIFY(p.m_visible);
    QVERIFY(!p.m_active);
    p.m_x = 100;
    p.m_y = 50;
    p.m_label = "H";
    p.m_labelColor = Qt::white;
    const QImage img = drawn(p);
    // Counts non-black pixels inside the default box 90..109 x 40..59 and outside it. With no
    // images set only the label can draw, and it must stay inside the box.
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(0, 0, 0))
                (x >= 90 && x < 110 && y >= 40 && y < 60 ? inside : outside)++;
    QVERIFY(inside > 0);
    QCOMPARE(outside, 0);

    // An invisible marker paints nothing, so the canvas stays identical to plain black.
    p.m_visible = false;
    QImage black(PlotWidth, PlotHeight, QImage::Format_ARGB32);
    black.fill(Qt::black);
    QCOMPARE(drawn(p), black);
}

void TestCurveWidget::markerImageReplacedAndBadPathDrawsNothing()
{
    CHoverPoint p;
    // Pixel (95, 45) lies inside the box 90..109 x 40..59 and so inside the image.
    placeMarker(p, 100, 50, QString());
    QCOMPARE(drawn(p).pixel(95, 45) & 0xffffff, Blue & 0xffffff);
    // Replacing the inactive image with the active file changes what an inactive marker paints
    // without touching m_active.
    p.setInactiveImage(ActiveImage);
    QCOMPARE(drawn(p).pixel(95, 45) & 0xffffff, Red & 0xffffff);
    // A path with no image still leaves an image object, but a null one. Drawing then leaves the
    // background black where the picture was.
    p.setInactiveImage(QStringLiteral(":/graph/images/no_such_image.png"));
    QVERIFY(p.m_pInactiveImage && p.m_pInactiveImage->isNull());
    QCOMPARE(drawn(p).pixel(95, 45) & 0xffffff, 0u);
}

// The file ends in .dat but holds PNG data. The marker is expected to load it anyway and paint
// green over the default box around (100, 50).
void TestCurveWidget::markerImageFormatFromContents()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("marker.dat");
    QImage green(20, 20, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    QVERIFY(green.save(path, "PNG"));
    CHoverPoint p;
    p.m_x = 100;
    p.m_y = 50;
    p.setInactiveImage(path);
    QCOMPARE(drawn(p).pixel(100, 50) & 0xffffff, qRgb(0, 255, 0) & 0xffffff);
}

// ---------------------------------------------------------------- widget

void TestCurveWidget::pressDragAndRelease()
{
    Plot plot;
    QVERIFY(plot.show());
    CCurveWidget &w = plot.widget;
    QSignalSpy actived(&w, &CCurveWidget::hoverActived);
    QSignalSpy moved(&w, &CCurveWidget::hoverMoved);
    // The flags are set beforehand to show which markers' flags a press on (203, 72), inside
    // markers[1]'s box only, changes.
    plot.markers[0].m_active = true;
    plot.markers[2].m_active = true;

    // Press the middle marker, which is not the front one.
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(203, 72));
    QCOMPARE(actived.count(), 1);
    QCOMPARE(actived.at(0).at(0).value<CHoverPoint *>(), &plot.markers[1]);
    QVERIFY(plot.markers[1].m_active);
    QVERIFY(plot.markers[0].m_active);    // the front one keeps its flag
    QVERIFY(!plot.markers[2].m_active);   // the back one loses it
    // The press activates the marker but does not reorder the list.
    QCOMPARE(w.m_hoverPoints.indexOf(&plot.markers[1]), 1);   // stays in place
    QCOMPARE(moved.count(), 0);

    // Each move puts the dragged marker's centre at the cursor and emits hoverMoved once.
    QTest::mouseMove(&w, QPoint(250, 30));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).value<CHoverPoint *>(), &plot.markers[1]);
    QCOMPARE(plot.markers[1].m_x, 250);
    QCOMPARE(plot.markers[1].m_y, 30);

    // Beyond the widget: not clamped.
    QTest::mouseMove(&w, QPoint(-40, 300));
    QCOMPARE(moved.count(), 2);
    QCOMPARE(plot.markers[1].m_x, -40);
    QCOMPARE(plot.markers[1].m_y, 300);

    // The release at the same point adds no hoverMoved, so the count of 3 comes from the three
    // moves.
    QTest::mouseMove(&w, QPoint(120, 90));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(120, 90));
    QCOMPARE(moved.count(), 3);
    // The marker is drawn where it was dropped (box left 110, top 80).
    const QImage shot = w.grab().toImage();
    QCOMPARE(shot.pixel(111, 81) & 0xffffff, Red & 0xffffff);
    QVERIFY((shot.pixel(203, 72) & 0xffffff) != (Red & 0xffffff));

    // After the release, neither a move with the button reported as held nor a plain move drags
    // anything.
    sendMove(&w, QPointF(300, 50));
    QTest::mouseMove(&w, QPoint(310, 60));
    QCOMPARE(moved.count(), 3);
    QCOMPARE(plot.markers[1].m_x, 120);
    QCOMPARE(actived.count(), 1);

    // Any button starts a drag.
    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(60, 40));
    // The right-button press at markers[0]'s centre starts a drag just as the left button does.
    QCOMPARE(actived.count(), 2);
    QCOMPARE(actived.at(1).at(0).value<CHoverPoint *>(), &plot.markers[0]);
    sendMove(&w, QPointF(70, 45));
    QCOMPARE(moved.count(), 4);
    QCOMPARE(plot.markers[0].m_x, 70);
    QTest::mouseRelease(&w, Qt::RightButton, Qt::NoModifier, QPoint(70, 45));
}

void TestCurveWidget::pressOnMarkerEdges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("hit");
    // Marker centred at (100, 60): box left = top-left is the centre less
    // half the height, for both axes.
    struct Box { const char *name; int w, h; };
    for (const Box &b : {Box{"20x20", 20, 20}, Box{"30x10", 30, 10}, Box{"11x21", 11, 21}}) {
        // For 30 x 10, left is 100 - 5 = 95 and right is 95 + 30 - 1 = 124. For 11 x 21, left is
        // 100 - 10 = 90 and right is 100, with top 50 and bottom 70.
        const int left = 100 - b.h / 2, top = 60 - b.h / 2;
        const int right = left + b.w - 1, bottom = top + b.h - 1;
        const int midY = top + b.h / 2, midX = left + b.w / 2;
        auto row = [&](const char *what, int x, int y, bool hit) {
            QTest::addRow("%s %s", b.name, what) << b.w << b.h << x << y << hit;
        };
        row("left edge", left, midY, true);
        row("right edge", right, midY, true);
        row("top edge", midX, top, true);
        row("bottom edge", midX, bottom, true);
        row("top-left corner", left, top, true);
        row("bottom-right corner", right, bottom, true);
        row("left of box", left - 1, midY, false);
        row("right of box", right + 1, midY, false);
        row("above box", midX, top - 1, false);
        row("below box", midX, bottom + 1, false);
    }
}

void TestCurveWidget::pressOnMarkerEdges()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, hit);
    CCurveWidget w;
    w.resize(PlotWidth, PlotHeight);
    // The second marker lies far away and is listed after p, so every miss still happens against a
    // non-empty list.
    CHoverPoint p, back;
    placeMarker(p, 100, 60, "1", width, height);
    placeMarker(back, 400, 120, "2");
    w.m_hoverPoints << &p << &back;
    QSignalSpy actived(&w, &CCurveWidget::hoverActived);
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QCOMPARE(actived.count(), hit ? 1 : 0);
    QCOMPARE(p.m_active, hit);
    // The widget's hit test and the marker's own contains must agree on the same point.
    QCOMPARE(p.contains(x, y), hit);
}

void TestCurveWidget::pressBesideEveryMarkerEmitsNothing()
{
    Plot plot;
    QVERIFY(plot.show());
    CCurveWidget &w = plot.widget;
    QSignalSpy actived(&w, &CCurveWidget::hoverActived);
    QSignalSpy moved(&w, &CCurveWidget::hoverMoved);
    for (CHoverPoint &m : plot.markers) {
        const int left = m.m_x - 10, top = m.m_y - 10;
        // The points are one pixel beyond each side and two corners of each 20 x 20 box; for
        // markers[0], left 50 gives x 49 and 70, and top 30 gives y 29 and 50.
        const QPoint beside[] = {{left - 1, m.m_y}, {left + 20, m.m_y}, {m.m_x, top - 1},
                                 {m.m_x, top + 20}, {left - 1, top - 1}, {left + 20, top + 20}};
        for (const QPoint &pos : beside) {
            const int x0 = m.m_x, y0 = m.m_y;
            QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, pos);
            // A press, move and release that start on a miss must neither emit a signal nor move
            // any marker.
            QTest::mouseMove(&w, pos + QPoint(5, 5));
            QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, pos + QPoint(5, 5));
            QVERIFY2(actived.isEmpty(), qPrintable(QString("%1 at %2,%3").arg(m.m_label).arg(pos.x()).arg(pos.y())));
            QCOMPARE(m.m_x, x0);
            QCOMPARE(m.m_y, y0);
        }
    }
    QCOMPARE(moved.count(), 0);

    // A miss still clears the back marker's flag, and only that one.
    for (CHoverPoint &m : plot.markers)
        m.m_active = true;
    // (5, 5) is outside all three boxes. The test expects only the last marker in the list to lose
    // its flag.
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(plot.markers[0].m_active);
    QVERIFY(plot.markers[1].m_active);
    QVERIFY(!plot.markers[2].m_active);
    QVERIFY(actived.isEmpty());
}

void TestCurveWidget::overlappingMarkersFrontWins()
{
    CCurveWidget w;
    w.resize(PlotWidth, PlotHeight);
    CHoverPoint front, back;
    // front's box is 90..109 and back's box is 100..119, so the two overlap in columns 100..109.
    placeMarker(front, 100, 60, "1");   // inactive: blue
    placeMarker(back, 110, 60, "2");    // active: red
    back.m_active = true;
    w.m_hoverPoints << &front << &back;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Columns 100..109 are covered by both; the front one is painted on top.
    const QImage shot = w.grab().toImage();
    // (101, 52) is covered by both markers and shows front's blue; (115, 52) is covered only by
    // back.
    QCOMPARE(shot.pixel(101, 52) & 0xffffff, Blue & 0xffffff);
    QCOMPARE(shot.pixel(115, 52) & 0xffffff, Red & 0xffffff);

    QSignalSpy actived(&w, &CCurveWidget::hoverActived);
    // (105, 60) lies in both boxes, and the first one in the list receives the press.
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(105, 60));
    QCOMPARE(actived.count(), 1);
    QCOMPARE(actived.at(0).at(0).value<CHoverPoint *>(), &front);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(105, 60));
}

void TestCurveWidget::wheelOnMarker_data()
{
    QTest::addColumn<bool>("frontActive");
    QTest::addColumn<bool>("backActive");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("expected");   // 0 none, 1 up, -1 down; always on the front marker

    // front at (100, 60), back at (110, 60): overlap at x 100..109.
    QTest::newRow("+120 on active") << true << false << QPoint(95, 60) << QPoint(0, 120) << 1;
    QTest::newRow("-120 on active") << true << false << QPoint(95, 60) << QPoint(0, -120) << -1;
    QTest::newRow("0 on active") << true << false << QPoint(95, 60) << QPoint(0, 0) << 0;
    QTest::newRow("+1 on active") << true << false << QPoint(95, 60) << QPoint(0, 1) << 1;
    // A horizontal delta counts as well, and +1 already counts as one step up: only the sign
    // decides.
    QTest::newRow("horizontal +120") << true << false << QPoint(95, 60) << QPoint(120, 0) << 1;
    QTest::newRow("on inactive") << false << false << QPoint(95, 60) << QPoint(0, 120) << 0;
    QTest::newRow("beside marker") << true << false << QPoint(89, 60) << QPoint(0, 120) << 0;
    // The wheel goes only to the first marker under the cursor. If that marker is inactive nothing
    // fires, even though the back one is active.
    QTest::newRow("first hit inactive, later active") << false << true << QPoint(105, 60)
                                                      << QPoint(0, 120) << 0;
}

void TestCurveWidget::wheelOnMarker()
{
    QFETCH(bool, frontActive);
    QFETCH(bool, backActive);
    QFETCH(QPoint, pos);
    QFETCH(QPoint, angle);
    QFETCH(int, expected);
    CCurveWidget w;
    w.resize(PlotWidth, PlotHeight);
    CHoverPoint front, back;
    placeMarker(front, 100, 60, "1");
    placeMarker(back, 110, 60, "2");
    front.m_active = frontActive;
    back.m_active = backActive;
    w.m_hoverPoints << &front << &back;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy up(&w, &CCurveWidget::hoverWheelUp);
    QSignalSpy down(&w, &CCurveWidget::hoverWheelDown);
    sendWheel(&w, pos, angle);
    QCOMPARE(up.count(), expected == 1 ? 1 : 0);
    QCOMPARE(down.count(), expected == -1 ? 1 : 0);
    // When expected is 0 this refers to down, but it is not used because the check below is
    // skipped.
    QSignalSpy &fired = expected == 1 ? up : down;
    if (expected != 0)
        QCOMPARE(fired.at(0).at(0).value<CHoverPoint *>(), &front);
    // The wheel changes no flag and no position.
    QCOMPARE(front.m_active, frontActive);
    QCOMPARE(back.m_active, backActive);
    QCOMPARE(front.m_x, 100);
}

// A touchpad sends its scroll as begin, updates, (momentum) and end; the
// begin and end carry no movement and must not count as turns.
void TestCurveWidget::touchpadScrollCountsOnlyMovement_data()
{
    QTest::addColumn<QList<int>>("phases");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("ups");
    QTest::addColumn<int>("downs");

    // Phases are stored as int so they fit a QList<int> column. They are cast back to
    // Qt::ScrollPhase when sent.
    const int B = Qt::ScrollBegin, U = Qt::ScrollUpdate, E = Qt::ScrollEnd,
              M = Qt::ScrollMomentum;
    QTest::newRow("flick up") << QList<int>{B, U, E} << QList<int>{0, 120, 0} << 1 << 0;
    QTest::newRow("flick down") << QList<int>{B, U, E} << QList<int>{0, -120, 0} << 0 << 1;
    // Each update or momentum event with a nonzero delta counts once, which makes three here.
    QTest::newRow("two updates and momentum")
        << QList<int>{B, U, U, M, E} << QList<int>{0, 120, 120, 120, 0} << 3 << 0;
    QTest::newRow("begin and end only") << QList<int>{B, E} << QList<int>{0, 0} << 0 << 0;
    // An update whose delta is zero does not count as a turn.
    QTest::newRow("update without movement") << QList<int>{B, U, E} << QList<int>{0, 0, 0} << 0 << 0;
}

void TestCurveWidget::touchpadScrollCountsOnlyMovement()
{
    QFETCH(QList<int>, phases);
    QFETCH(QList<int>, deltas);
    QFETCH(int, ups);
    QFETCH(int, downs);
    CCurveWidget w;
    w.resize(PlotWidth, PlotHeight);
    CHoverPoint point;
    placeMarker(point, 100, 60, "1");
    point.m_active = true;
    w.m_hoverPoints << &point;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy up(&w, &CCurveWidget::hoverWheelUp);
    QSignalSpy down(&w, &CCurveWidget::hoverWheelDown);
    // Every event lands on the active marker's centre, so only the phase and the delta vary.
    for (int i = 0; i < phases.size(); ++i)
        sendWheel(&w, QPoint(100, 60), QPoint(0, deltas.at(i)), Qt::ScrollPhase(phases.at(i)));
    QCOMPARE(up.count(), ups);
    QCOMPARE(down.count(), downs);
}

void TestCurveWidget::moveWithoutPressEmitsNothing()
{
    Plot plot;
    QVERIFY(plot.show());
    QSignalSpy moved(&plot.widget, &CCurveWidget::hoverMoved);
    // Both moves land on marker centres with the left button reported as held, but no press came
    // first, so nothing is dragged.
    sendMove(&plot.widget, QPointF(60, 40));
    sendMove(&plot.widget, QPointF(200, 70));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(plot.markers[0].m_x, 60);
    QCOMPARE(plot.markers[1].m_x, 200);
}

void TestCurveWidget::extremePositionsAreSafe()
{
    Plot plot;
    QVERIFY(plot.show());
    CCurveWidget &w = plot.widget;
    QSignalSpy actived(&w, &CCurveWidget::hoverActived);
    QSignalSpy moved(&w, &CCurveWidget::hoverMoved);

    // Markers at the ends of the int range: boxes far away, never hit.
    plot.markers[0].m_x = INT_MAX;
    // markers[0] sits at (INT_MAX, INT_MIN) and markers[2] at (INT_MIN, INT_MAX) with an INT_MAX
    // box. Box arithmetic near the int limits must neither hit the visible area nor break
    // painting.
    plot.markers[0].m_y = INT_MIN;
    plot.markers[2].m_x = INT_MIN;
    plot.markers[2].m_y = INT_MAX;
    plot.markers[2].m_width = INT_MAX;
    plot.markers[2].m_height = INT_MAX;
    // The test expects contains to answer false even for a point 100 pixels from the marker's own
    // centre.
    QVERIFY(!plot.markers[0].contains(INT_MAX, INT_MIN + 100));
    QVERIFY(!w.grab().isNull());
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(PlotWidth - 1, PlotHeight - 1));
    QCOMPARE(actived.count(), 0);

    // A drag to positions no screen has keeps the marker's coordinates sane.
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 70));
    // (200, 70) is markers[1]'s centre, and it is the only marker still in view.
    QCOMPARE(actived.count(), 1);
    // 1e12 is beyond the int range. The marker must still end up far to the right and above, so
    // each coordinate keeps its sign.
    sendMove(&w, QPointF(1e12, -1e12));
    QVERIFY(plot.markers[1].m_x > 10000);
    QVERIFY(plot.markers[1].m_y < -10000);
    // NaN and infinite coordinates still count as a move. The test only requires a large positive
    // y and a working grab afterwards.
    sendMove(&w, QPointF(Nan, Inf));
    QCOMPARE(moved.count(), 2);
    QVERIFY(plot.markers[1].m_y > 10000);
    QVERIFY(!w.grab().isNull());
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 70));

    // A wheel far off the plot hits nothing.
    QSignalSpy up(&w, &CCurveWidget::hoverWheelUp);
    // The local position is far off the plot, and the global position is (0, 0).
    QWheelEvent e(QPointF(-1e15, 1e15), QPointF(0, 0), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
    QCOMPARE(up.count(), 0);
}

void TestCurveWidget::setActiveCurveOrderAndAlphas()
{
    QStringList log;
    LoggingCurve grid(&log, "grid"), a(&log, "a"), b(&log, "b"), c(&log, "c");
    CCurveWidget w;

    // On an empty list the curve is added and highlighted.
    w.setActiveCurve(&a);
    QCOMPARE(w.m_curves, QList<IAUDIOCURVE *>({&a}));
    QCOMPARE(log, QStringList({"a fill 0.5", "a line 1", "a render"}));

    w.m_curves = {&grid, &a, &b, &c};
    log.clear();
    // c is already last, so the call does nothing and logs nothing.
    w.setActiveCurve(&c);
    QVERIFY(log.isEmpty());

    w.setActiveCurve(&a);
    QCOMPARE(w.m_curves, QList<IAUDIOCURVE *>({&grid, &b, &c, &a}));
    QCOMPARE(log, QStringList({"c fill 0.1", "c line 0.15", "c render",
                               "a fill 0.5", "a line 1", "a render"}));

    // Every occurrence moves; a curve not in the list is added.
    w.m_curves = {&b, &grid, &b, &a};
    log.clear();
    // Both b entries collapse into one at the end. a, which was last, is dimmed, and that produces
    // the first six log entries.
    w.setActiveCurve(&b);
    QCOMPARE(w.m_curves, QList<IAUDIOCURVE *>({&grid, &a, &b}));
    LoggingCurve d(&log, "d");
    // d is not in the list, so it is appended after b, which is dimmed in turn.
    w.setActiveCurve(&d);
    QCOMPARE(w.m_curves, QList<IAUDIOCURVE *>({&grid, &a, &b, &d}));
    // log.mid(6) skips the entries from the call with b.
    QCOMPARE(log.mid(6), QStringList({"b fill 0.1", "b line 0.15", "b render",
                                      "d fill 0.5", "d line 1", "d render"}));
}

void TestCurveWidget::setActiveHoverPoint()
{
    CCurveWidget w;
    CHoverPoint p1, p2, p3;
    w.m_hoverPoints << &p1 << &p2 << &p3;

    // Already first: nothing, even with its flag clear.
    w.setActiveHoverPoint(&p1);
    // p1 is already first, so the call returns early without setting its flag.
    QVERIFY(!p1.m_active);
    QCOMPARE(w.m_hoverPoints, QList<CHoverPoint *>({&p1, &p2, &p3}));

    p1.m_active = true;
    p3.m_active = true;
    // p2 moves to the front and gains the flag. Only p1, the previous front, loses its flag.
    w.setActiveHoverPoint(&p2);
    QCOMPARE(w.m_hoverPoints, QList<CHoverPoint *>({&p2, &p1, &p3}));
    QVERIFY(p2.m_active);
    QVERIFY(!p1.m_active);
    QVERIFY(p3.m_active);   // only the front one is cleared

    CHoverPoint p4;
    // The duplicate p2 at the end stays when p4 is inserted at the front. Selecting p2 again
    // removes every p2 entry and puts one at the front, which also clears p4's flag.
    w.m_hoverPoints << &p2;
    w.setActiveHoverPoint(&p4);
    QCOMPARE(w.m_hoverPoints, QList<CHoverPoint *>({&p4, &p2, &p1, &p3, &p2}));
    w.setActiveHoverPoint(&p2);
    QCOMPARE(w.m_hoverPoints, QList<CHoverPoint *>({&p2, &p4, &p1, &p3}));
    QVERIFY(!p4.m_active);
    QVERIFY(p2.m_active);
}

void TestCurveWidget::emptyListsAreSafe()
{
    CCurveWidget w;
    w.resize(PlotWidth, PlotHeight);
    QSignalSpy actived(&w, &CCurveWidget::hoverActived);
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    sendWheel(&w, QPoint(10, 10), QPoint(0, 120));
    // Null pointers are accepted and leave both lists empty.
    w.setActiveCurve(nullptr);
    w.setActiveHoverPoint(nullptr);
    QVERIFY(w.m_curves.isEmpty());
    QVERIFY(w.m_hoverPoints.isEmpty());
    QVERIFY(!w.grab().isNull());
    CHoverPoint p;
    // On an empty list the point is added and activated, and this call emits no hoverActived.
    w.setActiveHoverPoint(&p);
    QCOMPARE(w.m_hoverPoints, QList<CHoverPoint *>({&p}));
    QVERIFY(p.m_active);
    QCOMPARE(actived.count(), 0);
}

void TestCurveWidget::curvesDrawnInOrderAndRepaintDoesNotRecompute()
{
    CCoordinateCalculator gridCalc;
    // The grid keeps its default -40..+20 dB range. On 142 rows its 0 dB line falls on row 47,
    // where curve a also draws.
    gridCalc.setSize(PlotWidth - 1, PlotHeight - 1);
    CCoordinateCurve grid;
    grid.m_pCalculator = &gridCalc;
    grid.setLineColor(QColor(91, 103, 103));
    LevelCalculator calcA, calcB;
    CAudioCurve a, b;
    a.m_pCalculator = &calcA;
    b.m_pCalculator = &calcB;
    a.setLineColor(QColor(255, 0, 0));
    b.setLineColor(QColor(0, 255, 0));
    a.setLineWidth(2);
    b.setLineWidth(2);

    CCurveWidget w;
    w.resize(PlotWidth, PlotHeight);
    w.m_curves << &grid << &a << &b;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Not rendered yet: only the grid shows (row 47 is the 0 dB line).
    QImage shot = w.grab().toImage();
    // Curves that have not been rendered have empty caches, so row 47 shows only the grid colour.
    QCOMPARE(shot.pixel(30, 47) & 0xffffff, qRgb(91, 103, 103) & 0xffffff);
    QCOMPARE(calcA.responses, 0);

    // b is the last curve, so it is dimmed and rendered, and a is moved to the end and rendered.
    // Each asks one response per grid point.
    w.setActiveCurve(&a);   // a goes on top and is rendered, b is dimmed
    QCOMPARE(calcA.responses, FrequencyTableSize);
    QCOMPARE(calcB.responses, FrequencyTableSize);
    shot = w.grab().toImage();
    // a, now last, is drawn over both the grid and b.
    QCOMPARE(shot.pixel(30, 47) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);

    // Repaints, a drag of a marker and hiding a curve recompute nothing.
    CHoverPoint m;
    placeMarker(m, 100, 100, "1");
    w.m_hoverPoints << &m;
    // Repeated repaints and grabs must use only the caches.
    for (int i = 0; i < 5; ++i) {
        w.repaint();
        (void)w.grab();
    }
    // The press at the marker's centre activates it, so it paints red. After the drag to (190,
    // 100) its box is 180..199 x 90..109, which contains (181, 91).
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    for (int x = 110; x < 200; x += 10)
        QTest::mouseMove(&w, QPoint(x, 100));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(190, 100));
    w.repaint();
    a.setVisible(false);
    shot = w.grab().toImage();
    // The counts still equal one render each: repaints, the marker drag and hiding a used only the
    // caches.
    QCOMPARE(calcA.responses, FrequencyTableSize);
    QCOMPARE(calcB.responses, FrequencyTableSize);
    // With a hidden, the dimmed b (line alpha 0.15) shows over the grid.
    const QRgb dimmed = shot.pixel(30, 47);
    QVERIFY((dimmed & 0xffffff) != (qRgb(255, 0, 0) & 0xffffff));
    QVERIFY(qGreen(dimmed) > qRed(dimmed));
    QCOMPARE(shot.pixel(181, 91) & 0xffffff, Red & 0xffffff);   // the dropped marker
}

// The widget holds only raw pointers. After it is destroyed, the curve and the marker must still
// work for render and draw.
void TestCurveWidget::widgetDoesNotOwnItsLists()
{
    LevelCalculator calc;
    CAudioCurve curve;
    curve.m_pCalculator = &calc;
    CHoverPoint point;
    placeMarker(point, 50, 50, "1");
    auto w = std::make_unique<CCurveWidget>();
    w->m_curves << &curve;
    w->m_hoverPoints << &point;
    // Destroys the widget while both listed objects are still alive.
    w.reset();
    // Both are still usable.
    curve.render();
    // (45, 45) lies inside the inactive marker's box 40..59, so it shows the blue image.
    QCOMPARE(drawn(point).pixel(45, 45) & 0xffffff, Blue & 0xffffff);
    QCOMPARE(calc.responses, FrequencyTableSize);
}

// Creates the QApplication that the widget tests need and runs every private slot in declaration
// order.
QTEST_MAIN(TestCurveWidget)
#include "tst_curvewidget.moc"
