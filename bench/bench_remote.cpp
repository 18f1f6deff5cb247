// Runs a connect, a download of one program and an upload of one program
// against the unit emulator with the real waits, and prints each job's wall
// time against the sum of the waits its messages prescribe. The difference
// is the protocol's own overhead (framing, line time, hand-over).

#include "CProtocol.h"
#include "CRemoteDevice.h"
#include "CUnitEmulator.h"
#include "CWinSerialPort.h"
#include "IDISPWIDGET.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A job has ended when the device lets input through again.
struct Done : IDISPWIDGET
{
    bool seen = false;
    void notifyRefresh(int, int, int) override {}
    void notifyTimeOut() override {}
    void notifyEnable(int enable) override
    {
        if (enable)
            seen = true;
    }
};

double run(Done &done, const std::function<void()> &start)
{
    done.seen = false;
    QElapsedTimer t;
    t.start();
    start();
    while (!done.seen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return t.nsecsElapsed() / 1e6;
}

void report(const char *name, double ms, double waits)
{
    std::printf("%-22s wall %8.1f ms   waits %7.0f ms   ratio %.4f   overhead %5.2f%%\n", name, ms,
                waits, ms / waits, (ms / waits - 1.0) * 100.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CUnitEmulator emu;
    CUnitEmulator::routePorts({{1, &emu}});
    CWinSerialPort port;
    port.setPort(1);
    if (!port.open()) {
        std::fprintf(stderr, "cannot open the emulator's port\n");
        return 1;
    }
    CProtocol protocol;
    protocol.setSerialPort(&port);
    CRemoteDevice dev;
    dev.setProtocol(&protocol);
    protocol.addEventHandler(&dev);
    dev.setDeviceAddress(1);
    Done done;
    dev.addDispWidget(&done);

    QTemporaryDir dir;
    const std::wstring path = dir.filePath("bench.pro").toStdWString();

    const double connectMs = run(done, [&] { dev.setConnected(1); });
    report("connect", connectMs, 27 * 100.0);

    const double downMs = run(done, [&] {
        dev.openProgFile(path.c_str(), 1);
        dev.writeProgToFile(3);
    });
    dev.closeProgFile();
    report("download one program", downMs, 26 * 100.0);

    const double upMs = run(done, [&] {
        dev.openProgFile(path.c_str(), 0);
        dev.readProgFromFile(3);
    });
    dev.closeProgFile();
    report("upload one program", upMs, 25 * 200.0 + 500.0);

    protocol.wait();
    dev.removeDispWidget(&done);
    CUnitEmulator::clearRoutes();
    return 0;
}
