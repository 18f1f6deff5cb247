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

// NotAFile: something other than a regular file sits at the lock path; it
// is left alone and the line goes without a lock file, as where the folder
// takes none.
enum class Owner { None, Stale, Live, Ours, NotAFile };

// The PID written in a lock file, read as the common tools read it: blanks
// skipped, then the decimal digits, whatever follows them ignored (a
// newline, padding, a program and host name, a C string's terminator).
// A file of exactly four bytes that is not a bare ASCII PID holds a native
// int, as older programs wrote it. 0 when it holds no usable PID.
pid_t parsePid(const char *buf, ssize_t n)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    ssize_t i = 0;
    while (i < n && blank(buf[i]))
        ++i;
    long long pid = 0;
    ssize_t digits = 0;
    // More digits than any PID has: no process can own it.
    constexpr long long tooLarge = 1LL << 31;
    while (i < n && buf[i] >= '0' && buf[i] <= '9') {
        if (pid < tooLarge)
            pid = pid * 10 + (buf[i] - '0');
        ++i;
        ++digits;
    }
    bool bare = digits > 0;
    for (ssize_t j = i; bare && j < n; ++j)
        bare = blank(buf[j]);
    if (n == ssize_t(sizeof(int)) && !bare) {
        int binary;
        std::memcpy(&binary, buf, sizeof binary);
        return pid_t(binary > 0 ? binary : 0);
    }
    if (digits == 0 || pid >= tooLarge)
        return 0;
    return pid_t(pid);
}

// Most of a lock file that is read: a PID and a newline, with room to
// spare. A longer file (padded with blanks) is read from its start.
constexpr ssize_t kLockFileReadSize = 128;

enum class LockFileRead { Missing, NotAFile, Unreadable, Read };

// Looks at the lock file without ever waiting: only a regular file is
// opened (a FIFO, device, folder or symlink there is not a lock file), and
// the PID is read from its first kLockFileReadSize bytes, whatever its
// length.
LockFileRead readLockFile(const QString &file, pid_t *pid)
{
    *pid = 0;
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? LockFileRead::Missing : LockFileRead::Unreadable;
    if (!S_ISREG(st.st_mode))
        return LockFileRead::NotAFile;
    const int fd =
        ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return LockFileRead::Missing;
        return errno == ELOOP ? LockFileRead::NotAFile : LockFileRead::Unreadable;
    }
    // It may have been swapped for something else since the look.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LockFileRead::NotAFile;
    }
    char buf[kLockFileReadSize];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
        *pid = parsePid(buf, n);
    ::close(fd);
    return LockFileRead::Read;
}

bool holdsPid(const QString &file, pid_t pid)
{
    pid_t in = 0;
    return readLockFile(file, &in) == LockFileRead::Read && in == pid;
}

// Call with the registry locked.
Owner ownerOf(Registry &r, const QString &file)
{
    pid_t pid = 0;
    switch (readLockFile(file, &pid)) {
    case LockFileRead::Missing:
        return Owner::None;
    case LockFileRead::NotAFile:
        return Owner::NotAFile;
    case LockFileRead::Unreadable:
        return Owner::Live;   // keep out
    case LockFileRead::Read:
        break;
    }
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

bool keepsOut(Owner o)
{
    return o == Owner::Live || o == Owner::Ours;
}

// LCK..<name> in the lock folder for a device path: its part below /dev
// with '/' turned into '_', or its file name elsewhere.
QString lockFileNamed(const QString &path)
{
    const QString dev = QStringLiteral("/dev/");
    QString name = QFileInfo(path).fileName();
    if (path.startsWith(dev))
        name = path.mid(dev.size()).replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(CSerialPortLock::lockDir()).filePath(QStringLiteral("LCK..") + name);
}

// The lock file under the name the device was reached by, symlinks not
// followed (ttyUSB1 for a link /dev/ttyUSB1 to /dev/pts/3), where other
// programs given that name lock the line; empty when it is the same as
// lockFileFor's.
QString lockFileAsNamed(const QString &devicePath)
{
    const QString file = lockFileNamed(QDir::cleanPath(QFileInfo(devicePath).absoluteFilePath()));
    return file == CSerialPortLock::lockFileFor(devicePath) ? QString() : file;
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
    return lockFileNamed(path);
}

bool CSerialPortLock::isHeld(const QString &devicePath)
{
    const QString file = lockFileFor(devicePath);
    const QString named = lockFileAsNamed(devicePath);
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return keepsOut(ownerOf(r, file)) || (!named.isEmpty() && keepsOut(ownerOf(r, named)));
}

bool CSerialPortLock::acquire(const QString &devicePath)
{
    release();
    const QString file = lockFileFor(devicePath);
    const QString named = lockFileAsNamed(devicePath);
    const QString dir = QFileInfo(file).path();
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A few rounds: a stale file is removed and the link tried again.
    for (int round = 0; round < 3; ++round) {
        const Owner o = ownerOf(r, file);
        const Owner n = named.isEmpty() ? Owner::None : ownerOf(r, named);
        if (keepsOut(o) || keepsOut(n))
            return false;
        // Ours goes under the device's name only; a stale one under the
        // other name is removed if it may be.
        if (n == Owner::Stale)
            ::unlink(QFile::encodeName(named).constData());
        if (o == Owner::NotAFile)
            return true;   // no lock file here: the other checks decide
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
