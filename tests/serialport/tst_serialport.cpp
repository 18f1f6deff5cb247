#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CUnitEmulator.h"
#include "CWinSerialPort.h"
#include "LineHolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceOrder();
    void portNumbers_data();
    void portNumbers();

    void newPortIsClosed();
    void openWritesAndReads();
    void openTwiceKeepsPort();
    void openUnknownNumberFails();
    void setPortSameNumberKeepsOpenPort();
    void setPortOtherNumberReopens();
    void setPortFailedReopenLeavesClosed();
    void setPortOnClosedPortOnlyRenumbers();
    void heldPortDoesNotOpen();
    void heldByOtherProgramDoesNotOpen();
    void closedPortIsFreeAgain();
    void closeTwiceIsHarmless();
    void getCharNothingWaiting();
    void closedPortRefusesIo();
    void flushDropsWaitingBytes();
    void flushEndsOnEndlessLine();
    void putCharFailsOnBlockedLine();
    void closeWhileAnotherThreadWrites();

    void heldLineIsRefused_data();
    void heldLineIsRefused();
    void staleLockFileIsTakenOver_data();
    void staleLockFileIsTakenOver();
    void ownLockFileWhileOpen();
    void lockFileGoneAtExit_data();
    void lockFileGoneAtExit();
    void lockFolderWithoutFiles();
    void lockPathNotAFile_data();
    void lockPathNotAFile();
    void ownExclusiveModeCleared();
    void availabilityLeavesLineAlone();
    void numbersStayWithTheirDevices();

private:
    std::unique_ptr<CUnitEmulator> m_emu;
    std::unique_ptr<CUnitEmulator> m_emu2;
};

void TestSerialPort::init()
{
    m_emu = std::make_unique<CUnitEmulator>();
    m_emu2 = std::make_unique<CUnitEmulator>();
    QVERIFY(m_emu->isValid());
    QVERIFY(m_emu2->isValid());
    CUnitEmulator::routePorts({{3, m_emu.get()}, {5, m_emu2.get()}});
}

void TestSerialPort::cleanup()
{
    CUnitEmulator::clearRoutes();
    m_emu.reset();
    m_emu2.reset();
}

static void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TestSerialPort::deviceOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList files = {"ttyS10", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM10", "ttyACM9",
                               "ttyACM0", "ttyS0", "ttyUSBx", "ttyprintk", "tty5", "xttyS1", "ttyS"};
    for (const QString &f : files)
        touch(dir.filePath(f));
    // A symlink with such a name counts, even a dangling one.
    QVERIFY(QFile::link(dir.filePath("ttyS0"), dir.filePath("ttyUSB5")));
    QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("ttyACM3")));

    QStringList expected;
    for (const char *n : {"ttyUSB0", "ttyUSB1", "ttyUSB5", "ttyACM0", "ttyACM3", "ttyACM9", "ttyACM10",
                          "ttyS0", "ttyS2", "ttyS10"})
        expected << dir.filePath(n);
    QCOMPARE(CSerialPortNames::devicesIn(dir.path()), expected);
    QVERIFY(CSerialPortNames::devicesIn(dir.filePath("missing")).isEmpty());
}

void TestSerialPort::portNumbers_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");

    const QStringList few = {"ttyS1", "ttyS0", "ttyACM0", "ttyUSB3", "tty0", "ttyprintk"};
    QStringList many;
    for (int i = 0; i <= 100; ++i)
        many << QStringLiteral("ttyS%1").arg(i);

    QTest::newRow("1 is the first USB device") << few << 1 << "ttyUSB3";
    QTest::newRow("2 the first ACM device") << few << 2 << "ttyACM0";
    QTest::newRow("3 the first serial device") << few << 3 << "ttyS0";
    QTest::newRow("4") << few << 4 << "ttyS1";
    QTest::newRow("past the end") << few << 5 << "";
    QTest::newRow("0") << few << 0 << "";
    QTest::newRow("negative") << few << -1 << "";
    QTest::newRow("no devices") << QStringList() << 1 << "";
    QTest::newRow("100 of 101") << many << 100 << "ttyS99";
    QTest::newRow("101 of 101") << many << 101 << "";
}

// Port numbers count through the devices of a folder in their fixed order.
void TestSerialPort::portNumbers()
{
    QFETCH(QStringList, devices);
    QFETCH(int, number);
    QFETCH(QString, name);
    CUnitEmulator::clearRoutes();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &d : devices)
        touch(dir.filePath(d));
    CSerialPortNames::setDeviceDir(dir.path());
    const QString path = CSerialPortNames::deviceForPort(number);
    CSerialPortNames::setDeviceDir("/dev");
    QCOMPARE(path, name.isEmpty() ? QString() : dir.filePath(name));
}

void TestSerialPort::newPortIsClosed()
{
    CWinSerialPort port;
    QCOMPARE(port.port(), 0);
    QVERIFY(!port.isOpen());
    QVERIFY(!port.open());
    QVERIFY(!port.reserved(1));
}

void TestSerialPort::openWritesAndReads()
{
    CWinSerialPort port;
    port.setPort(3);
    QCOMPARE(port.port(), 3);
    QVERIFY(port.open());
    QVERIFY(port.isOpen());

    // Every byte value passes unchanged both ways (raw mode).
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    for (char c : all)
        QVERIFY(port.putChar(c));
    QVERIFY(m_emu->waitForReceived(all.size()));
    QCOMPARE(m_emu->received(), all);

    m_emu->sendRaw(all);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        char c;
        while (port.getChar(&c))
            got.append(c);
        return got.size() >= all.size();
    }()), 5000);
    QCOMPARE(got, all);
}

void TestSerialPort::openTwiceKeepsPort()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    QVERIFY(port.open());
    QVERIFY(port.putChar('a'));
    QVERIFY(m_emu->waitForReceived(1));
    QCOMPARE(m_emu->received(), QByteArray("a"));
}

void TestSerialPort::openUnknownNumberFails()
{
    CWinSerialPort port;
    port.setPort(4);
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
}

void TestSerialPort::setPortSameNumberKeepsOpenPort()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    // Still open and still held: no moment in which another could take it.
    port.setPort(3);
    QVERIFY(port.isOpen());
    CWinSerialPort other;
    other.setPort(3);
    QVERIFY(!other.open());
    QVERIFY(port.putChar('x'));
    QVERIFY(m_emu->waitForReceived(1));
}

void TestSerialPort::setPortOtherNumberReopens()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    port.setPort(5);
    QCOMPARE(port.port(), 5);
    QVERIFY(port.isOpen());
    QVERIFY(port.putChar('y'));
    QVERIFY(m_emu2->waitForReceived(1));
    QCOMPARE(m_emu2->received(), QByteArray("y"));
    QVERIFY(m_emu->received().isEmpty());

    // Port 3 was let go.
    CWinSerialPort other;
    other.setPort(3);
    QVERIFY(other.open());
}

void TestSerialPort::setPortFailedReopenLeavesClosed()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    port.setPort(7);
    QCOMPARE(port.port(), 7);
    QVERIFY(!port.isOpen());
    QVERIFY(!port.putChar('z'));
}

void TestSerialPort::setPortOnClosedPortOnlyRenumbers()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(!port.isOpen());
    port.setPort(5);
    QVERIFY(!port.isOpen());
    QVERIFY(port.open());
    QVERIFY(port.putChar('q'));
    QVERIFY(m_emu2->waitForReceived(1));
}

void TestSerialPort::heldPortDoesNotOpen()
{
    CWinSerialPort first;
    CWinSerialPort second;
    first.setPort(3);
    second.setPort(3);
    QVERIFY(first.open());
    QVERIFY(!second.open());
    QVERIFY(!second.isOpen());
    QVERIFY(!second.putChar('a'));
}

void TestSerialPort::heldByOtherProgramDoesNotOpen()
{
    const QByteArray path = m_emu->devicePath().toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QCOMPARE(flock(fd, LOCK_EX | LOCK_NB), 0);

    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(!port.open());
    ::close(fd);
    QVERIFY(port.open());
}

void TestSerialPort::closedPortIsFreeAgain()
{
    CWinSerialPort first;
    CWinSerialPort second;
    first.setPort(3);
    second.setPort(3);
    QVERIFY(first.open());
    first.close();
    QVERIFY(!first.isOpen());
    QVERIFY(second.open());
    QVERIFY(!first.open());
    second.close();
    QVERIFY(first.open());
}

void TestSerialPort::closeTwiceIsHarmless()
{
    CWinSerialPort port;
    port.close();
    port.setPort(3);
    QVERIFY(port.open());
    port.close();
    port.close();
    QVERIFY(!port.isOpen());
    QCOMPARE(port.port(), 3);
}

void TestSerialPort::getCharNothingWaiting()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    char c = 'k';
    QVERIFY(!port.getChar(&c));
    QCOMPARE(c, 'k');
}

void TestSerialPort::closedPortRefusesIo()
{
    CWinSerialPort port;
    port.setPort(3);
    char c = 'k';
    QVERIFY(!port.getChar(&c));
    QCOMPARE(c, 'k');
    QVERIFY(!port.putChar('a'));
    port.flush();
    QCOMPARE(port.bytesWaiting(), 0);
    QVERIFY(m_emu->received().isEmpty());
}

void TestSerialPort::flushDropsWaitingBytes()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    m_emu->sendRaw(QByteArray(100, char(0x42)));
    QTRY_COMPARE_WITH_TIMEOUT(port.bytesWaiting(), 100, 5000);
    port.flush();
    QCOMPARE(port.bytesWaiting(), 0);
    char c = 'k';
    QVERIFY(!port.getChar(&c));
    QCOMPARE(c, 'k');
}

void TestSerialPort::flushEndsOnEndlessLine()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    m_emu->setNoiseFlood(true);
    QTRY_VERIFY_WITH_TIMEOUT(port.bytesWaiting() > 0, 5000);
    port.flush(); // must come back although the line never falls silent
    char c;
    QTRY_VERIFY_WITH_TIMEOUT(port.getChar(&c), 5000);
    m_emu->setNoiseFlood(false);
}

void TestSerialPort::putCharFailsOnBlockedLine()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    m_emu->setReading(false);
    // Fill the line until the driver takes no more; the write that finds it
    // full gives up instead of hanging.
    int written = 0;
    while (written < (8 << 20) && port.putChar(char(written & 0x7F)))
        ++written;
    QVERIFY2(written < (8 << 20), "line never filled up");
    QVERIFY(written > 0);
    m_emu->setReading(true);
    QVERIFY(m_emu->waitForReceived(written));
    QVERIFY(port.putChar('a'));
    QVERIFY(m_emu->waitForReceived(written + 1));
}

void TestSerialPort::closeWhileAnotherThreadWrites()
{
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    std::atomic<bool> stop {false};
    std::atomic<int> ok {0};
    std::thread writer([&] {
        while (!stop) {
            char c;
            if (port.isOpen() && port.putChar('w'))
                ++ok;
            port.getChar(&c);
            port.flush();
        }
    });
    for (int i = 0; i < 200; ++i) {
        port.close();
        port.setPort(i % 2 ? 3 : 5);
        port.open();
    }
    QTRY_VERIFY_WITH_TIMEOUT(ok.load() > 0, 5000);
    stop = true;
    writer.join();
    // Every byte the writer got through reached one of the two lines.
    QVERIFY(port.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(m_emu->received().count('w') + m_emu2->received().count('w'), ok.load(), 5000);
}

Q_DECLARE_METATYPE(LineHolder::Kind)

namespace {

QByteArray ownPid()
{
    return LineHolder::asciiPid(::getpid());
}

// Puts the lock folder back when a test that moved it ends.
struct LockDirKept
{
    QString saved = CSerialPortLock::lockDir();
    ~LockDirKept() { CSerialPortLock::setLockDir(saved); }
};

// A lock file's text for the PID given, in the forms other programs write
// it: row name and text.
QList<QPair<QByteArray, QByteArray>> lockForms(long pid)
{
    const QByteArray number = QByteArray::number(qlonglong(pid));
    const QByteArray ten = number.rightJustified(10, ' ');
    return {
        {"minicom's form", ten + " minicom root\n"},
        {"QLockFile's form", number + "\nsome-tool\nsomehost\n"},
        {"C string with its terminator", ten + "\n" + QByteArray(1, '\0')},
        {"padded to 200 bytes", LineHolder::asciiPid(pid).leftJustified(200, ' ')},
        {"leading blanks and a second line", "   " + number + "\nsecond line\n"},
    };
}

// A live owner's PID in four ASCII bytes, the size of a binary PID: PID 1,
// alive on every system, after blanks, with a line end or without.
QList<QPair<QByteArray, QByteArray>> fourByteForms()
{
    return {
        {"four bytes, newline", "  1\n"},
        {"four bytes, CR LF", " 1\r\n"},
        {"four bytes, no line end", "   1"},
    };
}

// How a row's port reaches its line, and under which name the other
// program locked it: the device itself, or a symbolic link to it, locked
// under the device's name or under the link's.
enum class Reach { Device, LinkLockedAsDevice, LinkLockedAsLink };

// Points port 3 at a symbolic link "ttyUSB1" in dir to the line; the
// link's path, or an empty string when it cannot be made.
QString routeThroughLink(const QTemporaryDir &dir, const QString &line)
{
    const QString link = dir.filePath("ttyUSB1");
    if (!QFile::link(line, link))
        return QString();
    CSerialPortNames::setResolver([link](int n) { return n == 3 ? link : QString(); });
    return link;
}

// The lock file of a program that locks the line under the link's name.
QString linkLockFile()
{
    return QDir(CSerialPortLock::lockDir()).filePath("LCK..ttyUSB1");
}

} // namespace

Q_DECLARE_METATYPE(Reach)

void TestSerialPort::heldLineIsRefused_data()
{
    QTest::addColumn<LineHolder::Kind>("kind");
    QTest::addColumn<QByteArray>("lockText");   // empty: the common form
    QTest::addColumn<Reach>("reach");
    QTest::newRow("exclusive mode") << LineHolder::Exclusive << QByteArray() << Reach::Device;
    QTest::newRow("lock file") << LineHolder::LockFile << QByteArray() << Reach::Device;
    QTest::newRow("lock file, binary PID")
        << LineHolder::BinaryLockFile << QByteArray() << Reach::Device;
    QTest::newRow("flock") << LineHolder::Flock << QByteArray() << Reach::Device;
    // A live owner's PID, whatever other programs write after it.
    for (const auto &[name, text] : lockForms(::getppid()))
        QTest::newRow(("lock file, " + name).constData())
            << LineHolder::LockFile << text << Reach::Device;
    // As long as a binary PID, but ASCII: read as ASCII.
    for (const auto &[name, text] : fourByteForms())
        QTest::newRow(("lock file, " + name).constData())
            << LineHolder::LockFile << text << Reach::Device;
    // The line reached through a symbolic link: the other program may have
    // locked it under either name.
    QTest::newRow("lock file, line reached through a link")
        << LineHolder::LockFile << QByteArray() << Reach::LinkLockedAsDevice;
    QTest::newRow("lock file under the link's name")
        << LineHolder::LockFile << QByteArray() << Reach::LinkLockedAsLink;
    QTest::newRow("lock file under the link's name, binary PID")
        << LineHolder::BinaryLockFile << QByteArray() << Reach::LinkLockedAsLink;
}

// Another program's line does not open (as root too) and is left exactly
// as that program set it up; once it lets go, the port opens.
void TestSerialPort::heldLineIsRefused()
{
    QFETCH(LineHolder::Kind, kind);
    QFETCH(QByteArray, lockText);
    QFETCH(Reach, reach);
    QTemporaryDir links;
    QVERIFY(links.isValid());
    QString device = m_emu->devicePath();
    QString lockPath;   // empty: where this application locks the line
    if (reach != Reach::Device) {
        device = routeThroughLink(links, device);
        QVERIFY(!device.isEmpty());
        QVERIFY(CSerialPortLock::lockFileFor(device) != linkLockFile());
        if (reach == Reach::LinkLockedAsLink)
            lockPath = linkLockFile();
    }
    LineHolder holder(kind, device, lockText, lockPath);
    QVERIFY(holder.isValid());
    QVERIFY(holder.leftAsItWas());
    QVERIFY(lockText.isEmpty() || LineHolder::fileBytes(holder.lockFile) == lockText);

    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(!port.isAvailable());
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    QVERIFY(!port.putChar('a'));
    QVERIFY(holder.leftAsItWas());
    QVERIFY(m_emu->received().isEmpty());
    QVERIFY(lockPath.isEmpty() || !QFile::exists(CSerialPortLock::lockFileFor(device)));

    holder.release();
    QVERIFY(port.isAvailable());
    QVERIFY(port.open());
    QVERIFY(port.putChar('b'));
    QVERIFY(m_emu->waitForReceived(1));
}

void TestSerialPort::staleLockFileIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("underLink");   // the line reached through a link, locked under its name
    QTest::newRow("owner gone") << LineHolder::asciiPid(LineHolder::deadPid()) << false;
    const int dead = int(LineHolder::deadPid());
    QTest::newRow("owner gone, binary PID")
        << QByteArray(reinterpret_cast<const char *>(&dead), 4) << false;
    for (const auto &[name, text] : lockForms(LineHolder::deadPid()))
        QTest::newRow(("owner gone, " + name).constData()) << text << false;
    QTest::newRow("no PID") << QByteArray("locked\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Left by an earlier run of ours whose PID came round again.
    QTest::newRow("our PID, not ours") << ownPid() << false;
    // Past any PID; cut to a pid_t they would be 1 and -1, which kill()
    // finds alive.
    QTest::newRow("past any PID, 2^32 + 1") << QByteArray("4294967297\n") << false;
    QTest::newRow("past any PID, 2^32 - 1") << QByteArray("4294967295\n") << false;
    // Under the name of the link the line is reached through: removed, and
    // ours goes under the device's name.
    QTest::newRow("owner gone, under the link's name")
        << LineHolder::asciiPid(LineHolder::deadPid()) << true;
}

void TestSerialPort::staleLockFileIsTakenOver()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, underLink);
    QTemporaryDir links;
    QVERIFY(links.isValid());
    QString device = m_emu->devicePath();
    if (underLink) {
        device = routeThroughLink(links, device);
        QVERIFY(!device.isEmpty());
    }
    const QString file = CSerialPortLock::lockFileFor(device);
    const QString stale = underLink ? linkLockFile() : file;
    QVERIFY(!underLink || stale != file);
    const auto removeStale = qScopeGuard([&] { QFile::remove(stale); });
    {
        QFile f(stale);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.isAvailable());
    QVERIFY(port.open());
    QCOMPARE(LineHolder::fileBytes(file), ownPid());
    QVERIFY(stale == file || !QFile::exists(stale));
    port.close();
    QVERIFY(!QFile::exists(file));
}

// An open port holds the line's lock file, in the common format; the
// other port of this process is kept out by it as any program is.
void TestSerialPort::ownLockFileWhileOpen()
{
    const QString file3 = CSerialPortLock::lockFileFor(m_emu->devicePath());
    const QString file5 = CSerialPortLock::lockFileFor(m_emu2->devicePath());
    QVERIFY(file3.startsWith(CSerialPortLock::lockDir() + "/LCK.."));
    QVERIFY(file3 != file5);
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    QCOMPARE(LineHolder::fileBytes(file3), ownPid());
    QCOMPARE(LineHolder::fileBytes(file3).size(), 11);
    QVERIFY(CSerialPortLock::isHeld(m_emu->devicePath()));

    CWinSerialPort other;
    other.setPort(3);
    QVERIFY(!other.isAvailable());
    QVERIFY(!other.open());
    QCOMPARE(LineHolder::fileBytes(file3), ownPid());

    // Renumbered while open: the old line's lock goes with it.
    port.setPort(5);
    QVERIFY(port.isOpen());
    QVERIFY(!QFile::exists(file3));
    QCOMPARE(LineHolder::fileBytes(file5), ownPid());
    QVERIFY(other.open());
    port.close();
    other.close();
    QVERIFY(!QFile::exists(file3));
    QVERIFY(!QFile::exists(file5));
    QVERIFY(QDir(CSerialPortLock::lockDir()).entryList(QDir::Files).isEmpty());
}

void TestSerialPort::lockFileGoneAtExit_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("holder exits") << false;
    QTest::newRow("holder killed") << true;
}

// A process that ends with its port open leaves no lock file; one that is
// killed leaves a stale one, which the next open takes over.
void TestSerialPort::lockFileGoneAtExit()
{
    QFETCH(bool, killed);
    const QString file = CSerialPortLock::lockFileFor(m_emu->devicePath());
    QProcess holder;
    holder.start(QStringLiteral(LOCK_HOLDER_PATH), {CSerialPortLock::lockDir(), m_emu->devicePath()});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), 10000);
    QCOMPARE(holder.readLine(), QByteArray("open\n"));
    QCOMPARE(LineHolder::fileBytes(file), LineHolder::asciiPid(long(holder.processId())));

    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(!port.open());

    if (killed) {
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(QFile::exists(file));
        QVERIFY(!CSerialPortLock::isHeld(m_emu->devicePath()));
        // The killed holder's exclusive mode outlives it while the line is
        // open elsewhere (here the emulator has it; on a real line the last
        // close drops it): the line stays shut until the mode goes.
        QVERIFY(!port.open());
        const QByteArray path = m_emu->devicePath().toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QVERIFY(LineHolder::exclusiveModeSet(fd));
        QCOMPARE(ioctl(fd, TIOCNXCL), 0);
        ::close(fd);
    } else {
        holder.write("\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(!QFile::exists(file));
    }
    QVERIFY(port.open());
    QCOMPARE(LineHolder::fileBytes(file), ownPid());
    port.close();
    QVERIFY(!QFile::exists(file));
}

// Where no lock file can be made the line opens all the same, and the
// other checks still keep a held line out.
void TestSerialPort::lockFolderWithoutFiles()
{
    LockDirKept kept;
    QTemporaryDir dir;
    CSerialPortLock::setLockDir(dir.filePath("missing"));
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    port.close();

    LineHolder holder(LineHolder::Exclusive, m_emu->devicePath());
    QVERIFY(holder.isValid());
    QVERIFY(!port.open());
    QVERIFY(holder.leftAsItWas());
}

namespace {

// What sits at a line's lock path in the lock-path table.
enum class LockPath { Fifo, Folder, SymlinkToFifo, SymlinkToLiveLock, PaddedLiveLock, HugeFile,
                      UnreadableFile, OtherUsersLock };

// A FIFO that nobody writes: a reader that opens it without care waits
// for ever.
bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
}

// Lets a reader stuck in opening the FIFO go on, so a test that found a
// hang still ends.
void releaseFifo(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// Runs fn on a thread of its own and waits a generous while for it; false
// when it has not returned by then (the FIFOs are then released so that
// the thread ends).
template <typename Fn>
bool returns(Fn fn, const QStringList &fifos)
{
    std::future<void> done = std::async(std::launch::async, fn);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        for (const QString &fifo : fifos)
            releaseFifo(fifo);
    return false;
}

struct PathState
{
    bool exists;
    mode_t type;
    qint64 size;
    bool operator==(const PathState &o) const
    {
        return exists == o.exists && type == o.type && size == o.size;
    }
};

// Root reads a mode-000 file and may signal any process: for the scope the
// process acts as the ordinary user "nobody" instead (real and effective
// IDs, as kill() looks at both; the saved ones stay, so root comes back).
class ActAsNobody
{
public:
    static constexpr uid_t Nobody = 65534;

    ActAsNobody()
    {
        m_ok = ::setresgid(Nobody, Nobody, gid_t(-1)) == 0
               && ::setresuid(Nobody, Nobody, uid_t(-1)) == 0;
        if (!m_ok)
            restore();
    }
    ~ActAsNobody() { restore(); }
    ActAsNobody(const ActAsNobody &) = delete;
    ActAsNobody &operator=(const ActAsNobody &) = delete;
    bool isActive() const { return m_ok && ::geteuid() == Nobody && ::getuid() == Nobody; }

private:
    void restore()
    {
        (void)!::setresuid(m_ruid, m_euid, uid_t(-1));
        (void)!::setresgid(m_rgid, m_egid, gid_t(-1));
    }
    uid_t m_ruid = ::getuid();
    uid_t m_euid = ::geteuid();
    gid_t m_rgid = ::getgid();
    gid_t m_egid = ::getegid();
    bool m_ok = false;
};

PathState stateOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {false, 0, 0};
    return {true, mode_t(st.st_mode & S_IFMT), qint64(S_ISREG(st.st_mode) ? st.st_size : 0)};
}

} // namespace

Q_DECLARE_METATYPE(LockPath)

void TestSerialPort::lockPathNotAFile_data()
{
    QTest::addColumn<LockPath>("what");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("leftAlone");
    QTest::addColumn<bool>("underLink");   // at the name of a link the line is reached through
    // Not a lock file: no lock is taken and the other checks decide.
    QTest::newRow("FIFO") << LockPath::Fifo << false << true << true << false;
    QTest::newRow("FIFO, line in exclusive mode elsewhere")
        << LockPath::Fifo << true << false << true << false;
    QTest::newRow("folder") << LockPath::Folder << false << true << true << false;
    QTest::newRow("folder, line in exclusive mode elsewhere")
        << LockPath::Folder << true << false << true << false;
    QTest::newRow("symlink to a FIFO") << LockPath::SymlinkToFifo << false << true << true << false;
    QTest::newRow("symlink to a live lock file")
        << LockPath::SymlinkToLiveLock << false << true << true << false;
    // A live owner's PID, padded with blanks: its line is kept out,
    // however long the file.
    QTest::newRow("live PID padded to 200 bytes")
        << LockPath::PaddedLiveLock << false << false << true << false;
    QTest::newRow("live PID padded to 10 MB")
        << LockPath::HugeFile << false << false << true << false;
    // Someone's lock that cannot be read (it names a live process): kept
    // out. Root reads any file, so there the row looks as an ordinary user.
    QTest::newRow("unreadable file") << LockPath::UnreadableFile << false << false << true << false;
    // Another user's live process, which an ordinary user may not signal:
    // kept out (root, who may, looks as an ordinary user).
    QTest::newRow("another user's live lock")
        << LockPath::OtherUsersLock << false << false << true << false;
    // At the name of a link to the line: the same as at the device's name,
    // and the port's own lock goes under the device's name.
    QTest::newRow("FIFO under the link's name") << LockPath::Fifo << false << true << true << true;
    QTest::newRow("unreadable file under the link's name")
        << LockPath::UnreadableFile << false << false << true << true;
}

// Whatever sits at the lock path, looking at it and opening the port
// return; only a regular file is taken for a lock file.
void TestSerialPort::lockPathNotAFile()
{
    QFETCH(LockPath, what);
    QFETCH(bool, heldElsewhere);
    QFETCH(bool, opens);
    QFETCH(bool, leftAlone);
    QFETCH(bool, underLink);

    LockDirKept kept;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("lock"));
    CSerialPortLock::setLockDir(dir.filePath("lock"));
    QString device = m_emu->devicePath();
    if (underLink) {
        device = routeThroughLink(dir, device);
        QVERIFY(!device.isEmpty());
    }
    const QString ownFile = CSerialPortLock::lockFileFor(device);
    const QString file = underLink ? linkLockFile() : ownFile;
    QVERIFY(file.startsWith(dir.filePath("lock/LCK..")));
    QVERIFY(!underLink || file != ownFile);
    const QString fifoElsewhere = dir.filePath("fifo");
    QStringList fifos;

    switch (what) {
    case LockPath::Fifo:
        QVERIFY(makeFifo(file));
        fifos << file;
        break;
    case LockPath::Folder:
        QVERIFY(QDir().mkdir(file));
        break;
    case LockPath::SymlinkToFifo:
        QVERIFY(makeFifo(fifoElsewhere));
        QVERIFY(QFile::link(fifoElsewhere, file));
        fifos << fifoElsewhere;
        break;
    case LockPath::SymlinkToLiveLock: {
        QFile target(dir.filePath("live"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(LineHolder::asciiPid(::getppid()));
        target.close();
        QVERIFY(QFile::link(target.fileName(), file));
        break;
    }
    case LockPath::PaddedLiveLock:
    case LockPath::HugeFile: {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray content = LineHolder::asciiPid(::getppid()).leftJustified(
            what == LockPath::HugeFile ? 10 * 1024 * 1024 : 200, ' ');
        QCOMPARE(f.write(content), qint64(content.size()));
        break;
    }
    case LockPath::UnreadableFile: {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(LineHolder::asciiPid(::getppid()));
        f.close();
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0) == 0);
        break;
    }
    case LockPath::OtherUsersLock: {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(LineHolder::asciiPid(1));
        break;
    }
    }
    const PathState before = stateOf(file);
    QVERIFY(before.exists);

    std::unique_ptr<LineHolder> holder;
    if (heldElsewhere) {
        holder = std::make_unique<LineHolder>(LineHolder::Exclusive, m_emu->devicePath());
        QVERIFY(holder->isValid());
    }

    // The ordinary user may look into the folders and open the line, but
    // not read the unreadable file, nor signal the other user's process, nor
    // remove a file from the lock folder.
    std::unique_ptr<ActAsNobody> asNobody;
    const bool unreadable = what == LockPath::UnreadableFile;
    if ((unreadable || what == LockPath::OtherUsersLock) && ::geteuid() == 0) {
        for (const QString &d : {dir.path(), dir.filePath("lock")})
            QVERIFY(::chmod(QFile::encodeName(d).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_emu->devicePath()).constData(), 0666) == 0);
        asNobody = std::make_unique<ActAsNobody>();
        QVERIFY2(asNobody->isActive(), "cannot act as an ordinary user");
        QCOMPARE(QFile(file).open(QIODevice::ReadOnly), !unreadable);
        if (!unreadable)
            QVERIFY(::kill(1, 0) != 0 && errno == EPERM);
    }

    CWinSerialPort port;
    port.setPort(3);
    bool available = !opens;
    bool held = opens;
    QVERIFY2(returns([&] { available = port.isAvailable(); }, fifos), "availability check hung");
    QVERIFY2(returns([&] { held = CSerialPortLock::isHeld(device); }, fifos), "lock check hung");
    QCOMPARE(available, opens);
    QCOMPARE(held, !opens && !heldElsewhere);
    bool opened = !opens;
    QVERIFY2(returns([&] { opened = port.open(); }, fifos), "open hung");
    QCOMPARE(opened, opens);
    QCOMPARE(port.isOpen(), opens);
    if (leftAlone)
        QVERIFY(stateOf(file) == before);
    else
        QCOMPARE(LineHolder::fileBytes(file), ownPid());
    if (opens) {
        QVERIFY(port.putChar('x'));
        QVERIFY(m_emu->waitForReceived(1));
    }
    // No temporary lock file is left behind.
    QStringList entries{QFileInfo(file).fileName()};
    if (underLink && opens)
        entries << QFileInfo(ownFile).fileName();
    entries.sort();
    QCOMPARE(QDir(dir.filePath("lock")).entryList(QDir::Files | QDir::System | QDir::Dirs
                                                  | QDir::NoDotAndDotDot, QDir::Name),
             entries);
    port.close();
    if (leftAlone)
        QVERIFY(stateOf(file) == before);
    else
        QVERIFY(!QFileInfo(file).exists());
    QVERIFY(!QFileInfo::exists(ownFile) || !underLink);
    if (holder)
        QVERIFY(holder->leftAsItWas());
    asNobody.reset();
    ::chmod(QFile::encodeName(file).constData(), 0644);
}

// The port sets the line's exclusive mode while open and clears it on
// close, since it was the one that set it.
void TestSerialPort::ownExclusiveModeCleared()
{
    const QByteArray path = m_emu->devicePath().toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.open());
    QVERIFY(LineHolder::exclusiveModeSet(fd));
    port.close();
    QVERIFY(!LineHolder::exclusiveModeSet(fd));
    ::close(fd);
}

// Finding out whether a port is free takes nothing and changes none of its
// settings; opening it for use sets the line up.
void TestSerialPort::availabilityLeavesLineAlone()
{
    LineHolder setup(LineHolder::Open, m_emu->devicePath());
    QVERIFY(setup.isValid());

    CWinSerialPort port;
    port.setPort(3);
    QVERIFY(port.isAvailable());
    QVERIFY(port.isAvailable());
    QVERIFY(setup.leftAsItWas());
    QVERIFY(!QFile::exists(setup.lockFile));
    QVERIFY(!LineHolder::exclusiveModeSet(setup.fd));

    QVERIFY(port.open());
    termios now {};
    QCOMPARE(tcgetattr(setup.fd, &now), 0);
    QCOMPARE(cfgetispeed(&now), speed_t(B38400));
    QVERIFY(!(now.c_lflag & (ICANON | ECHO)));
    QCOMPARE(now.c_cflag & (CSIZE | PARENB), tcflag_t(CS8));
}

void TestSerialPort::numbersStayWithTheirDevices()
{
    CUnitEmulator::clearRoutes();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CSerialPortNames::setDeviceDir(dir.path());
    touch(dir.filePath("ttyS0"));
    touch(dir.filePath("ttyUSB1"));
    QCOMPARE(CSerialPortNames::deviceForPort(1), dir.filePath("ttyUSB1"));
    QCOMPARE(CSerialPortNames::deviceForPort(2), dir.filePath("ttyS0"));
    QVERIFY(CSerialPortNames::deviceForPort(3).isEmpty());

    // One unplugged, two new ones: these come after the numbers given.
    QVERIFY(QFile::remove(dir.filePath("ttyUSB1")));
    touch(dir.filePath("ttyACM0"));
    touch(dir.filePath("ttyUSB0"));
    QVERIFY(CSerialPortNames::deviceForPort(1).isEmpty());
    QCOMPARE(CSerialPortNames::deviceForPort(2), dir.filePath("ttyS0"));
    QCOMPARE(CSerialPortNames::deviceForPort(3), dir.filePath("ttyUSB0"));
    QCOMPARE(CSerialPortNames::deviceForPort(4), dir.filePath("ttyACM0"));

    // Back again: its old number.
    touch(dir.filePath("ttyUSB1"));
    QCOMPARE(CSerialPortNames::deviceForPort(1), dir.filePath("ttyUSB1"));
    QCOMPARE(CSerialPortNames::deviceForPort(3), dir.filePath("ttyUSB0"));
    QVERIFY(CSerialPortNames::deviceForPort(5).isEmpty());

    // A folder of its own numbers afresh.
    QTemporaryDir other;
    touch(other.filePath("ttyS7"));
    CSerialPortNames::setDeviceDir(other.path());
    QCOMPARE(CSerialPortNames::deviceForPort(1), other.filePath("ttyS7"));
    CSerialPortNames::setDeviceDir("/dev");
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
