// The response graph, offscreen, against the unit emulator:
//  - one drag move of a band point: the mouse event on the plot, the image
//    write, the band's recompute and the curve's render, and the repaint;
//  - the tick after it: the EQ-point message queued, framed, written to the
//    pseudo-terminal, the reply read (the message's prescribed wait is
//    printed beside it);
//  - a program recall (notification 46): every filter of the four channels
//    recomputed and the four curves rendered, the two recalled programs
//    differing in every band and crossover so nothing is skipped.
// Prints microseconds per operation (median and mean).

#include "CCurveWidget.h"
#include "CRemoteDevice.h"
#include "CUnitEmulator.h"
#include "CVR730K.h"
#include "CWidgetGraph.h"
#include "CommandCode.h"
#include "IDISPWIDGET.h"
#include "ISerialPort.h"
#include "ProtocolFrame.h"
#include "Resources.h"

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
        std::printf("%-34s median %9.1f us   mean %9.1f us   (%zu runs)\n", name, s[s.size() / 2],
                    sum / s.size(), s.size());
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

    dev->setConnected(0);
    while (dev->isConnected() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    g_pSystem->waitIdle();
    QCoreApplication::processEvents();
    return 0;
}
