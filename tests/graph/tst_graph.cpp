// The response graph panel, offscreen: drags with Qt Test mouse events on
// the plot, the messages each UI tick sends to a unit emulator on a
// pseudo-terminal, lock types, notifications and what is drawn.
#include "CAudioCurve.h"
#include "CCoordinateCalculator.h"
#include "CCurveWidget.h"
#include "CLocalDevice.h"
#include "CRemoteDevice.h"
#include "CStartUp.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetGraph.h"
#include "CommandCode.h"
#include "ISerialPort.h"
#include "LiveSystem.h"
#include "Resources.h"
#include "ValueSets.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

namespace CC = CommandCode;

namespace {

constexpr int UnitPort = 3;
constexpr int Timeout = LiveSystem::Timeout;
// Row of 0 dB on the plot as laid out (450 x 142 pixels, -40..20 dB).
constexpr int ZeroDbRow = 47;

IDEVICE *device() { return LiveSystem::device(); }
CLocalDevice *image() { return LiveSystem::image(); }

// The plot's mapping as the panel sets it up after its first show.
CCoordinateCalculator plotMapping()
{
    CCoordinateCalculator calc;
    calc.setSize(450, 142);
    return calc;
}

} // namespace

class TestGraph : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveSystem> m_sys;
    CUnitEmulator *m_emu = nullptr;
    std::unique_ptr<CWidgetGraph> m_graph;

    CCurveWidget *plot() const { return m_graph->widgetCurve; }
    QPushButton *button(int c) const
    {
        QPushButton *b[4] = {m_graph->btnCh1, m_graph->btnCh2, m_graph->btnCh3, m_graph->btnCh4};
        return b[c];
    }
    CHoverPoint *pointNamed(const QString &label) const
    {
        for (CHoverPoint *p : plot()->m_hoverPoints)
            if (p->m_label == label)
                return p;
        return nullptr;
    }

    void openGraph()
    {
        m_graph = std::make_unique<CWidgetGraph>();
        // As at start-up: one full refresh before the window shows.
        device()->notifyRefresh(CC::RefreshAll, 0, 0);
        m_graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_graph.get()));
    }

    // Presses the point where it sits, moves through the positions, lets go.
    void drag(CHoverPoint *p, const QList<QPoint> &moves)
    {
        plot()->setActiveHoverPoint(p);
        const QPoint start(p->m_x, p->m_y);
        QTest::mousePress(plot(), Qt::LeftButton, Qt::NoModifier, start);
        for (const QPoint &m : moves)
            QTest::mouseMove(plot(), m);
        QTest::mouseRelease(plot(), Qt::LeftButton, Qt::NoModifier, moves.isEmpty() ? start : moves.last());
    }

    static void settle() { LiveSystem::settle(); }

    void connectUnit()
    {
        QVERIFY(m_sys->connectUnit());
        settle();
        m_emu->clearLog();
    }

    // One UI tick; the messages of command cmd that reached the unit by the
    // time the protocol is idle again.
    int tick(int cmd = CC::OutEQPoint)
    {
        const int before = m_emu->requestCount(cmd);
        device()->notifyTimeOut();
        settle();
        return m_emu->requestCount(cmd) - before;
    }

    QList<CUnitEmulator::Request> requestsOf(int cmd) const
    {
        QList<CUnitEmulator::Request> out;
        for (const CUnitEmulator::Request &r : m_emu->requests())
            if (r.cmd == cmd)
                out.append(r);
        return out;
    }

    // The plot drawn with the points hidden, so only curves and grid show.
    QImage curvesOnly()
    {
        QList<bool> shown;
        for (CHoverPoint *p : plot()->m_hoverPoints) {
            shown.append(p->m_visible);
            p->m_visible = false;
        }
        const QImage img = plot()->grab().toImage();
        for (int i = 0; i < shown.size(); ++i)
            plot()->m_hoverPoints[i]->m_visible = shown[i];
        return img;
    }

    void showOnlyCurve(int c)
    {
        for (int i = 0; i < 4; ++i)
            if (button(i)->isChecked() != (i == c))
                QTest::mouseClick(button(i), Qt::LeftButton);
    }

    // The unit's live settings, read as the application would read them.
    struct UnitBand
    {
        int freq, gain;
    };
    UnitBand unitBand(int ch, int band) const
    {
        const ProgramRecord live = m_emu->program(0);
        CLocalDevice unit;
        for (int b = 0; b < Limits::BlocksPerProgram; ++b)
            unit.setProgBlock(0, b, live.blocks[b].bytes);
        unit.recallProg(0);
        return {unit.outEQFreq(ch, band), unit.outEQGain(ch, band)};
    }

private slots:
    void initTestCase()
    {
        initResources();
        CStartUp::setUpApplication();
        m_sys = std::make_unique<LiveSystem>(UnitPort);
        m_emu = &m_sys->emu;
        QVERIFY(m_emu->isValid());
    }

    void cleanupTestCase() { m_sys.reset(); }

    void init()
    {
        m_emu->clearLog();
        openGraph();
    }

    void cleanup()
    {
        if (device()->isConnected() > 0) {
            device()->setConnected(0);
            QTRY_VERIFY_WITH_TIMEOUT(device()->isConnected() == 0, Timeout);
        }
        settle();
        g_pSystem->m_pSerialPort->close();
        m_graph.reset();
        image()->resetDevice();
        image()->setLockType(0, nullptr);
        image()->setOutLink(0);
        image()->setCurrentOutCh(0);
        image()->setCurrentEQBand(0);
    }

    // ---- form and start ---------------------------------------------------

    void form()
    {
        CWidgetGraph fresh;
        QCOMPARE(fresh.objectName(), QStringLiteral("WidgetGraph"));
        QCOMPARE(fresh.size(), QSize(511, 202));
        QCOMPARE(fresh.widgetCurve->geometry(), QRect(50, 37, 451, 143));
        QPushButton *buttons[4] = {fresh.btnCh1, fresh.btnCh2, fresh.btnCh3, fresh.btnCh4};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(buttons[c]->geometry(), QRect(0, 45 + 19 * c, 28, 14));
            QVERIFY(buttons[c]->isCheckable());
            QVERIFY(buttons[c]->text().isEmpty());
        }
        QStringList labels;
        for (CHoverPoint *p : fresh.widgetCurve->m_hoverPoints) {
            labels << p->m_label;
            QVERIFY(!p->m_active);
            QCOMPARE(p->m_labelColor, QColor(Qt::white));
            QVERIFY(p->m_pActiveImage && p->m_pActiveImage->size() == QSize(20, 20));
        }
        QCOMPARE(labels, (QStringList{"1", "2", "3", "4", "5", "H", "L"}));
        // The grid first; channel 1's curve last, on top.
        QCOMPARE(fresh.widgetCurve->m_curves.size(), 5);
        QCOMPARE(fresh.widgetCurve->m_curves.last(), static_cast<IAUDIOCURVE *>(fresh.curve(0)));

        // The first show maps onto the plot's real size: "H" sits on the
        // 0 dB row of 142 pixels, not of the default 160.
        QCOMPARE(m_graph->hpfPoint()->m_y, ZeroDbRow);
        QCOMPARE(m_graph->lpfPoint()->m_x, 450);
        QCOMPARE(m_graph->bandPoint(0)->m_x, plotMapping().xOfIndex(238));
    }

    // The device page places the graph first: it hears of every change
    // before the toolbar, and it lies over the toolbar's empty middle.
    void placedFirstOnThePage()
    {
        m_graph.reset();
        CWidgetDevice page;
        QVERIFY(page.widgetGraph);
        QCOMPARE(page.widgetGraph->geometry(), QRect(68, 49, 531, 221));
        QCOMPARE(page.widgetGraph->minimumSize(), QSize(531, 221));
        QCOMPARE(page.widgetGraph->maximumSize(), QSize(531, 221));
        QCOMPARE(page.childAt(68 + 50 + 200, 49 + 37 + 70), page.widgetGraph->widgetCurve);
        QStringList order;
        connect(page.widgetGraph, &CWidgetGraph::notifyRefresh, this, [&] { order << "graph"; });
        connect(page.widgetButtons, &CWidgetButtons::notifyRefresh, this, [&] { order << "toolbar"; });
        RecordingObserver after;
        const Registered registered(&after);
        after.onRefresh = [&](int, int, int) { order << "after"; };
        device()->setCurrentOutCh(1);
        QCOMPARE(order, (QStringList{"graph", "toolbar", "after"}));
        QCOMPARE(page.widgetGraph->widgetCurve->m_curves.last(),
                 static_cast<IAUDIOCURVE *>(page.widgetGraph->curve(1)));
    }

    // ---- drags --------------------------------------------------------------

    void dragMapping_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("gain");
        QTest::newRow("band left of the plot") << "1" << "" << QPoint(-30, ZeroDbRow) << 35 << 120;
        QTest::newRow("band right of the plot") << "1" << "" << QPoint(500, ZeroDbRow) << 394 << 120;
        QTest::newRow("band above +12 dB") << "1" << "" << QPoint(225, -20) << 197 << 240;
        QTest::newRow("band below -12 dB") << "1" << "" << QPoint(225, 200) << 197 << 0;
        QTest::newRow("band 10 rows up: +6.4 dB") << "3" << "" << QPoint(225, ZeroDbRow - 10) << 197 << 184;
        QTest::newRow("band 13 rows down: -8.4 dB") << "5" << "" << QPoint(100, ZeroDbRow + 13) << 87 << 36;
        QTest::newRow("H to the right edge") << "H" << "" << QPoint(460, 80) << 382 << -1;
        QTest::newRow("L to the left edge") << "L" << "" << QPoint(-10, 10) << 65 << -1;
        QTest::newRow("H held below L") << "H" << "lpf 200" << QPoint(400, ZeroDbRow) << 200 << -1;
        QTest::newRow("L held above H") << "L" << "hpf 300" << QPoint(10, ZeroDbRow) << 300 << -1;
        QTest::newRow("high shelf held to 1 kHz") << "2" << "shelf" << QPoint(100, ZeroDbRow) << 238 << 120;
    }

    void dragMapping()
    {
        QFETCH(QString, label);
        QFETCH(QString, setup);
        QFETCH(QPoint, to);
        QFETCH(int, index);
        QFETCH(int, gain);
        if (setup == "lpf 200")
            image()->setOutLPFFreq(0, 200);
        else if (setup == "hpf 300")
            image()->setOutHPFFreq(0, 300);
        else if (setup == "shelf")
            image()->setOutEQType(0, 1, EqType::HighShelf);

        CHoverPoint *p = pointNamed(label);
        QVERIFY(p);
        drag(p, {QPoint(200, 60), to});

        CCoordinateCalculator map = plotMapping();
        if (label == "H") {
            QCOMPARE(device()->outHPFFreq(0), index);
            QCOMPARE(p->m_y, ZeroDbRow);
        } else if (label == "L") {
            QCOMPARE(device()->outLPFFreq(0), index);
            QCOMPARE(p->m_y, ZeroDbRow);
        } else {
            const int b = label.toInt() - 1;
            QCOMPARE(device()->outEQFreq(0, b), index);
            QCOMPARE(device()->outEQGain(0, b), gain);
            QCOMPARE(device()->outEQQ(0, b), 16);
            QCOMPARE(device()->currentEQBand(), b);
            QCOMPARE(p->m_y, map.yOfLevel((gain - 120) / 10.0));
        }
        // The point shows the stored value, wherever the mouse went.
        QCOMPARE(p->m_x, map.xOfIndex(index));
        QCOMPARE(plot()->m_hoverPoints.first(), p);
    }

    void pressAndWheel()
    {
        device()->setCurrentEQBand(2);
        // Pressing "H" or "L" selects no band and writes nothing.
        RecordingObserver obs;
        const Registered registered(&obs);
        for (CHoverPoint *p : {m_graph->hpfPoint(), m_graph->lpfPoint()}) {
            plot()->setActiveHoverPoint(p);
            QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(p->m_x, p->m_y));
        }
        QCOMPARE(device()->currentEQBand(), 2);
        QVERIFY(obs.calls.isEmpty());
        // A band point's press selects its band.
        plot()->setActiveHoverPoint(m_graph->bandPoint(4));
        m_graph->bandPoint(4)->m_x = 100; // apart from the others
        QTest::mouseClick(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(100, m_graph->bandPoint(4)->m_y));
        QCOMPARE(device()->currentEQBand(), 4);
        obs.calls.clear();
        // The wheel over the active point changes nothing.
        CHoverPoint *p = m_graph->bandPoint(4);
        const QPoint at(p->m_x, p->m_y);
        QWheelEvent wheel(at, plot()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot(), &wheel);
        QVERIFY(obs.calls.isEmpty());
        QCOMPARE(device()->outEQFreq(0, 4), 238);
    }

    // ---- the tick -------------------------------------------------------------

    // Ten moves within one tick: one message on the next tick with the
    // image's value; later ticks send nothing while the image stays.
    void tenMovesOneTick()
    {
        connectUnit();
        CHoverPoint *p = m_graph->bandPoint(0);
        QList<QPoint> moves;
        for (int i = 0; i < 10; ++i)
            moves << QPoint(100 + 20 * i, 30 + i);
        drag(p, moves);
        QCOMPARE(m_emu->requestCount(CC::OutEQPoint), 0);
        QCOMPARE(tick(), 1);
        const int f = device()->outEQFreq(0, 0), g = device()->outEQGain(0, 0);
        QCOMPARE(requestsOf(CC::OutEQPoint).last().data,
                 QByteArray::fromRawData("\x00\x00", 2) + QByteArray(1, char(f >> 7)) + QByteArray(1, char(f & 0x7F))
                     + QByteArray(1, char(g >> 7)) + QByteArray(1, char(g & 0x7F)));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(tick(), 0);
        // A move while the count still runs down is sent once, on the next tick.
        drag(p, {QPoint(300, 60)});
        QCOMPARE(tick(), 1);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(tick(), 0);

        // A crossover point: once, on the next tick, with the image's value.
        drag(m_graph->lpfPoint(), {QPoint(400, 47), QPoint(380, 47), QPoint(350, 47)});
        QCOMPARE(tick(CC::OutLPFFreq), 1);
        QCOMPARE(tick(CC::OutLPFFreq), 0);
        QCOMPARE(m_emu->parameter(CC::OutLPFFreq, 0),
                 QByteArray(1, char(device()->outLPFFreq(0) >> 7)) + QByteArray(1, char(device()->outLPFFreq(0) & 0x7F)));
        drag(m_graph->hpfPoint(), {QPoint(40, 47), QPoint(60, 47)});
        QCOMPARE(tick(CC::OutHPFFreq), 1);
        QCOMPARE(tick(CC::OutHPFFreq), 0);
    }

    // Offline the drag changes the image at once; the ticks consume the
    // counts, so nothing is left to send after connecting.
    void offlineDragConsumed()
    {
        drag(m_graph->bandPoint(1), {QPoint(120, 20), QPoint(140, 25)});
        QVERIFY(device()->outEQFreq(0, 1) != 238);
        for (int i = 0; i < 3; ++i)
            device()->notifyTimeOut();
        connectUnit();
        QCOMPARE(tick(), 0);
        QCOMPARE(tick(CC::OutHPFFreq) + tick(CC::OutLPFFreq), 0);
    }

    // What the unit was last sent is kept per channel and band.
    void samePairOnAnotherChannel()
    {
        connectUnit();
        drag(m_graph->bandPoint(0), {QPoint(343, 30)});
        QCOMPARE(tick(), 1);
        const int f = device()->outEQFreq(0, 0), g = device()->outEQGain(0, 0);
        device()->setCurrentOutCh(1);
        drag(m_graph->bandPoint(0), {QPoint(343, 30)});
        QCOMPARE(device()->outEQFreq(1, 0), f);
        QCOMPARE(device()->outEQGain(1, 0), g);
        QCOMPARE(tick(), 1);
        QCOMPARE(quint8(requestsOf(CC::OutEQPoint).last().data.at(0)), quint8(1));
        QCOMPARE(m_emu->parameter(CC::OutEQPoint, 1, 0), m_emu->parameter(CC::OutEQPoint, 0, 0));
    }

    // A drag onto 1 kHz / 0 dB is sent when the unit holds something else.
    void startPairIsNoPair()
    {
        connectUnit();
        m_graph.reset();
        device()->setOutEQFreq(0, 0, 300);
        device()->setOutEQGain(0, 0, 150);
        settle();
        openGraph();
        drag(m_graph->bandPoint(0), {QPoint(272, ZeroDbRow)});
        QCOMPARE(device()->outEQFreq(0, 0), 238);
        QCOMPARE(device()->outEQGain(0, 0), 120);
        QCOMPARE(tick(), 1);
        QCOMPARE(m_emu->parameter(CC::OutEQPoint, 0, 0), QByteArray::fromHex("01 6e 00 78"));
    }

    // A drag just before another output is chosen still reaches the unit.
    void dragThenOtherOutput()
    {
        connectUnit();
        drag(m_graph->bandPoint(2), {QPoint(150, 20)});
        drag(m_graph->hpfPoint(), {QPoint(60, 47)});
        device()->setCurrentOutCh(3);
        QCOMPARE(tick(), 1);
        const QByteArray sent = requestsOf(CC::OutEQPoint).last().data;
        QCOMPARE(quint8(sent.at(0)), quint8(0));
        QCOMPARE(quint8(sent.at(1)), quint8(2));
        const int f = device()->outEQFreq(0, 2);
        QCOMPARE(m_emu->parameter(CC::OutEQPoint, 0, 2).left(2),
                 QByteArray(1, char(f >> 7)) + QByteArray(1, char(f & 0x7F)));
        QCOMPARE(requestsOf(CC::OutHPFFreq).size(), 1);
        QCOMPARE(quint8(requestsOf(CC::OutHPFFreq).last().data.at(0)), quint8(0));
    }

    // When the unit was told a band's value another way, a drag back onto
    // the pair sent last is sent again.
    void otherChangeForgetsPair_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("gain box (16)") << "gain";
        QTest::newRow("frequency box (15)") << "freq";
        QTest::newRow("channel copy (36)") << "copy";
        QTest::newRow("Q box (17)") << "q";
        QTest::newRow("preset recalled (31)") << "preset";
        QTest::newRow("program recalled (46)") << "recall";
    }
    void otherChangeForgetsPair()
    {
        QFETCH(QString, change);
        connectUnit();
        // The copy's source is set first: its band notification would
        // forget every output's pair of that band itself.
        if (change == "copy") {
            device()->setOutEQFreq(1, 0, 120);
            settle();
        }
        const QList<QPoint> there{QPoint(343, 30)};
        drag(m_graph->bandPoint(0), there);
        QCOMPARE(tick(), 1);
        const int f = device()->outEQFreq(0, 0), g = device()->outEQGain(0, 0);
        if (change == "gain") {
            device()->setOutEQGain(0, 0, 60);
        } else if (change == "freq") {
            device()->setOutEQFreq(0, 0, 100);
        } else if (change == "copy") {
            device()->copyOutChannel(1, 0);
        } else if (change == "q") {
            device()->setOutEQQ(0, 0, 40);
        } else if (change == "preset") {
            device()->recallPreset(0, 0, 0);
        } else {
            // The unit's program 5 was never stored: every byte 0.
            device()->recallProg(5);
        }
        settle();
        // A Q or a preset leaves the band's pair as it was, yet it is
        // forgotten all the same.
        if (change != "q" && change != "preset")
            QVERIFY(device()->outEQFreq(0, 0) != f || device()->outEQGain(0, 0) != g);
        drag(m_graph->bandPoint(0), there);
        QCOMPARE(device()->outEQFreq(0, 0), f);
        QCOMPARE(device()->outEQGain(0, 0), g);
        QCOMPARE(tick(), 1);
    }

    // ---- lock types and curve buttons ------------------------------------------

    void lockTypes_data()
    {
        QTest::addColumn<int>("lock");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0 unlocked") << 0 << true << true;
        QTest::newRow("1 changes only") << 1 << false << true;
        QTest::newRow("2 changes and view") << 2 << false << false;
        QTest::newRow("3 changes and mutes") << 3 << false << true;
        QTest::newRow("4 everything") << 4 << false << false;
    }
    void lockTypes()
    {
        QFETCH(int, lock);
        QFETCH(bool, enabled);
        QFETCH(bool, shown);
        // The user hid curve 2 first.
        QTest::mouseClick(m_graph->btnCh2, Qt::LeftButton);
        QVERIFY(!m_graph->btnCh2->isChecked());

        image()->setLockType(lock, nullptr);
        QCOMPARE(m_graph->isEnabled(), enabled);
        // The plot's own state, not the one it inherits from the panel.
        QCOMPARE(plot()->isEnabledTo(m_graph.get()), enabled);
        for (int c = 0; c < 4; ++c) {
            const bool visible = shown && c != 1;
            QCOMPARE(m_graph->curve(c)->isVisible(), visible);
            QCOMPARE(button(c)->isChecked(), visible);
        }
        for (CHoverPoint *p : plot()->m_hoverPoints)
            QCOMPARE(p->m_visible, shown);
        QCOMPARE(m_graph->curveChoice(1), false);
        QCOMPARE(m_graph->curveChoice(0), true);

        image()->setLockType(0, nullptr);
        QVERIFY(m_graph->isEnabled() && plot()->isEnabled());
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(m_graph->curve(c)->isVisible(), c != 1);
            QCOMPARE(button(c)->isChecked(), c != 1);
        }
        for (CHoverPoint *p : plot()->m_hoverPoints)
            QVERIFY(p->m_visible);
    }

    void curveButtons()
    {
        QTest::mouseClick(m_graph->btnCh1, Qt::LeftButton);
        QVERIFY(!m_graph->curve(0)->isVisible());
        QVERIFY(m_graph->curve(1)->isVisible());
        // The points stay, whatever the current channel's curve does.
        for (CHoverPoint *p : plot()->m_hoverPoints)
            QVERIFY(p->m_visible);
        QTest::mouseClick(m_graph->btnCh1, Qt::LeftButton);
        QVERIFY(m_graph->curve(0)->isVisible());
    }

    // ---- notifications ---------------------------------------------------------

    void selectOutput()
    {
        image()->setCurrentOutCh(2);
        image()->setOutEQFreq(2, 1, 100);
        image()->setOutEQGain(2, 1, 200);
        image()->setOutHPFFreq(2, 50);
        image()->setOutLPFFreq(2, 300);
        image()->setCurrentOutCh(0);
        device()->setCurrentOutCh(2);
        CCoordinateCalculator map = plotMapping();
        QCOMPARE(plot()->m_curves.last(), static_cast<IAUDIOCURVE *>(m_graph->curve(2)));
        QCOMPARE(m_graph->bandPoint(1)->m_x, map.xOfIndex(100));
        QCOMPARE(m_graph->bandPoint(1)->m_y, map.yOfLevel(8.0));
        QCOMPARE(m_graph->hpfPoint()->m_x, map.xOfIndex(50));
        QCOMPARE(m_graph->lpfPoint()->m_x, map.xOfIndex(300));
        QCOMPARE(plot()->m_hoverPoints.first(), m_graph->lpfPoint());
        QVERIFY(m_graph->lpfPoint()->m_active);
        QVERIFY(!m_graph->hpfPoint()->m_active);
    }

    void selectBand()
    {
        device()->setCurrentEQBand(3);
        QCOMPARE(plot()->m_hoverPoints.first(), m_graph->bandPoint(3));
        QVERIFY(m_graph->bandPoint(3)->m_active);
        const QList<CHoverPoint *> before = plot()->m_hoverPoints;
        device()->setCurrentEQBand(3);
        QCOMPARE(plot()->m_hoverPoints, before);
        QVERIFY(m_graph->bandPoint(3)->m_active);
    }

    // A copy into another channel redraws that channel's curve and moves no
    // point; a copy into the current channel moves all seven.
    void channelCopy()
    {
        showOnlyCurve(2);
        image()->setOutEQGain(1, 0, 240);
        image()->setOutLPFFreq(1, 250);
        const QImage before = curvesOnly();
        QList<QPoint> points;
        for (CHoverPoint *p : plot()->m_hoverPoints)
            points << QPoint(p->m_x, p->m_y);
        device()->copyOutChannel(1, 2);
        settle();
        QCOMPARE(device()->outEQGain(2, 0), 240);
        QVERIFY(curvesOnly() != before);
        QList<QPoint> after;
        for (CHoverPoint *p : plot()->m_hoverPoints)
            after << QPoint(p->m_x, p->m_y);
        QCOMPARE(after, points);

        device()->copyOutChannel(1, 0);
        settle();
        CCoordinateCalculator map = plotMapping();
        QCOMPARE(m_graph->bandPoint(0)->m_y, map.yOfLevel(12.0));
        QCOMPARE(m_graph->lpfPoint()->m_x, map.xOfIndex(250));
    }

    // With the outputs linked, the partner's curve follows the change too,
    // once the image has written the partner; only the current channel's
    // points are shown.
    void partnerFollows_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("linked: 1 and 3 move together") << true;
        QTest::newRow("not linked: 3 stays") << false;
    }
    void partnerFollows()
    {
        QFETCH(bool, linked);
        image()->setOutLink(linked ? 1 : 0);
        QCOMPARE(device()->linkedChannel(0), 2);
        showOnlyCurve(2);
        const QImage before = curvesOnly();
        device()->setCurrentEQBand(2);
        device()->setOutEQGain(0, 2, 200);
        QCOMPARE(device()->outEQGain(2, 2), linked ? 200 : 120);
        QCoreApplication::processEvents();
        QCOMPARE(curvesOnly() != before, linked);
        QCOMPARE(m_graph->bandPoint(2)->m_y, plotMapping().yOfLevel(8.0));

        // A crossover drag moves the partner's crossover in the image and
        // on its curve.
        const QImage mid = curvesOnly();
        drag(m_graph->lpfPoint(), {QPoint(200, 47)});
        QCoreApplication::processEvents();
        QCOMPARE(device()->outLPFFreq(2) == device()->outLPFFreq(0), linked);
        QCOMPARE(curvesOnly() != mid, linked);
    }

    // Values beyond the tables (from a unit or a program file) are held to
    // the last entry before any look-up.
    void indicesBeyondTheTables()
    {
        image()->setOutEQFreq(0, 0, 1000);
        image()->setOutEQQ(0, 0, 250);
        image()->setOutEQGain(0, 0, 250);
        image()->setOutLPFFreq(0, 1000);
        device()->notifyRefresh(CC::JobRecallProg, 0, 1);
        CCoordinateCalculator map = plotMapping();
        QCOMPARE(m_graph->bandPoint(0)->m_x, map.xOfIndex(394));
        QCOMPARE(m_graph->bandPoint(0)->m_y, map.yOfLevel(12.0));
        QCOMPARE(m_graph->lpfPoint()->m_x, map.xOfIndex(394));
        // The curve is the one of the last entries.
        const QImage beyond = curvesOnly();
        image()->setOutEQFreq(0, 0, 394);
        image()->setOutEQQ(0, 0, 100);
        image()->setOutEQGain(0, 0, 240);
        image()->setOutLPFFreq(0, 394);
        device()->notifyRefresh(CC::JobRecallProg, 0, 1);
        QVERIFY(curvesOnly() == beyond);
    }

    // ---- drawing ---------------------------------------------------------------

    // A PEQ band of +12 dB at 1 kHz lifts channel 1's curve to the +12 dB
    // row at 1 kHz and leaves it on the 0 dB row at 50 Hz.
    void peqPeakDrawn()
    {
        showOnlyCurve(0);
        const QImage flatWithout = [this] {
            QTest::mouseClick(m_graph->btnCh1, Qt::LeftButton);
            const QImage img = curvesOnly();
            QTest::mouseClick(m_graph->btnCh1, Qt::LeftButton);
            return img;
        }();
        device()->setCurrentEQBand(0);
        device()->setOutEQGain(0, 0, 240);
        const QImage shot = curvesOnly();
        CCoordinateCalculator map = plotMapping();
        // Top-most row of a column where the curve shows.
        auto topOf = [&](int x) {
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixel(x, y) != flatWithout.pixel(x, y))
                    return y;
            return -1;
        };
        const int peak = topOf(map.xOfIndex(238));
        QVERIFY2(qAbs(peak - map.yOfLevel(12.0)) <= 2, qPrintable(QString::number(peak)));
        const int low = topOf(map.xOfIndex(70));
        QVERIFY2(qAbs(low - ZeroDbRow) <= 2, qPrintable(QString::number(low)));
        // Red, as channel 1's colour, at the peak's line.
        const QRgb line = shot.pixel(map.xOfIndex(238), peak + 1);
        QVERIFY2(qRed(line) > qGreen(line) + 60 && qRed(line) > qBlue(line) + 60,
                 qPrintable(QColor(line).name()));
    }

    // A shelf's point sits at its frequency and gain, drawn there.
    void shelfPointDrawn()
    {
        device()->setCurrentEQBand(1);
        image()->setOutEQType(0, 1, EqType::LowShelf);
        device()->setOutEQFreq(0, 1, 150);
        device()->setOutEQGain(0, 1, 60);
        CHoverPoint *p = m_graph->bandPoint(1);
        CCoordinateCalculator map = plotMapping();
        QCOMPARE(p->m_x, map.xOfIndex(150));
        QCOMPARE(p->m_y, map.yOfLevel(-6.0));
        const QImage with = plot()->grab().toImage();
        const QImage without = curvesOnly();
        int differ = 0, outside = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    bool inSome = false;
                    for (CHoverPoint *q : plot()->m_hoverPoints)
                        inSome = inSome || q->contains(x, y);
                    ++(inSome ? differ : outside);
                }
        QCOMPARE(outside, 0);
        int inShelf = 0;
        for (int y = p->m_y - 9; y <= p->m_y + 9; ++y)
            for (int x = p->m_x - 9; x <= p->m_x + 9; ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ++inShelf;
        QVERIFY2(inShelf > 100, qPrintable(QString::number(inShelf)));
        // Drawn centred on its position, not beside it.
        QRect drawn;
        for (int y = p->m_y - 12; y <= p->m_y + 12; ++y)
            for (int x = p->m_x - 12; x <= p->m_x + 12; ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY2(qAbs(drawn.center().x() - p->m_x) <= 1 && qAbs(drawn.center().y() - p->m_y) <= 1,
                 qPrintable(QString("%1,%2 %3x%4 for %5,%6").arg(drawn.x()).arg(drawn.y()).arg(drawn.width())
                                .arg(drawn.height()).arg(p->m_x).arg(p->m_y)));
    }

    // ---- linked outputs ----------------------------------------------------------

    // With the outputs linked (the fourth preset with its link, live in the
    // unit and in the image alike), a band dragged on one output moves its
    // partner too, on the screen and in the unit. The third drag is sent
    // exactly when the unit holds something else for that output, and
    // afterwards the unit plays what the screen shows. Drags go to outputs
    // by number (1 to 4), to the points A and B.
    void linkedDragReachesTheUnit_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QList<int>>("outputs");
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("lastSent");
        QTest::newRow("3 to A, 1 to B, 3 back to A") << true << QList<int>{3, 1, 3} << "ABA" << true;
        QTest::newRow("1 to A, 3 to B, 1 back to A") << true << QList<int>{1, 3, 1} << "ABA" << true;
        QTest::newRow("4 to A, 2 to B, 4 back to A") << true << QList<int>{4, 2, 4} << "ABA" << true;
        QTest::newRow("3 to A, 1 to B, 1 to A") << true << QList<int>{3, 1, 1} << "ABA" << true;
        QTest::newRow("3 to B, 1 to A, 1 to B") << true << QList<int>{3, 1, 1} << "BAB" << true;
        // Output 3 took output 1 along to A already.
        QTest::newRow("1 to B, 3 to A, 1 onto A: nothing owed") << true << QList<int>{1, 3, 1} << "BAA" << false;
        QTest::newRow("not linked: 3 back to A is no change") << false << QList<int>{3, 1, 3} << "ABA" << false;
    }
    void linkedDragReachesTheUnit()
    {
        QFETCH(bool, linked);
        QFETCH(QList<int>, outputs);
        QFETCH(QString, points);
        QFETCH(bool, lastSent);
        const ProgramRecord unitWas = m_emu->program(0);
        auto restoreUnit = qScopeGuard([&] {
            m_emu->setKeepLive(false);
            m_emu->setProgram(0, unitWas);
        });
        {
            CLocalDevice preset;
            preset.recallPreset(3, linked ? 1 : 0, 0);
            preset.storeProg(0, "Preset 4        ");
            ProgramRecord live{};
            for (int b = 0; b < Limits::BlocksPerProgram; ++b)
                preset.progBlock(0, b, live.blocks[b].bytes);
            m_emu->setProgram(0, live);
        }
        m_emu->setKeepLive(true);
        image()->recallPreset(3, linked ? 1 : 0, 0);
        // Online without the connect job: only the drags' messages go out.
        g_pSystem->m_pSerialPort->setPort(UnitPort);
        QVERIFY(g_pSystem->m_pSerialPort->open());
        image()->setConnected(1);
        QCOMPARE(device()->outLink() != 0, linked);
        QCOMPARE(device()->outEQType(0, 0), int(EqType::PEQ));

        const QPoint to[2] = {QPoint(343, 30), QPoint(150, 60)};
        int f[2] = {-1, -1}, g[2] = {-1, -1};
        QList<int> counts;
        for (int i = 0; i < 3; ++i) {
            const int ch = outputs[i] - 1;
            const int at = points.at(i) == QLatin1Char('A') ? 0 : 1;
            device()->setCurrentOutCh(ch);
            drag(m_graph->bandPoint(0), {to[at]});
            f[at] = device()->outEQFreq(ch, 0);
            g[at] = device()->outEQGain(ch, 0);
            counts << tick();
        }
        QVERIFY(f[0] != f[1] || g[0] != g[1]);
        QVERIFY(counts[0] > 0);
        QCOMPARE(counts[2] > 0, lastSent);

        // The screen and the unit agree on the last output dragged and on
        // its partner.
        const int last = outputs[2] - 1;
        const int partner = (last + 2) % 4;
        const int at = points.at(2) == QLatin1Char('A') ? 0 : 1;
        QCOMPARE(device()->outEQFreq(last, 0), f[at]);
        QCOMPARE(device()->outEQGain(last, 0), g[at]);
        if (linked) {
            QCOMPARE(device()->outEQFreq(partner, 0), f[at]);
            QCOMPARE(device()->outEQGain(partner, 0), g[at]);
        }
        for (int ch : {last, partner}) {
            const UnitBand u = unitBand(ch, 0);
            QCOMPARE(u.freq, device()->outEQFreq(ch, 0));
            QCOMPARE(u.gain, device()->outEQGain(ch, 0));
        }
    }
};

QTEST_MAIN(TestGraph)

#include "tst_graph.moc"
