#include "QRotarySlider.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <limits>

// The test images (see make_knob_test_images.cpp): an opaque blue 48 x 48
// body and an opaque grey 22 x 22 cap whose red mark is centred 8 pixels
// above the cap's centre.
namespace {

const QRgb kBody = qRgb(0, 0, 255);
const QRgb kCap = qRgb(128, 128, 128);
// The 4 x 4 mark covers cap pixels x 9..12 and y 1..4, centred at (11, 3), while the cap's centre
// is (11, 11), 8 pixels below.
const double kMarkRadius = 8.0;

QImage grabbed(QWidget &w)
{
    // Converting to RGB32 makes the pixels opaque, so they compare equal to kBody and kCap.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Centre of the red mark, weighting each pixel by how much redder than
// green it is (the body, the cap and the background have none of that).
bool markCentre(const QImage &img, QPointF *centre)
{
    // Pixel centres (x + 0.5) are used, so a cap placed at (14, 14) in a 50-pixel knob puts the
    // mark's centroid at exactly (25, 17).
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            const int weight = qRed(px) - qGreen(px);
            if (weight <= 0)
                continue;
            sum += weight;
            sx += weight * (x + 0.5);
            sy += weight * (y + 0.5);
        }
    }
    // No pixel redder than green means no mark was found, and the callers' QVERIFY then fails.
    if (sum <= 0)
        return false;
    *centre = QPointF(sx / sum, sy / sum);
    return true;
}

// Clockwise angle on screen of the mark around centre, 0 = straight up.
double markAngle(const QPointF &mark, const QPointF &centre)
{
    // Screen y grows downward, so dy is taken as centre minus mark. A mark right of the centre
    // gives atan2(8, 0) = 90, one below gives 180, and negative results are moved into 0..360.
    const double a = std::atan2(mark.x() - centre.x(), centre.y() - mark.y()) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

struct Knob
{
    QWidget window;
    // Owned by window and placed at (20, 20), so in its own coordinates the centre of a 50-pixel
    // knob is (25, 25).
    QRotarySlider *knob = new QRotarySlider(&window);

    // The range is set before the value so the value is clamped to this range, not to the slider's
    // default 0..99; 200 set first would become 99.
    Knob(int min, int max, int value, int size = 50)
    {
        window.resize(200, 200);
        knob->setGeometry(20, 20, size, size);
        knob->setRange(min, max);
        knob->setValue(value);
    }
    // Only the input tests call this; the drawing tests grab the knob without showing it.
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Sends a synthetic move with an arbitrary position, as the toolkit would.
void sendMove(QWidget *w, const QPointF &pos)
{
    // Built by hand because QTest moves take integer points, while these tests need NaN, infinity
    // and 1e300. The buttons report the left button held, as during a drag.
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(QPointF(0, 0)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestRotarySlider : public QObject
{
    Q_OBJECT

private slots:
    void dragMapsToRange_data();
    void dragMapsToRange();
    void eachMoveEmitsValueChanged();
    void horizontalDragChangesNothing();
    void pressReleaseAtOnePointChangesNothing();
    void releaseAppliesItsOwnStep();
    void newDragStartsAtPress();
    void farOrUnreadableMovesStayInRange();

    void capTurnsWithValue_data();
    void capTurnsWithValue();
    void imagesCentred_data();
    void imagesCentred();
    void emptyRangeDrawsCapUnturned();

    void wheelTurnsKnob_data();
    void wheelTurnsKnob();
    void touchpadScrollTurnsOnlyByItsMovement_data();
    void touchpadScrollTurnsOnlyByItsMovement();
    void keysTurnKnob_data();
    void keysTurnKnob();
    void takesFocusOnClickOnly();
};

void TestRotarySlider::dragMapsToRange_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("dy"); // screen pixels, negative is upward
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("expected");

    // One value per pixel of upward drag: 10 pixels up from 100 gives 110, and 0..394 leaves room
    // on both sides.
    QTest::newRow("up 10") << 0 << 394 << 100 << -10 << Qt::LeftButton << 110;
    QTest::newRow("down 10") << 0 << 394 << 100 << 10 << Qt::LeftButton << 90;
    // The right button is expected to drag just as the left does.
    QTest::newRow("right button") << 0 << 394 << 100 << -7 << Qt::RightButton << 107;
    QTest::newRow("whole range up") << 0 << 100 << 0 << -100 << Qt::LeftButton << 100;
    QTest::newRow("whole range down") << 0 << 100 << 100 << 100 << Qt::LeftButton << 0;
    // A drag past an end stops at that end: 390 + 40 clamps to 394, 5 - 20 to 0, and 40 - 30 to
    // 35.
    QTest::newRow("past the maximum") << 0 << 394 << 390 << -40 << Qt::LeftButton << 394;
    QTest::newRow("past the minimum") << 0 << 394 << 5 << 20 << Qt::LeftButton << 0;
    QTest::newRow("offset range, past minimum") << 35 << 394 << 40 << 30 << Qt::LeftButton << 35;
    QTest::newRow("negative range") << -50 << 50 << 0 << -60 << Qt::LeftButton << 50;
}

void TestRotarySlider::dragMapsToRange()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, start);
    QFETCH(int, dy);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, expected);

    Knob k(min, max, start);
    k.show();
    QSignalSpy pressed(k.knob, &QAbstractSlider::sliderPressed);
    QSignalSpy released(k.knob, &QAbstractSlider::sliderReleased);

    // Drag in 3-pixel moves, leaving the widget on the way if need be.
    const QPoint from(25, 25);
    // The press is at the centre; the slider must be down and sliderPressed must have fired once
    // before any move.
    QTest::mousePress(k.knob, button, {}, from);
    QVERIFY(k.knob->isSliderDown());
    QCOMPARE(pressed.size(), 1);
    const int step = dy < 0 ? -3 : 3;
    int y = 0;
    // Moves go 3 pixels at a time and the last covers what is left: dy = -10 moves to -3, -6, -9
    // and then -10.
    while (y != dy) {
        y = std::abs(dy - y) < 3 ? dy : y + step;
        QTest::mouseMove(k.knob, from + QPoint(0, y));
    }
    // The release is at the final point, so it adds no step of its own.
    QTest::mouseRelease(k.knob, button, {}, from + QPoint(0, dy));

    QCOMPARE(k.knob->value(), expected);
    // sliderPosition must equal value, so the drag moves the value itself and not just a pending
    // position.
    QCOMPARE(k.knob->sliderPosition(), expected);
    QVERIFY(!k.knob->isSliderDown());
    QCOMPARE(released.size(), 1);
}

void TestRotarySlider::eachMoveEmitsValueChanged()
{
    Knob k(0, 394, 100);
    k.show();
    QSignalSpy changed(k.knob, &QAbstractSlider::valueChanged);
    QSignalSpy moved(k.knob, &QAbstractSlider::sliderMoved);

    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(25, 30));
    // Five moves of 2 pixels up raise the value by 2 each (102, 104, ..., 110), each with one
    // valueChanged and one sliderMoved.
    for (int y = 28; y >= 20; y -= 2)
        QTest::mouseMove(k.knob, QPoint(25, y));
    QCOMPARE(k.knob->value(), 110);
    QCOMPARE(changed.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(changed[i].at(0).toInt(), 102 + 2 * i);
    QCOMPARE(moved.size(), 5);

    // At the end of the range further moves change nothing.
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(25, 20));
    // From 392 the first move reaches 394, and the clamped moves after it emit nothing, so only
    // one valueChanged comes.
    k.knob->setValue(392);
    changed.clear();
    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(25, 30));
    for (int y = 28; y >= 20; y -= 2)
        QTest::mouseMove(k.knob, QPoint(25, y));
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(25, 20));
    QCOMPARE(k.knob->value(), 394);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0].at(0).toInt(), 394);
}

void TestRotarySlider::horizontalDragChangesNothing()
{
    Knob k(0, 394, 200);
    k.show();
    QSignalSpy changed(k.knob, &QAbstractSlider::valueChanged);

    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(5, 25));
    // Only x changes along row 25, so the value stays at 200 and nothing is emitted.
    for (int x = 10; x <= 45; x += 5)
        QTest::mouseMove(k.knob, QPoint(x, 25));
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(48, 25));
    QCOMPARE(k.knob->value(), 200);
    QCOMPARE(changed.size(), 0);

    // A diagonal move counts only its vertical part.
    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(5, 25));
    // From y 25 to y 21 is 4 pixels up, giving 204 however far x moves.
    QTest::mouseMove(k.knob, QPoint(40, 21));
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(40, 21));
    QCOMPARE(k.knob->value(), 204);
}

void TestRotarySlider::pressReleaseAtOnePointChangesNothing()
{
    Knob k(0, 100, 42);
    k.show();
    QSignalSpy changed(k.knob, &QAbstractSlider::valueChanged);
    QSignalSpy pressed(k.knob, &QAbstractSlider::sliderPressed);
    QSignalSpy released(k.knob, &QAbstractSlider::sliderReleased);

    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(30, 12));
    // A move to the press point has zero distance; pressed and released still fire once each.
    QTest::mouseMove(k.knob, QPoint(30, 12));
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(30, 12));
    QCOMPARE(k.knob->value(), 42);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(released.size(), 1);
}

void TestRotarySlider::releaseAppliesItsOwnStep()
{
    Knob k(0, 100, 50);
    k.show();
    // The move 5 pixels up gives 55, then the release 8 pixels further up adds its own 8 to reach
    // 63, so a release counts as a move.
    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(25, 25));
    QTest::mouseMove(k.knob, QPoint(25, 20));
    QCOMPARE(k.knob->value(), 55);
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(25, 12));
    QCOMPARE(k.knob->value(), 63);
}

void TestRotarySlider::newDragStartsAtPress()
{
    Knob k(0, 100, 50);
    k.show();
    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(25, 30));
    // 20 pixels up from 50 gives 70.
    QTest::mouseMove(k.knob, QPoint(25, 10));
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(25, 10));
    QCOMPARE(k.knob->value(), 70);

    // Pressed far below where the last drag ended: only the new drag counts.
    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(25, 45));
    QCOMPARE(k.knob->value(), 70);
    // The distance is measured from the new press at 45, so 4 pixels up adds 4.
    QTest::mouseMove(k.knob, QPoint(25, 41));
    QCOMPARE(k.knob->value(), 74);
    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(25, 41));
    QCOMPARE(k.knob->value(), 74);
}

void TestRotarySlider::farOrUnreadableMovesStayInRange()
{
    Knob k(0, 394, 200);
    k.show();
    QTest::mousePress(k.knob, Qt::LeftButton, {}, QPoint(25, 25));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // A NaN in either coordinate is ignored and leaves the value as it was.
    sendMove(k.knob, QPointF(25, nan));
    QCOMPARE(k.knob->value(), 200);
    sendMove(k.knob, QPointF(nan, inf));
    QCOMPARE(k.knob->value(), 200);
    sendMove(k.knob, QPointF(25, -1e300)); // far above
    QCOMPARE(k.knob->value(), 394);
    sendMove(k.knob, QPointF(25, 1e300)); // far below
    QCOMPARE(k.knob->value(), 0);
    // Back from far below is far up; the drag goes on from there.
    sendMove(k.knob, QPointF(25, 30));
    QCOMPARE(k.knob->value(), 394);
    // 3 pixels down from 30 takes 3 off, giving 391; the release at the same point changes
    // nothing.
    sendMove(k.knob, QPointF(25, 33));
    QCOMPARE(k.knob->value(), 391);

    QTest::mouseRelease(k.knob, Qt::LeftButton, {}, QPoint(25, 33));
    QCOMPARE(k.knob->value(), 391);
}

void TestRotarySlider::capTurnsWithValue_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("angle");

    // Angle = 270 x (value - min) / (max - min): the offset range gives 203 / 359 x 270 = 152.67,
    // the negative range 50 / 200 x 270 = 67.5, and near the end 90 x 2.7 = 243.
    QTest::newRow("minimum") << 0 << 394 << 0 << 0.0;
    QTest::newRow("maximum") << 0 << 394 << 394 << 270.0;
    QTest::newRow("middle") << 0 << 394 << 197 << 135.0;
    QTest::newRow("offset range") << 35 << 394 << 238 << 152.67;
    QTest::newRow("a third") << 0 << 300 << 100 << 90.0;
    QTest::newRow("negative range") << -100 << 100 << -50 << 67.5;
    QTest::newRow("near the end") << 0 << 100 << 90 << 243.0;
}

void TestRotarySlider::capTurnsWithValue()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(double, angle);

    // Not shown: grabbing alone is enough to draw the knob.
    Knob k(min, max, value);
    const QImage img = grabbed(*k.knob);
    QPointF mark;
    QVERIFY(markCentre(img, &mark));
    const QPointF centre(25, 25);
    const double radius = std::hypot(mark.x() - centre.x(), mark.y() - centre.y());
    // The mark must lie within 0.75 pixel of radius 8, so the cap is drawn at its own size around
    // the knob centre.
    QVERIFY2(std::abs(radius - kMarkRadius) < 0.75, qPrintable(QString::number(radius)));

    const double seen = markAngle(mark, centre);
    double diff = std::abs(seen - angle);
    // Differences are taken around the circle, so 359 and 1 degrees count as 2 apart.
    diff = std::min(diff, 360.0 - diff);
    QVERIFY2(diff < 2.0, qPrintable(QStringLiteral("mark at %1 degrees").arg(seen)));

    // The value drives the picture: about a tenth of the range further on,
    // the mark has turned by that share of 270 degrees.
    const int step = (max - min) / 10;
    // Skipped where a tenth more would pass the maximum, as in the row at the maximum itself.
    if (value + step <= max) {
        k.knob->setValue(value + step);
        QPointF moved;
        QVERIFY(markCentre(grabbed(*k.knob), &moved));
        const double turned = markAngle(moved, centre) - seen;
        const double share = 270.0 * step / (max - min);
        QVERIFY2(std::abs(turned - share) < 2.5, qPrintable(QString::number(turned)));
    }
}

void TestRotarySlider::imagesCentred_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("centre");
    QTest::addColumn<int>("bodyLeft"); // top-left corner of the body image
    QTest::addColumn<int>("capLeft");  // and of the unturned cap

    // Body and cap are centred on size / 2 with integer halves: for size 50, 25 - 24 = 1 and 25 -
    // 11 = 14. For size 45 the centre truncates to 22, giving -2 and 11, and a negative corner
    // clips the body.
    QTest::newRow("50") << 50 << 25 << 1 << 14;
    QTest::newRow("46") << 46 << 23 << -1 << 12;
    QTest::newRow("45, centre truncated") << 45 << 22 << -2 << 11;
    QTest::newRow("40") << 40 << 20 << -4 << 9;
}

void TestRotarySlider::imagesCentred()
{
    QFETCH(int, size);
    QFETCH(int, centre);
    QFETCH(int, bodyLeft);
    QFETCH(int, capLeft);

    Knob k(0, 100, 0, size);
    const QImage img = grabbed(*k.knob);
    QCOMPARE(img.size(), QSize(size, size));

    // Along the diagonal: background, body, cap, body, background.
    for (int d = 0; d < size; ++d) {
        const QRgb px = img.pixel(d, d);
        const bool inCap = d >= capLeft && d < capLeft + 22;
        const bool inBody = d >= bodyLeft && d < bodyLeft + 48;
        if (inCap)
            QVERIFY2(px == kCap, qPrintable(QStringLiteral("cap at %1").arg(d)));
        else if (inBody)
            QVERIFY2(px == kBody, qPrintable(QStringLiteral("body at %1").arg(d)));
        else
            QVERIFY2(px != kBody && px != kCap, qPrintable(QStringLiteral("clear at %1").arg(d)));
    }

    // The mark sits straight above the centre.
    QPointF mark;
    QVERIFY(markCentre(img, &mark));
    // The mark must sit straight above the centre, at (centre, centre - 8), within a quarter
    // pixel.
    QVERIFY2(std::abs(mark.x() - centre) < 0.25, qPrintable(QString::number(mark.x())));
    QVERIFY2(std::abs(mark.y() - (centre - kMarkRadius)) < 0.25,
             qPrintable(QString::number(mark.y())));
}

void TestRotarySlider::emptyRangeDrawsCapUnturned()
{
    // With min equal to max there is no share of the range to turn through, so the mark stays at
    // (25, 17), 8 pixels above the centre.
    Knob k(7, 7, 7);
    QPointF mark;
    QVERIFY(markCentre(grabbed(*k.knob), &mark));
    QVERIFY(std::abs(mark.x() - 25) < 0.25);
    QVERIFY(std::abs(mark.y() - 17) < 0.25);

    // The widest range: the angle is still finite and in the sweep.
    k.knob->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    k.knob->setValue(std::numeric_limits<int>::max());
    QVERIFY(markCentre(grabbed(*k.knob), &mark));
    QVERIFY(std::abs(markAngle(mark, QPointF(25, 25)) - 270.0) < 2.0);
}

// What a user of the knob sees after turning the wheel over it: the value,
// the cap drawn at the matching angle, and one valueChanged per step that
// changed the value (range 0..394, single step 1, page step 10, three
// lines per notch).
void TestRotarySlider::wheelTurnsKnob_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<double>("angle");

    const Qt::KeyboardModifiers none;
    // One notch of 120 is three lines of single step 1: 200 + 3 = 203, drawn at 203 / 394 x 270 =
    // 139.11 degrees.
    QTest::newRow("one notch up") << 200 << QPoint(0, 120) << none << 1 << QList<int>{203}
                                  << 139.11;
    QTest::newRow("two notches down") << 200 << QPoint(0, -120) << none << 2
                                      << QList<int>{197, 194} << 132.94;
    // A horizontal delta of -120 is expected to turn the knob up, like a vertical +120.
    QTest::newRow("sideways wheel") << 200 << QPoint(-120, 0) << none << 1 << QList<int>{203}
                                    << 139.11;
    // With Control a notch is one page step: 200 + 10 = 210, drawn at 143.91 degrees.
    QTest::newRow("a page with control") << 200 << QPoint(0, 120)
                                         << Qt::KeyboardModifiers(Qt::ControlModifier) << 1
                                         << QList<int>{210} << 143.91;
    // The second notch is clamped and emits nothing, so only one value is listed; likewise 1 - 3
    // stops at 0 after one change.
    QTest::newRow("stops at the maximum") << 393 << QPoint(0, 120) << none << 2
                                          << QList<int>{394} << 270.0;
    QTest::newRow("stops at the minimum") << 1 << QPoint(0, -120) << none << 3 << QList<int>{0}
                                          << 0.0;
}

void TestRotarySlider::wheelTurnsKnob()
{
    QFETCH(int, start);
    QFETCH(QPoint, angleDelta);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, notches);
    QFETCH(QList<int>, values);
    QFETCH(double, angle);

    Knob k(0, 394, start);
    k.show();
    QSignalSpy changed(k.knob, &QAbstractSlider::valueChanged);
    QSignalSpy moved(k.knob, &QAbstractSlider::sliderMoved);
    for (int i = 0; i < notches; ++i) {
        // Sent straight to the knob's centre with no pixel delta and no scroll phase, as a mouse
        // wheel gives.
        QWheelEvent e(QPointF(25, 25), k.knob->mapToGlobal(QPointF(25, 25)), QPoint(), angleDelta,
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(k.knob, &e);
    }
    QCOMPARE(k.knob->value(), values.last());
    QList<int> seen;
    for (const QList<QVariant> &args : std::as_const(changed))
        seen << args.first().toInt();
    QCOMPARE(seen, values);
    QCOMPARE(moved.count(), 0);   // no drag: the knob was never held down

    QPointF mark;
    QVERIFY(markCentre(grabbed(*k.knob), &mark));
    const double drawn = markAngle(mark, QPointF(25, 25));
    double diff = std::abs(drawn - angle);
    diff = std::min(diff, 360.0 - diff);
    QVERIFY2(diff < 2.0, qPrintable(QStringLiteral("mark at %1 degrees").arg(drawn)));
}

// Begin and end of a touchpad scroll carry no movement and turn nothing.
void TestRotarySlider::touchpadScrollTurnsOnlyByItsMovement_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("flick up") << 120 << 203;
    QTest::newRow("flick down") << -120 << 197;
    QTest::newRow("no movement") << 0 << 200;
}

void TestRotarySlider::touchpadScrollTurnsOnlyByItsMovement()
{
    QFETCH(int, delta);
    QFETCH(int, expected);
    Knob k(0, 394, 200);
    k.show();
    QSignalSpy changed(k.knob, &QAbstractSlider::valueChanged);
    // A begin and an end with zero deltas surround one update carrying the given delta.
    const Qt::ScrollPhase phases[] = {Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollEnd};
    const int deltas[] = {0, delta, 0};
    for (int i = 0; i < 3; ++i) {
        QWheelEvent e(QPointF(25, 25), k.knob->mapToGlobal(QPointF(25, 25)), QPoint(),
                      QPoint(0, deltas[i]), Qt::NoButton, Qt::NoModifier, phases[i], false);
        QApplication::sendEvent(k.knob, &e);
    }
    // One update of one notch: the abstract slider's wheel step (three lines).
    QCOMPARE(k.knob->value(), expected);
    // Only a nonzero update emits; the zero-delta begin and end change nothing.
    QCOMPARE(changed.count(), delta == 0 ? 0 : 1);
}

void TestRotarySlider::keysTurnKnob_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("angle");
    // Up and Down move by the single step 1, the page keys by the page step 10, and Home and End
    // to the range ends; 201 / 394 x 270 = 137.74 degrees.
    QTest::newRow("up") << int(Qt::Key_Up) << 201 << 137.74;
    QTest::newRow("down") << int(Qt::Key_Down) << 199 << 136.37;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 210 << 143.91;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 190 << 130.20;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << 0.0;
    QTest::newRow("end") << int(Qt::Key_End) << 394 << 270.0;
}

// A key press on the focused knob: value, angle drawn and one valueChanged.
void TestRotarySlider::keysTurnKnob()
{
    QFETCH(int, key);
    QFETCH(int, value);
    QFETCH(double, angle);

    Knob k(0, 394, 200);
    QSignalSpy changed(k.knob, &QAbstractSlider::valueChanged);
    // The key is sent to the knob itself, so no shown window or focus is needed for it to arrive.
    QTest::keyClick(k.knob, Qt::Key(key));
    QCOMPARE(k.knob->value(), value);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), value);

    QPointF mark;
    QVERIFY(markCentre(grabbed(*k.knob), &mark));
    const double drawn = markAngle(mark, QPointF(25, 25));
    double diff = std::abs(drawn - angle);
    diff = std::min(diff, 360.0 - diff);
    QVERIFY2(diff < 2.0, qPrintable(QStringLiteral("mark at %1 degrees").arg(drawn)));
}

void TestRotarySlider::takesFocusOnClickOnly()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *knob = new QRotarySlider(&window);
    auto *after = new QLineEdit(&window);
    knob->setFixedSize(50, 50);
    layout->addWidget(edit);
    layout->addWidget(knob);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    // Focus needs an active window, so the test waits for activation rather than just exposure.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    // QTRY_VERIFY polls, because focus changes can arrive later through the event loop.
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus()); // tabbing passes the knob by

    // A click at the knob's centre gives it focus, even though Tab skipped it.
    QTest::mouseClick(knob, Qt::LeftButton, {}, QPoint(25, 25));
    QTRY_VERIFY(knob->hasFocus());
}

QTEST_MAIN(TestRotarySlider)
#include "tst_rotaryslider.moc"
