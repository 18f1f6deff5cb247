// Cost of drawing the response plot: rendering one channel curve into its
// cached image, and repainting the whole plot (grid, four channel curves,
// eleven markers) as a drag does on every mouse move.
#include "CAudioCurve.h"
#include "CChannelCalculator.h"
#include "CCoordinateCalculator.h"
#include "CCoordinateCurve.h"
#include "CCurveWidget.h"
#include "CHoverPoint.h"
#include "CPEQCalculator.h"
#include "CXoverCalculator.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int PlotWidth = 451;
constexpr int PlotHeight = 143;

// Every calculator in the plot gets the same size and a level range of -40 to 20 dB. The size is
// one less than the widget's, 450 by 142 here.
void panelMapping(CCoordinateCalculator &c)
{
    c.setSize(PlotWidth - 1, PlotHeight - 1);
    c.setLevelRange(-40.0, 20.0);
}

// One output channel as the graph panel sets it up: five bands, a high-pass
// and a low-pass filter, and its filled curve.
struct Channel
{
    CPEQCalculator bands[5];
    CXoverCalculator highPass, lowPass;
    CChannelCalculator sum;
    CAudioCurve curve;

    // Channel n moves each band up by 10 % per n and raises the even bands' gain by n dB; it
    // multiplies the high-pass frequency by 1 + n and divides the low-pass frequency by it. For n
    // = 2 that gives bands from 72 Hz to 14400 Hz, with the high-pass at 120 Hz and the low-pass
    // at about 5333 Hz, so each of the four channels draws a different curve.
    explicit Channel(int n, const QColor &colour)
    {
        panelMapping(sum);
        for (CPEQCalculator &b : bands) {
            panelMapping(b);
            sum.addCalculator(&b);
        }
        panelMapping(highPass);
        panelMapping(lowPass);
        sum.addCalculator(&highPass);
        sum.addCalculator(&lowPass);
        const double hz[5] = {60.0, 250.0, 1000.0, 4000.0, 12000.0};
        // Only the outer bands get a type set; bands 1 to 3 keep the type the calculator starts
        // with.
        bands[0].m_type = 1;
        bands[4].m_type = 0;
        for (int b = 0; b < 5; ++b)
            bands[b].setParameters(hz[b] * (1.0 + 0.1 * n), b % 2 ? -4.5 : 3.0 + n, 2.0);
        // The two crossovers use different slope codes, 7 and 10, the same pair
        // BM_ChannelRecompute uses.
        highPass.setHighPass(40.0 * (1 + n), 7);
        lowPass.setLowPass(16000.0 / (1 + n), 10);

        // Both sum and curve are given addresses of this object's own members, so a copied Channel
        // would draw the original's sum; Plot keeps them behind unique_ptr.
        curve.m_pCalculator = &sum;
        curve.setLineColor(colour);
        curve.setLineAlpha(0.15);
        curve.setLineWidth(2);
        curve.setFilled(true);
        curve.setFillColor(colour);
        curve.setFillAlpha(0.1);
    }
};

void BM_RenderChannelCurve(benchmark::State &state)
{
    Channel ch(0, Qt::red);
    // The argument switches the fill off, so the outline-only render can be timed against the
    // filled one.
    ch.curve.setFilled(state.range(0) != 0);
    for (auto _ : state)
        ch.curve.render();
}
BENCHMARK(BM_RenderChannelCurve)->ArgName("filled")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The whole plot: grid, four rendered channel curves, eleven markers.
struct Plot
{
    // The markers are given file paths inside this directory; declared first, it is destroyed
    // after them.
    QTemporaryDir dir;
    CCoordinateCalculator gridCalc;
    CCoordinateCurve grid;
    std::unique_ptr<Channel> channels[4];
    CHoverPoint markers[11];
    CCurveWidget widget;

    Plot()
    {
        // The hover points take images by path, so two plain squares are saved as PNG files first.
        QImage active(20, 20, QImage::Format_ARGB32);
        active.fill(QColor(255, 160, 0));
        QImage inactive(20, 20, QImage::Format_ARGB32);
        inactive.fill(QColor(90, 90, 90, 200));
        const QString activePath = dir.filePath("active.png");
        const QString inactivePath = dir.filePath("inactive.png");
        active.save(activePath, "PNG");
        inactive.save(inactivePath, "PNG");

        panelMapping(gridCalc);
        grid.m_pCalculator = &gridCalc;
        grid.setLineColor(QColor(91, 103, 103, 255));
        widget.resize(PlotWidth, PlotHeight);
        widget.m_curves << &grid;
        const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int c = 0; c < 4; ++c) {
            channels[c] = std::make_unique<Channel>(c, colours[c]);
            // Each curve is rendered once here, so the paint benchmarks time drawing the plot, not
            // this first render.
            channels[c]->curve.render();
            widget.m_curves << &channels[c]->curve;
        }
        widget.setActiveCurve(&channels[0]->curve);
        for (int m = 0; m < 11; ++m) {
            CHoverPoint &p = markers[m];
            p.setActiveImage(activePath);
            p.setInactiveImage(inactivePath);
            p.m_label = QString::number(m);
            p.m_labelColor = Qt::white;
            // The markers step 40 pixels across from x 20 to 420, and y cycles through 30, 55, 80
            // and 105; marker 5 sits at (220, 55).
            p.m_x = 20 + m * 40;
            p.m_y = 30 + (m % 4) * 25;
            widget.m_hoverPoints << &p;
        }
        widget.setActiveHoverPoint(&markers[3]);
    }
};

// A synchronous repaint of the shown widget through its backing store.
void BM_RepaintPlot(benchmark::State &state)
{
    Plot plot;
    plot.widget.show();
    // The widget is shown and its pending events handled before timing starts.
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        // The active marker's x cycles from 100 to 149, so each repaint draws it somewhere new.
        plot.markers[3].m_x = 100 + (n++ % 50);   // a drag in progress
        plot.widget.repaint();
    }
}
BENCHMARK(BM_RepaintPlot)->Unit(benchmark::kMicrosecond);

// The same paint into an image, without the backing store.
void BM_PaintPlotToImage(benchmark::State &state)
{
    Plot plot;
    QImage target(PlotWidth, PlotHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The target is cleared before each render, as the backing store is not involved.
        target.fill(Qt::black);
        plot.widget.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PaintPlotToImage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // An unset platform falls back to offscreen so the benchmark runs without a display; a
    // platform given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before any benchmark builds a widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
