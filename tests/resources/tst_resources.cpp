/*
 * Checks the program's built-in resources and how the style sheet applies them. Each picture is
 * loaded from its ':/' path and checked for PNG format, size, alpha and the colour at chosen
 * points. The sheet's text is searched for expected rules, and small styled widget trees are
 * rendered with grab() to see which picture or palette colour reaches the widget. Colours are
 * judged by loose predicates: per-channel distance, hue distance with a saturation floor, greyness
 * and brightness. Data rows carry a path or object name plus a PixelCheck callable, and
 * initTestCase runs before the slots that read ':/' paths.
 */
#include "Resources.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>

namespace {

using PixelCheck = std::function<bool(const QColor &)>;

// True when each of red, green and blue is within tol of the target; alpha is ignored. For example
// (60,58,80) against 56,61,73 with tol 10 passes, since the largest gap is 7.
bool near(const QColor &c, int r, int g, int b, int tol)
{
    return qAbs(c.red() - r) <= tol && qAbs(c.green() - g) <= tol && qAbs(c.blue() - b) <= tol;
}

// Hue distance on the colour wheel with wrap-around. A hue of 350 against 0 gives d=350, then
// min(350, 10)=10, which is within the default 20.
bool hueNear(const QColor &c, int hue, int tol = 20)
{
    // Pale pixels have no dependable hue, and QColor reports -1 for achromatic colours. Both fail
    // here instead of counting as hue 0, which would otherwise pass every red check.
    if (c.hsvSaturation() < 120 || c.hsvHue() < 0)
        return false;
    int d = qAbs(c.hsvHue() - hue);
    d = qMin(d, 360 - d);
    return d <= tol;
}

// Low HSV saturation at any brightness. Callers add value bounds where light and dark grey must be
// told apart.
bool greyish(const QColor &c) { return c.hsvSaturation() < 30; }

// Bright by HSV value. Used to find light caption text against the darker background picture.
bool light(const QColor &c) { return c.value() > 150; }

// Blue well above red, with middle brightness. For example (70,90,140) passes: 140 > 100, and the
// value of 140 lies between 101 and 199.
bool slateBlue(const QColor &c) { return c.blue() > c.red() + 30 && c.value() > 100 && c.value() < 200; }

// Failure text for QVERIFY2. Alpha is included because many checks turn on transparency.
QString describe(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Converting to ARGB32 makes pixelColor read the same way whatever format the file decodes to. A
// missing file gives a null image, and callers test for that.
QImage load(const QString &path)
{
    QImage img(path);
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Reads the sheet as Latin-1. If the file cannot be opened, the result is an empty string, which
// styleSheetHoldsItsRules rejects and which leaves the widget tests unstyled.
QString readStyleSheet()
{
    QFile f(QStringLiteral(":/stylesheet/stylesheet.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll());
}

// A pixel of a grabbed widget, in widget coordinates.
QColor grabbedPixel(QWidget &w, int x, int y)
{
    // grab() renders at the screen's device pixel ratio, so widget coordinates are scaled by image
    // size over widget size. On a 2x screen, point (14,18) of a 28x28 button reads image pixel
    // (28,36).
    const QImage img = w.grab().toImage();
    return img.pixelColor(x * img.width() / w.width(), y * img.height() / w.height());
}

} // namespace

// QtTest runs the private slots in declaration order, with initTestCase first, and feeds each slot
// the rows of its matching _data slot.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void imageFormat_data();
    void imageFormat();
    void knownPixel_data();
    void knownPixel();
    void dialogTileIsFineGrainedGrey();
    void backgroundCaptionsSitOnTheGrid_data();
    void backgroundCaptionsSitOnTheGrid();
    void windowIconHasAllSizes();

    void styleSheetHoldsItsRules_data();
    void styleSheetHoldsItsRules();
    void centralWidgetShowsBackgroundOnly();
    void buttonImagesFollowState_data();
    void buttonImagesFollowState();
    void paletteRules();
};

void TestResources::initTestCase()
{
    initResources();
    initResources(); // a second registration must not disturb the first
    // The style sheet path existing after registration shows the resources are reachable for the
    // slots that follow.
    QVERIFY(QFile::exists(QStringLiteral(":/stylesheet/stylesheet.txt")));
}

void TestResources::imageFormat_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");

    // Expected width, height and alpha for each picture. The path also serves as the row name, so
    // a failure names the file.
    const struct
    {
        const char *path;
        int w, h;
        bool alpha;
    } rows[] = {
        {":/device/images/background.png", 800, 600, false},
        {":/forms/images/msgInfo.png", 100, 100, true},
        {":/forms/images/msgOK.png", 100, 100, true},
        {":/forms/images/msgAlert.png", 100, 100, true},
        {":/forms/images/msgError.png", 100, 100, true},
        {":/forms/images/dialogBackground.png", 4, 4, false},
        {":/graph/images/hoverPoint_active.png", 20, 20, true},
        {":/graph/images/hoverPoint_inactive.png", 20, 20, true},
        {":/images/tab_selected.png", 106, 42, true},
        {":/sliders/images/slider_linearHandler.png", 26, 42, true},
        {":/sliders/images/slider_handlershadow.png", 48, 48, true},
        {":/sliders/images/ratio.png", 22, 22, true},
        {":/sliders/images/slider_groove_linear.png", 24, 161, true},
        {":/buttons/images/btn_connect_off.png", 28, 28, true},
        {":/buttons/images/btn_connect_on.png", 28, 28, true},
        {":/buttons/images/btn_ch_off.png", 28, 28, true},
        {":/buttons/images/btn_ch1_on.png", 28, 28, true},
        {":/buttons/images/btn_ch2_on.png", 28, 28, true},
        {":/buttons/images/btn_ch3_on.png", 28, 28, true},
        {":/buttons/images/btn_ch4_on.png", 28, 28, true},
        {":/buttons/images/btn_ch5_on.png", 28, 28, true},
        {":/buttons/images/btn_ch6_on.png", 28, 28, true},
        {":/buttons/images/btn_curve_invisible.png", 28, 14, true},
        {":/buttons/images/btn_curve_red.png", 28, 14, true},
        {":/buttons/images/btn_curve_green.png", 28, 14, true},
        {":/buttons/images/btn_curve_blue.png", 28, 14, true},
        {":/buttons/images/btn_curve_yellow.png", 28, 14, true},
        {":/buttons/images/btn_curve_cyan.png", 28, 14, true},
        {":/buttons/images/btn_curve_magenta.png", 28, 14, true},
        {":/buttons/images/btn_ops_off.png", 52, 28, true},
        {":/buttons/images/btn_ops_on.png", 52, 28, true},
        {":/buttons/images/btn_prog_off.png", 99, 23, true},
        {":/buttons/images/btn_prog_pressed.png", 99, 23, true},
        {":/buttons/images/btn_prog_disabled.png", 99, 23, true},
        {":/buttons/images/btn_mute_invert_off.png", 22, 22, true},
        {":/buttons/images/btn_mute_on.png", 22, 22, true},
        {":/buttons/images/btn_invert_on.png", 22, 22, true},
        {":/buttons/images/btn_outEQBypass_off.png", 16, 16, true},
        {":/buttons/images/btn_outEQBypass_on.png", 16, 16, true},
        {":/images/appicon_16.png", 16, 16, true},
        {":/images/appicon_24.png", 24, 24, true},
        {":/images/appicon_32.png", 32, 32, true},
        {":/images/appicon_48.png", 48, 48, true},
    };
    // fromLatin1 is enough because every path in the table is plain ASCII.
    for (const auto &r : rows)
        QTest::newRow(r.path) << QString::fromLatin1(r.path) << QSize(r.w, r.h) << r.alpha;
}

void TestResources::imageFormat()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);

    // Existence is checked first, so a wrong path reports the path itself instead of a vaguer
    // decode error.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), size);
    // The alpha flag must match exactly in both directions, so an opaque picture stored with an
    // alpha channel fails, and so does a shaped one stored without.
    QCOMPARE(img.hasAlphaChannel(), alpha);
    // Only shaped pictures get the corner test. The opaque ones, the background and the dialog
    // tile, fill their whole area.
    if (alpha) {
        // Shaped pictures: the corner lies outside the shape.
        QVERIFY2(qAlpha(load(path).pixel(0, 0)) < 128, "corner pixel is not transparent");
    }
}

void TestResources::knownPixel_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<PixelCheck>("check");

    // With the default tolerance this accepts hues from 340 through 20. The red floor keeps dark
    // maroon pixels out.
    auto red = [](const QColor &c) { return hueNear(c, 0) && c.red() > 120; };
    auto opaque = [](const QColor &c) { return c.alpha() == 255; };
    auto clear = [](const QColor &c) { return c.alpha() < 40; };
    auto dark = [](const QColor &c) { return c.alpha() == 255 && c.value() < 70; };
    // Opaque, blue at least 16 above red, and fairly dark.
    auto navy = [](const QColor &c) {
        return c.alpha() == 255 && c.blue() > c.red() + 15 && c.value() < 110;
    };
    // Alpha above 200 and every channel above 220, so slightly translucent white still counts.
    auto white = [](const QColor &c) { return c.alpha() > 200 && c.red() > 220 && c.green() > 220 && c.blue() > 220; };
    auto silver = [](const QColor &c) { return c.alpha() == 255 && greyish(c) && c.value() > 150; };
    const QString b = QStringLiteral(":/buttons/images/");

    QTest::newRow("connect on: red") << b + "btn_connect_on.png" << QPoint(14, 18) << PixelCheck(red);
    QTest::newRow("connect off: pale") << b + "btn_connect_off.png" << QPoint(14, 18)
                                       << PixelCheck([](const QColor &c) { return greyish(c) && c.value() > 190; });
    QTest::newRow("ch off: grey") << b + "btn_ch_off.png" << QPoint(14, 18)
                                  << PixelCheck([](const QColor &c) { return greyish(c) && c.value() < 190 && c.value() > 70; });
    // Expected hue for each coloured button picture. The channel and curve sets share the same six
    // hues, while the mute, invert and bypass pictures have their own.
    const struct
    {
        const char *name;
        int hue;
    } coloured[] = {{"btn_ch1_on.png", 0},        {"btn_ch2_on.png", 120},      {"btn_ch3_on.png", 230},
                    {"btn_ch4_on.png", 55},       {"btn_ch5_on.png", 185},      {"btn_ch6_on.png", 300},
                    {"btn_curve_red.png", 0},     {"btn_curve_green.png", 120}, {"btn_curve_blue.png", 230},
                    {"btn_curve_yellow.png", 55}, {"btn_curve_cyan.png", 185},  {"btn_curve_magenta.png", 300},
                    {"btn_mute_on.png", 0},       {"btn_invert_on.png", 230},   {"btn_outEQBypass_on.png", 30}};
    for (const auto &c : coloured) {
        const QString file = b + QLatin1String(c.name);
        // The picture is opened while rows are built. A missing file gives a 0x0 image and point
        // (0,0), and knownPixel then fails on its null-image check.
        const QImage img(file);
        // Centre column, two thirds down, taken from the picture's own size. This gives (14,18)
        // for 28x28 and (14,9) for 28x14.
        const QPoint centre(img.width() / 2, img.height() * 2 / 3);
        const int hue = c.hue;
        // hue is copied into the lambda because c goes out of scope before the row runs.
        QTest::newRow(c.name) << file << centre << PixelCheck([hue](const QColor &px) { return hueNear(px, hue); });
    }
    QTest::newRow("curve invisible: grey") << b + "btn_curve_invisible.png" << QPoint(14, 9) << PixelCheck(greyish);
    QTest::newRow("mute/invert off: grey") << b + "btn_mute_invert_off.png" << QPoint(11, 14) << PixelCheck(greyish);
    QTest::newRow("bypass off: light grey") << b + "btn_outEQBypass_off.png" << QPoint(8, 10)
                                            << PixelCheck([](const QColor &c) { return greyish(c) && c.value() > 170; });
    QTest::newRow("ops off: near black") << b + "btn_ops_off.png" << QPoint(26, 18)
                                         << PixelCheck([](const QColor &c) { return c.value() < 60; });
    QTest::newRow("ops on: dark red") << b + "btn_ops_on.png" << QPoint(26, 18)
                                      << PixelCheck([](const QColor &c) { return hueNear(c, 0) && c.value() < 180; });
    QTest::newRow("prog off: slate blue") << b + "btn_prog_off.png" << QPoint(50, 15)
                                          << PixelCheck(slateBlue);
    QTest::newRow("prog pressed: darker slate blue") << b + "btn_prog_pressed.png" << QPoint(50, 15)
                                                     << PixelCheck([](const QColor &c) { return c.blue() > c.red() && c.value() <= 100; });
    QTest::newRow("prog disabled: grey") << b + "btn_prog_disabled.png" << QPoint(50, 15) << PixelCheck(greyish);

    const QString f = QStringLiteral(":/forms/images/");
    QTest::newRow("info: blue square") << f + "msgInfo.png" << QPoint(25, 70)
                                       << PixelCheck([](const QColor &c) { return hueNear(c, 220); });
    QTest::newRow("info: white i") << f + "msgInfo.png" << QPoint(50, 60) << PixelCheck(white);
    QTest::newRow("info: silver frame") << f + "msgInfo.png" << QPoint(8, 50) << PixelCheck(silver);
    QTest::newRow("ok: green disc") << f + "msgOK.png" << QPoint(50, 78)
                                    << PixelCheck([](const QColor &c) { return hueNear(c, 125); });
    QTest::newRow("ok: white check") << f + "msgOK.png" << QPoint(45, 64) << PixelCheck(white);
    QTest::newRow("ok: silver ring") << f + "msgOK.png" << QPoint(8, 50) << PixelCheck(silver);
    QTest::newRow("alert: yellow triangle") << f + "msgAlert.png" << QPoint(35, 75)
                                            << PixelCheck([](const QColor &c) { return hueNear(c, 50); });
    QTest::newRow("alert: black mark") << f + "msgAlert.png" << QPoint(50, 50) << PixelCheck(dark);
    QTest::newRow("error: red disc") << f + "msgError.png" << QPoint(50, 78) << PixelCheck(red);
    QTest::newRow("error: white cross") << f + "msgError.png" << QPoint(50, 50) << PixelCheck(white);
    QTest::newRow("error: silver ring") << f + "msgError.png" << QPoint(50, 8) << PixelCheck(silver);

    const QString g = QStringLiteral(":/graph/images/");
    QTest::newRow("active point: navy centre") << g + "hoverPoint_active.png" << QPoint(10, 10) << PixelCheck(navy);
    QTest::newRow("active point: wide disc") << g + "hoverPoint_active.png" << QPoint(16, 10) << PixelCheck(opaque);
    QTest::newRow("active point: white dot") << g + "hoverPoint_active.png" << QPoint(18, 10) << PixelCheck(white);
    QTest::newRow("inactive point: navy centre") << g + "hoverPoint_inactive.png" << QPoint(10, 10) << PixelCheck(navy);
    QTest::newRow("inactive point: grey ring") << g + "hoverPoint_inactive.png" << QPoint(16, 10)
                                               << PixelCheck([](const QColor &c) { return c.alpha() > 150 && greyish(c) && c.value() > 110; });
    // At (18,10) the active picture is white but the inactive one is clear, so the inactive disc
    // must be the smaller.
    QTest::newRow("inactive point: smaller") << g + "hoverPoint_inactive.png" << QPoint(18, 10) << PixelCheck(clear);

    const QString s = QStringLiteral(":/sliders/images/");
    QTest::newRow("fader: navy upper half") << s + "slider_linearHandler.png" << QPoint(13, 7) << PixelCheck(navy);
    QTest::newRow("fader: slate lower half") << s + "slider_linearHandler.png" << QPoint(13, 34)
                                             << PixelCheck([](const QColor &c) { return c.alpha() == 255 && c.blue() >= c.red() && c.value() > 80 && c.value() < 170; });
    QTest::newRow("fader: white middle line") << s + "slider_linearHandler.png" << QPoint(13, 20) << PixelCheck(white);
    QTest::newRow("knob: silver cap") << s + "slider_handlershadow.png" << QPoint(24, 24) << PixelCheck(silver);
    QTest::newRow("knob: black ring") << s + "slider_handlershadow.png" << QPoint(24, 42) << PixelCheck(dark);
    // Partly transparent and dark, so the shadow is neither opaque nor missing.
    QTest::newRow("knob: shadow below right") << s + "slider_handlershadow.png" << QPoint(36, 44)
                                              << PixelCheck([](const QColor &c) { return c.alpha() > 20 && c.alpha() < 255 && c.value() < 60; });
    // The cap's pointer marks the minimum, towards the lower left before rotation.
    QTest::newRow("cap: pointer lower left") << s + "ratio.png" << QPoint(6, 16) << PixelCheck(dark);
    // The opposite corner region from the pointer stays silver, which keeps the pointer on one
    // side.
    QTest::newRow("cap: silver elsewhere") << s + "ratio.png" << QPoint(16, 6) << PixelCheck(silver);
    QTest::newRow("groove: black middle") << s + "slider_groove_linear.png" << QPoint(12, 80) << PixelCheck(dark);
    QTest::newRow("groove: clear sides") << s + "slider_groove_linear.png" << QPoint(3, 80) << PixelCheck(clear);

    const QString t = QStringLiteral(":/images/tab_selected.png");
    QTest::newRow("tab: light grey body") << t << QPoint(50, 30)
                                          << PixelCheck([](const QColor &c) { return c.alpha() == 255 && greyish(c) && c.value() >= 187 && c.value() <= 235; });
    // The right end of the tab is clear near the top but opaque further down at (102,30), which
    // gives the step its shape.
    QTest::newRow("tab: step at the right end") << t << QPoint(102, 6) << PixelCheck(clear);
    QTest::newRow("tab: below the step") << t << QPoint(102, 30) << PixelCheck(opaque);

    const QString bg = QStringLiteral(":/device/images/background.png");
    // Expected RGB of background regions, each with its own tolerance. The graph box and the EQ
    // table box share the navy 24,42,67.
    QTest::newRow("bg: top bar") << bg << QPoint(580, 6)
                                 << PixelCheck([](const QColor &c) { return near(c, 56, 61, 73, 10); });
    QTest::newRow("bg: menu box") << bg << QPoint(150, 31)
                                  << PixelCheck([](const QColor &c) { return near(c, 138, 139, 142, 8); });
    QTest::newRow("bg: graph box navy") << bg << QPoint(340, 160)
                                        << PixelCheck([](const QColor &c) { return near(c, 24, 42, 67, 6); });
    QTest::newRow("bg: slate") << bg << QPoint(300, 292)
                               << PixelCheck([](const QColor &c) { return near(c, 74, 83, 92, 6); });
    QTest::newRow("bg: EQ table box navy") << bg << QPoint(400, 398)
                                           << PixelCheck([](const QColor &c) { return near(c, 24, 42, 67, 6); });
    QTest::newRow("bg: delay box") << bg << QPoint(470, 485)
                                   << PixelCheck([](const QColor &c) { return near(c, 104, 114, 125, 6); });
    // Dark points where sliders and meters lie over the background.
    QTest::newRow("bg: input groove A") << bg << QPoint(686, 160) << PixelCheck(dark);
    QTest::newRow("bg: input groove B") << bg << QPoint(746, 160) << PixelCheck(dark);
    QTest::newRow("bg: output gain groove") << bg << QPoint(62, 470) << PixelCheck(dark);
    QTest::newRow("bg: output meter well") << bg << QPoint(96, 470) << PixelCheck(dark);
    QTest::newRow("bg: level meter slot") << bg << QPoint(645, 260) << PixelCheck(dark);
}

void TestResources::knownPixel()
{
    QFETCH(QString, path);
    QFETCH(QPoint, at);
    QFETCH(PixelCheck, check);
    const QImage img = load(path);
    QVERIFY(!img.isNull());
    const QColor c = img.pixelColor(at);
    QVERIFY2(check(c), qPrintable(describe(c)));
}

void TestResources::dialogTileIsFineGrainedGrey()
{
    // Every pixel must be an opaque neutral grey from 187 to 241. At least four distinct levels
    // must appear among the 16 pixels, so a flat single-colour tile fails.
    const QImage img = load(QStringLiteral(":/forms/images/dialogBackground.png"));
    QCOMPARE(img.size(), QSize(4, 4));
    // Collects the distinct grey levels seen across the tile.
    QSet<int> levels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const QColor c = img.pixelColor(x, y);
            QCOMPARE(c.alpha(), 255);
            QCOMPARE(c.green(), c.red());
            QCOMPARE(c.blue(), c.red());
            QVERIFY2(c.red() >= 187 && c.red() <= 241, qPrintable(describe(c)));
            levels.insert(c.red());
        }
    QVERIFY2(levels.size() >= 4, "the tile is not grained");
}

// Captions must be light text next to the plot's grid lines: the plot widget
// sits at 118, 86 (451 x 143) and maps onto 450 x 142 pixels.
void TestResources::backgroundCaptionsSitOnTheGrid_data()
{
    // area is scanned for any light pixel, and caption says whether one must be found.
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("caption");

    const struct
    {
        const char *name;
        int column;
    } freqs[] = {{"10", 118},  {"20", 159}, {"50", 213}, {"100", 253}, {"200", 295}, {"500", 348},
                 {"1K", 389}, {"2K", 430}, {"5K", 485}, {"10K", 526}, {"20K", 568}};
    // Each frequency caption is searched in a 7x9 box centred on its column, at rows 233 to 241.
    // For example '1K' at column 389 checks x from 386 to 392.
    for (const auto &f : freqs)
        QTest::newRow(qPrintable(QStringLiteral("freq %1").arg(f.name)))
            << QRect(f.column - 3, 233, 7, 9) << true;
    const struct
    {
        const char *name;
        int row;
    } levels[] = {{"+20", 86}, {"+10", 109}, {"0", 133}, {"-10", 157}, {"-20", 180}, {"-30", 204}, {"-40", 228}};
    // Level captions are searched left of the plot, at x 104 to 114, in five rows centred on the
    // grid row. For example '0' at row 133 checks y 131 to 135.
    for (const auto &l : levels)
        QTest::newRow(qPrintable(QStringLiteral("level %1").arg(l.name)))
            << QRect(104, l.row - 2, 11, 5) << true;
    // Between captions there is only the box.
    QTest::newRow("no caption between 500 and 1K") << QRect(362, 233, 14, 9) << false;
    // Rows 119 to 122 lie between the '+10' box (107 to 111) and the '0' box (131 to 135).
    QTest::newRow("no caption between levels") << QRect(104, 119, 11, 4) << false;
    QTest::newRow("curve number 1 beside btnCh1") << QRect(43, 96, 9, 10) << true;
    QTest::newRow("curve number 4 beside btnCh4") << QRect(43, 153, 9, 10) << true;
    // A 300x100 block inside the plot must hold no light pixel at all, so nothing there is bright
    // enough to pass for a caption.
    QTest::newRow("no caption inside the plot") << QRect(200, 100, 300, 100) << false;
}

void TestResources::backgroundCaptionsSitOnTheGrid()
{
    QFETCH(QRect, area);
    QFETCH(bool, caption);
    const QImage img = load(QStringLiteral(":/device/images/background.png"));
    bool found = false;
    // found sits in both loop conditions, so the scan stops at the first light pixel. Without one,
    // it covers the whole rectangle, right and bottom edges included.
    for (int y = area.top(); y <= area.bottom() && !found; ++y)
        for (int x = area.left(); x <= area.right() && !found; ++x)
            found = light(img.pixelColor(x, y));
    QCOMPARE(found, caption);
}

void TestResources::windowIconHasAllSizes()
{
    // The icon must not be empty before any size is sampled.
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    // Each listed size must come back exactly square at that size.
    for (int size : {16, 24, 32, 48}) {
        const QImage img = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(img.size(), QSize(size, size));
        // The sample point is a quarter across and five eighths down: (4,10) at 16 and (12,30) at
        // 48. Its hue must lie within 25 of 275.
        const QColor ball = img.pixelColor(size / 4, size / 2 + size / 8);
        QVERIFY2(hueNear(ball, 275, 25), qPrintable(describe(ball)));
    }
}

void TestResources::styleSheetHoldsItsRules_data()
{
    QTest::addColumn<QString>("rule");
    // Each entry is matched as a plain substring, not parsed. Spacing and quoting must match
    // exactly, as in the space after '>' or the quoted Arial.
    for (const char *r : {"QMainWindow> .QWidget", "url(:/device/images/background.png)",
                          "QPushButton#btnRecallPreset:disabled", "url(:/buttons/images/btn_prog_disabled.png)",
                          "QPushButton#btnCancel:checked", "QPushButton#btnOut6:checked",
                          "url(:/buttons/images/btn_ch6_on.png)", "QPushButton#btnCh4:checked",
                          "url(:/buttons/images/btn_curve_yellow.png)", "QPushButton#btnConnect:checked",
                          "QPushButton#btnOutPhase:checked", "url(:/buttons/images/btn_invert_on.png)",
                          "QPushButton#btnInLink:checked", "QLabel#lblOutMute", "QLabel#lblOutPhase",
                          "font: 7pt \"Arial\"", "url(:/sliders/images/slider_linearHandler.png)",
                          "QSpinBox#spbxOutEQQ:disabled", "QTableWidget#EQTable", "QTabWidget::pane",
                          "QTabWidget::tab-bar", "url(:/images/tab_selected.png)", "QGroupBox",
                          "url(:/forms/images/dialogBackground.png)"})
        QTest::newRow(r) << QString::fromLatin1(r);
}

void TestResources::styleSheetHoldsItsRules()
{
    QFETCH(QString, rule);
    const QString sheet = readStyleSheet();
    QVERIFY(!sheet.isEmpty());
    QVERIFY2(sheet.contains(rule), qPrintable(rule));
}

void TestResources::centralWidgetShowsBackgroundOnly()
{
    // Nothing is shown. The checks rely on grab() painting the hidden widgets with the sheet
    // already set on the window.
    QMainWindow window;
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    window.resize(800, 600);
    window.setStyleSheet(readStyleSheet());
    // The dialog is a child of the styled window, so it inherits the sheet and gets the tile rule.
    auto *dialog = new QDialog(&window);
    dialog->resize(200, 100);
    auto *root = new QWidget(dialog);
    root->setGeometry(0, 0, 200, 100);

    // Graph box, navy, behind the plot.
    QVERIFY2(near(grabbedPixel(*central, 340, 160), 24, 42, 67, 6),
             qPrintable(describe(grabbedPixel(*central, 340, 160))));
    // A plain QWidget that is not the central widget paints no background:
    // the dialog's grey tile shows through it.
    const QColor c = grabbedPixel(*dialog, 50, 50);
    // Uses the same grey bounds as the dialog tile test, so any tile pixel qualifies.
    QVERIFY2(greyish(c) && c.red() >= 187 && c.red() <= 241, qPrintable(describe(c)));
}

void TestResources::buttonImagesFollowState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<PixelCheck>("check");

    // Builds a hue check for a given hue, capturing the hue by value so each row keeps its own.
    auto hue = [](int h) { return PixelCheck([h](const QColor &c) { return hueNear(c, h); }); };
    const PixelCheck grey(greyish);
    QTest::newRow("connect unchecked") << "btnConnect" << QSize(28, 28) << false << true
                                       << PixelCheck([](const QColor &c) { return greyish(c) && c.value() > 190; });
    QTest::newRow("connect checked") << "btnConnect" << QSize(28, 28) << true << true << hue(0);
    QTest::newRow("out1 unchecked") << "btnOut1" << QSize(28, 28) << false << true << grey;
    QTest::newRow("out3 checked") << "btnOut3" << QSize(28, 28) << true << true << hue(230);
    QTest::newRow("curve 2 unchecked") << "btnCh2" << QSize(28, 14) << false << true << grey;
    QTest::newRow("curve 4 checked") << "btnCh4" << QSize(28, 14) << true << true << hue(55);
    QTest::newRow("mute checked") << "btnOutMute" << QSize(22, 22) << true << true << hue(0);
    QTest::newRow("invert checked") << "btnOutPhase" << QSize(22, 22) << true << true << hue(230);
    QTest::newRow("bypass checked") << "btnOutEQBypass" << QSize(16, 16) << true << true << hue(30);
    QTest::newRow("input link unchecked") << "btnInLink" << QSize(16, 16) << false << true << grey;
    QTest::newRow("lock checked") << "btnLock" << QSize(52, 28) << true << true << hue(0);
    // The unchecked close button must read near black, with value below 60.
    QTest::newRow("close") << "btnClose" << QSize(52, 28) << false << true
                           << PixelCheck([](const QColor &c) { return c.value() < 60; });
    QTest::newRow("program save") << "btnSave" << QSize(100, 23) << false << true << PixelCheck(slateBlue);
    // The same button disabled must turn grey instead of slate blue, so the disabled state changes
    // the picture.
    QTest::newRow("program save disabled") << "btnSave" << QSize(100, 23) << false << false << grey;
}

void TestResources::buttonImagesFollowState()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(PixelCheck, check);

    QWidget top;
    top.setStyleSheet(readStyleSheet());
    auto *button = new QPushButton(&top);
    button->setObjectName(name);
    // Made checkable because setChecked does nothing on a non-checkable button, and the :checked
    // rules could then never apply.
    button->setCheckable(true);
    button->setChecked(checked);
    button->setEnabled(enabled);
    // The point sampled below is a fifth across and two thirds down: (5,18) for 28x28 and (3,10)
    // for 16x16.
    button->resize(size);
    // Below the glossy highlight, away from any text.
    const QColor c = grabbedPixel(*button, size.width() / 5, size.height() * 2 / 3);
    // The row's predicate judges that pixel, and the failure message prints its colour.
    QVERIFY2(check(c), qPrintable(describe(c)));
}

void TestResources::paletteRules()
{
    QWidget top;
    top.setStyleSheet(readStyleSheet());
    auto *combo = new QComboBox(&top);
    auto *q = new QSpinBox(&top);
    q->setObjectName(QStringLiteral("spbxOutEQQ"));
    auto *other = new QSpinBox(&top);
    other->setObjectName(QStringLiteral("spbxOutEQGain"));
    // ensurePolished applies the sheet now without showing anything, so the fonts and palettes
    // read below already reflect it.
    combo->ensurePolished();
    q->ensurePolished();
    other->ensurePolished();

    // The combo box takes its font from the sheet's 7pt Arial rule.
    QCOMPARE(combo->font().pointSize(), 7);
    QCOMPARE(combo->font().family(), QStringLiteral("Arial"));
    QCOMPARE(combo->palette().color(QPalette::Active, QPalette::Text), QColor(208, 208, 208));
    QCOMPARE(combo->palette().color(QPalette::Disabled, QPalette::Text), QColor(104, 104, 104));
    // Both spin boxes share the active text colour. Only the one named spbxOutEQQ gets the darker
    // disabled colour of 90, while spbxOutEQGain keeps 208 when disabled, so that rule applies by
    // name alone.
    QCOMPARE(q->palette().color(QPalette::Active, QPalette::Text), QColor(208, 208, 208));
    QCOMPARE(q->palette().color(QPalette::Disabled, QPalette::Text), QColor(90, 90, 90));
    QCOMPARE(other->palette().color(QPalette::Disabled, QPalette::Text), QColor(208, 208, 208));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
