#include "CWinSerialPort.h"

#include "CSerialPortNames.h"

#include <QElapsedTimer>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

int openDevice(const QString &path)
{
    // Non-blocking so that neither the open nor a later write can hang on
    // modem lines; reads and writes wait only as long as they choose.
    return ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Set by another holder with TIOCEXCL; root opens such a line all the same.
bool exclusiveModeSet(int fd)
{
    int on = 0;
    return ioctl(fd, TIOCGEXCL, &on) == 0 && on != 0;
}

// A terminal that nobody holds in exclusive mode or by flock; on true the
// flock is ours until it is dropped or the descriptor closes.
bool takeLine(int fd)
{
    return isatty(fd) && !exclusiveModeSet(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Lines in exclusive mode by our hand. Ports live until the process ends
// and are not closed then, so the modes are dropped at exit: otherwise a
// line that someone else also has open would stay closed to everybody.
struct ExclusiveLines
{
    std::mutex mutex;
    QSet<int> fds;
    bool exitHookSet = false;
};

ExclusiveLines &exclusiveLines()
{
    static ExclusiveLines *lines = new ExclusiveLines;   // never destroyed
    return *lines;
}

void dropExclusiveModes()
{
    ExclusiveLines &lines = exclusiveLines();
    std::lock_guard<std::mutex> lock(lines.mutex);
    for (int fd : std::as_const(lines.fds))
        ioctl(fd, TIOCNXCL);
    lines.fds.clear();
}

void markExclusive(int fd, bool on)
{
    ExclusiveLines &lines = exclusiveLines();
    std::lock_guard<std::mutex> lock(lines.mutex);
    if (!on) {
        lines.fds.remove(fd);
        return;
    }
    lines.fds.insert(fd);
    if (!lines.exitHookSet) {
        lines.exitHookSet = true;
        std::atexit(dropExclusiveModes);
    }
}

} // namespace

CWinSerialPort::~CWinSerialPort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

void CWinSerialPort::setPort(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (n == m_port)
        return;
    m_port = n;
    if (m_handle >= 0) {
        closeLocked();
        openLocked();
    }
}

int CWinSerialPort::port()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

bool CWinSerialPort::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return openLocked();
}

bool CWinSerialPort::openLocked()
{
    if (m_handle >= 0)
        return true;
    const QString path = CSerialPortNames::deviceForPort(m_port);
    if (path.isEmpty())
        return false;
    // The lock file first: a line locked elsewhere is not even opened.
    if (!m_lock.acquire(path))
        return false;

    const int fd = openDevice(path);
    if (fd < 0) {
        m_lock.release();
        return false;
    }
    if (!takeLine(fd)) {
        ::close(fd);
        m_lock.release();
        return false;
    }
    // Keeps others out while we hold the line (not root, who passes, but
    // who sees the mode set and keeps out too).
    m_exclusive = ioctl(fd, TIOCEXCL) == 0;
    if (m_exclusive)
        markExclusive(fd, true);

    termios tio {};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B38400);
        cfsetospeed(&tio, B38400);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &tio);
    }
    m_handle = fd;
    return true;
}

void CWinSerialPort::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

void CWinSerialPort::closeLocked()
{
    if (m_handle < 0)
        return;
    // The exclusive mode belongs to the terminal, not to our descriptor:
    // drop ours so that the next open (ours or another program's) succeeds.
    if (m_exclusive) {
        markExclusive(m_handle, false);
        ioctl(m_handle, TIOCNXCL);
    }
    m_exclusive = false;
    flock(m_handle, LOCK_UN);
    ::close(m_handle);
    m_handle = -1;
    m_lock.release();
}

bool CWinSerialPort::putChar(char c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle < 0)
        return false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const ssize_t n = ::write(m_handle, &c, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const qint64 left = PutCharTimeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        pollfd pfd {m_handle, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, int(left));
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL)))
            return false;
    }
}

bool CWinSerialPort::getChar(char *c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return getCharLocked(c);
}

bool CWinSerialPort::getCharLocked(char *c)
{
    if (m_handle < 0 || !c)
        return false;
    int waiting = 0;
    if (ioctl(m_handle, FIONREAD, &waiting) != 0 || waiting <= 0)
        return false;
    char byte;
    if (::read(m_handle, &byte, 1) != 1)
        return false;
    *c = byte;
    return true;
}

bool CWinSerialPort::reserved(int)
{
    return false;
}

bool CWinSerialPort::isOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handle >= 0;
}

void CWinSerialPort::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle < 0)
        return;
    QElapsedTimer timer;
    timer.start();
    char scratch;
    for (int n = 0; n < FlushMaxBytes && timer.elapsed() < FlushTimeoutMs; ++n) {
        if (!getCharLocked(&scratch))
            break;
    }
}

int CWinSerialPort::bytesWaiting()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int waiting = 0;
    if (m_handle < 0 || ioctl(m_handle, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

bool CWinSerialPort::isAvailable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle >= 0)
        return true;
    const QString path = CSerialPortNames::deviceForPort(m_port);
    if (path.isEmpty() || CSerialPortLock::isHeld(path))
        return false;
    const int fd = openDevice(path);
    if (fd < 0)
        return false;
    const bool free = takeLine(fd);
    ::close(fd);   // drops the flock too
    return free;
}
