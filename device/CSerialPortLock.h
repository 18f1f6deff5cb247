#pragma once

#include <QString>

// The lock file that serial programs share to keep out of each other's
// lines: LCK..<name> in the lock folder, holding the owner's PID as ten
// ASCII characters and a newline. Others' files are read as the common
// tools read them: the PID's digits, whatever follows (a program and host
// name, padding) ignored, or a binary PID. A line reached through a
// symlink is looked up under the link's name and its device's; ours goes
// under the device's. A lock whose owner is gone is stale and is taken
// over. Every lock file this process made is removed when its port
// closes, and at the latest when the process exits. Reading a lock file
// never waits.
class CSerialPortLock
{
public:
    CSerialPortLock() = default;
    ~CSerialPortLock();

    CSerialPortLock(const CSerialPortLock &) = delete;
    CSerialPortLock &operator=(const CSerialPortLock &) = delete;

    // Takes the lock of the device at devicePath. False when another
    // program or another port of this process holds it. Where the lock
    // folder cannot take a file, or the lock path holds something other
    // than a regular file (a FIFO, device, folder or symlink, left as it
    // is), the line goes unlocked: true.
    bool acquire(const QString &devicePath);
    // Removes the lock file that acquire made, if it still names us.
    void release();
    // The lock file held, or an empty string.
    QString file() const;

    // True when a live owner other than this port holds the device's lock,
    // under either name.
    static bool isHeld(const QString &devicePath);
    // The lock file this process makes: LCK..<name>, where name is the
    // device's path below /dev with '/' turned into '_' (ttyUSB0, pts_3),
    // after symlinks are followed.
    static QString lockFileFor(const QString &devicePath);

    static QString systemLockDir();
    // The folder for lock files; tests point it at a folder of their own.
    static void setLockDir(const QString &dir);
    static QString lockDir();

private:
    QString m_file;
};
