#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Turns port numbers 1..100 into device paths. The machine's serial
// devices are listed in a fixed order: every ttyUSB*, then every ttyACM*,
// then every ttyS*, each group in numeric order. The first listing numbers
// them in that order; from then on a number stays with its device for the
// life of the process, whatever comes and goes: a device that is gone
// names nothing, and a device seen for the first time gets the number
// after the highest one given so far.
class CSerialPortNames
{
public:
    using Resolver = std::function<QString(int)>;

    // Device path for port n, or an empty string when there is none now.
    static QString deviceForPort(int n);

    // The ordered device list found in dir (normally "/dev").
    static QStringList devicesIn(const QString &dir);

    // Replaces the lookup for this process (tests point numbers at
    // pseudo-terminals); an empty resolver restores the device listing.
    static void setResolver(Resolver resolver);

    // Lists the devices in dir instead of /dev, numbered afresh (tests use
    // a folder of their own).
    static void setDeviceDir(const QString &dir);

    static constexpr int FirstPort = 1;
    static constexpr int LastPort = 100;
};
