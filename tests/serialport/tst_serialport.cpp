#include "CSerialPortNames.h"
#include "CUnitEmulator.h"
#include "CWinSerialPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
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
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &d : devices)
        touch(dir.filePath(d));
    const QString path = CSerialPortNames::deviceForPort(number, dir.path());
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

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
