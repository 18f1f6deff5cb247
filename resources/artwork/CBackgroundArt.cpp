/*
 * Paints the 800 x 600 window background once into an RGB image: a slate fill, a darker top bar,
 * seeded grain, a divider at y 312, and then each panel's frames, captions and knob or fader
 * scales. All positions are window coordinates of the widgets the captions belong to; output-panel
 * widgets are given in panel coordinates and shifted by kOutPanel through outRect. Marks at
 * frequencies are converted to the unit's frequency-grid index, so they fall where the plot and
 * the knobs place those indices. The panel functions share only the painter and the colour
 * constants.
 */
#include "CBackgroundArt.h"

#include "CArtPainter.h"
#include "FrequencyTable.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QVector>
#include <QtMath>

#include <utility>

namespace {

// Marks at frequencies sit on the grid index the unit uses for them.
int indexOfFreq(double hz) { return indexOfFrequency(hz); }

// kLight and kDark are the bevel's light outline and dark rim; kNavy fills the graph and EQ-table
// boxes; kCaption is the default text and tick colour.
const QColor kSlate(74, 83, 92);
const QColor kTopBar(56, 61, 73);
const QColor kNavy(24, 42, 67);
const QColor kCaption(206, 210, 214);
const QColor kLight(128, 138, 148);
const QColor kDark(38, 43, 50);

// Window positions of the widgets the captions belong to. The device page
// sits at 0, 0; the output panel is the stacked widget's page at 9, 310.
const QPoint kOutPanel(9, 310);
const QRect kPlot(118, 86, 451, 143);     // graph panel 68, 49 + plot 50, 37
const int kPlotW = 450;                   // calculator width (plot width - 1)
const int kPlotH = 142;                   // calculator height (plot height - 1)

// Panel coordinates to window coordinates: outRect(30, 57, 69, 14) is the 69 x 14 rect at 39, 367.
QRect outRect(int x, int y, int w, int h) { return QRect(kOutPanel + QPoint(x, y), QSize(w, h)); }

// Grid index times 450 / 394 pixels, truncated: index 394 lands at 118 + 450 = 568, the plot's
// last column, and index 0 at its first.
int plotX(double hz) { return kPlot.left() + int(indexOfFreq(hz) * (double(kPlotW) / 394.0)); }

// -40 dB maps to the bottom row (86 + 142 = 228) and +20 dB to the top row (86), at 142 / 60
// pixels per dB; 0 dB gives 142 - 94.67, truncated to 47, so y 133.
int plotY(double dB) { return kPlot.top() + int(kPlotH - ((dB + 40.0) * (kPlotH / 60.0))); }

// Centre of a vertical slider's 42-pixel handle for a gain index 0..92 on a
// 130-pixel groove whose top is at grooveTop.
double faderY(int grooveTop, int index) { return grooveTop + 21 + (92 - index) * 88.0 / 92.0; }

// A light outline from half a pixel outside r to 1.5 pixels past its right and bottom, then the
// fill with a dark rim inside r; the outer radius is one larger so both corners follow each other.
void bevelBox(QPainter &p, const QRectF &r, qreal radius, const QColor &fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kLight, 1.0));
    p.drawRoundedRect(r.adjusted(-0.5, -0.5, 1.5, 1.5), radius + 1, radius + 1);
    p.setPen(QPen(kDark, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

// Caption helpers.
void cap(QPainter &p, qreal x, qreal y, const QString &s, int px, bool bold = true,
         Qt::Alignment align = Qt::AlignHCenter, const QColor &colour = kCaption)
{
    // Captions default to bold, horizontally centred and kCaption; y is always the vertical centre
    // of the text.
    CArtPainter::text(p, x, y, s, CArtPainter::sans(px, bold), colour, align);
}

// value is in the knob's own units (a grid or raw index, not Hz or dB); an empty label draws a
// tick only.
struct Mark
{
    double value;
    QString label;
};

// Scale around a knob: a faint 270-degree arc from the lower left (minimum)
// over the top to the lower right (maximum), ticks at the marks and their
// labels just outside. Labels that would fall under a widget in keepOut are
// moved down below it.
void knobScale(QPainter &p, const QRect &knob, double minimum, double maximum,
               const QVector<Mark> &marks, const QVector<QRect> &keepOut = {})
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Integer halves: a 50-pixel knob at x 174 has its centre at 199.
    const QPointF c(knob.left() + knob.width() / 2, knob.top() + knob.height() / 2);
    // Just outside the body's black ring (radius 20), or the widget's edge
    // where the widget clips the body.
    const qreal r = qMin(knob.width() / 2, 23) + 0.5;
    p.setPen(QPen(QColor(150, 158, 166, 140), 1.0));
    p.setBrush(Qt::NoBrush);
    // Qt angles: counter-clockwise from 3 o'clock; the arc starts at 225 (lower left).
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 225 * 16, -270 * 16);

    const QFont font = CArtPainter::sans(7, false);
    const QFontMetricsF fm(font);
    // Ticks run outwards from the arc radius to three pixels beyond it.
    const qreal tickEnd = r + 3.0;
    // A label keeps this much clear of every tick (the tick circle) and of
    // every widget in keepOut.
    const qreal gap = 2.5;
    // Distance from the knob centre to the nearest point of box; zero when box contains the
    // centre.
    auto distanceTo = [&c](const QRectF &box) {
        const qreal dx = qMax(qMax(box.left() - c.x(), c.x() - box.right()), 0.0);
        const qreal dy = qMax(qMax(box.top() - c.y(), c.y() - box.bottom()), 0.0);
        return qSqrt(dx * dx + dy * dy);
    };
    // A place is clear when it stays gap beyond the tick ends and off every keepOut widget grown
    // by gap on each side.
    auto clear = [&](const QRectF &box) {
        if (distanceTo(box) < tickEnd + gap)
            return false;
        for (const QRect &k : keepOut)
            if (box.intersects(QRectF(k).adjusted(-gap, -gap, gap, gap)))
                return false;
        return true;
    };
    for (const Mark &m : marks) {
        // Marks outside the knob's range are clamped to its ends.
        const double v = qBound(minimum, m.value, maximum);
        // theta runs clockwise from 12 o'clock in a y-down frame: minimum gives 225 (lower left),
        // the midpoint 360 (straight up) and maximum 495 (lower right); on the 0..240 gain knob,
        // 120 points straight up.
        const double theta = qDegreesToRadians(225.0 + (v - minimum) / (maximum - minimum) * 270.0);
        const QPointF dir(qSin(theta), -qCos(theta));
        p.setPen(QPen(kCaption, 1.2));
        p.drawLine(c + dir * r, c + dir * tickEnd);
        if (m.label.isEmpty())
            continue;
        // The ink of the label, centred on its box.
        const QRectF ink = fm.tightBoundingRect(m.label);
        const qreal w = ink.width() + 1, h = ink.height() + 1;
        // Half the box's extent along dir, so the label's nearest edge sits gap beyond the tick
        // end: h / 2 for a mark straight up, w / 2 for one straight sideways.
        const qreal extent = qAbs(dir.x()) * w / 2 + qAbs(dir.y()) * h / 2;
        const QPointF at = c + dir * (tickEnd + gap + extent);
        QRectF box(at.x() - w / 2, at.y() - h / 2, w, h);
        // Where a widget covers that place, the nearest clear place beside
        // it at the same height, else above or below.
        if (!clear(box)) {
            // Tries shifts of 1 to 40 pixels, right then left at each distance, then down then up;
            // vertical shifts are tried only when no sideways one is clear, and if none of the 160
            // places is clear the label keeps its first place.
            const QPointF sideways[] = {{1, 0}, {-1, 0}};
            const QPointF upDown[] = {{0, 1}, {0, -1}};
            bool found = false;
            for (const auto *steps : {sideways, upDown})
                for (int d = 1; d <= 40 && !found; ++d)
                    for (int k = 0; k < 2 && !found; ++k) {
                        const QRectF moved = box.translated(steps[k] * d);
                        if (clear(moved)) {
                            box = moved;
                            found = true;
                        }
                    }
        }
        // Drawn so that its ink sits in the middle of the box.
        p.setFont(font);
        p.setPen(kCaption);
        // tightBoundingRect is measured from the baseline origin, so subtracting its centre from
        // the box centre gives the baseline point that centres the ink in the box.
        p.drawText(box.center() - ink.center(), m.label);
    }
    p.restore();
}

// Eleven ticks: MIN, nine unlabelled ones at each tenth, and MAX; for 0..240 they fall every 24.
QVector<Mark> minMax(double minimum, double maximum)
{
    QVector<Mark> marks{{minimum, QStringLiteral("MIN")}};
    for (int i = 1; i < 10; ++i)
        marks.push_back({minimum + (maximum - minimum) * i / 10.0, QString()});
    marks.push_back({maximum, QStringLiteral("MAX")});
    return marks;
}

// Vertical fader scale: groove, ticks either side and labels on the left.
void faderScale(QPainter &p, int centreX, int sliderTop, int grooveBottom, int labelRight)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(12, 14, 18), 1.0));
    p.setBrush(QColor(16, 18, 22));
    // The groove starts 4.5 pixels below the slider top and ends 4 pixels above grooveBottom; the
    // light line beside it is the groove's right edge.
    p.drawRoundedRect(QRectF(centreX - 2.5, sliderTop + 4.5, 5, grooveBottom - sliderTop - 8), 2, 2);
    p.setPen(QPen(QColor(96, 104, 112), 1.0));
    p.drawLine(QPointF(centreX + 3.5, sliderTop + 6), QPointF(centreX + 3.5, grooveBottom - 5));
    p.restore();
    // Gain indices at 0.5 dB per step from 80 = 0 dB; each y comes from faderY, so index 80 sits
    // at top + 21 + 12 * 88 / 92, truncated to top + 32, level with the handle's centre at that
    // gain.
    const QVector<std::pair<int, QString>> marks{{92, "+6"}, {80, "0"}, {68, "-6"}, {56, "-12"},
                                                 {44, "-18"}, {32, "-24"}, {8, "-36"}, {0, "-40"}};
    for (const auto &m : marks) {
        const int y = int(faderY(sliderTop, m.first));
        p.fillRect(QRect(centreX - 10, y, 5, 1), kCaption);
        p.fillRect(QRect(centreX + 6, y, 5, 1), kCaption);
        // Labels are right-aligned at labelRight, left of the ticks drawn 5 pixels either side of
        // the groove.
        cap(p, labelRight, y + 0.5, m.second, 7, false, Qt::AlignRight);
    }
}

void drawTopBar(QPainter &p)
{
    // Three 1-pixel rules under the 40-pixel top bar, at y 40, 43 and 46.
    p.fillRect(QRect(0, 40, 800, 1), QColor(30, 33, 40));
    p.fillRect(QRect(0, 43, 800, 1), QColor(150, 158, 166));
    p.fillRect(QRect(0, 46, 800, 1), QColor(118, 126, 134));

    // Connect button 30, 10, 28 x 28; caption right of it.
    cap(p, 62, 24, QStringLiteral("CONNECT"), 9, true, Qt::AlignLeft, QColor(255, 146, 24));

    // Box behind the flat File, Device and Help buttons (120..300 x 12..35).
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(88, 90, 94), 1.0));
    p.setBrush(QColor(138, 139, 142));
    // Half-pixel coordinates put the antialiased 1-pixel outline on whole pixels.
    p.drawRoundedRect(QRectF(118.5, 12.5, 184, 22), 5, 5);
    p.restore();
}

void drawGraphBox(QPainter &p)
{
    bevelBox(p, QRectF(30, 68, 580, 185), 10, kNavy);

    // Curve numbers left of btnCh1..4 (graph panel 68, 49 + 0, 45 + 19 n).
    for (int n = 0; n < 4; ++n)
        cap(p, 47, 49 + 45 + 19 * n + 7, QString::number(n + 1), 9, true, Qt::AlignHCenter,
            QColor(150, 192, 245));

    // Level captions on the grid rows, frequency captions under the grid columns.
    const QVector<std::pair<int, QString>> levels{{20, "+20"}, {10, "+10"}, {0, "0"},
                                                  {-10, "-10"}, {-20, "-20"}, {-30, "-30"},
                                                  {-40, "-40"}};
    for (const auto &l : levels)
        cap(p, kPlot.left() - 6, plotY(l.first) + 0.5, l.second, 8, false, Qt::AlignRight);
    const QVector<std::pair<double, QString>> freqs{
        {10, "10"},    {20, "20"},   {50, "50"},   {100, "100"}, {200, "200"},  {500, "500"},
        {1000, "1K"}, {2000, "2K"}, {5000, "5K"}, {10000, "10K"}, {20000, "20K"}};
    for (const auto &f : freqs)
        cap(p, plotX(f.first) + 0.5, 238, f.second, 8, false);
}

void drawInputMeters(QPainter &p)
{
    bevelBox(p, QRectF(633, 52, 149, 171), 6, QColor(66, 74, 82));
    // Strips at 664, 57 and 724, 57; their sliders at 10, 36 (24 x 130).
    for (int strip = 0; strip < 2; ++strip) {
        const int left = 664 + 60 * strip;
        // The slider sits 10 pixels into the strip and is 24 wide, so its centre is left + 22: x
        // 686 and 746.
        const int centre = left + 10 + 12;
        cap(p, centre, 64, strip == 0 ? QStringLiteral("IN-A") : QStringLiteral("IN-B"), 9);
        // Groove from 93 to 223; scale labels end at left + 9, left of the slider.
        faderScale(p, centre, 57 + 36, 57 + 36 + 130, left + 9);
    }
}

void drawLevelMeters(QPainter &p)
{
    bevelBox(p, QRectF(633, 225, 149, 77), 6, QColor(66, 74, 82));
    // Panel at 618, 233; meters 10 x 54 at x 22, 43, 64, 85, 106, 128, y 6.
    // Segments: 7 of 5 pixels with 2-pixel gaps from y 1 of the meter.
    const int xs[6] = {22, 43, 64, 85, 106, 128};
    const char *names[6] = {"A", "B", "1", "2", "3", "4"};
    const int top = 233 + 6;
    for (int i = 0; i < 6; ++i) {
        const int x = 618 + xs[i];
        // Wells 49 high cover a segment column of 1 + 7 x 5 + 6 x 2 = 48 rows.
        p.fillRect(QRect(x, top, 11, 49), QColor(18, 20, 24));
        cap(p, x + 5.5, top - 6, QString::fromLatin1(names[i]), 8);
    }
    const qreal lineY = 292.5;
    // Centres name under the meters first..last and draws a rule on each side, stopping 2 pixels
    // short of the text's box.
    auto group = [&](int first, int last, const QString &name) {
        const qreal l = 618 + xs[first] + 1, r = 618 + xs[last] + 10;
        const qreal mid = (l + r) / 2.0;
        const QRectF box = CArtPainter::text(p, mid, lineY, name, CArtPainter::sans(7, true),
                                             kCaption);
        p.fillRect(QRectF(l, lineY, box.left() - 2 - l, 1), kCaption);
        p.fillRect(QRectF(box.right() + 2, lineY, r - box.right() - 2, 1), kCaption);
    };
    group(0, 1, QStringLiteral("IN"));
    group(2, 5, QStringLiteral("OUT"));
    const char *scale[7] = {"CLIP", "LIMIT", "-3", "-6", "-12", "-24", "-30"};
    for (int s = 0; s < 7; ++s)
        cap(p, 759, top + 1 + 7 * s + 2.5, QString::fromLatin1(scale[s]), 7, false, Qt::AlignLeft);
}

void drawOutTab(QPainter &p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The tab's top-right corner is rounded by a quadratic curve; its bottom edge at 312.5 meets
    // the divider.
    QPainterPath tab;
    tab.moveTo(0, 312.5);
    tab.lineTo(0, 270.5);
    tab.lineTo(178, 270.5);
    tab.quadTo(189.5, 270.5, 189.5, 282);
    tab.lineTo(189.5, 312.5);
    tab.closeSubpath();
    p.setPen(QPen(kLight, 1.0));
    p.setBrush(QColor(54, 60, 68));
    p.drawPath(tab);
    p.restore();
    // Output buttons at 36..165 x 282..310.
    cap(p, 18, 296, QStringLiteral("OUT"), 9);
}

void drawLeftColumn(QPainter &p)
{
    const QRect chName = outRect(102, 9, 69, 14);
    // Right-aligned 5 pixels left of the channel-name field.
    cap(p, chName.left() - 5, chName.center().y() + 0.5, QStringLiteral("CHNAME"), 9, true,
        Qt::AlignRight);
    const QRect source = outRect(30, 57, 69, 14);
    cap(p, source.center().x(), source.top() - 24, QStringLiteral("INPUT"), 14);
    cap(p, source.center().x(), source.top() - 8, QStringLiteral("SELECT"), 8);

    const QRect slider = outRect(41, 96, 24, 130);
    // The fader in panel coordinates: its scale labels end 2 pixels left of the slider.
    faderScale(p, slider.left() + 12, slider.top(), slider.top() + 130, slider.left() - 2);
    const QRect meter = outRect(83, 110, 9, 96);
    // A well one pixel larger than the meter on every side.
    p.fillRect(meter.adjusted(-1, -1, 1, 1), QColor(14, 16, 20));

    const QRect mute = outRect(30, 235, 22, 22);
    const QRect invert = outRect(70, 235, 22, 22);
    cap(p, mute.center().x() + 0.5, mute.bottom() + 7, QStringLiteral("MUTE"), 8, true,
        Qt::AlignHCenter, QColor(255, 140, 185));
    cap(p, invert.center().x() + 0.5, invert.bottom() + 7, QStringLiteral("INVERT"), 8);
}

void drawParametricEq(QPainter &p)
{
    const QRect type = outRect(160, 65, 91, 14);
    const QRect bypass = outRect(270, 65, 16, 16);
    // The title's centre is at panel y 37, window y 347.
    cap(p, type.left(), outRect(0, 37, 1, 1).top(), QStringLiteral("PARAMETRIC EQ"), 11, true,
        Qt::AlignLeft);
    cap(p, type.left(), type.top() - 6, QStringLiteral("TYPE"), 8, true, Qt::AlignLeft);
    cap(p, bypass.center().x() + 0.5, type.top() - 6, QStringLiteral("BYPASS"), 8);

    const QRect freqSpin = outRect(161, 102, 61, 12);
    const QRect gainSpin = outRect(245, 102, 61, 12);
    const QRect qSpin = outRect(325, 102, 51, 12);
    const QRect freqKnob = outRect(165, 119, 50, 50);
    const QRect gainKnob = outRect(249, 119, 50, 50);
    const QRect qKnob = outRect(325, 119, 50, 50);
    // Ranges match the panel's controls: frequency 35..394 (MinEqFreqIndex..MaxFreqIndex), gain
    // 0..240 and Q 0..100; each knob's spin box above it is a keepOut area.
    knobScale(p, freqKnob, 35, 394,
              {{double(indexOfFreq(20)), "20"},
               {double(indexOfFreq(100)), "100"},
               {double(indexOfFreq(500)), "500"},
               {double(indexOfFreq(2000)), "2k"},
               {double(indexOfFreq(5500)), "5k5"},
               {double(indexOfFreq(20000)), "20k"}},
              {freqSpin});
    knobScale(p, gainKnob, 0, 240, minMax(0, 240), {gainSpin});
    knobScale(p, qKnob, 0, 100, minMax(0, 100), {qSpin});
    const int y = freqKnob.bottom() + 14;
    cap(p, freqKnob.center().x() + 0.5, y, QStringLiteral("FREQUENCY"), 8);
    cap(p, gainKnob.center().x() + 0.5, y, QStringLiteral("GAIN"), 8);
    cap(p, qKnob.center().x() + 0.5, y, QStringLiteral("Q"), 8);
}

void drawEqTable(QPainter &p)
{
    bevelBox(p, QRectF(322, 328, 250, 76), 8, kNavy);
    // Table 317, 39 (240 x 46) with a 1-pixel frame; columns 15, 70, 55, 55, 25.
    const QRect table = outRect(317, 39, 240, 46);
    const int widths[5] = {15, 70, 55, 55, 25};
    const char *names[5] = {nullptr, "TYPE", "FREQ", "GAIN", "Q"};
    // Starts inside the table's 1-pixel frame; each header is centred over its column, so TYPE
    // sits at 327 + 15 + 35 = 377, and the first column has none.
    int x = table.left() + 1;
    for (int c = 0; c < 5; ++c) {
        if (names[c])
            cap(p, x + widths[c] / 2.0, table.top() - 9, QString::fromLatin1(names[c]), 8);
        x += widths[c];
    }
}

void drawDelay(QPainter &p)
{
    bevelBox(p, QRectF(408, 415, 164, 78), 8, QColor(104, 114, 125));
    const QRect unit = outRect(415, 149, 71, 12);
    cap(p, 416, 427, QStringLiteral("DELAY"), 10, true, Qt::AlignLeft);
    cap(p, unit.left(), unit.top() - 7, QStringLiteral("UNITS"), 8, true, Qt::AlignLeft);
    // Delay knob 0..336, the MaxDelay range, with no widgets to avoid.
    knobScale(p, outRect(502, 129, 40, 40), 0, 336, minMax(0, 336));
}

void drawLimiter(QPainter &p)
{
    cap(p, 170, 532, QStringLiteral("LIMIT"), 11, true, Qt::AlignLeft);
    const QRect thr = outRect(254, 213, 46, 46);
    const QRect att = outRect(328, 213, 46, 46);
    const QRect hold = outRect(411, 213, 46, 46);
    const QRect rel = outRect(490, 213, 46, 46);
    // Threshold index 0..35 shows as index - 20.
    knobScale(p, thr, 0, 35, {{0, "-20"}, {10, "-10"}, {20, "0"}, {25, "5"}, {30, "10"}, {35, "15"}},
              {outRect(253, 195, 51, 12)});
    knobScale(p, att, 0, 99, minMax(0, 99), {outRect(322, 195, 61, 12)});
    knobScale(p, hold, 0, 100, minMax(0, 100), {outRect(409, 195, 51, 12)});
    knobScale(p, rel, 0, 99, minMax(0, 99), {outRect(484, 195, 61, 12)});
    const int y = thr.bottom() + 16;
    cap(p, thr.center().x() + 0.5, y, QStringLiteral("THRESHOLD"), 8);
    cap(p, att.center().x() + 0.5, y, QStringLiteral("ATTACK"), 8);
    cap(p, hold.center().x() + 0.5, y, QStringLiteral("HOLD"), 8);
    cap(p, rel.center().x() + 0.5, y, QStringLiteral("RELEASE"), 8);
}

void drawCrossover(QPainter &p)
{
    const QRect hpfSlope = outRect(630, 66, 131, 14);
    const QRect lpfSlope = outRect(630, 175, 131, 14);
    const QRect hpfKnob = outRect(620, 98, 50, 50);
    const QRect lpfKnob = outRect(620, 210, 50, 50);
    const QRect hpfSpin = outRect(690, 131, 71, 12);
    const QRect lpfSpin = outRect(690, 230, 71, 12);
    cap(p, hpfSlope.left(), 352, QStringLiteral("CROSSOVER"), 11, true, Qt::AlignLeft);
    cap(p, hpfSlope.left(), hpfSlope.top() - 7, QStringLiteral("HIGH-PASS"), 9, true, Qt::AlignLeft);
    cap(p, lpfSlope.left(), lpfSlope.top() - 7, QStringLiteral("LOW-PASS"), 9, true, Qt::AlignLeft);
    const QVector<Mark> marks{{double(indexOfFreq(19.7)), "19.7"},
                              {double(indexOfFreq(100)), "100"},
                              {double(indexOfFreq(500)), "500"},
                              {double(indexOfFreq(2000)), "2K"},
                              {double(indexOfFreq(5500)), "5K5"},
                              {double(indexOfFreq(20000)), "20K"}};
    // High-pass knob 0..382, low-pass knob 65..394; marks beyond a knob's
    // range sit at its end.
    knobScale(p, hpfKnob, 0, 382, marks, {hpfSlope, hpfSpin});
    // Both knobs avoid their slope box and their frequency spin box, whose bounds match
    // MinLpfFreqIndex and MaxHpfFreqIndex.
    knobScale(p, lpfKnob, 65, 394, marks, {lpfSlope, lpfSpin});
    cap(p, hpfSpin.center().x() + 0.5, hpfSpin.top() - 7, QStringLiteral("FREQUENCY"), 8);
    cap(p, lpfSpin.center().x() + 0.5, lpfSpin.top() - 7, QStringLiteral("FREQUENCY"), 8);
}

} // namespace

QImage CBackgroundArt::draw()
{
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(kSlate);
    {
        // This painter ends with its block, so it is finished before grain writes pixels directly
        // through scanLine.
        QPainter bar(&img);
        bar.fillRect(QRect(0, 0, 800, 40), kTopBar);
    }
    // Fixed seeds make the image the same on every run; the bar gets stronger noise (5) than the
    // rest (2).
    CArtPainter::grain(img, QRect(0, 0, 800, 40), 5, 0x5eed1u);
    CArtPainter::grain(img, QRect(0, 40, 800, 560), 2, 0xb4c6u);
    // Everything from here on is painted over the grain, so frames and captions stay free of
    // noise.
    QPainter p(&img);

    // Upper and lower halves, divided at y 312.
    p.fillRect(QRect(0, 312, 800, 1), kDark);
    p.fillRect(QRect(0, 313, 800, 1), kLight);

    drawTopBar(p);
    drawGraphBox(p);
    drawInputMeters(p);
    drawLevelMeters(p);
    drawOutTab(p);
    drawLeftColumn(p);
    drawParametricEq(p);
    drawEqTable(p);
    drawDelay(p);
    drawLimiter(p);
    drawCrossover(p);
    return img;
}
