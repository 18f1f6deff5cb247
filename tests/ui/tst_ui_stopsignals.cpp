// Ctrl+C, kill and a logout while the application holds the unit's line:
// it ends as when its window is closed. The application runs as a process
// of its own (app_holder) on a unit emulator's pseudo-terminal.
#include "CLocalDevice.h"
#include "CSerialPortLock.h"
#include "CUnitEmulator.h"
#include "CWinSerialPort.h"
#include "CommandCode.h"
#include "LineHolder.h"
#include "RequestOrder.h"
#include "ValueSets.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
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

void startOffscreen(QProcess &app, const QString &program, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(program, args);
}

// The application (app_holder) on the unit's line.
void startApp(QProcess &app, const CUnitEmulator &unit, const QStringList &more)
{
    startOffscreen(app, QStringLiteral(APP_HOLDER_PATH),
                   QStringList{CSerialPortLock::lockDir(), unit.devicePath()} + more);
}

void checkExitedCleanly(QProcess &app)
{
    QVERIFY2(app.waitForFinished(Timeout), "still running");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

// Ended as a closed window ends it: exit status 0, the unit disconnected,
// the lock file gone, the line out of exclusive mode and free to open.
void checkEndedAsClosing(QProcess &app, CUnitEmulator &unit, const QString &lockFile)
{
    checkExitedCleanly(app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(unit.requestCount(CC::Disconnect) >= 1);
    QVERIFY(!unit.isConnected());
    QVERIFY(!QFile::exists(lockFile));
    QVERIFY(!lineExclusive(unit.devicePath()));
    CUnitEmulator::routePorts({{1, &unit}});
    CWinSerialPort next;
    next.setPort(1);
    const bool opened = next.open();
    next.close();
    CUnitEmulator::clearRoutes();
    QVERIFY(opened);
}

// The signals this process has a handler for, as the kernel tells.
quint64 caughtSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

quint64 bit(int sig) { return quint64(1) << (sig - 1); }

// How many distinct program blocks were read after the unit recalled the
// live program and before it was first told to disconnect; -1 when no such
// recall came. A block read again (its reply was late) counts once.
int recallBlocksBeforeDisconnect(const CUnitEmulator &unit)
{
    bool recalled = false;
    QSet<int> blocks;
    for (const CUnitEmulator::Request &r : unit.requests()) {
        if (r.cmd == CC::Disconnect)
            break;
        if (r.cmd == CC::RecallProg && r.data.startsWith(char(0))) {
            recalled = true;
            blocks.clear();
        } else if (r.cmd == CC::ReadProgBlock && recalled && r.data.size() >= 2 && r.data.at(0) == 0) {
            blocks.insert(quint8(r.data.at(1)));
        }
    }
    return recalled ? int(blocks.size()) : -1;
}

// The window's start values as the unit's live program.
ProgramRecord startValues()
{
    CLocalDevice image;
    image.storeProg(0, "    Unit Live   ");
    ProgramRecord record {};
    for (int block = 0; block < Limits::BlocksPerProgram; ++block)
        image.progBlock(0, block, record.blocks[block].bytes);
    return record;
}

// The numbers of app_holder's "shown" line: output gain, input A gain,
// band 1 frequency and gain of output 1; empty when it printed none.
QList<int> shownValues(const QList<QByteArray> &lines)
{
    QList<int> values;
    for (const QByteArray &line : lines) {
        if (!line.startsWith("shown "))
            continue;
        for (const QByteArray &n : line.mid(6).split(' '))
            values.append(n.toInt());
    }
    return values;
}

// The request that sends what the window shows for command cmd.
QByteArray shownAsSent(int cmd, const QList<int> &shown)
{
    auto word = [](int v) { return QByteArray(1, char(v >> 7)) + char(v & 0x7F); };
    if (cmd == CC::OutGain)
        return QByteArray(1, 0) + char(shown.at(0));
    if (cmd == CC::InGain)
        return QByteArray(1, 0) + char(shown.at(1));
    return QByteArray(2, 0) + word(shown.at(2)) + word(shown.at(3));
}

} // namespace

class TestUiStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void stopSignalEndsAsClosing_data();
    void stopSignalEndsAsClosing();
    void stopSignalDuringJob_data();
    void stopSignalDuringJob();
    void stopSignalAfterEdit_data();
    void stopSignalAfterEdit();
    void renameThenSessionEnds_data();
    void renameThenSessionEnds();
    void shippedApplicationCatchesStopSignals();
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
    startApp(app, unit, messageOpen ? QStringList() : QStringList{QStringLiteral("--dismiss")});
    QVERIFY(app.waitForStarted(Timeout));
    QTRY_VERIFY_WITH_TIMEOUT(app.canReadLine() || app.state() == QProcess::NotRunning, Timeout);
    QCOMPARE(app.readLine(), QByteArray("connected\n"));

    // It holds the line as the application does.
    QVERIFY(unit.isConnected());
    QCOMPARE(LineHolder::fileBytes(lockFile), LineHolder::asciiPid(long(app.processId())));
    QVERIFY(lineExclusive(unit.devicePath()));

    unit.clearLog();
    QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
    checkEndedAsClosing(app, unit, lockFile);
}

void TestUiStopSignals::stopSignalDuringJob_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<int>("signal");
    QTest::addColumn<qint64>("fileSize");   // what the job leaves in its file
    QTest::newRow("connect, SIGINT") << "connect" << int(SIGINT) << qint64(-1);
    QTest::newRow("connect, SIGTERM") << "connect" << int(SIGTERM) << qint64(-1);
    QTest::newRow("connect, SIGHUP") << "connect" << int(SIGHUP) << qint64(-1);
    QTest::newRow("program list, SIGINT") << "refresh" << int(SIGINT) << qint64(-1);
    QTest::newRow("program list, SIGHUP") << "refresh" << int(SIGHUP) << qint64(-1);
    QTest::newRow("program to a file, SIGTERM") << "writeprog" << int(SIGTERM) << qint64(416);
    QTest::newRow("File Save, SIGTERM") << "save" << int(SIGTERM) << qint64(416);
    QTest::newRow("File Open, SIGINT") << "open" << int(SIGINT) << qint64(416);
    QTest::newRow("File Open's recall, SIGHUP") << "recall" << int(SIGHUP) << qint64(416);
    QTest::newRow("File Open, between the upload and the recall, SIGTERM")
        << "queued" << int(SIGTERM) << qint64(416);
}

// A stop signal as a job starts: the job runs to its end, whatever box
// its end opens is dismissed, and the application ends as closing its
// window does. A job with a file leaves it whole.
void TestUiStopSignals::stopSignalDuringJob()
{
    QFETCH(QString, job);
    QFETCH(int, signal);
    QFETCH(qint64, fileSize);

    CUnitEmulator unit;
    QVERIFY(unit.isValid());
    if (job == QLatin1String("writeprog")) {
        // The unit holds program 1, so that it can be written.
        CLocalDevice image;
        image.storeProg(1, "Stop test       ");
        ProgramRecord one {};
        for (int b = 0; b < Limits::BlocksPerProgram; ++b)
            image.progBlock(1, b, one.blocks[b].bytes);
        unit.setProgram(1, one);
    }
    const QString lockFile = CSerialPortLock::lockFileFor(unit.devicePath());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("one.pro"));

    QProcess app;
    startApp(app, unit, {QStringLiteral("--during"), job, QString::number(signal), file});
    QVERIFY(app.waitForStarted(Timeout));
    checkEndedAsClosing(app, unit, lockFile);
    QVERIFY(app.readAllStandardOutput().split('\n').contains("raised"));
    if (fileSize >= 0)
        QCOMPARE(QFileInfo(file).size(), fileSize);
    // An Open ends with its recall, all of it before the Disconnect.
    if (job == QLatin1String("open") || job == QLatin1String("recall") || job == QLatin1String("queued"))
        QCOMPARE(recallBlocksBeforeDisconnect(unit), Limits::BlocksPerProgram);
}

void TestUiStopSignals::stopSignalAfterEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("field");   // of the shown line
    QTest::addColumn<int>("value");
    QTest::newRow("output gain, SIGINT") << "output gain" << int(SIGINT) << int(CC::OutGain) << 0 << 74;
    QTest::newRow("input gain, SIGTERM") << "input gain" << int(SIGTERM) << int(CC::InGain) << 1 << 73;
    QTest::newRow("band drag, SIGHUP") << "band drag" << int(SIGHUP) << int(CC::OutEQPoint) << 3 << 0;
}

// A stop signal right after an edit that waits for the tick: the unit gets
// the edit before the Disconnect, and the window shows it to the end.
void TestUiStopSignals::stopSignalAfterEdit()
{
    QFETCH(QString, edit);
    QFETCH(int, signal);
    QFETCH(int, cmd);
    QFETCH(int, field);
    QFETCH(int, value);

    CUnitEmulator unit;
    QVERIFY(unit.isValid());
    unit.setProgram(0, startValues());
    const QString lockFile = CSerialPortLock::lockFileFor(unit.devicePath());

    QProcess app;
    startApp(app, unit, {QStringLiteral("--edit"), edit, QString::number(signal)});
    QVERIFY(app.waitForStarted(Timeout));
    checkEndedAsClosing(app, unit, lockFile);
    const QList<QByteArray> lines = app.readAllStandardOutput().split('\n');
    QVERIFY(lines.contains("raised"));
    const QList<int> shown = shownValues(lines);
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(field), value);

    verifySentBefore(unit.requests(), cmd, shownAsSent(cmd, shown), CC::Disconnect);
}

void TestUiStopSignals::renameThenSessionEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("connect button") << "button";
    QTest::newRow("window closed") << "close";
    QTest::newRow("SIGTERM") << QString::number(SIGTERM);
}

// A rename of program 5 whose answers do not come, and at once, before its
// tries have ended, the session ends. The unit takes the name, but gets
// nothing after the Disconnect: the rename is not read back. The connect
// button's "Disconnected!" stays the last text.
void TestUiStopSignals::renameThenSessionEnds()
{
    QFETCH(QString, end);

    CUnitEmulator unit;
    QVERIFY(unit.isValid());
    unit.injectFault(CUnitEmulator::Fault::Drop, 100000, CUnitEmulator::command(CC::SetProgName));
    const QString lockFile = CSerialPortLock::lockFileFor(unit.devicePath());

    QProcess app;
    startApp(app, unit, {QStringLiteral("--rename"), end});
    QVERIFY(app.waitForStarted(Timeout));
    checkEndedAsClosing(app, unit, lockFile);
    const QList<QByteArray> lines = app.readAllStandardOutput().split('\n');
    QVERIFY(lines.contains("renamed"));

    const QList<CUnitEmulator::Request> requests = unit.requests();
    int disconnectAt = -1;
    int renameAt = -1;
    for (int i = 0; i < requests.size() && disconnectAt < 0; ++i) {
        if (requests.at(i).cmd == CC::SetProgName && renameAt < 0)
            renameAt = i;
        if (requests.at(i).cmd == CC::Disconnect)
            disconnectAt = i;
    }
    QVERIFY(renameAt >= 0);
    QVERIFY(disconnectAt > renameAt);
    QStringList after;
    for (int i = disconnectAt + 1; i < requests.size(); ++i)
        after.append(QString::number(requests.at(i).cmd));
    QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("sent after the Disconnect: ") + after.join(' ')));

    if (end == QLatin1String("button")) {
        QList<QByteArray> texts;
        for (const QByteArray &line : lines) {
            if (line == "settled")
                break;
            if (line.startsWith("status "))
                texts.append(line.mid(7));
        }
        QVERIFY(lines.contains("settled"));
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.last(), QByteArray("Disconnected!"));
    } else if (end != QLatin1String("close")) {
        QVERIFY(lines.contains("raised"));
    }
    const ProgramRecord five = unit.program(5);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(five.blocks[Limits::NameBlock].bytes), Limits::NameLength),
             QByteArray("Renamed Five    "));
}

// The application as shipped handles the stop signals from its start, and
// ends on one with exit status 0.
void TestUiStopSignals::shippedApplicationCatchesStopSignals()
{
    QProcess app;
    startOffscreen(app, QStringLiteral(APPLICATION_PATH), QStringList());
    QVERIFY(app.waitForStarted(Timeout));
    const quint64 stops = bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP);
    QTRY_COMPARE_WITH_TIMEOUT(caughtSignals(app.processId()) & stops, stops, Timeout);
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    checkExitedCleanly(app);
}

QTEST_GUILESS_MAIN(TestUiStopSignals)
#include "tst_ui_stopsignals.moc"
