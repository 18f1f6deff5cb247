// Ctrl+C, kill and a logout while the application holds the unit's line:
// it ends as when its window is closed. The application runs as a process
// of its own (app_holder) on a unit emulator's pseudo-terminal.
#include "CSerialPortLock.h"
#include "CUnitEmulator.h"
#include "CWinSerialPort.h"
#include "CommandCode.h"
#include "LineHolder.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace CC = CommandCode;

namespace {

constexpr int Timeout = 60000;

// The line is in exclusive mode: set, or (not as root) refused for it.
bool lineExclusive(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == EBUSY;
    const bool on = LineHolder::exclusiveModeSet(fd);
    ::close(fd);
    return on;
}

} // namespace

class TestUiStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void stopSignalEndsAsClosing_data();
    void stopSignalEndsAsClosing();
};

void TestUiStopSignals::stopSignalEndsAsClosing_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("messageOpen");
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGINT, connect message open") << int(SIGINT) << true;
}

void TestUiStopSignals::stopSignalEndsAsClosing()
{
    QFETCH(int, signal);
    QFETCH(bool, messageOpen);

    CUnitEmulator unit;
    QVERIFY(unit.isValid());
    const QString lockFile = CSerialPortLock::lockFileFor(unit.devicePath());

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    QStringList args{CSerialPortLock::lockDir(), unit.devicePath()};
    if (!messageOpen)
        args << QStringLiteral("--dismiss");
    app.start(QStringLiteral(APP_HOLDER_PATH), args);
    QVERIFY(app.waitForStarted(Timeout));
    QTRY_VERIFY_WITH_TIMEOUT(app.canReadLine() || app.state() == QProcess::NotRunning, Timeout);
    QCOMPARE(app.readLine(), QByteArray("connected\n"));

    // It holds the line as the application does.
    QVERIFY(unit.isConnected());
    QCOMPARE(LineHolder::fileBytes(lockFile), LineHolder::asciiPid(long(app.processId())));
    QVERIFY(lineExclusive(unit.devicePath()));

    unit.clearLog();
    QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
    QVERIFY(app.waitForFinished(Timeout));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    // Disconnected from the unit, line and lock file given back.
    QVERIFY(unit.requestCount(CC::Disconnect) >= 1);
    QVERIFY(!unit.isConnected());
    QVERIFY(!QFile::exists(lockFile));
    QVERIFY(!lineExclusive(unit.devicePath()));
    CUnitEmulator::routePorts({{1, &unit}});
    CWinSerialPort next;
    next.setPort(1);
    QVERIFY(next.open());
    next.close();
    CUnitEmulator::clearRoutes();
}

QTEST_GUILESS_MAIN(TestUiStopSignals)
#include "tst_ui_stopsignals.moc"
