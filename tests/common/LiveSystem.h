#pragma once

#include "CRemoteDevice.h"
#include "CUnitEmulator.h"
#include "CVR730K.h"
#include "IDEVICE.h"
#include "ISerialPort.h"
#include "ProtocolFrame.h"
#include "RecordingObserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

// The application's root object, as main creates it, with a unit emulator
// on a pseudo-terminal as serial port `port`. Create it once per test
// program (initTestCase), after the QApplication.
struct LiveSystem
{
    static constexpr int Timeout = 20000;

    CUnitEmulator emu;
    const int port;

    explicit LiveSystem(int unitPort = 2) : port(unitPort)
    {
        ProtocolFrame::setWaitScale(0.1);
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
    static bool runToEnd(Fn fn)
    {
        RecordingObserver watch;
        device()->addDispWidget(&watch);
        fn();
        QDeadlineTimer deadline(Timeout);
        while (!deadline.hasExpired() && (watch.enables.isEmpty() || watch.enables.last() != 1))
            QTest::qWait(5);
        device()->removeDispWidget(&watch);
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        return !watch.enables.isEmpty() && watch.enables.last() == 1;
    }

    // Opens the main serial port on the emulator and runs the connect job.
    bool connectUnit()
    {
        ISerialPort *serial = g_pSystem->m_pSerialPort;
        serial->setPort(port);
        serial->open();
        return runToEnd([] { device()->setConnected(1); }) && device()->isConnected() > 0;
    }

    bool disconnectUnit()
    {
        if (device()->isConnected() == 0)
            return true;
        const bool ok = runToEnd([] { device()->setConnected(0); });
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
