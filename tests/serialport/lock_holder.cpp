// Holds a serial line the way the application does, for the lock-file
// tests: lock_holder <lock folder> <device>. Opens the device as port 1,
// prints "open" or "refused", then waits for a line on its input and
// returns from main with the port still open, as the application does.
#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CWinSerialPort.h"

#include <cstdio>
#include <new>

// The port lives until the process ends, never closed nor destroyed, as
// the application's ports. It is built in static storage, not on the heap:
// an optimiser may drop a pointer that nothing reads, and the leak checker
// then reports a heap port at exit.
alignas(CWinSerialPort) static unsigned char g_portStorage[sizeof(CWinSerialPort)];

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString device = QString::fromLocal8Bit(argv[2]);
    CSerialPortLock::setLockDir(QString::fromLocal8Bit(argv[1]));
    CSerialPortNames::setResolver([device](int) { return device; });
    auto *port = new (g_portStorage) CWinSerialPort;
    port->setPort(1);
    const bool open = port->open();
    std::printf("%s\n", open ? "open" : "refused");
    std::fflush(stdout);
    char line[16];
    (void)!std::fgets(line, sizeof line, stdin);
    return open ? 0 : 1;
}
