#include "CSerialPortNames.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

struct Names
{
    std::mutex mutex;
    CSerialPortNames::Resolver resolver;
    QString dir = QStringLiteral("/dev");
    QStringList bound;   // the device of port n at n - 1
};

Names &names()
{
    static Names n;
    return n;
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
    if (n < FirstPort || n > LastPort)
        return QString();
    Names &s = names();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.resolver) {
        const Resolver resolver = s.resolver;
        lock.unlock();
        return resolver(n);
    }
    const QStringList present = devicesIn(s.dir);
    for (const QString &path : present) {
        if (!s.bound.contains(path) && s.bound.size() < LastPort)
            s.bound.append(path);
    }
    if (n > s.bound.size())
        return QString();
    const QString path = s.bound.at(n - 1);
    return present.contains(path) ? path : QString();
}

void CSerialPortNames::setResolver(Resolver resolver)
{
    Names &s = names();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.resolver = std::move(resolver);
}

void CSerialPortNames::setDeviceDir(const QString &dir)
{
    Names &s = names();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.dir = dir;
    s.bound.clear();
}
