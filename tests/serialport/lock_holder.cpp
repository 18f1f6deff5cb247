// Holds a serial line the way the application does, for the lock-file
// tests: lock_holder <lock folder> <device>. Opens the device as port 1,
// prints "open" or "refused", then waits for a line on its input and
// returns from main with the port still open, as the application does.
#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CWinSerialPort.h"

#include <cstdio>

// Lives until the process ends, never closed, as the application's ports.
static CWinSerialPort *g_port = nullptr;

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString device = QString::fromLocal8Bit(argv[2]);
    CSerialPortLock::setLockDir(QString::fromLocal8Bit(argv[1]));
    CSerialPortNames::setResolver([device](int) { return device; });
    g_port = new CWinSerialPort;
    g_port->setPort(1);
    const bool open = g_port->open();
    std::printf("%s\n", open ? "open" : "refused");
    std::fflush(stdout);
    char line[16];
    (void)!std::fgets(line, sizeof line, stdin);
    return open ? 0 : 1;
}
