// The level meters and the input gain strips of the device page.
// The meters run inside the main window with its real 150 ms ticks
// against the unit emulator on a pseudo-terminal.
#include "CMainWindow.h"
#include "CStartUp.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetLevelBars.h"
#include "CommandCode.h"
#include "LiveSystem.h"
#include "ModalWatcher.h"
#include "QSegmentedLevelBar.h"
#include "Resources.h"

#include <QtTest>

#include <memory>

namespace CC = CommandCode;

namespace {

constexpr int UnitPort = 6;
constexpr int Timeout = LiveSystem::Timeout;

IDEVICE *device() { return LiveSystem::device(); }
CLocalDevice *image() { return LiveSystem::image(); }

// Registers an observer for the scope, also when a check fails early.
struct Registered
{
    IDISPWIDGET *observer;
    explicit Registered(IDISPWIDGET *o) : observer(o) { device()->addDispWidget(o); }
    ~Registered() { device()->removeDispWidget(observer); }
    Registered(const Registered &) = delete;
    Registered &operator=(const Registered &) = delete;
};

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
        m_window = std::make_unique<CMainWindow>();
        CStartUp::prepare(*m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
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
};

QTEST_MAIN(TestInputPanels)
#include "tst_inputpanels.moc"
