// The response graph, offscreen, against the unit emulator:
//  - one drag move of a band point: the mouse event on the plot, the image
//    write, the band's recompute and the curve's render, and the repaint;
//  - the tick after it: the EQ-point message queued, framed, written to the
//    pseudo-terminal, the reply read (the message's prescribed wait is
//    printed beside it);
//  - a program recall (notification 46): every filter of the four channels
//    recomputed and the four curves rendered, the two recalled programs
//    differing in every band and crossover so nothing is skipped;
//  - the curve renders a recall and an output switch (notification 42)
//    cost, counted on the curve objects, beside four plain curve renders;
//  - in the full main window with its style sheet: one drag move of a band
//    point with the repaint the event loop then makes.
// Prints microseconds per operation (median, mean, min and max).

#include "CAudioCurve.h"
#include "CCurveWidget.h"
#include "CMainWindow.h"
#include "CRemoteDevice.h"
#include "CUnitEmulator.h"
#include "CVR730K.h"
#include "CWidgetGraph.h"
#include "CommandCode.h"
#include "IDISPWIDGET.h"
#include "ISerialPort.h"
#include "ProtocolFrame.h"
#include "Resources.h"
#include "CStartUp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Stats
{
    std::vector<double> us;
    void add(qint64 ns) { us.push_back(ns / 1000.0); }
    void print(const char *name) const
    {
        std::vector<double> s = us;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double v : s)
            sum += v;
        std::printf("%-38s median %8.1f us  mean %8.1f us  min %8.1f us  max %8.1f us  (%zu runs)\n", name,
                    s[s.size() / 2], sum / s.size(), s.front(), s.back(), s.size());
    }
};

// Curve renders of the graph's four curves so far.
int renders(const CWidgetGraph &graph)
{
    int n = 0;
    for (int c = 0; c < 4; ++c)
        n += graph.curve(c)->renderCount();
    return n;
}

// Counts the paints of a widget.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

struct Connected : IDISPWIDGET
{
    bool done = false;
    void notifyRefresh(int cmd, int arg1, int) override
    {
        if (cmd == CommandCode::JobConnect && arg1 == 1)
            done = true;
    }
    void notifyTimeOut() override {}
};

void move(QWidget *plot, const QPoint &at, Qt::MouseButtons buttons, QEvent::Type type)
{
    QMouseEvent e(type, at, plot->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &e);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    initResources();
    CUnitEmulator emu;
    CUnitEmulator::routePorts({{3, &emu}});
    g_pSystem = new CVR730K;
    QApplication app(argc, argv);
    IDEVICE *dev = g_pSystem->m_pDevice;

    // Two programs that differ in every band and crossover, stored offline.
    for (int prog = 1; prog <= 2; ++prog) {
        for (int ch = 0; ch < 4; ++ch) {
            for (int b = 0; b < 5; ++b) {
                dev->setOutEQFreq(ch, b, 60 + 60 * b + 7 * prog);
                dev->setOutEQGain(ch, b, prog == 1 ? 40 + 30 * b : 200 - 30 * b);
                dev->setOutEQQ(ch, b, 10 + 5 * b + prog);
            }
            dev->setOutHPFFreq(ch, 40 + 10 * prog);
            dev->setOutHPFSlope(ch, 3 + prog);
            dev->setOutLPFFreq(ch, 330 + 10 * prog);
            dev->setOutLPFSlope(ch, 5 + prog);
        }
        dev->storeProg(prog, "bench           ");
    }

    {
    CWidgetGraph graph;
    graph.show();
    QCoreApplication::processEvents();
    CCurveWidget *plot = graph.widgetCurve;

    Stats recall;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        dev->recallProg(1 + i % 2);
        recall.add(t.nsecsElapsed());
    }

    // Curve renders per recall and per output switch, and the time of both
    // beside four plain renders of the curves.
    int before = renders(graph);
    dev->recallProg(1);
    dev->recallProg(2);
    const double rendersPerRecall = (renders(graph) - before) / 2.0;
    Stats fourRenders, outSwitch;
    before = renders(graph);
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        dev->setCurrentOutCh((i + 1) % 4);
        outSwitch.add(t.nsecsElapsed());
    }
    const double rendersPerSwitch = (renders(graph) - before) / 200.0;
    dev->setCurrentOutCh(0);
    // A curve keeps an image that would come out the same: the fill alpha
    // steps by a level each time so that every render draws.
    for (int i = 0; i < 200; ++i) {
        for (int c = 0; c < 4; ++c)
            graph.curve(c)->setFillAlpha((c == 0 ? 0.5 : 0.1) + (i % 2 ? 0.0 : 0.01));
        QElapsedTimer t;
        t.start();
        for (int c = 0; c < 4; ++c)
            graph.curve(c)->render();
        fourRenders.add(t.nsecsElapsed());
    }
    for (int c = 0; c < 4; ++c) {
        graph.curve(c)->setFillAlpha(c == 0 ? 0.5 : 0.1);
        graph.curve(c)->render();
    }

    // Online: the unit emulator on a pseudo-terminal, the real waits.
    ISerialPort *port = g_pSystem->m_pSerialPort;
    port->setPort(3);
    if (!port->open()) {
        std::fprintf(stderr, "cannot open the emulator's port\n");
        return 1;
    }
    Connected connected;
    dev->addDispWidget(&connected);
    dev->setConnected(1);
    while (!connected.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    g_pSystem->waitIdle();
    QCoreApplication::processEvents();
    dev->removeDispWidget(&connected);

    // The emulator's blank live program makes every band a high shelf,
    // whose frequency the image holds at 1 kHz or above: drag a PEQ band.
    dev->setOutEQType(0, 0, 2);
    g_pSystem->waitIdle();
    QCoreApplication::processEvents();
    const int sentBefore = emu.requestCount(CommandCode::OutEQPoint);
    dev->setCurrentEQBand(0);
    CHoverPoint *p = graph.bandPoint(0);
    plot->setActiveHoverPoint(p);
    move(plot, QPoint(p->m_x, p->m_y), Qt::LeftButton, QEvent::MouseButtonPress);

    Stats drag, repaint, tick;
    for (int i = 0; i < 100; ++i) {
        const QPoint at(60 + (i * 37) % 380, 15 + (i * 11) % 110);
        QElapsedTimer t;
        t.start();
        move(plot, at, Qt::LeftButton, QEvent::MouseMove);
        drag.add(t.nsecsElapsed());
        t.restart();
        plot->repaint();
        repaint.add(t.nsecsElapsed());
        t.restart();
        dev->notifyTimeOut();
        g_pSystem->waitIdle();
        tick.add(t.nsecsElapsed());
        QCoreApplication::processEvents();
    }
    move(plot, QPoint(100, 40), Qt::NoButton, QEvent::MouseButtonRelease);

    std::printf("EQ-point messages the 100 ticks sent: %d\n", emu.requestCount(CommandCode::OutEQPoint) - sentBefore);
    std::printf("message wait prescribed per EQ point: 100 ms (scale %.2f)\n", ProtocolFrame::waitScale());
    drag.print("drag move: image, band, render");
    repaint.print("drag move: plot repaint");
    tick.print("tick: EQ point sent and answered");
    recall.print("recall (46): 4 channels, 28 filters");
    outSwitch.print("output switch (42)");
    fourRenders.print("four curve renders");
    std::printf("curve renders per recall: %.2f   per output switch: %.2f\n", rendersPerRecall,
                rendersPerSwitch);

    dev->setConnected(0);
    while (dev->isConnected() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    g_pSystem->waitIdle();
    QCoreApplication::processEvents();
    }

    // The full window, offline: the graph in place on the device page,
    // under the application's style sheet, program 1 recalled.
    dev->setCurrentOutCh(0);
    dev->setCurrentEQBand(0);
    CStartUp::setUpApplication();
    CMainWindow window;
    CStartUp::prepare(window);
    window.show();
    QCoreApplication::processEvents();
    dev->recallProg(1);
    QCoreApplication::processEvents();
    CWidgetGraph *inWindow = window.findChild<CWidgetGraph *>();
    if (!inWindow) {
        std::fprintf(stderr, "no graph in the main window\n");
        return 1;
    }
    CCurveWidget *windowPlot = inWindow->widgetCurve;
    PaintCounter paints;
    windowPlot->installEventFilter(&paints);
    CHoverPoint *wp = inWindow->bandPoint(0);
    windowPlot->setActiveHoverPoint(wp);
    move(windowPlot, QPoint(wp->m_x, wp->m_y), Qt::LeftButton, QEvent::MouseButtonPress);
    QCoreApplication::processEvents();
    Stats windowDrag;
    const int paintsBefore = paints.paints;
    for (int i = 0; i < 300; ++i) {
        const QPoint at(60 + (i * 37) % 380, 15 + (i * 11) % 110);
        QElapsedTimer t;
        t.start();
        move(windowPlot, at, Qt::LeftButton, QEvent::MouseMove);
        // The repaint the event loop makes next: the window's update request.
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
        windowDrag.add(t.nsecsElapsed());
    }
    move(windowPlot, QPoint(100, 40), Qt::NoButton, QEvent::MouseButtonRelease);
    std::printf("full window: plot paints during 300 drag moves: %d\n", paints.paints - paintsBefore);
    windowDrag.print("full window: drag move + repaint");
    return 0;
}
