// The application's window, offscreen, connected to a unit emulator that
// ends mid-session: the unit falls silent, or its line goes away as when
// an adapter is pulled or the runner is killed. The window shows it, keeps
// the user's edits, and connects again once the unit is back at the same
// path.
#include "CMainWindow.h"
#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CStartUp.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetLevelBars.h"
#include "CWidgetStatus.h"
#include "CommandCode.h"
#include "IPROTOCOL.h"
#include "LiveSystem.h"
#include "MessageLog.h"
#include "ModalWatcher.h"
#include "QSegmentedLevelBar.h"
#include "Resources.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace CC = CommandCode;

namespace {

constexpr int UnitPort = 3;
constexpr int Timeout = LiveSystem::Timeout;

IDEVICE *device() { return LiveSystem::device(); }

// Keeps a copy of every report of the unit's protocol while it lives.
struct ProtocolReports : MessageLog
{
    ProtocolReports() { g_pSystem->m_pProtocol->addEventHandler(this); }
    ~ProtocolReports()
    {
        g_pSystem->waitIdle();
        g_pSystem->m_pProtocol->removeEventHandler(this);
    }

    bool answered(int cmd) const
    {
        const QList<ProtocolMessage> reports = all();
        return std::any_of(reports.cbegin(), reports.cend(),
                           [cmd](const ProtocolMessage &m) { return m.cmd == cmd && !m.failed; });
    }

    // The failed reports at the end, in a row, and how many of them were
    // level requests.
    int trailingFailures(int *levelRequests) const
    {
        const QList<ProtocolMessage> reports = all();
        int n = 0;
        *levelRequests = 0;
        for (auto it = reports.crbegin(); it != reports.crend() && it->failed; ++it) {
            ++n;
            *levelRequests += it->cmd == CC::GetLevels;
        }
        return n;
    }
};

} // namespace

class TestUiUnitLost : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveSystem> m_sys;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<ModalWatcher> m_modals;
    QTemporaryDir m_dir;
    // Where the search finds the unit, as the runner's link in /dev.
    QString m_link;

    CWidgetButtons *toolbar() const { return m_window->widget->widgetButtons; }
    CWidgetLevelBars *meters() const { return m_window->widget->widgetLevelBars; }
    QString statusText() const { return toolbar()->widgetStatus->text(); }
    QAction *searchAction() const { return toolbar()->deviceMenu()->actions().value(0); }

    bool linkTo(const CUnitEmulator &unit)
    {
        QFile::remove(m_link);
        return QFile::link(unit.devicePath(), m_link);
    }

    void clickConnect(const QString &expected)
    {
        QTest::mouseClick(toolbar()->btnConnect, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), expected, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
    }

private slots:
    void initTestCase()
    {
        initResources();
        CStartUp::setUpApplication();
        QVERIFY(m_dir.isValid());
        m_link = m_dir.filePath("ttyUSB0");
        // Every reply arrives within its full wait; only waits for a unit
        // that does not answer run out.
        m_sys = std::make_unique<LiveSystem>(UnitPort, 1.0);
        const QString link = m_link;
        CSerialPortNames::setResolver([link](int n) { return n == UnitPort ? link : QString(); });
    }

    void cleanupTestCase()
    {
        m_sys.reset();
    }

    void unitEndsMidSession_data()
    {
        QTest::addColumn<bool>("lineGoes");
        QTest::newRow("unit falls silent") << false;
        QTest::newRow("line goes away") << true;
    }

    void unitEndsMidSession()
    {
        QFETCH(bool, lineGoes);
        auto unit = std::make_unique<CUnitEmulator>();
        QVERIFY(unit->isValid());
        unit->setKeepLive(true);
        unit->setLevels(QByteArray::fromHex("0707050504040000"));
        QVERIFY(linkTo(*unit));

        m_modals = std::make_unique<ModalWatcher>();
        m_window = LiveSystem::shownMainWindow();
        QVERIFY(m_window);
        ProtocolReports reports;
        searchAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Device Searched on Port 3"),
                                  Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        clickConnect(QStringLiteral("Device Connected!"));
        QVERIFY(device()->isConnected() > 0);

        // Edits that reach the unit, and the meters moving.
        device()->setOutGain(1, 40);
        device()->setOutDelay(2, 123);
        device()->setInGain(0, 50);
        QTRY_COMPARE_WITH_TIMEOUT(unit->parameter(CC::InGain, 0), QByteArray(1, char(50)), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(meters()->meter(0)->m_value, 7, Timeout);
        QCOMPARE(meters()->meter(4)->m_value, 4);
        // The unit takes the last edit before its answer is read back; on a
        // busy machine that answer may still be on its way, and would then
        // be lost with the line and counted below.
        QTRY_VERIFY_WITH_TIMEOUT(reports.answered(CC::InGain), Timeout);

        reports.clear();
        ProgramRecord kept {};
        if (lineGoes) {
            kept = unit->program(0);
            unit.reset();
        } else {
            unit->setAnswering(false);
        }

        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Device Connection Lost!"), Timeout);
        int levelRequests = 0;
        QCOMPARE(reports.trailingFailures(&levelRequests), CRemoteDevice::LostAfterUnanswered);
        QCOMPARE(levelRequests, CRemoteDevice::LostAfterUnanswered);

        // Offline, as after a disconnection, without a message box.
        QCOMPARE(device()->isConnected(), 0);
        QVERIFY(!toolbar()->btnConnect->isChecked());
        QVERIFY(searchAction()->isEnabled());
        QVERIFY(!g_pSystem->m_pSerialPort->isOpen());
        for (int i = 0; i < CWidgetLevelBars::MeterCount; ++i)
            QCOMPARE(meters()->meter(i)->m_value, 0);
        QVERIFY(!m_window->widget->isInputBlocked());
        QCOMPARE(m_modals->messageTexts(), QStringList{"CONNECT SUCCESSFUL"});
        QVERIFY(QDir(CSerialPortLock::lockDir()).entryList(QDir::Files).isEmpty());
        // The image keeps what the user set.
        QCOMPARE(device()->outGain(1), 40);
        QCOMPARE(device()->outDelay(2), 123);
        QCOMPARE(device()->inGain(0), 50);

        // Nothing more goes out while the ticks go on.
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        const int reported = reports.count();
        RecordingObserver ticks;
        {
            const Registered registered(&ticks);
            QTRY_VERIFY_WITH_TIMEOUT(ticks.ticks >= 2 * CWidgetLevelBars::TicksPerRequest, Timeout);
        }
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), reported);
        if (!lineGoes)
            QCOMPARE(unit->requestCount(CC::Disconnect), 0);

        // The unit back at the same path: connect connects as usual.
        if (lineGoes) {
            unit = std::make_unique<CUnitEmulator>();
            QVERIFY(unit->isValid());
            unit->setProgram(0, kept);
            unit->setKeepLive(true);
            unit->setLevels(QByteArray::fromHex("0707050504040000"));
            QVERIFY(linkTo(*unit));
        } else {
            unit->setAnswering(true);
        }
        clickConnect(QStringLiteral("Device Connected!"));
        QCOMPARE(m_modals->messageTexts(),
                 (QStringList{"CONNECT SUCCESSFUL", "CONNECT SUCCESSFUL"}));
        QVERIFY(device()->isConnected() > 0);
        QVERIFY(toolbar()->btnConnect->isChecked());
        QVERIFY(!searchAction()->isEnabled());
        QVERIFY(g_pSystem->m_pSerialPort->isOpen());
        QVERIFY(unit->isConnected());
        QCOMPARE(device()->outGain(1), 40);
        QCOMPARE(device()->outDelay(2), 123);
        QCOMPARE(device()->inGain(0), 50);
        QTRY_COMPARE_WITH_TIMEOUT(meters()->meter(0)->m_value, 7, Timeout);

        clickConnect(QStringLiteral("Disconnected!"));
        QVERIFY(!unit->isConnected());
    }

    void cleanup()
    {
        if (m_window && device()->isConnected() > 0) {
            device()->setConnected(0);
            QTRY_VERIFY_WITH_TIMEOUT(device()->isConnected() == 0, Timeout);
        }
        LiveSystem::settle();
        m_window.reset();
        m_modals.reset();
        g_pSystem->m_pSerialPort->close();
        LiveSystem::image()->resetDevice();
    }
};

QTEST_MAIN(TestUiUnitLost)
#include "tst_ui_unitlost.moc"
