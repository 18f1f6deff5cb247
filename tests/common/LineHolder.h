#pragma once

#include "CSerialPortLock.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Another program holding a serial line, the way such programs do: it has
// the line open with settings of its own (9600 baud, canonical, echo) and
// keeps others out with the exclusive mode, a lock file or flock. A stale
// lock file is one whose owner is gone; then, as with Open, the line is
// only open with those settings and not held at all. A lock file holds the
// PID in the common form unless the holder is given the file's text; it
// lies where this application puts the line's lock unless the holder is
// given another path (another program's name for the line).
struct LineHolder
{
    enum Kind { Exclusive, LockFile, BinaryLockFile, Flock, StaleLockFile, Open };

    Kind kind;
    QString device;
    int fd = -1;
    QString lockFile;
    QByteArray lockBytes;
    termios settings {};

    static QByteArray asciiPid(long pid)
    {
        return QByteArray::number(qlonglong(pid)).rightJustified(10, ' ') + '\n';
    }
    // A PID that no process can have (above the kernel's limit).
    static long deadPid() { return 99999999; }

    LineHolder(Kind k, const QString &path, const QByteArray &lockText = QByteArray(),
               const QString &lockPath = QString())
        : kind(k), device(path)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;
        tcgetattr(fd, &settings);
        cfsetispeed(&settings, B9600);
        cfsetospeed(&settings, B9600);
        settings.c_lflag |= ICANON | ECHO;
        settings.c_cflag &= ~CSIZE;
        settings.c_cflag |= CS7 | PARENB;
        tcsetattr(fd, TCSANOW, &settings);
        tcgetattr(fd, &settings);

        lockFile = lockPath.isEmpty() ? CSerialPortLock::lockFileFor(path) : lockPath;
        switch (kind) {
        case Exclusive:
            ioctl(fd, TIOCEXCL);
            break;
        case LockFile:
            lockBytes = asciiPid(::getppid());
            break;
        case BinaryLockFile: {
            const int pid = int(::getppid());
            lockBytes = QByteArray(reinterpret_cast<const char *>(&pid), sizeof pid);
            break;
        }
        case Flock:
            flock(fd, LOCK_EX | LOCK_NB);
            break;
        case StaleLockFile:
            lockBytes = asciiPid(deadPid());
            break;
        case Open:
            break;
        }
        if (!lockText.isEmpty() && (kind == LockFile || kind == StaleLockFile))
            lockBytes = lockText;
        if (!lockBytes.isEmpty()) {
            QFile f(lockFile);
            if (f.open(QIODevice::WriteOnly))
                f.write(lockBytes);
        }
    }

    ~LineHolder() { release(); }

    bool isValid() const { return fd >= 0; }
    bool keepsOut() const { return kind != StaleLockFile && kind != Open; }

    void release()
    {
        if (fd < 0)
            return;
        if (kind == Exclusive)
            ioctl(fd, TIOCNXCL);
        if (!lockBytes.isEmpty() && kind != StaleLockFile)
            QFile::remove(lockFile);
        ::close(fd);
        fd = -1;
    }

    static bool exclusiveModeSet(int fd)
    {
        int on = 0;
        return ioctl(fd, TIOCGEXCL, &on) == 0 && on;
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The holder's line, mode, lock and lock file are as it left them.
    bool leftAsItWas() const
    {
        termios now {};
        if (fd < 0 || tcgetattr(fd, &now) != 0)
            return false;
        if (cfgetispeed(&now) != cfgetispeed(&settings) || now.c_cflag != settings.c_cflag
            || now.c_lflag != settings.c_lflag || now.c_iflag != settings.c_iflag
            || now.c_oflag != settings.c_oflag)
            return false;
        if (exclusiveModeSet(fd) != (kind == Exclusive))
            return false;
        if (kind == Flock) {
            const int other =
                ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const bool stillLocked = other >= 0 && flock(other, LOCK_EX | LOCK_NB) != 0;
            if (other >= 0)
                ::close(other);
            if (!stillLocked)
                return false;
        }
        if ((kind == LockFile || kind == BinaryLockFile) && fileBytes(lockFile) != lockBytes)
            return false;
        return true;
    }
};
