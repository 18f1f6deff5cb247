/*
 * Maps a port number to a device path. devicesIn lists the directory's matching entries group by
 * group (ttyUSB, ttyACM, ttyS), each group sorted by its numeric suffix, and deviceForPort picks
 * the nth of them. A process-wide resolver, replaced under a mutex by setResolver, can stand in
 * for the scan; deviceForPort copies it under the lock and calls the copy outside it.
 */
#include "CSerialPortNames.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

std::mutex &resolverMutex()
{
    static std::mutex m;
    return m;
}

CSerialPortNames::Resolver &resolverSlot()
{
    static CSerialPortNames::Resolver r;
    return r;
}

} // namespace

QStringList CSerialPortNames::devicesIn(const QString &dir)
{
    static const char *const groups[] = {"ttyUSB", "ttyACM", "ttyS"};
    // Any entry with a matching name counts, symlinks and broken ones too.
    const QStringList names = QDir(dir).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);

    QStringList result;
    for (const char *group : groups) {
        // The suffix has 1 to 9 digits, so toLongLong cannot overflow; pairs compare by number
        // first, so ttyUSB0, ttyUSB2 and ttyUSB10 sort in that order, not as text.
        const QRegularExpression re(QStringLiteral("^%1(\\d{1,9})$").arg(QLatin1String(group)));
        QList<QPair<qint64, QString>> found;
        for (const QString &name : names) {
            const QRegularExpressionMatch m = re.match(name);
            if (m.hasMatch())
                found.append({m.captured(1).toLongLong(), name});
        }
        std::sort(found.begin(), found.end());
        for (const auto &f : found)
            result.append(QDir(dir).filePath(f.second));
    }
    return result;
}

QString CSerialPortNames::deviceForPort(int n)
{
    Resolver resolver;
    {
        std::lock_guard<std::mutex> lock(resolverMutex());
        // The copy lets setResolver swap the slot while this call runs the old resolver without
        // holding the mutex.
        resolver = resolverSlot();
    }
    if (n < FirstPort || n > LastPort)
        return QString();
    if (resolver)
        return resolver(n);
    return deviceForPort(n, QStringLiteral("/dev"));
}

QString CSerialPortNames::deviceForPort(int n, const QString &dir)
{
    if (n < FirstPort || n > LastPort)
        return QString();
    const QStringList devices = devicesIn(dir);
    // Ports are 1-based: port 1 is devices[0], and with three devices port 4 gives an empty
    // string.
    return n <= devices.size() ? devices.at(n - 1) : QString();
}

void CSerialPortNames::setResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> lock(resolverMutex());
    resolverSlot() = std::move(resolver);
}
