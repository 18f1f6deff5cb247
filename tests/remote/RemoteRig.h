#pragma once

#include "CProtocol.h"
#include "CRemoteDevice.h"
#include "CUnitEmulator.h"
#include "CWinSerialPort.h"
#include "CommandCode.h"
#include "MessageLog.h"
#include "ProgramBytes.h"
#include "ProtocolFrame.h"
#include "RecordingObserver.h"
#include "StatusLog.h"

#include <QList>
#include <QtTest>

inline QByteArray bytesOf(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// The remote device wired as in the application: emulator on a
// pseudo-terminal, the serial port on port 1, the protocol thread, and the
// hand-over to this thread's event loop.
struct RemoteRig
{
    static constexpr int Timeout = 30000;
    static constexpr double WaitScale = 0.25;

    CUnitEmulator emu;
    CWinSerialPort port;
    CProtocol protocol;
    CRemoteDevice dev;
    RecordingObserver obs;
    StatusLog status;
    MessageLog log;

    RemoteRig()
    {
        ProtocolFrame::setWaitScale(WaitScale);
        CUnitEmulator::routePorts({{1, &emu}});
        port.setPort(1);
        port.open();
        protocol.setSerialPort(&port);
        dev.setProtocol(&protocol);
        protocol.addEventHandler(&dev);
        protocol.addEventHandler(&log);
        dev.setDeviceAddress(1);
        dev.addDispWidget(&obs);
        dev.setCommStatus(&status);
    }

    ~RemoteRig()
    {
        protocol.wait();
        QCoreApplication::processEvents();
        CUnitEmulator::clearRoutes();
        ProtocolFrame::setWaitScale(1.0);
    }

    bool seen(int cmd) const
    {
        for (const RecordingObserver::Call &c : obs.calls)
            if (std::get<0>(c) == cmd)
                return true;
        return false;
    }

    bool seen(int cmd, int arg1, int arg2) const
    {
        return obs.calls.contains(RecordingObserver::Call(cmd, arg1, arg2));
    }

    // Waits until the protocol is idle and every outcome has been applied.
    bool settle()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < Timeout) {
            if (protocol.wait(10)) {
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                if (protocol.wait(0))
                    return true;
            }
            QCoreApplication::processEvents();
        }
        return false;
    }

    // Requests of cmd the unit has seen, once it has seen `expected` of
    // them or the time-out has passed: an unanswered last attempt may still
    // be on its way to the unit when the protocol has gone idle.
    int requestsSeen(int cmd, int expected) const
    {
        emu.waitForRequests(expected, Timeout, cmd);
        return emu.requestCount(cmd);
    }

    void clearLogs()
    {
        obs.calls.clear();
        obs.enables.clear();
        status.texts.clear();
        log.clear();
        emu.clearLog();
    }

    // Connects through the real job; true when the unit is online.
    bool connectUnit()
    {
        dev.setConnected(1);
        if (!settle())
            return false;
        const bool ok = dev.isConnected() && seen(CommandCode::JobConnect, 1, 0);
        clearLogs();
        return ok;
    }
};
