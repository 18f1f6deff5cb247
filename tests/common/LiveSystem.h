#pragma once

#include "CMainWindow.h"
#include "CRemoteDevice.h"
#include "CStartUp.h"
#include "CUnitEmulator.h"
#include "CVR730K.h"
#include "CWidgetDevice.h"
#include "IDEVICE.h"
#include "ISerialPort.h"
#include "ProtocolFrame.h"
#include "RecordingObserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <memory>

// The application's root object, as main creates it, with a unit emulator
// on a pseudo-terminal as serial port `port`; the protocol's waits scaled
// by waitScale, and jobTimeout the bound on the connect and disconnect
// jobs. The emulator's answers stand on the line before the protocol reads
// (see CUnitEmulator), so a short wait costs no reply on a busy machine;
// only faults the test injects make attempts fail. Create it once per test
// program (initTestCase), after the QApplication.
struct LiveSystem
{
    static constexpr int Timeout = 20000;

    CUnitEmulator emu;
    const int port;
    const int timeout;

    explicit LiveSystem(int unitPort = 2, double waitScale = 0.1, int jobTimeout = Timeout)
        : port(unitPort), timeout(jobTimeout)
    {
        ProtocolFrame::setWaitScale(waitScale);
        CUnitEmulator::routePorts({{port, &emu}});
        g_pSystem = new CVR730K;
    }

    ~LiveSystem()
    {
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        delete g_pSystem;
        g_pSystem = nullptr;
        CUnitEmulator::clearRoutes();
        ProtocolFrame::setWaitScale(1.0);
    }

    LiveSystem(const LiveSystem &) = delete;
    LiveSystem &operator=(const LiveSystem &) = delete;

    static IDEVICE *device() { return g_pSystem->m_pDevice; }
    static CLocalDevice *image() { return g_pSystem->remoteDevice()->model(); }

    // Runs a job-like call and waits until the device has handed input
    // back (every job ends with notifyEnable(1)), then for the protocol.
    template <typename Fn>
    static bool runToEnd(Fn fn, int timeout = Timeout)
    {
        RecordingObserver watch;
        device()->addDispWidget(&watch);
        fn();
        QDeadlineTimer deadline(timeout);
        while (!deadline.hasExpired() && (watch.enables.isEmpty() || watch.enables.last() != 1))
            QTest::qWait(5);
        device()->removeDispWidget(&watch);
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        return !watch.enables.isEmpty() && watch.enables.last() == 1;
    }

    // The main window as main shows it; null when it never got exposed.
    static std::unique_ptr<CMainWindow> shownMainWindow()
    {
        auto window = std::make_unique<CMainWindow>();
        CStartUp::prepare(*window);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    // The device page on its own, under the application's style sheet and
    // shown as the active window, so the keys reach its focus; null when it
    // never got there. Its panels are ticked by hand.
    static std::unique_ptr<CWidgetDevice> activePage()
    {
        auto page = std::make_unique<CWidgetDevice>();
        CStartUp::loadStyleSheet(page.get());
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            return nullptr;
        page->activateWindow();
        if (!QTest::qWaitForWindowActive(page.get()))
            return nullptr;
        return page;
    }

    // Drains the protocol threads and applies every outcome they reported,
    // `rounds` times over (an outcome may queue more work).
    static void settle(int rounds = 2)
    {
        for (int i = 0; i < rounds; ++i) {
            g_pSystem->waitIdle();
            QCoreApplication::processEvents();
        }
    }

    // Opens the main serial port on the emulator and runs the connect job.
    bool connectUnit()
    {
        ISerialPort *serial = g_pSystem->m_pSerialPort;
        serial->setPort(port);
        if (!serial->open())
            return false;
        return runToEnd([] { device()->setConnected(1); }, timeout) && device()->isConnected() > 0;
    }

    bool disconnectUnit()
    {
        if (device()->isConnected() == 0)
            return true;
        const bool ok = runToEnd([] { device()->setConnected(0); }, timeout);
        g_pSystem->m_pSerialPort->close();
        return ok && device()->isConnected() == 0;
    }

    // Back to the state after start-up: offline, unlocked, defaults.
    void reset()
    {
        disconnectUnit();
        g_pSystem->m_pSerialPort->close();
        image()->resetDevice();
        image()->setConnected(0);
        image()->setLockType(0, nullptr);
        image()->setInLink(0);
        image()->setLevelPollEnabled(0);
        emu.setAnswering(true);
        emu.setRefuseLock(false);
        emu.setCheckPassword(false);
        emu.setLock(0, QByteArray(4, ' '));
        emu.clearFaults();
        emu.clearLog();
    }
};

// Registers an observer with the device for the scope, also when a check
// fails early.
struct Registered
{
    IDEVICE *const dev;
    IDISPWIDGET *const observer;
    explicit Registered(IDISPWIDGET *o, IDEVICE *d = LiveSystem::device()) : dev(d), observer(o)
    {
        dev->addDispWidget(o);
    }
    ~Registered() { dev->removeDispWidget(observer); }
    Registered(const Registered &) = delete;
    Registered &operator=(const Registered &) = delete;
};
