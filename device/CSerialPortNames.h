#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Turns port numbers 1..100 into device paths. The machine's serial
// devices are numbered in a fixed order: every ttyUSB*, then every
// ttyACM*, then every ttyS*, each group in numeric order. A number past
// the end of that list names no device.
class CSerialPortNames
{
public:
    using Resolver = std::function<QString(int)>;

    // Device path for port n, or an empty string when there is none.
    static QString deviceForPort(int n);
    // The same among the devices found in dir, without the resolver.
    static QString deviceForPort(int n, const QString &dir);

    // The ordered device list found in dir (normally "/dev").
    static QStringList devicesIn(const QString &dir);

    // Replaces the lookup for this process (tests point numbers at
    // pseudo-terminals); an empty resolver restores the /dev scan.
    static void setResolver(Resolver resolver);

    static constexpr int FirstPort = 1;
    static constexpr int LastPort = 100;
};
