/*
 * Tests of serial-port device search, run against CUnitEmulator units rather than real hardware.
 * Ports creates emulators and routes port numbers to them. SearchRig wires a CDeviceSearcher to a
 * CLocalDevice, whose RecordingObserver collects enable values, and to a StatusLog, which collects
 * texts. Each test starts a search, polls until it ends, then checks the status texts, the chosen
 * port and the emulators' request counts; the later tests drive a whole CVR730K through search,
 * connect and disconnect. Emulators must be routed before a SearchRig or CVR730K is built, because
 * construction already scans the ports into the global g_serialPortList.
 */
#include "CDeviceSearcher.h"
#include "CLocalDevice.h"
#include "CProtocol.h"
#include "CRemoteDevice.h"
#include "CUnitEmulator.h"
#include "CVR730K.h"
#include "CWinSerialPort.h"
#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CommandCode.h"
#include "IPROTOCOL.h"
#include "LineHolder.h"
#include "ProtocolFrame.h"
#include "RecordingObserver.h"
#include "StatusLog.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Call = RecordingObserver::Call;

namespace {

// Upper bound in milliseconds for searchEnds and for every QTRY wait below; a search still running
// after it fails the test.
constexpr int Timeout = 20000;

// Emulators on the given port numbers; the rest of 1..100 opens nothing.
struct Ports
{
    // std::map keeps the emulators in ascending port order, and route() walks them in that order.
    std::map<int, std::unique_ptr<CUnitEmulator>> emus;

    // emus[n] is overwritten for a repeated number, so a duplicate still gives one emulator; all
    // of them are routed at once.
    explicit Ports(std::initializer_list<int> numbers)
    {
        for (int n : numbers)
            emus[n] = std::make_unique<CUnitEmulator>();
        route();
    }
    // Routes are global CUnitEmulator state, so they are dropped here to keep them from reaching
    // the next test.
    ~Ports() { CUnitEmulator::clearRoutes(); }

    // at() throws for a number that was not given to the constructor.
    CUnitEmulator &operator[](int n) { return *emus.at(n); }

    // An empty list routes every emulator. A list routes only those numbers, e.g. route({1, 5}) on
    // {1, 3, 5} makes port 3 open nothing while its emulator still exists and can report a request
    // count of 0.
    void route(std::initializer_list<int> only = {})
    {
        QMap<int, CUnitEmulator *> map;
        for (auto &e : emus)
            if (only.size() == 0 || std::find(only.begin(), only.end(), e.first) != only.end())
                map.insert(e.first, e.second.get());
        CUnitEmulator::routePorts(map);
    }
    // A silenced emulator still receives and counts requests but sends no reply, so the search
    // treats its port as having no unit.
    void silence(std::initializer_list<int> numbers)
    {
        for (int n : numbers)
            emus.at(n)->setAnswering(false);
    }
};

// A searcher reporting to an image and a status log.
struct SearchRig
{
    CDeviceSearcher searcher;
    CLocalDevice device;
    // Its enables list gets 0 when a search starts and 1 when it ends, as the tests check.
    RecordingObserver obs;
    StatusLog status;

    // Observer and status log are attached before any search, so the 0 sent by startSearch is
    // recorded.
    SearchRig()
    {
        device.addDispWidget(&obs);
        searcher.setDevice(&device);
        searcher.setCommStatus(&status);
    }
    // Polls every 5 ms with QTest::qWait, which keeps processing events meanwhile; returns false
    // if the search is still running after Timeout.
    bool searchEnds()
    {
        QElapsedTimer t;
        t.start();
        while (searcher.isSearching() && t.elapsed() < Timeout)
            QTest::qWait(5);
        return !searcher.isSearching();
    }
};

// Status text for each probed port, e.g. searching(3) gives "Search Device on Port 3......".
QString searching(int port) { return QStringLiteral("Search Device on Port %1......").arg(port); }

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void foundOnOnlyPort();
    void foundOnThirdOfThree();
    void noneAnswers();
    void vanishedPortIsSkipped();
    void noPortOpens();
    void scanKeepsPlaces();
    void heldPortIsNotScanned();
    void probeMessageOnTheWire();
    void probeWaitsItsTime_data();
    void probeWaitsItsTime();

    void rootConstruction();
    void rootEndToEnd();

    void heldPortsAreLeftAlone_data();
    void heldPortsAreLeftAlone();
    void scanLeavesLineSettings();
    void connectAfterDevicesMoved();
};

// Lets LineHolder::Kind serve as a QTest data column in heldPortsAreLeftAlone_data.
Q_DECLARE_METATYPE(LineHolder::Kind)

void TestSearch::init()
{
    // Scans fill this global list; clearing it keeps one test's ports out of the next.
    g_serialPortList.clear();
    // With a scale of 0.25, each 100 ms probe wait becomes 25 ms, so a silent port probed twice
    // costs about 50 ms.
    ProtocolFrame::setWaitScale(0.25);
}

void TestSearch::cleanup()
{
    CUnitEmulator::clearRoutes();
    ProtocolFrame::setWaitScale(1.0);
}

// currentPort 0 means no device found. startSearch answers at once with enable 0 and the first
// listed port, then the search runs on until searchEnds sees it stop.
void TestSearch::foundOnOnlyPort()
{
    Ports ports{3};
    SearchRig rig;
    QCOMPARE(rig.searcher.currentPort(), 0);
    QVERIFY(rig.searcher.startSearch());
    QCOMPARE(rig.obs.enables, QList<int>{0});
    QCOMPARE(rig.searcher.currentPort(), 3);
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.status.texts, (QStringList{searching(3), "Device Searched on Port 3"}));
    QCOMPARE(rig.searcher.currentPort(), 3);
    QCOMPARE(rig.obs.enables, (QList<int>{0, 1}));

    // The searcher's port is closed again: the main port can open it.
    CWinSerialPort main;
    main.setPort(3);
    QVERIFY(main.open());
}

// Silent ports 1 and 3 are each probed twice and given up; port 5 answers the first probe and ends
// the search.
void TestSearch::foundOnThirdOfThree()
{
    Ports ports{1, 3, 5};
    ports.silence({1, 3});
    SearchRig rig;
    QVERIFY(rig.searcher.startSearch());
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.status.texts, (QStringList{searching(1), searching(3), searching(5),
                                            "Device Searched on Port 5"}));
    QCOMPARE(rig.searcher.currentPort(), 5);
    QCOMPARE(rig.obs.enables, (QList<int>{0, 1}));
    // A port without a unit is probed twice.
    QCOMPARE(ports[1].requestCount(CommandCode::Probe), 2);
    QCOMPARE(ports[3].requestCount(CommandCode::Probe), 2);
    QCOMPARE(ports[5].requestCount(CommandCode::Probe), 1);
}

// With no answer, currentPort falls back to 0, and the enable still returns to 1.
void TestSearch::noneAnswers()
{
    Ports ports{2, 4};
    ports.silence({2, 4});
    SearchRig rig;
    QVERIFY(rig.searcher.startSearch());
    QVERIFY(rig.obs.enables == QList<int>{0});
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.status.texts,
             (QStringList{searching(2), searching(4), "No Device had been searched!"}));
    QCOMPARE(rig.searcher.currentPort(), 0);
    QCOMPARE(rig.obs.enables, (QList<int>{0, 1}));
}

// Port 3 was listed at the scan but is gone when its turn comes.
void TestSearch::vanishedPortIsSkipped()
{
    Ports ports{1, 3, 5};
    ports.silence({1});
    SearchRig rig;
    QVERIFY(rig.searcher.startSearch());
    // The list is fixed when the search starts; rerouting afterwards removes port 3 partway
    // through.
    QCOMPARE(g_serialPortList, (QList<int>{1, 3, 5}));
    ports.route({1, 5});
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.status.texts,
             (QStringList{searching(1), searching(5), "Device Searched on Port 5"}));
    // Port 3's turn comes after it was unrouted, so it is never opened and gets no request.
    QCOMPARE(ports[3].requestCount(), 0);

    // The same with the vanished port last: the search ends with none.
    g_serialPortList.clear();
    rig.status.texts.clear();
    ports.route();
    ports.silence({1, 5});
    QVERIFY(rig.searcher.startSearch());
    ports.route({1, 3});
    ports[3].setAnswering(false);
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.status.texts.last(), QString("No Device had been searched!"));
    QCOMPARE(rig.searcher.currentPort(), 0);
}

// Once a search has found port 6, a start with no routes fails: nothing is reported, no enable is
// sent, the scan empties the list and the previous port 6 is kept.
void TestSearch::noPortOpens()
{
    Ports ports{6};
    SearchRig rig;
    QVERIFY(rig.searcher.startSearch());
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.searcher.currentPort(), 6);
    rig.status.texts.clear();
    rig.obs.enables.clear();

    CUnitEmulator::routePorts({});
    QVERIFY(!rig.searcher.startSearch());
    QVERIFY(rig.status.texts.isEmpty());
    QVERIFY(rig.obs.enables.isEmpty());
    QCOMPARE(rig.searcher.currentPort(), 6);
    QVERIFY(g_serialPortList.isEmpty());
}

// A scan keeps listed ports in place, appends new ones and drops gone ones: {3, 5} plus 1 gives
// {3, 5, 1}, and losing 3 gives {5, 1}. nextPort returns the following listed port, and 0 after
// the last or for an unlisted port.
void TestSearch::scanKeepsPlaces()
{
    Ports ports{1, 3, 5};
    ports.route({3, 5});
    SearchRig rig;   // the constructor scans
    QCOMPARE(g_serialPortList, (QList<int>{3, 5}));
    ports.route();
    rig.searcher.scanPorts();
    QCOMPARE(g_serialPortList, (QList<int>{3, 5, 1}));
    ports.route({1, 5});
    rig.searcher.scanPorts();
    QCOMPARE(g_serialPortList, (QList<int>{5, 1}));
    QCOMPARE(rig.searcher.nextPort(5), 1);
    QCOMPARE(rig.searcher.nextPort(1), 0);
    QCOMPARE(rig.searcher.nextPort(3), 0);
}

// A port held elsewhere (here the main port) does not open and leaves the
// list, so the search never disturbs it.
void TestSearch::heldPortIsNotScanned()
{
    // Port 7 is opened by the main port before the rig scans, so the scan lists only 2.
    Ports ports{2, 7};
    CWinSerialPort main;
    main.setPort(7);
    QVERIFY(main.open());
    SearchRig rig;
    QCOMPARE(g_serialPortList, QList<int>{2});
    QVERIFY(rig.searcher.startSearch());
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.searcher.currentPort(), 2);
    QCOMPARE(ports[7].requestCount(), 0);
}

void TestSearch::probeMessageOnTheWire()
{
    Ports ports{4};
    SearchRig rig;
    QVERIFY(rig.searcher.startSearch());
    QVERIFY(rig.searchEnds());
    // These two byte strings fix the probe request and the emulator's reply for address 1 byte for
    // byte, so any change to the frame layout fails here.
    QCOMPARE(ports[4].received(), QByteArray::fromHex("f1214a0101006df7"));
    QCOMPARE(CUnitEmulator::replyFrame(1, CommandCode::Probe, QByteArray()),
             QByteArray::fromHex("f7214a0101006df1"));
}

void TestSearch::probeWaitsItsTime_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("probes");
    // Silent rows at two scales expect two probes each; the answering row expects one.
    QTest::newRow("silent port, full waits") << 1.0 << false << 2;
    QTest::newRow("silent port, half waits") << 0.5 << false << 2;
    QTest::newRow("unit answers, full waits") << 1.0 << true << 1;
}

// Each probe waits 100 ms (times the scale) for its answer, even when the
// answer is there at once: the search lasts at least that long per probe.
void TestSearch::probeWaitsItsTime()
{
    QFETCH(double, scale);
    QFETCH(bool, answers);
    QFETCH(int, probes);
    Ports ports{3};
    ports[3].setAnswering(answers);
    // Overrides the 0.25 set by init before the rig is built and the search runs.
    ProtocolFrame::setWaitScale(scale);
    SearchRig rig;
    QElapsedTimer t;
    t.start();
    QVERIFY(rig.searcher.startSearch());
    QVERIFY(rig.searchEnds());
    const qint64 ns = t.nsecsElapsed();
    QCOMPARE(rig.searcher.currentPort(), answers ? 3 : 0);
    QCOMPARE(ports[3].requestCount(CommandCode::Probe), probes);
    // Lower bound in ns: probes times round(100 × scale) ms; e.g. silent at 0.5 gives 2 × 50 ×
    // 1000000 = 100000000 ns.
    const qint64 leastNs = qint64(probes) * qRound64(100 * scale) * 1000000;
    QVERIFY2(ns >= leastNs, qPrintable(QStringLiteral("%1 ns").arg(ns)));
}

void TestSearch::rootConstruction()
{
    Ports ports{9};
    // Count before construction, to show that building the root queues no protocol message.
    const int live = liveProtocolMessages();
    CVR730K root;
    // Fresh root: disconnected, address 1, level polling off, its port closed at number 0, and
    // protocol and remote device wired to the same port and device objects.
    QVERIFY(!root.m_pDevice->isConnected());
    QCOMPARE(root.m_pDevice->deviceAddress(), 1);
    QVERIFY(!root.m_pDevice->isLevelPollEnabled());
    QVERIFY(!root.m_pSerialPort->isOpen());
    QCOMPARE(root.m_pSerialPort->port(), 0);
    QCOMPARE(root.m_pSearcher->currentPort(), 0);
    QCOMPARE(root.m_pProtocol->serialPort(), root.m_pSerialPort);
    QCOMPARE(static_cast<IDEVICE *>(root.remoteDevice()), root.m_pDevice);
    QCOMPARE(root.remoteDevice()->protocol(), root.m_pProtocol);
    // Construction scanned once and found port 9, yet sent it nothing and left it free to open.
    QCOMPARE(g_serialPortList, QList<int>{9});
    // Nothing queued or started, and the scanned port is free again.
    QCOMPARE(liveProtocolMessages(), live);
    QVERIFY(!static_cast<CProtocol *>(root.m_pProtocol)->isRunning());
    QCOMPARE(ports[9].requestCount(), 0);
    CWinSerialPort other;
    other.setPort(9);
    QVERIFY(other.open());
    other.close();

    // One handler registration: a disconnect on the closed port is
    // reported, and applied, exactly once.
    RecordingObserver obs;
    root.m_pDevice->addDispWidget(&obs);
    root.m_pDevice->setConnected(0);
    // Waits for the root before and after processing events, so the disconnect is fully applied
    // before its calls are counted.
    root.waitIdle();
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(3, 0, 0)), Timeout);
    root.waitIdle();
    QCoreApplication::processEvents();
    QCOMPARE(obs.calls.count(Call(3, 0, 0)), 1);
    root.m_pDevice->removeDispWidget(&obs);
}

// The whole device side against the emulator, with no window.
void TestSearch::rootEndToEnd()
{
    Ports ports{2, 8};
    ports.silence({2});
    ProgramRecord live {};
    live.blocks[2].bytes[0] = 61;   // output 0 gain
    live.blocks[25].bytes[0] = 70;  // input A gain
    live.blocks[25].bytes[4] = 0x5A;
    // Program 0 of the emulator holds the values that connecting is expected to read back as
    // gains.
    ports[8].setProgram(0, live);

    CVR730K root;
    RecordingObserver obs;
    StatusLog status;
    root.m_pDevice->addDispWidget(&obs);
    root.m_pDevice->setCommStatus(&status);
    root.m_pSearcher->setCommStatus(&status);

    QVERIFY(root.m_pSearcher->startSearch());
    QTRY_COMPARE_WITH_TIMEOUT(status.texts.value(status.texts.size() - 1),
                              QString("Device Searched on Port 8"), Timeout);
    QCOMPARE(root.m_pSearcher->currentPort(), 8);

    // The search leaves its port closed, so the main port can open the number it found.
    root.m_pSerialPort->setPort(root.m_pSearcher->currentPort());
    QVERIFY(root.m_pSerialPort->open());
    root.m_pDevice->setConnected(1);
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(45, 1, 0)), Timeout);
    QCOMPARE(status.texts.last(), QString("Device Connected!"));
    QVERIFY(root.m_pDevice->isConnected());
    QCOMPARE(root.m_pDevice->outGain(0), 61);
    QCOMPARE(root.m_pDevice->inGain(0), 70);
    QVERIFY(root.m_pDevice->isLevelPollEnabled());

    // While connected the main port is held: a new scan leaves it out.
    root.m_pSearcher->scanPorts();
    QCOMPARE(g_serialPortList, QList<int>{2});

    // The gain set before disconnecting reaches the emulator: afterwards it holds 50 for output 0.
    root.m_pDevice->setOutGain(0, 50);
    root.m_pDevice->setConnected(0);
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(3, 0, 0)), Timeout);
    QCOMPARE(status.texts.last(), QString("Disconnected!"));
    QVERIFY(!root.m_pDevice->isConnected());
    QVERIFY(!ports[8].isConnected());
    QCOMPARE(ports[8].parameter(CommandCode::OutGain, 0), QByteArray(1, 50));
    root.m_pSerialPort->close();
    root.m_pDevice->removeDispWidget(&obs);
}

void TestSearch::heldPortsAreLeftAlone_data()
{
    QTest::addColumn<LineHolder::Kind>("kind");
    // Four ways of holding a line; only the stale lock file is expected not to keep others out.
    QTest::newRow("exclusive mode") << LineHolder::Exclusive;
    QTest::newRow("lock file") << LineHolder::LockFile;
    QTest::newRow("flock") << LineHolder::Flock;
    QTest::newRow("stale lock file") << LineHolder::StaleLockFile;
}

// A unit on a line that another program holds is neither searched nor
// connected: no byte reaches it and the holder finds its line as it left
// it. A stale lock file keeps nobody out.
void TestSearch::heldPortsAreLeftAlone()
{
    QFETCH(LineHolder::Kind, kind);
    Ports ports{3, 5};
    ports.silence({5});
    LineHolder holder(kind, ports[3].devicePath());
    QVERIFY(holder.isValid());

    CVR730K root;
    RecordingObserver obs;
    StatusLog status;
    root.m_pDevice->addDispWidget(&obs);
    root.m_pDevice->setCommStatus(&status);
    root.m_pSearcher->setCommStatus(&status);
    // Whether this kind blocks decides the expected scan list, search result and open result.
    const bool held = holder.keepsOut();
    QCOMPARE(g_serialPortList, held ? QList<int>{5} : (QList<int>{3, 5}));

    QVERIFY(root.m_pSearcher->startSearch());
    const QString found = held ? QString("No Device had been searched!")
                               : QString("Device Searched on Port 3");
    QTRY_COMPARE_WITH_TIMEOUT(status.texts.value(status.texts.size() - 1), found, Timeout);

    root.m_pSerialPort->setPort(3);
    QCOMPARE(root.m_pSerialPort->open(), !held);
    root.m_pDevice->setConnected(1);
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(45, held ? 0 : 1, 0)), Timeout);
    // When the line is free, connecting writes this process id as ASCII into the lock file, and
    // closing removes the file.
    const QString lockFile = CSerialPortLock::lockFileFor(ports[3].devicePath());
    if (held) {
        QCOMPARE(status.texts.last(), QString("Device Connect Failed!"));
        QVERIFY(ports[3].received().isEmpty());
        QVERIFY(holder.leftAsItWas());
    } else {
        QCOMPARE(status.texts.last(), QString("Device Connected!"));
        QVERIFY(ports[3].isConnected());
        QCOMPARE(LineHolder::fileBytes(lockFile), LineHolder::asciiPid(::getpid()));
        root.m_pDevice->setConnected(0);
        QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(3, 0, 0)), Timeout);
        root.m_pSerialPort->close();
        QVERIFY(!QFile::exists(lockFile));
    }
    // Drains the root's pending work and queued events before the local observer is unregistered.
    root.waitIdle();
    QCoreApplication::processEvents();
    root.m_pDevice->removeDispWidget(&obs);
}

// Scanning only looks at the ports: their line settings stay as another
// program left them. Only the port the search probes is set up.
void TestSearch::scanLeavesLineSettings()
{
    Ports ports{3, 5};
    // Each holder keeps its port open with line settings that leftAsItWas later compares.
    LineHolder first(LineHolder::Open, ports[3].devicePath());
    LineHolder second(LineHolder::Open, ports[5].devicePath());
    QVERIFY(first.isValid());
    QVERIFY(second.isValid());

    SearchRig rig;
    rig.searcher.scanPorts();
    QCOMPARE(g_serialPortList, (QList<int>{3, 5}));
    QVERIFY(first.leftAsItWas());
    QVERIFY(second.leftAsItWas());
    // Scanning creates no lock file in the lock directory.
    QVERIFY(QDir(CSerialPortLock::lockDir()).entryList(QDir::Files).isEmpty());

    // The search probes port 3 first, which answers.
    QVERIFY(rig.searcher.startSearch());
    QVERIFY(rig.searchEnds());
    QCOMPARE(rig.searcher.currentPort(), 3);
    // Only the probed port 3 had its settings changed; port 5 was never probed because 3 answered
    // first.
    QVERIFY(!first.leftAsItWas());
    QVERIFY(second.leftAsItWas());
    QVERIFY(ports[5].received().isEmpty());
}

// A number stays with the device it named at the search: unplugged, the
// number opens nothing, even though another device has come; plugged in
// again, the number is its own once more.
void TestSearch::connectAfterDevicesMoved()
{
    Ports ports{1, 2, 3};
    // With routes cleared, ports are reached through the links made in the temporary directory set
    // as device directory.
    CUnitEmulator::clearRoutes();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CSerialPortNames::setDeviceDir(dir.path());
    const QString adapter = dir.filePath("ttyUSB0");
    QVERIFY(QFile::link(ports[1].devicePath(), adapter));
    QVERIFY(QFile::link(ports[2].devicePath(), dir.filePath("ttyS0")));

    CVR730K root;
    RecordingObserver obs;
    StatusLog status;
    root.m_pDevice->addDispWidget(&obs);
    root.m_pDevice->setCommStatus(&status);
    root.m_pSearcher->setCommStatus(&status);
    // Numbers 1 and 2 come from the two links, and the search finds the unit behind number 1.
    QCOMPARE(g_serialPortList, (QList<int>{1, 2}));
    QVERIFY(root.m_pSearcher->startSearch());
    QTRY_COMPARE_WITH_TIMEOUT(status.texts.value(status.texts.size() - 1),
                              QString("Device Searched on Port 1"), Timeout);
    const int found = root.m_pSearcher->currentPort();

    // The adapter is unplugged and another one plugged in (listed first).
    QVERIFY(QFile::remove(adapter));
    QVERIFY(QFile::link(ports[3].devicePath(), dir.filePath("ttyACM0")));
    root.m_pSerialPort->setPort(found);
    QVERIFY(!root.m_pSerialPort->open());
    root.m_pDevice->setConnected(1);
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(45, 0, 0)), Timeout);
    QCOMPARE(status.texts.last(), QString("Device Connect Failed!"));
    QVERIFY(ports[2].received().isEmpty());
    QVERIFY(ports[3].received().isEmpty());
    QCOMPARE(CSerialPortNames::deviceForPort(3), dir.filePath("ttyACM0"));

    // Plugged in again: the same number reaches it.
    QVERIFY(QFile::link(ports[1].devicePath(), adapter));
    QVERIFY(root.m_pSerialPort->open());
    obs.calls.clear();
    root.m_pDevice->setConnected(1);
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(45, 1, 0)), Timeout);
    QCOMPARE(status.texts.last(), QString("Device Connected!"));
    QVERIFY(ports[1].isConnected());
    QVERIFY(ports[3].received().isEmpty());

    root.m_pDevice->setConnected(0);
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(Call(3, 0, 0)), Timeout);
    root.m_pSerialPort->close();
    root.waitIdle();
    QCoreApplication::processEvents();
    root.m_pDevice->removeDispWidget(&obs);
    // Restores the device directory for the tests that follow.
    CSerialPortNames::setDeviceDir("/dev");
}

// Runs the tests under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
