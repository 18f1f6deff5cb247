// The level meters and the input gain strips of the device page.
// The meters run inside the main window with its real 150 ms ticks
// against the unit emulator on a pseudo-terminal.
#include "CMainWindow.h"
#include "CStartUp.h"
#include "CWidgetButtons.h"
#include "CWidgetGraph.h"
#include "COutGainSpinBox.h"
#include "CWidgetDevice.h"
#include "CWidgetInGain.h"
#include "CWidgetLevelBars.h"
#include "CWidgetOutChannel.h"
#include "CommandCode.h"
#include "LiveSystem.h"
#include "ModalWatcher.h"
#include "QSegmentedLevelBar.h"
#include "Resources.h"
#include "TypedKeys.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace CC = CommandCode;

namespace {

constexpr int UnitPort = 6;
constexpr int Timeout = LiveSystem::Timeout;

IDEVICE *device() { return LiveSystem::device(); }
CLocalDevice *image() { return LiveSystem::image(); }

QByteArray levels(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// The segments a meter shows lit, bottom first, as the colours drawn.
QList<QRgb> litSegments(QSegmentedLevelBar *bar)
{
    const QImage img = bar->grab().toImage();
    QList<QRgb> lit;
    const int n = bar->m_max - bar->m_min;
    const int pitch = bar->m_segHeight + bar->m_gap;
    for (int i = 0; i < n; ++i) {
        const int y = (n - 1 - i) * pitch + 1 + bar->m_segHeight / 2;
        const QRgb c = img.pixel(bar->width() / 2, y) | 0xFF000000u;
        if (c != qRgb(0, 0, 0))
            lit.append(c);
    }
    return lit;
}

QList<QRgb> expectedLit(int count)
{
    QList<QRgb> out;
    for (int i = 1; i <= count; ++i)
        out.append(i <= 5 ? QColor(Qt::green).rgb() : i == 6 ? QColor(Qt::yellow).rgb()
                                                             : QColor(Qt::red).rgb());
    return out;
}


// Where a slider's handle is drawn now.
QRect handleRect(QSlider *s)
{
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    opt.upsideDown = !s->invertedAppearance();
    opt.subControls = QStyle::SC_All;
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}

// Pixels of a widget lighter than the spin boxes' background and frame:
// the digits, when they are drawn in the readable colour.
int lightPixels(QWidget *w)
{
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) > 160 && qGreen(c) > 160 && qBlue(c) > 160)
                ++n;
        }
    return n;
}

// The two strips as the device page holds them (input B created first),
// under the application style sheet, ticked by hand so that "within one
// tick" means exactly that. `writes` sees every input gain notification.
struct Strips
{
    QWidget host;
    CWidgetInGain *b;
    CWidgetInGain *a;
    RecordingObserver writes;

    Strips()
    {
        CStartUp::loadStyleSheet(&host);
        host.resize(200, 200);
        b = new CWidgetInGain(&host);
        b->m_input = 1;
        b->setGeometry(70, 10, 60, 170);
        a = new CWidgetInGain(&host);
        a->m_input = 0;
        a->setGeometry(10, 10, 60, 170);
        device()->addDispWidget(&writes);
        device()->notifyRefresh(CommandCode::RefreshAll, 0, 0);
        host.show();
        writes.calls.clear();
    }
    ~Strips() { device()->removeDispWidget(&writes); }

    Strips(const Strips &) = delete;
    Strips &operator=(const Strips &) = delete;

    CWidgetInGain *strip(int in) const { return in == 0 ? a : b; }
    static void tick() { device()->notifyTimeOut(); }

    // setInGain calls for input `in` since the last clear (the input link
    // is off, so each call notifies once, for its own input).
    int writesTo(int in) const
    {
        int n = 0;
        for (const RecordingObserver::Call &c : writes.calls)
            n += std::get<0>(c) == CommandCode::InGain && std::get<1>(c) == in ? 1 : 0;
        return n;
    }
};

} // namespace

class TestInputPanels : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveSystem> m_sys;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<ModalWatcher> m_modals;

    CWidgetDevice *page() const { return m_window->widget; }
    CWidgetLevelBars *meters() const { return page()->widgetLevelBars; }

    void openWindow()
    {
        m_window = LiveSystem::shownMainWindow();
        QVERIFY(m_window);
    }

    QList<int> meterValues() const
    {
        QList<int> out;
        for (int i = 0; i < CWidgetLevelBars::MeterCount; ++i)
            out.append(meters()->meter(i)->m_value);
        return out;
    }

private slots:
    void initTestCase()
    {
        initResources();
        CStartUp::setUpApplication();
        m_sys = std::make_unique<LiveSystem>(UnitPort);
        QVERIFY(m_sys->emu.isValid());
    }

    void cleanupTestCase() { m_sys.reset(); }

    void init() { m_modals = std::make_unique<ModalWatcher>(); }

    void cleanup()
    {
        m_sys->reset();
        m_window.reset();
        m_modals.reset();
    }

    // ---- level meters ----------------------------------------------------

    void metersOnThePage()
    {
        openWindow();
        QCOMPARE(meters()->objectName(), QStringLiteral("widgetLevelBars"));
        QCOMPARE(meters()->geometry(), QRect(618, 233, 151, 66));
        const char *const names[6] = {"levelBar_in1",  "levelBar_in2",  "levelBar_out1",
                                      "levelBar_out2", "levelBar_out3", "levelBar_out4"};
        const int xs[6] = {22, 43, 64, 85, 106, 128};
        for (int i = 0; i < 6; ++i) {
            QSegmentedLevelBar *bar = meters()->meter(i);
            QCOMPARE(bar->objectName(), QLatin1String(names[i]));
            QCOMPARE(bar->geometry(), QRect(xs[i], 6, 10, 54));
            QCOMPARE(bar->minimumSize(), QSize(10, 54));
            QCOMPARE(bar->maximumSize(), QSize(10, 54));
            QCOMPARE(bar->m_min, 0);
            QCOMPARE(bar->m_max, 7);
            QCOMPARE(bar->m_value, 0);
            QCOMPARE(int(bar->m_colorStops.size()), 3);
            QCOMPARE(bar->m_colorStops.at(0)->value, 5);
            QCOMPARE(bar->m_colorStops.at(0)->rgba, QColor(Qt::green).rgba());
            QCOMPARE(bar->m_colorStops.at(1)->value, 6);
            QCOMPARE(bar->m_colorStops.at(1)->rgba, QColor(Qt::yellow).rgba());
            QCOMPARE(bar->m_colorStops.at(2)->value, 7);
            QCOMPARE(bar->m_colorStops.at(2)->rgba, QColor(Qt::red).rgba());
            QVERIFY(litSegments(bar).isEmpty());
        }
        // Six meters and no more: outputs 4 and 5 have none.
        QCOMPARE(int(meters()->findChildren<QSegmentedLevelBar *>().size()), 6);
    }

    // The divider counts every tick, online or not; a request goes out on
    // every fifth tick, but only while connected and polling.
    void pollingCadence()
    {
        RecordingObserver ticks;   // first observer: counts every tick before the meters do
        const Registered first(&ticks);
        openWindow();

        struct Due
        {
            int tick;
            bool canSend;
        };
        QList<Due> dues;
        connect(meters(), &CWidgetLevelBars::notifyLevelsDue, this, [&]() {
            dues.append({ticks.ticks, device()->isConnected() > 0 && device()->isLevelPollEnabled()});
        });

        // Offline: due on ticks 5, 10, 15, nothing on the line.
        QTRY_VERIFY_WITH_TIMEOUT(dues.size() >= 3, Timeout);
        QCOMPARE(dues.at(0).tick, 5);
        QCOMPARE(dues.at(1).tick, 10);
        QCOMPARE(dues.at(2).tick, 15);
        QCOMPARE(m_sys->emu.requestCount(CC::GetLevels), 0);

        // Connected: one request per due while polling is on; the connect
        // job itself keeps polling off until it has ended.
        QVERIFY(m_sys->connectUnit());
        const int connectedAt = ticks.ticks;
        const int before = int(dues.size());
        QTRY_VERIFY_WITH_TIMEOUT(dues.size() >= before + 4, Timeout);
        const int firstAfter = dues.at(before).tick;
        QVERIFY2(firstAfter > connectedAt && firstAfter <= connectedAt + 5,
                 "the first request after the connect comes within five ticks");
        for (int i = 1; i < dues.size(); ++i)
            QCOMPARE(dues.at(i).tick - dues.at(i - 1).tick, 5);
        for (int i = before; i < dues.size(); ++i)
            QVERIFY(dues.at(i).canSend);

        // Polling off: dues go on, requests stop.
        device()->setLevelPollEnabled(0);
        const int offAt = int(dues.size());
        QTRY_VERIFY_WITH_TIMEOUT(dues.size() >= offAt + 2, Timeout);
        g_pSystem->waitIdle();
        int expected = 0;
        for (const Due &d : dues)
            expected += d.canSend ? 1 : 0;
        QVERIFY(expected >= 4);
        QCOMPARE(m_sys->emu.requestCount(CC::GetLevels), expected);
    }

    void levelsShown_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("lit");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("5") << 5 << 5;
        QTest::newRow("7") << 7 << 7;
        QTest::newRow("9") << 9 << 7;
        QTest::newRow("127") << 127 << 7;
    }

    void levelsShown()
    {
        QFETCH(int, byte);
        QFETCH(int, lit);
        openWindow();
        QVERIFY(m_sys->connectUnit());

        // From three lit segments everywhere, so that a 0 is seen arriving.
        m_sys->emu.setLevels(levels({3, 3, 3, 3, 3, 3, 3, 3}));
        QTRY_COMPARE_WITH_TIMEOUT(meterValues(), QList<int>(6, 3), Timeout);
        m_sys->emu.setLevels(QByteArray(8, char(byte)));
        QTRY_COMPARE_WITH_TIMEOUT(image()->inLevel(0) == byte && image()->outLevel(5) == byte, true,
                                  Timeout);
        QCOMPARE(meterValues(), QList<int>(6, lit));
        for (int i = 0; i < CWidgetLevelBars::MeterCount; ++i)
            QCOMPARE(litSegments(meters()->meter(i)), expectedLit(lit));
    }

    // Inputs 0, 1 and outputs 0 to 3, in this order; outputs 4 and 5 are
    // stored but shown nowhere.
    void meterOrderAndHiddenOutputs()
    {
        openWindow();
        QVERIFY(m_sys->connectUnit());
        m_sys->emu.setLevels(levels({1, 2, 3, 4, 5, 6, 7, 7}));
        QTRY_COMPARE_WITH_TIMEOUT(meterValues(), (QList<int>{1, 2, 3, 4, 5, 6}), Timeout);
        m_sys->emu.setLevels(levels({0, 0, 0, 0, 0, 0, 7, 7}));
        QTRY_COMPARE_WITH_TIMEOUT(meterValues(), QList<int>(6, 0), Timeout);
        QCOMPARE(image()->outLevel(4), 7);
        QCOMPARE(image()->outLevel(5), 7);
        for (int i = 0; i < CWidgetLevelBars::MeterCount; ++i)
            QVERIFY(litSegments(meters()->meter(i)).isEmpty());
    }

    // A disconnection drops all six at once, within its own notification.
    void disconnectClears()
    {
        openWindow();
        QVERIFY(m_sys->connectUnit());
        m_sys->emu.setLevels(levels({5, 5, 5, 5, 5, 5, 5, 5}));
        QTRY_COMPARE_WITH_TIMEOUT(meterValues(), QList<int>(6, 5), Timeout);

        RecordingObserver after;
        QList<QList<int>> atDisconnect;
        after.onRefresh = [&](int cmd, int, int) {
            if (cmd == CC::Disconnect)
                atDisconnect.append(meterValues());
        };
        const Registered last(&after);
        QVERIFY(m_sys->disconnectUnit());
        QCOMPARE(atDisconnect, QList<QList<int>>{QList<int>(6, 0)});
        QCOMPARE(image()->inLevel(0), 5);   // the image keeps the last levels
        for (int i = 0; i < CWidgetLevelBars::MeterCount; ++i)
            QVERIFY(litSegments(meters()->meter(i)).isEmpty());
    }

    // ---- input gain strips -----------------------------------------------

    void stripsOnThePage()
    {
        openWindow();
        CWidgetInGain *a = page()->widgetInGain1;
        CWidgetInGain *b = page()->widgetInGain2;
        QCOMPARE(a->m_input, 0);
        QCOMPARE(b->m_input, 1);
        QCOMPARE(a->geometry(), QRect(664, 57, 60, 170));
        QCOMPARE(b->geometry(), QRect(724, 57, 60, 170));
        for (CWidgetInGain *s : {a, b}) {
            QVERIFY(dynamic_cast<COutGainSpinBox *>(s->spbxInGain));
            QCOMPARE(s->spbxInGain->geometry(), QRect(0, 23, 51, 12));
            QCOMPARE(s->spbxInGain->buttonSymbols(), QAbstractSpinBox::NoButtons);
            QVERIFY(!s->spbxInGain->keyboardTracking());
            QCOMPARE(s->spbxInGain->suffix(), QStringLiteral(" dB"));
            QCOMPARE(s->spbxInGain->minimum(), 0);
            QCOMPARE(s->spbxInGain->maximum(), 92);
            QCOMPARE(s->sldrInGain->geometry(), QRect(10, 36, 24, 130));
            QCOMPARE(s->sldrInGain->orientation(), Qt::Vertical);
            QCOMPARE(s->sldrInGain->minimum(), 0);
            QCOMPARE(s->sldrInGain->maximum(), 92);
            QCOMPARE(s->sldrInGain->value(), 80);
            QCOMPARE(s->spbxInGain->value(), 80);
            QCOMPARE(s->spbxInGain->text(), QStringLiteral("0.0 dB"));
        }
    }

    void pageStripsDriveTheirInput_data()
    {
        QTest::addColumn<int>("in");
        QTest::newRow("left strip, input A") << 0;
        QTest::newRow("right strip, input B") << 1;
    }

    // Moving a strip on the page sets its own input on the unit, the other
    // one not at all.
    void pageStripsDriveTheirInput()
    {
        QFETCH(int, in);
        QVERIFY(m_sys->connectUnit());
        openWindow();
        LiveSystem::settle();
        m_sys->emu.clearLog();
        CWidgetInGain *left = page()->widgetInGain1;
        CWidgetInGain *right = page()->widgetInGain2;
        QVERIFY(left->x() < right->x());
        QSlider *slider = (in == 0 ? left : right)->sldrInGain;
        const int start = slider->value();
        slider->setFocus();
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(slider, Qt::Key_Up);
        const int moved = slider->value();
        QVERIFY(moved != start);
        device()->notifyTimeOut();
        QTRY_VERIFY_WITH_TIMEOUT(m_sys->emu.requestCount(CC::InGain) > 0, Timeout);
        LiveSystem::settle();
        QList<QByteArray> gains;
        for (const CUnitEmulator::Request &r : m_sys->emu.requests())
            if (r.cmd == CC::InGain)
                gains.append(r.data);
        QCOMPARE(gains, QList<QByteArray>{(QByteArray(1, char(in)) + char(moved))});
    }

    // Each panel hears a notification in the order the page made it:
    // graph, toolbar, the two output panels, meters, input B, input A; the
    // page itself comes after.
    void observerOrder()
    {
        openWindow();
        QStringList heard;
        auto hear = [&heard](QObject *panel) {
            return [&heard, panel](int cmd, int, int) {
                if (cmd == CC::CurrentOutCh)
                    heard.append(panel->objectName());
            };
        };
        CWidgetGraph *graph = page()->widgetGraph;
        connect(graph, &CWidgetGraph::notifyRefresh, this, hear(graph));
        CWidgetButtons *bar = page()->widgetButtons;
        connect(bar, &CWidgetButtons::notifyRefresh, this, hear(bar));
        for (QWidget *w : {page()->widgetOut1, page()->widgetOut2}) {
            auto *out = qobject_cast<CWidgetOutChannel *>(w);
            QVERIFY(out);
            connect(out, &CWidgetOutChannel::notifyRefresh, this, hear(out));
        }
        connect(meters(), &CWidgetLevelBars::notifyRefresh, this, hear(meters()));
        connect(page()->widgetInGain2, &CWidgetInGain::notifyRefresh, this, hear(page()->widgetInGain2));
        connect(page()->widgetInGain1, &CWidgetInGain::notifyRefresh, this, hear(page()->widgetInGain1));
        RecordingObserver after;
        after.onRefresh = [&heard](int cmd, int, int) {
            if (cmd == CC::CurrentOutCh)
                heard.append(QStringLiteral("later observer"));
        };
        const Registered last(&after);
        device()->setCurrentOutCh(1);
        QCOMPARE(heard, (QStringList{"widgetGraph", "widgetButtons", "widgetOut1", "widgetOut2",
                                     "widgetLevelBars", "widgetInGain2", "widgetInGain1", "later observer"}));
    }

    // Two counted changes of 80 from construction, which the first two
    // ticks find equal to the image.
    void startUpSendsNothing()
    {
        Strips s;
        for (int in = 0; in < 2; ++in) {
            QCOMPARE(s.strip(in)->pendingGain().count, 2);
            QCOMPARE(s.strip(in)->pendingGain().value, 80);
        }
        Strips::tick();
        QCOMPARE(s.a->pendingGain().count, 1);
        Strips::tick();
        Strips::tick();
        QCOMPARE(s.a->pendingGain().count, 0);
        QCOMPARE(s.b->pendingGain().count, 0);
        QVERIFY(s.writes.calls.isEmpty());
    }

    void sliderDragWritesOnce_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("offline") << false;
        QTest::newRow("online") << true;
    }

    // However many values a drag passes within one tick, the tick writes
    // the last one, once, and the spin box takes it in that same tick.
    void sliderDragWritesOnce()
    {
        QFETCH(bool, online);
        if (online)
            QVERIFY(m_sys->connectUnit());
        m_sys->emu.clearLog();
        Strips s;
        Strips::tick();
        Strips::tick();
        QSlider *slider = s.a->sldrInGain;
        const int before = slider->value();   // online: what the unit holds
        const int counted = s.a->pendingGain().count;
        QSignalSpy moved(slider, &QSlider::valueChanged);
        const QPoint start = handleRect(slider).center();
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
        for (int dy = 4; dy <= 24; dy += 4)
            QTest::mouseMove(slider, start - QPoint(0, dy));
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 24));
        QVERIFY2(moved.size() >= 3, "the drag passes several values");
        const int last = slider->value();
        QVERIFY(last > before);
        QCOMPARE(s.a->pendingGain().count, counted + int(moved.size()));
        QCOMPARE(s.a->spbxInGain->value(), before);
        QVERIFY(s.writes.calls.isEmpty());

        Strips::tick();
        QCOMPARE(s.writesTo(0), 1);
        QCOMPARE(image()->inGain(0), last);
        QCOMPARE(s.a->spbxInGain->value(), last);
        QCOMPARE(s.writesTo(1), 0);

        // The rest of the counted changes send nothing more.
        for (int i = 0; i < counted + moved.size() + 2; ++i)
            Strips::tick();
        QCOMPARE(s.writesTo(0), 1);
        QCOMPARE(s.a->pendingGain().count, 0);
        if (online) {
            g_pSystem->waitIdle();
            QList<CUnitEmulator::Request> gains;
            for (const CUnitEmulator::Request &r : m_sys->emu.requests())
                if (r.cmd == CC::InGain)
                    gains.append(r);
            QCOMPARE(int(gains.size()), 1);
            QCOMPARE(m_sys->emu.parameter(CC::InGain, 0), QByteArray(1, char(last)));
        }
    }

    void wheelWritesOnce()
    {
        Strips s;
        Strips::tick();
        Strips::tick();
        QSlider *slider = s.b->sldrInGain;
        const QPoint at = handleRect(slider).center();
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(slider, &wheel);
        }
        const int last = slider->value();
        QVERIFY(last < 80);
        QVERIFY(s.writes.calls.isEmpty());
        Strips::tick();
        QCOMPARE(s.writesTo(1), 1);
        QCOMPARE(s.writesTo(0), 0);
        QCOMPARE(image()->inGain(1), last);
        QCOMPARE(s.b->spbxInGain->value(), last);
    }

    void typingCountsOnCommit_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("leaving the field") << "focus";
    }

    // Keyboard tracking is off: a typed value counts once, when it is
    // committed, and the slider follows at the tick that writes it.
    void typingCountsOnCommit()
    {
        QFETCH(QString, commit);
        Strips s;
        Strips::tick();
        Strips::tick();
        QSpinBox *box = s.a->spbxInGain;
        s.host.activateWindow();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("-3.5"));
        QCOMPARE(box->text(), QStringLiteral("-3.5 dB"));
        QCOMPARE(box->value(), 80);
        QCOMPARE(s.a->pendingGain().count, 0);
        Strips::tick();
        QVERIFY(s.writes.calls.isEmpty());

        if (commit == QLatin1String("enter")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &out);
        }
        QCOMPARE(box->value(), 73);
        QCOMPARE(s.a->pendingGain().count, 1);
        QCOMPARE(s.a->sldrInGain->value(), 80);
        Strips::tick();
        QCOMPARE(s.writesTo(0), 1);
        QCOMPARE(image()->inGain(0), 73);
        QCOMPARE(s.a->sldrInGain->value(), 73);
    }

    // With the input link on, moving A also moves both controls of B at
    // the tick that writes; B then counts two changes that send nothing.
    void inputLinkMovesOtherStrip()
    {
        Strips s;
        Strips::tick();
        Strips::tick();
        device()->setInLink(1);
        s.writes.calls.clear();
        s.a->sldrInGain->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(s.a->sldrInGain, Qt::Key_Up);
        QCOMPARE(s.a->sldrInGain->value(), 84);
        QCOMPARE(s.b->sldrInGain->value(), 80);

        Strips::tick();
        QCOMPARE(image()->inGain(0), 84);
        QCOMPARE(image()->inGain(1), 84);
        QCOMPARE(s.b->sldrInGain->value(), 84);
        QCOMPARE(s.b->spbxInGain->value(), 84);
        QCOMPARE(s.a->spbxInGain->value(), 84);
        QCOMPARE(s.b->pendingGain().count, 2);
        // One write from A: its own notification and the partner's.
        QCOMPARE(s.writes.calls, (QList<RecordingObserver::Call>{{CC::InGain, 0, 0}, {CC::InGain, 1, 0}}));

        s.writes.calls.clear();
        for (int i = 0; i < 6; ++i)
            Strips::tick();
        QVERIFY(s.writes.calls.isEmpty());
        QCOMPARE(s.b->pendingGain().count, 0);
    }

    void editThenTheOtherStripOrTheLink_data()
    {
        QTest::addColumn<int>("typed");   // the input typed into, with Enter
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("next"); // "link", or a wheel notch on the other strip
        QTest::newRow("A typed, then the input link") << 0 << "-3" << 74 << "link";
        QTest::newRow("A typed, then a notch on B") << 0 << "-6" << 68 << "notch";
        QTest::newRow("B typed, then a notch on A") << 1 << "-6" << 68 << "notch";
    }

    // On the page, against a unit that keeps its live settings: a gain
    // typed with Enter, then at once, with no tick between, the input link
    // switched on or the other strip's slider moved by one notch. Both
    // reach the unit, once each, and both strips show what the unit holds;
    // a link switched on after an edit of A links B to A's new gain.
    void editThenTheOtherStripOrTheLink()
    {
        QFETCH(int, typed);
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(QString, next);

        const ProgramRecord unitBefore = m_sys->emu.program(0);
        auto restore = qScopeGuard([this, unitBefore] {
            m_sys->emu.setKeepLive(false);
            m_sys->emu.setProgram(0, unitBefore);
        });
        // The unit's live program is the image's reset program.
        ProgramRecord live{};
        for (int b = 0; b < Limits::BlocksPerProgram; ++b)
            image()->progBlock(0, b, live.blocks[b].bytes);
        m_sys->emu.setProgram(0, live);
        m_sys->emu.setKeepLive(true);
        QVERIFY(m_sys->connectUnit());
        const auto page = LiveSystem::activePage();
        QVERIFY(page);
        device()->notifyRefresh(CC::JobRecallProg, 0, 0);
        LiveSystem::settle();
        m_sys->emu.clearLog();
        CWidgetInGain *strips[2] = {page->widgetInGain1, page->widgetInGain2};
        QCOMPARE(strips[0]->m_input, 0);
        QCOMPARE(image()->inGain(0), 80);
        QCOMPARE(image()->inGain(1), 80);

        QSpinBox *box = strips[typed]->spbxInGain;
        QVERIFY(typeIntoBox(box, text));
        QCOMPARE(box->value(), value);

        // What each input should end at.
        int expected[2] = {80, 80};
        expected[typed] = value;
        QList<QByteArray> gains{QByteArray(1, char(typed)) + char(value)};
        if (next == QLatin1String("link")) {
            QTest::mouseClick(page->widgetButtons->btnInLink, Qt::LeftButton);
            QCOMPARE(image()->inLink(), 1);
            expected[1] = value;
        } else {
            const int other = 1 - typed;
            QSlider *slider = strips[other]->sldrInGain;
            const QPoint at = handleRect(slider).center();
            QWheelEvent notch(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(slider, &notch);
            expected[other] = slider->value();
            QVERIFY(expected[other] != 80);
            gains.append(QByteArray(1, char(other)) + char(expected[other]));
        }
        for (int i = 0; i < 4; ++i)
            device()->notifyTimeOut();
        LiveSystem::settle();

        QList<QByteArray> sentGains;
        QList<QByteArray> sentLinks;
        for (const CUnitEmulator::Request &r : m_sys->emu.requests()) {
            if (r.cmd == CC::InGain)
                sentGains.append(r.data);
            if (r.cmd == CC::InLink)
                sentLinks.append(r.data);
        }
        std::sort(gains.begin(), gains.end());
        std::sort(sentGains.begin(), sentGains.end());
        QCOMPARE(sentGains, gains);
        QCOMPARE(sentLinks, next == QLatin1String("link") ? QList<QByteArray>{QByteArray(1, char(1))}
                                                          : QList<QByteArray>{});
        const ProgramRecord unit = m_sys->emu.program(0);
        for (int in = 0; in < 2; ++in) {
            QCOMPARE(int(unit.blocks[Limits::InputBlock].bytes[in]), expected[in]);
            QCOMPARE(image()->inGain(in), expected[in]);
            QCOMPARE(strips[in]->spbxInGain->value(), expected[in]);
            QCOMPARE(strips[in]->sldrInGain->value(), expected[in]);
        }
    }

    void refreshCodes_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("0 refresh all") << int(CC::RefreshAll) << true;
        QTest::newRow("7 input gain of the other input") << int(CC::InGain) << true;
        QTest::newRow("31 preset") << int(CC::RecallPreset) << true;
        QTest::newRow("46 program recalled") << int(CC::JobRecallProg) << true;
        QTest::newRow("45 connect alone") << int(CC::JobConnect) << false;
        QTest::newRow("4 lock") << int(CC::Lock) << false;
        QTest::newRow("8 output gain") << int(CC::OutGain) << false;
        QTest::newRow("35 levels") << int(CC::GetLevels) << false;
    }

    // The strip re-reads its own input, whatever input a notification names.
    void refreshCodes()
    {
        QFETCH(int, cmd);
        QFETCH(bool, reloads);
        Strips s;
        Strips::tick();
        Strips::tick();
        // Change the image behind the strips' back.
        device()->removeDispWidget(s.a);
        image()->setInGain(0, 50);
        device()->addDispWidget(s.a);
        s.writes.calls.clear();

        device()->notifyRefresh(cmd, 1, 0);
        const int shown = reloads ? 50 : 80;
        QCOMPARE(s.a->sldrInGain->value(), shown);
        QCOMPARE(s.a->spbxInGain->value(), shown);
        QCOMPARE(s.a->pendingGain().count, reloads ? 2 : 0);
        Strips::tick();
        Strips::tick();
        QCOMPARE(s.writesTo(0), 0);   // the image already holds what is shown
        if (reloads) {
            // Equal already: a second notification changes nothing.
            device()->notifyRefresh(cmd, 1, 0);
            QCOMPARE(s.a->pendingGain().count, 0);
        }
    }

    void lockTypes_data()
    {
        QTest::addColumn<int>("lock");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("readable");
        QTest::newRow("0 unlocked") << 0 << true << true;
        QTest::newRow("1 changes only") << 1 << false << true;
        QTest::newRow("2 changes and view") << 2 << false << false;
        QTest::newRow("3 changes and mutes") << 3 << false << true;
        QTest::newRow("4 everything") << 4 << false << false;
    }

    // Locked, both controls are disabled; under 2 and 4 the value is drawn
    // in the box's background colour. Unlocking gives both back.
    void lockTypes()
    {
        QFETCH(int, lock);
        QFETCH(bool, enabled);
        QFETCH(bool, readable);
        Strips s;
        QVERIFY(lightPixels(s.a->spbxInGain) > 0);

        image()->setLockType(lock, nullptr);
        for (int in = 0; in < 2; ++in) {
            CWidgetInGain *strip = s.strip(in);
            QCOMPARE(strip->sldrInGain->isEnabled(), enabled);
            QCOMPARE(strip->spbxInGain->isEnabled(), enabled);
            QCOMPARE(strip->spbxInGain->styleSheet(),
                     QLatin1String(readable ? " QSpinBox#spbxInGain{ color:rgb(208,208,208); } "
                                            : " QSpinBox#spbxInGain{ color:rgb(90,90,90); } "));
            QCOMPARE(lightPixels(strip->spbxInGain) > 0, readable);
            QCOMPARE(strip->spbxInGain->value(), 80);
        }

        image()->setLockType(0, nullptr);
        for (int in = 0; in < 2; ++in) {
            QVERIFY(s.strip(in)->sldrInGain->isEnabled());
            QVERIFY(s.strip(in)->spbxInGain->isEnabled());
            QVERIFY(lightPixels(s.strip(in)->spbxInGain) > 0);
        }
    }

    // 45 restyles by the lock type but neither reloads nor enables; the
    // recall that ends a connect (46, before 45) reloads.
    void connectResultRestylesOnly()
    {
        Strips s;
        device()->removeDispWidget(s.a);
        image()->setLockType(2, nullptr);
        image()->setInGain(0, 60);
        device()->addDispWidget(s.a);

        device()->notifyRefresh(CC::JobConnect, 1, 0);
        QCOMPARE(lightPixels(s.a->spbxInGain), 0);
        QCOMPARE(s.a->sldrInGain->value(), 80);
        QCOMPARE(s.a->spbxInGain->value(), 80);
        QVERIFY(s.a->sldrInGain->isEnabled());

        device()->notifyRefresh(CC::JobRecallProg, 0, 0);
        QCOMPARE(s.a->sldrInGain->value(), 60);
        QCOMPARE(s.a->spbxInGain->value(), 60);
    }

    // A unit locked at 4 hides and disables both strips after a connect.
    void lockedUnitAfterConnect()
    {
        openWindow();
        m_sys->emu.setLock(4, QByteArray(4, ' '));
        QVERIFY(m_sys->connectUnit());
        for (CWidgetInGain *strip : {page()->widgetInGain1, page()->widgetInGain2}) {
            QVERIFY(!strip->sldrInGain->isEnabled());
            QVERIFY(!strip->spbxInGain->isEnabled());
            QCOMPARE(lightPixels(strip->spbxInGain), 0);
        }
    }
};

QTEST_MAIN(TestInputPanels)
#include "tst_inputpanels.moc"
