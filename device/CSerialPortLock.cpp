#include "CSerialPortLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Never destroyed: ports may close during the process's exit.
struct Registry
{
    std::mutex mutex;
    QString dir = CSerialPortLock::systemLockDir();
    QSet<QString> held;           // lock files this process made
    bool exitHookSet = false;
};

Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

enum class Owner { None, Stale, Live, Ours };

// The PID written in a lock file: ten ASCII characters and a newline as a
// rule, a native int from older programs; 0 when it holds no usable PID.
pid_t parsePid(const char *buf, ssize_t n)
{
    ssize_t i = 0;
    while (i < n && (buf[i] == ' ' || buf[i] == '\t'))
        ++i;
    long pid = 0;
    ssize_t digits = 0;
    while (i < n && buf[i] >= '0' && buf[i] <= '9' && digits < 10) {
        pid = pid * 10 + (buf[i] - '0');
        ++i;
        ++digits;
    }
    bool ascii = digits > 0;
    for (; ascii && i < n; ++i)
        ascii = buf[i] == '\n' || buf[i] == '\r' || buf[i] == ' ' || buf[i] == '\t';
    if (ascii)
        return pid_t(pid) > 0 ? pid_t(pid) : 0;
    if (n == ssize_t(sizeof(int))) {
        int binary;
        std::memcpy(&binary, buf, sizeof binary);
        return pid_t(binary > 0 ? binary : 0);
    }
    return 0;
}

// The PID a lock file holds (0 for none); -1 when it does not open, with
// errno telling why.
pid_t pidIn(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? parsePid(buf, n) : 0;
}

bool holdsPid(const QString &file, pid_t pid) { return pidIn(file) == pid; }

// Call with the registry locked.
Owner ownerOf(Registry &r, const QString &file)
{
    const pid_t pid = pidIn(file);
    if (pid < 0)
        return errno == ENOENT ? Owner::None : Owner::Live;   // unreadable: keep out
    if (pid == 0)
        return Owner::Stale;
    if (pid == ::getpid())
        return r.held.contains(file) ? Owner::Ours : Owner::Stale;
    return (::kill(pid, 0) == 0 || errno == EPERM) ? Owner::Live : Owner::Stale;
}

void removeOwnLockFiles()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const QString &file : std::as_const(r.held)) {
        if (holdsPid(file, ::getpid()))
            ::unlink(QFile::encodeName(file).constData());
    }
    r.held.clear();
}

// A complete lock file under a temporary name, then linked into place, so
// that no reader ever finds it half written. Empty when the folder takes
// no file.
QString writeTemporary(const QString &dir)
{
    QByteArray path = QFile::encodeName(dir + QStringLiteral("/LTMP.XXXXXX"));
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return QString();
    char text[16];
    const int len = std::snprintf(text, sizeof text, "%10ld\n", long(::getpid()));
    const bool ok = ::fchmod(fd, 0644) == 0 && ::write(fd, text, size_t(len)) == len;
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData());
        return QString();
    }
    return QFile::decodeName(path);
}

} // namespace

CSerialPortLock::~CSerialPortLock()
{
    release();
}

QString CSerialPortLock::systemLockDir()
{
    return QStringLiteral("/var/lock");
}

void CSerialPortLock::setLockDir(const QString &dir)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.dir = dir;
}

QString CSerialPortLock::lockDir()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.dir;
}

QString CSerialPortLock::lockFileFor(const QString &devicePath)
{
    QString path = QFileInfo(devicePath).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(devicePath);
    const QString dev = QStringLiteral("/dev/");
    QString name = QFileInfo(path).fileName();
    if (path.startsWith(dev))
        name = path.mid(dev.size()).replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(lockDir()).filePath(QStringLiteral("LCK..") + name);
}

bool CSerialPortLock::isHeld(const QString &devicePath)
{
    const QString file = lockFileFor(devicePath);
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const Owner o = ownerOf(r, file);
    return o == Owner::Live || o == Owner::Ours;
}

bool CSerialPortLock::acquire(const QString &devicePath)
{
    release();
    const QString file = lockFileFor(devicePath);
    const QString dir = QFileInfo(file).path();
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A few rounds: a stale file is removed and the link tried again.
    for (int round = 0; round < 3; ++round) {
        const Owner o = ownerOf(r, file);
        if (o == Owner::Live || o == Owner::Ours)
            return false;
        // A stale file that is not ours to remove holds nothing either.
        if (o == Owner::Stale && ::unlink(QFile::encodeName(file).constData()) != 0
            && errno != ENOENT)
            return true;

        const QString tmp = writeTemporary(dir);
        if (tmp.isEmpty())
            return true;   // no lock files here: the other checks decide
        const bool linked = ::link(QFile::encodeName(tmp).constData(),
                                   QFile::encodeName(file).constData())
                            == 0;
        const int err = errno;
        ::unlink(QFile::encodeName(tmp).constData());
        if (linked) {
            r.held.insert(file);
            if (!r.exitHookSet) {
                r.exitHookSet = true;
                std::atexit(removeOwnLockFiles);
            }
            m_file = file;
            return true;
        }
        if (err != EEXIST)
            return true;   // the folder cannot hold a lock of ours
    }
    return false;
}

void CSerialPortLock::release()
{
    if (m_file.isEmpty())
        return;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.held.remove(m_file) && holdsPid(m_file, ::getpid()))
        ::unlink(QFile::encodeName(m_file).constData());
    m_file.clear();
}

QString CSerialPortLock::file() const
{
    return m_file;
}
