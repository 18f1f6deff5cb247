/*
 * Exercises the remote device against three backends: the full rig with a unit emulator and
 * protocol thread, a ChainCapture that only records what would be queued, and no protocol at all.
 * Data-driven rows pair a device operation with the command, wire bytes, wait and tries its
 * message must carry, or with the chain a multi-step job must build. Other tests check connection,
 * failure and stale-reply handling end to end through the emulator. Message bookkeeping is checked
 * with liveProtocolMessages(), which must return to its starting count once everything settles.
 */
#include "RemoteRig.h"

#include "IPROTOCOL.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <functional>

using Call = RecordingObserver::Call;
using Op = std::function<void(CRemoteDevice &)>;
using Fault = CUnitEmulator::Fault;
// Registers the std::function operation type so it can be stored in QTest data columns and read
// back with QFETCH.
Q_DECLARE_METATYPE(Op)

namespace CC = CommandCode;

namespace {

// A download needs a file to write to, or it fails before it starts. The
// file is never committed, so nothing stays behind.
void openDownloadTarget(CRemoteDevice &d)
{
    // The path is only handed to openProgFile with mode 1, as the download tests need;
    // closeProgFile or failure leaves nothing committed.
    const std::wstring name = QDir::temp().filePath(QStringLiteral("no-protocol-download.pro")).toStdWString();
    d.openProgFile(name.c_str(), 1);
}

// Stands in for the protocol: keeps every queued message and its chain as
// the device built them, releases what the protocol would release, and
// reports nothing.
class ChainCapture final : public IPROTOCOL
{
public:
    // One entry per sendMessage call; each inner list is the chain in order, head first.
    QList<QList<ProtocolMessage>> queued;

    void setSerialPort(ISerialPort *) override {}
    ISerialPort *serialPort() override { return nullptr; }
    void addEventHandler(IProtocolEvent *) override {}
    void removeEventHandler(IProtocolEvent *) override {}
    // Copies every link by value and clears the copy's next pointer, so the stored list never
    // points into memory that freeMessageChain may release. Nothing is sent and no handler is
    // called, so the device never learns of a success or failure.
    void sendMessage(ProtocolMessage *msg) override
    {
        QList<ProtocolMessage> chain;
        for (const ProtocolMessage *m = msg; m; m = m->next) {
            chain.append(*m);
            chain.last().next = nullptr;
        }
        queued.append(chain);
        if (msg->releaseWhenDone)
            freeMessageChain(msg);
    }
};

// A chain as "head <job> runs <n>" and one line per run of like members:
// "<count> x cmd <c>, <wait> ms, <tries> tries".
QStringList describeChain(const QList<ProtocolMessage> &chain)
{
    // An empty chain gives an empty list, which compares unequal to every expected row.
    QStringList out;
    if (chain.isEmpty())
        return out;
    // The head's tries field is printed as the chain's runs, matching how jobChainWaits_data
    // describes jobs.
    const ProtocolMessage &head = chain.first();
    out << QStringLiteral("head %1 runs %2 restart %3")
               .arg(head.cmd).arg(head.tries).arg(head.restartOnFail ? 1 : 0);
    // Counts consecutive members with the same cmd, wait and tries, and emits one line when the
    // run ends. Example: 25 block writes at 200 ms then one at 500 ms give "25 x …, 200 ms" and "1
    // x …, 500 ms".
    int count = 0;
    for (int i = 1; i < chain.size(); ++i) {
        const ProtocolMessage &m = chain.at(i);
        ++count;
        // The last member always closes its run, so no count is left unprinted.
        const bool last = i + 1 == chain.size();
        if (!last) {
            const ProtocolMessage &n = chain.at(i + 1);
            if (n.cmd == m.cmd && n.waitMs == m.waitMs && n.tries == m.tries)
                continue;
        }
        out << QStringLiteral("%1 x cmd %2, %3 ms, %4 tries").arg(count).arg(m.cmd).arg(m.waitMs).arg(m.tries);
        count = 0;
    }
    return out;
}

// Builds the same text describeChain writes for a head, so expected rows and captured chains
// compare as strings.
QString head(int job, int runs, bool restart)
{
    return QStringLiteral("head %1 runs %2 restart %3").arg(job).arg(runs).arg(restart ? 1 : 0);
}

// Same format as a member line in describeChain.
QString members(int count, int cmd, int waitMs, int tries)
{
    return QStringLiteral("%1 x cmd %2, %3 ms, %4 tries").arg(count).arg(cmd).arg(waitMs).arg(tries);
}

// Opens a program file of `programs` programs for reading, every byte 0x11.
void openUploadSource(CRemoteDevice &d, const QString &dir, int programs)
{
    // The file holds `programs` whole records of Limits::ProgramSize bytes each; a failed open
    // leaves it unwritten and openProgFile sees whatever is there.
    const QString path = dir + QStringLiteral("/upload.pro");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(programs * Limits::ProgramSize, 0x11));
    f.close();
    const std::wstring name = path.toStdWString();
    // Mode 0 opens the file for reading, unlike the download target's mode 1.
    d.openProgFile(name.c_str(), 0);
}

} // namespace

// Each slot builds its own rig or device, so no state carries over between test functions or data
// rows.
class TestRemoteDevice : public QObject
{
    Q_OBJECT

private slots:
    void offlineSettersTouchOnlyTheImage();
    void noProtocolSendsNothing();

    void onlineMessages_data();
    void onlineMessages();
    void eqPointChangesImageOnly();
    void jobChainWaits_data();
    void jobChainWaits();

    void connectEndToEnd();
    void connectFailsOnSilentUnit();
    void connectFailsMidwayLeavesImage();
    void staleBlockReplyIsNotTaken();

    void renameShowsProgress_data();
    void renameShowsProgress();

    void lockPasswordIsWiped();
    void everyMessageReleasedOnce();
    void noProtocolEndsLongOperations_data();
    void noProtocolEndsLongOperations();
};

// The rig's model is never marked connected here, so each setter is expected only to change the
// image and notify the observer.
void TestRemoteDevice::offlineSettersTouchOnlyTheImage()
{
    RemoteRig rig;
    QVERIFY(rig.emu.isValid());
    rig.dev.setOutGain(0, 70);
    rig.dev.setInGain(1, 20);
    rig.dev.setInLink(1);
    rig.dev.setOutDelay(1, 300);
    rig.dev.setOutEQFreq(0, 2, 394);
    rig.dev.setOutMute(2, 1);
    rig.dev.setLockType(2, "abcd");
    rig.dev.sendOutEQPoint(0, 1, 238, 120, 16);
    rig.dev.sendOutHPFFreq(0, 100);
    rig.dev.requestLevels();
    rig.dev.setLogoText("01234567890123456789");
    rig.dev.disconnectOnExit();

    // One notification per setter that changes the image; the duplicate Call(7, 1, 0) comes from
    // setInGain(1) and setInLink(1). Calls such as sendOutEQPoint, requestLevels and setLogoText
    // add nothing offline.
    QCOMPARE(rig.obs.calls, (QList<Call>{Call(8, 0, 0), Call(7, 1, 0), Call(7, 1, 0),
                                         Call(10, 1, 0), Call(15, 2, 0), Call(6, 2, 0),
                                         Call(4, 0, 0)}));
    QCOMPARE(rig.dev.outGain(0), 70);
    QCOMPARE(rig.dev.lockType(), 2);
    QVERIFY(rig.obs.enables.isEmpty());

    // A marker sent behind them is the first thing the unit hears.
    ProtocolMessage *marker = newProtocolMessage();
    // A single-try probe with a short wait keeps the check fast even if the unit were silent.
    marker->cmd = CC::Probe;
    marker->addr = 1;
    marker->tries = 1;
    marker->waitMs = 50;
    marker->releaseWhenDone = true;
    rig.protocol.sendMessage(marker);
    QVERIFY(rig.settle());
    // Only one request reached the unit, so none of the offline setters above queued anything
    // ahead of the marker.
    QCOMPARE(rig.emu.requests().size(), 1);
    QCOMPARE(int(rig.emu.requests().first().cmd), int(CC::Probe));
    // The message log saw exactly the marker's outcome.
    QCOMPARE(rig.log.count(), 1);
}

// A device with no protocol at all, marked connected through its model, so that send paths are
// taken and must drop out.
void TestRemoteDevice::noProtocolSendsNothing()
{
    CRemoteDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    dev.model()->setConnected(1);
    // Baseline count of allocated protocol messages; any message built and not released would
    // raise it.
    const int live = liveProtocolMessages();
    dev.setOutGain(1, 60);
    dev.storeProg(2, "Name            ");
    dev.recallProg(3);
    dev.setConnected(1);
    QCOMPARE(liveProtocolMessages(), live);
    QCOMPARE(dev.outGain(1), 60);
    // The image still changed and notified the observer even though nothing could be sent.
    QCOMPARE(obs.calls.first(), Call(8, 1, 0));
}

void TestRemoteDevice::onlineMessages_data()
{
    // Runs offline before the model is marked connected, so it shapes the image without sending
    // anything.
    QTest::addColumn<Op>("before");     // offline preparation
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("replyLen");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<int>("tries");

    // Preparation that changes nothing, for rows whose op needs no prior state.
    const Op none = [](CRemoteDevice &) {};
    auto row = [&](const char *name, Op before, Op op, int cmd, QByteArray data, int replyLen,
                   int waitMs, int tries) {
        QTest::newRow(name) << before << op << cmd << data << replyLen << waitMs << tries;
    };

    // The stored value goes out, so a clamped gain is sent as 92.
    row("in gain clamped", none, [](CRemoteDevice &d) { d.setInGain(0, 100); }, 7,
        bytesOf({0, 92}), 0, 100, 2);
    // Two-byte values are sent as high and low seven-bit bytes: delay 300 becomes {2, 44}, since 2
    // × 128 + 44 = 300.
    row("in gain", none, [](CRemoteDevice &d) { d.setInGain(1, 50); }, 7, bytesOf({1, 50}), 0,
        100, 2);
    row("in link", none, [](CRemoteDevice &d) { d.setInLink(1); }, 5, bytesOf({1}), 1, 50, 2);
    row("ch name", none, [](CRemoteDevice &d) { d.setOutChName(2, 7); }, 24, bytesOf({2, 7}),
        0, 50, 2);
    row("source", none, [](CRemoteDevice &d) { d.setOutSource(1, 3); }, 25, bytesOf({1, 3}), 0,
        100, 2);
    row("out gain", none, [](CRemoteDevice &d) { d.setOutGain(3, 60); }, 8, bytesOf({3, 60}),
        0, 100, 2);
    row("mute", none, [](CRemoteDevice &d) { d.setOutMute(2, 1); }, 6, bytesOf({2, 1}), 0, 100,
        5);
    // Any positive mute value is stored and sent as 1, here 7 becomes 1.
    row("mute any positive", none, [](CRemoteDevice &d) { d.setOutMute(2, 7); }, 6,
        bytesOf({2, 1}), 0, 100, 5);
    row("phase", none, [](CRemoteDevice &d) { d.setOutPhase(1, 1); }, 9, bytesOf({1, 1}), 0,
        100, 5);
    row("delay", none, [](CRemoteDevice &d) { d.setOutDelay(1, 300); }, 10,
        bytesOf({1, 2, 44}), 0, 100, 5);
    row("hpf", none, [](CRemoteDevice &d) { d.setOutHPFFreq(0, 300); }, 11,
        bytesOf({0, 2, 44}), 0, 100, 2);
    // The LPF at 250 caps the HPF, so 300 is sent as {1, 122}, that is 128 + 122 = 250.
    row("hpf clamped to lpf", [](CRemoteDevice &d) { d.setOutLPFFreq(0, 250); },
        [](CRemoteDevice &d) { d.setOutHPFFreq(0, 300); }, 11, bytesOf({0, 1, 122}), 0, 100, 2);
    row("hpf slope", none, [](CRemoteDevice &d) { d.setOutHPFSlope(0, 4); }, 12,
        bytesOf({0, 4}), 0, 100, 2);
    // The HPF at 150 sets the LPF's floor, so 100 is sent as {1, 22}, that is 128 + 22 = 150.
    row("lpf clamped to hpf", [](CRemoteDevice &d) { d.setOutHPFFreq(3, 150); },
        [](CRemoteDevice &d) { d.setOutLPFFreq(3, 100); }, 13, bytesOf({3, 1, 22}), 0, 100, 2);
    row("lpf slope", none, [](CRemoteDevice &d) { d.setOutLPFSlope(1, 27); }, 14,
        bytesOf({1, 27}), 0, 100, 2);
    // 394 goes out as {3, 10}, since 3 × 128 + 10 = 394.
    row("eq freq", none, [](CRemoteDevice &d) { d.setOutEQFreq(0, 2, 394); }, 15,
        bytesOf({0, 2, 3, 10}), 0, 100, 2);
    // With band 1 set to type 0 first, a frequency of 100 is raised to 238, sent as {1, 110}.
    row("eq freq shelf clamped", [](CRemoteDevice &d) { d.setOutEQType(0, 1, 0); },
        [](CRemoteDevice &d) { d.setOutEQFreq(0, 1, 100); }, 15, bytesOf({0, 1, 1, 110}), 0,
        100, 2);
    row("eq gain", none, [](CRemoteDevice &d) { d.setOutEQGain(0, 1, 240); }, 16,
        bytesOf({0, 1, 1, 112}), 0, 100, 5);
    row("eq q", none, [](CRemoteDevice &d) { d.setOutEQQ(2, 3, 50); }, 17, bytesOf({2, 3, 50}),
        0, 100, 5);
    // Type 0 moves band 1's stored frequency in the image, but the message carries only the
    // channel, band and type.
    row("eq type moves freq, sends type only", [](CRemoteDevice &d) { d.setOutEQFreq(0, 1, 100); },
        [](CRemoteDevice &d) { d.setOutEQType(0, 1, 0); }, 19, bytesOf({0, 1, 0}), 0, 100, 5);
    row("eq bypass", none, [](CRemoteDevice &d) { d.setOutEQBypass(0, 4, 1); }, 18,
        bytesOf({0, 4, 1}), 0, 100, 5);
    row("limit thr", none, [](CRemoteDevice &d) { d.setOutLimitThr(1, 40); }, 20,
        bytesOf({1, 40}), 0, 100, 5);
    row("limit att", none, [](CRemoteDevice &d) { d.setOutLimitAtt(1, 41); }, 21,
        bytesOf({1, 41}), 0, 100, 5);
    row("limit hold", none, [](CRemoteDevice &d) { d.setOutLimitHold(1, 42); }, 22,
        bytesOf({1, 42}), 0, 100, 5);
    row("limit rel", none, [](CRemoteDevice &d) { d.setOutLimitRel(1, 43); }, 23,
        bytesOf({1, 43}), 0, 100, 5);
    row("send hpf", none, [](CRemoteDevice &d) { d.sendOutHPFFreq(1, 300); }, 11,
        bytesOf({1, 2, 44}), 0, 100, 2);
    row("send lpf", none, [](CRemoteDevice &d) { d.sendOutLPFFreq(1, 129); }, 13,
        bytesOf({1, 1, 1}), 0, 100, 2);
    row("send eq freq", none, [](CRemoteDevice &d) { d.sendOutEQFreq(0, 2, 394); }, 15,
        bytesOf({0, 2, 3, 10}), 0, 100, 2);
    row("send eq gain", none, [](CRemoteDevice &d) { d.sendOutEQGain(0, 1, 150); }, 16,
        bytesOf({0, 1, 1, 22}), 0, 100, 5);
    // Frequency 238 is sent as {1, 110}, then the Q and gain bytes follow.
    row("send eq point", none, [](CRemoteDevice &d) { d.sendOutEQPoint(0, 1, 238, 120, 16); },
        39, bytesOf({0, 1, 1, 110, 0, 120}), 0, 100, 2);
    row("disconnect", none, [](CRemoteDevice &d) { d.setConnected(0); }, 3, QByteArray(), 1,
        100, 5);
    row("lock", none, [](CRemoteDevice &d) { d.setLockType(2, "wxyz"); }, 4,
        bytesOf({2, 'w', 'x', 'y', 'z'}), 1, 100, 5);
    row("set prog name", none, [](CRemoteDevice &d) { d.setProgName(3, "A name for it   "); },
        30, QByteArray(1, 3) + "A name for it   ", 0, 100, 2);
    // An all-blank name is replaced by the padded text shown before it is sent.
    row("store blank name", none, [](CRemoteDevice &d) { d.storeProg(4, "                "); },
        28, QByteArray(1, 4) + "    Untitled    ", 0, 500, 5);
    row("delete", none, [](CRemoteDevice &d) { d.deleteProg(6); }, 33, bytesOf({6}), 0, 100, 2);
    row("preset", none, [](CRemoteDevice &d) { d.recallPreset(2, 1, 0); }, 31,
        bytesOf({2, 1, 0}), 0, 6000, 2);
    row("logo", none, [](CRemoteDevice &d) { d.setLogoText("Logo line of twenty!"); }, 40,
        QByteArray("Logo line of twenty!"), 0, 100, 2);
    row("product", none, [](CRemoteDevice &d) { d.setProductName("Product name twenty "); },
        41, QByteArray("Product name twenty "), 0, 100, 2);
    row("reset", none, [](CRemoteDevice &d) { d.resetDevice(); }, 37, QByteArray(), 0, 5000,
        2);
    row("copy", none, [](CRemoteDevice &d) { d.copyOutChannel(1, 3); }, 36, bytesOf({1, 3}), 0,
        2000, 2);
    // Polling is switched on first, as requestLevels is a levels request with one try and an
    // eight-byte reply.
    row("levels", [](CRemoteDevice &d) { d.setLevelPollEnabled(1); },
        [](CRemoteDevice &d) { d.requestLevels(); }, 35, QByteArray(), 8, 50, 1);
}

// Online, each operation queues one message whose fields and wire bytes are
// as given; with a silent unit it is tried exactly its number of times.
void TestRemoteDevice::onlineMessages()
{
    // Each row is run twice, first against an answering unit, then against a silent one.
    QFETCH(Op, before);
    QFETCH(Op, op);
    QFETCH(int, cmd);
    QFETCH(QByteArray, data);
    QFETCH(int, replyLen);
    QFETCH(int, waitMs);
    QFETCH(int, tries);

    RemoteRig rig;
    before(rig.dev);
    // Marked connected only after the preparation, so `before` changes the image without queuing
    // messages.
    rig.dev.model()->setConnected(1);

    op(rig.dev);
    QVERIFY(rig.settle());
    const QList<ProtocolMessage> sent = rig.log.all();
    QCOMPARE(sent.size(), 1);
    const ProtocolMessage &m = sent.first();
    QCOMPARE(int(m.cmd), cmd);
    QCOMPARE(int(m.addr), 1);
    // The lock row's payload is checked on the wire below; the logged copy has its password bytes
    // cleared.
    if (cmd != CC::Lock)  // the password is wiped by the time of the report
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.data), m.len), data);
    QCOMPARE(int(m.replyLen), replyLen);
    QCOMPARE(int(m.waitMs), waitMs);
    QCOMPARE(int(m.tries), tries);
    QVERIFY(m.releaseWhenDone);
    QVERIFY(!m.next);
    QVERIFY(!m.failed);

    // The emulator's view confirms the bytes as received, independent of the protocol's own
    // report.
    const QList<CUnitEmulator::Request> wire = rig.emu.requests();
    QCOMPARE(wire.size(), 1);
    QCOMPARE(int(wire.first().cmd), cmd);
    QCOMPARE(wire.first().data, data);

    // No answer: every attempt goes out, then the message fails.
    rig.clearLogs();
    // The second run repeats the op with a unit that never answers, so every try is used up.
    rig.emu.setAnswering(false);
    // Polling is enabled again, as in the levels row's preparation, before the request is
    // repeated.
    if (cmd == CC::GetLevels)
        rig.dev.setLevelPollEnabled(1);
    // Disconnect is left as it is, since its op is the one that changes the connected flag.
    if (cmd != CC::Disconnect)
        rig.dev.model()->setConnected(1);
    op(rig.dev);
    QVERIFY(rig.settle());
    // The silent unit must see exactly the row's number of tries; requestsSeen waits for them
    // because the last try may still be in flight.
    QCOMPARE(rig.requestsSeen(cmd, tries), tries);
    // An unanswered command that changes what the unit holds is followed
    // by a read-back of what it touched: the unit's state after a lock, a
    // program block otherwise. The silent unit answers none of it, so the
    // read-back ends at its first member.
    const QMap<int, int> readBackOf {{CC::Lock, CC::GetState},
                                     {CC::StoreProg, CC::ReadProgBlock},
                                     {CC::SetProgName, CC::ReadProgBlock},
                                     {CC::DeleteProg, CC::ReadProgBlock},
                                     {CC::RecallPreset, CC::ReadProgBlock},
                                     {CC::CopyOutChannel, CC::ReadProgBlock}};
    const QList<ProtocolMessage> reported = rig.log.all();
    // Read-back commands give three reports: the failed command, the first read-back member, and
    // the failed read-back job head.
    QCOMPARE(reported.size(), readBackOf.contains(cmd) ? 3 : 1);
    QCOMPARE(int(reported.first().cmd), cmd);
    QVERIFY(reported.first().failed);
    if (readBackOf.contains(cmd)) {
        QCOMPARE(int(reported.at(1).cmd), readBackOf.value(cmd));
        QVERIFY(reported.at(1).failed);
        QCOMPARE(int(reported.at(2).cmd), int(CC::JobReadBack));
        QVERIFY(reported.at(2).failed);
    }
}

void TestRemoteDevice::jobChainWaits_data()
{
    QTest::addColumn<Op>("op");
    // Number of whole programs written into the upload source; 0 opens no source file.
    QTest::addColumn<int>("files");         // programs in the file read, 0: none
    QTest::addColumn<bool>("download");     // a file to write to
    QTest::addColumn<QStringList>("chain");

    // Blocks in one program; users counts the user programs from first to last, both inclusive.
    const int blocks = Limits::BlocksPerProgram;
    const int users = Limits::LastUserProgram - Limits::FirstUserProgram + 1;
    auto row = [](const char *name, Op op, int files, bool download, const QStringList &chain) {
        QTest::newRow(name) << op << files << download << chain;
    };
    // Connect runs once and restarts on failure: one state request, then every block of a program.
    row("connect", [](CRemoteDevice &d) { d.setConnected(1); }, 0, false,
        {head(CC::JobConnect, 1, true), members(1, CC::GetState, 100, 2),
         members(blocks, CC::ReadProgBlock, 100, 5)});
    row("recall", [](CRemoteDevice &d) { d.recallProg(4); }, 0, false,
        {head(CC::JobRecallProg, 2, true), members(1, CC::RecallProg, 10000, 2),
         members(blocks, CC::ReadProgBlock, 100, 5)});
    // Listing reads two blocks from each user program, and the job does not restart on failure.
    row("program list", [](CRemoteDevice &d) { d.refreshProgList(); }, 0, false,
        {head(CC::JobRefreshProgList, 2, false), members(2 * users, CC::ReadProgBlock, 100, 2)});
    // A program upload writes all but its last block with a 200 ms wait; the last block waits 500
    // ms.
    row("read one program from a file", [](CRemoteDevice &d) { d.readProgFromFile(3); }, 1, false,
        {head(CC::JobReadProgFromFile, 2, true), members(blocks - 1, CC::WriteProgBlock, 200, 5),
         members(1, CC::WriteProgBlock, 500, 5)});
    row("write one program to a file", [](CRemoteDevice &d) { d.writeProgToFile(3); }, 0, true,
        {head(CC::JobWriteProgToFile, 2, true), members(blocks, CC::ReadProgBlock, 100, 2)});
    // The whole-file upload repeats the per-program pair of runs for each user program, under one
    // head that runs up to five times.
    QStringList uploadAll{head(CC::JobReadAllProgsFromFile, 5, true)};
    for (int p = 0; p < users; ++p)
        uploadAll << members(blocks - 1, CC::WriteProgBlock, 200, 5) << members(1, CC::WriteProgBlock, 500, 5);
    row("read all programs from a file", [](CRemoteDevice &d) { d.readAllProgsFromFile(); }, users, false,
        uploadAll);
    row("write all programs to a file", [](CRemoteDevice &d) { d.writeAllProgsToFile(); }, 0, true,
        {head(CC::JobWriteAllProgsToFile, 1, true), members(users * blocks, CC::ReadProgBlock, 100, 5)});
    row("disconnect on exit", [](CRemoteDevice &d) { d.disconnectOnExit(); }, 0, false,
        {head(CC::JobDisconnectOnExit, 1, true), members(1, CC::Disconnect, 100, 5)});
}

// Online, each job goes out as one chain whose members wait and are tried
// as given (a head's tries are the chain's runs).
void TestRemoteDevice::jobChainWaits()
{
    QFETCH(Op, op);
    QFETCH(int, files);
    QFETCH(bool, download);
    QFETCH(QStringList, chain);

    // Holds the upload source file, which is removed with the directory at the end.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The capture never answers, so the job stays as built and exactly one chain is queued.
    ChainCapture capture;
    CRemoteDevice dev;
    dev.setProtocol(&capture);
    dev.setDeviceAddress(1);
    dev.model()->setConnected(1);
    if (files > 0)
        openUploadSource(dev, dir.path(), files);
    if (download)
        openDownloadTarget(dev);

    op(dev);
    // Closes the file so a download target is never committed.
    dev.closeProgFile();
    QCOMPARE(capture.queued.size(), 1);
    QCOMPARE(describeChain(capture.queued.first()), chain);
    // Every member, head included, must carry the device address set above.
    for (const ProtocolMessage &m : capture.queued.first())
        QCOMPARE(int(m.addr), 1);
}

void TestRemoteDevice::eqPointChangesImageOnly()
{
    // The model is connected, yet the local setters must still leave the wire untouched.
    RemoteRig rig;
    rig.dev.model()->setConnected(1);
    rig.dev.setOutEQPoint(0, 1, 300, 200, 40);
    rig.dev.setOutHPFFreqLocal(0, 120);
    rig.dev.setOutLPFFreqLocal(0, 330);
    // Each local setter notifies once; none of them queues a request.
    QCOMPARE(rig.obs.calls, (QList<Call>{Call(39, 1, 0), Call(11, 0, 0), Call(13, 0, 0)}));
    QCOMPARE(rig.dev.outEQFreq(0, 1), 300);
    QCOMPARE(rig.dev.outHPFFreq(0), 120);
    QCOMPARE(rig.dev.outLPFFreq(0), 330);
    // A send goes to the unit with its own values and leaves the image at 300.
    rig.dev.sendOutEQPoint(0, 1, 10, 20, 30);   // image untouched by a send
    QVERIFY(rig.settle());
    // The single request is the send; the three local setters above produced none.
    QCOMPARE(rig.emu.requests().size(), 1);
    QCOMPARE(int(rig.emu.requests().first().cmd), int(CC::OutEQPoint));
    QCOMPARE(rig.dev.outEQFreq(0, 1), 300);
}

namespace {

// Builds a 26-block record that differs by seed, filling every byte with a pattern below 100
// before fixing the fields a recall reads.
ProgramRecord distinctProgram(int seed)
{
    ProgramRecord r {};
    for (int b = 0; b < 26; ++b)
        for (int i = 0; i < 16; ++i)
            r.blocks[b].bytes[i] = quint8((seed * 7 + b * 16 + i) % 100);
    // A program whose values stay within range when recalled.
    for (int ch = 0; ch < 6; ++ch) {
        // Block 4·ch + 2 holds a channel's main settings; the two blocks before it hold its
        // 32-byte EQ area.
        unsigned char *p = r.blocks[4 * ch + 2].bytes;
        // The gain differs per channel and per seed, so recalled values can be traced back to
        // their block.
        p[0] = quint8(40 + ch + seed % 10);  // gain
        // Two-byte values use the high and low seven-bit layout: 1 and ch make 128 + ch.
        p[2] = 1;                            // delay 128 + ch
        p[3] = quint8(ch);
        p[4] = 0;                            // hpf
        p[5] = quint8(20 + ch);
        p[6] = quint8(seed % 28);
        p[7] = 2;                            // lpf 256 + ch
        p[8] = quint8(ch);
        p[9] = quint8((seed + 1) % 28);
        p[14] = quint8(ch + 1);
        p[15] = quint8(ch % 4);
        // Five six-byte EQ entries fill 30 bytes, and the last two are zeroed; the area is then
        // split across two blocks.
        unsigned char area[32];
        for (int k = 0; k < 5; ++k) {
            unsigned char *e = area + 6 * k;
            e[0] = 1;
            // With e[0] = 1 the frequency is 128 + e[1]; for channel 5, entry 4's e[1] lands in
            // block 21 at byte 9.
            e[1] = quint8(10 + k + seed % 20);  // 138 + ...
            e[2] = 0;
            e[3] = quint8(100 + k);
            e[4] = quint8(30 + k);
            e[5] = quint8(2 | ((k % 2) << 4));
        }
        area[30] = area[31] = 0;
        memcpy(r.blocks[4 * ch].bytes, area, 16);
        memcpy(r.blocks[4 * ch + 1].bytes, area + 16, 16);
    }
    // Block 25 holds the input settings; byte 1 is read back as input 1's gain.
    unsigned char *in = r.blocks[25].bytes;
    memset(in, 0, 16);
    in[0] = quint8(30 + seed % 40);
    in[1] = quint8(31 + seed % 40);
    in[4] = 0x5A;
    // Block 24 holds the program name, 16 characters padded with spaces.
    memcpy(r.blocks[24].bytes, "Unit program    ", 16);
    return r;
}

} // namespace

void TestRemoteDevice::connectEndToEnd()
{
    RemoteRig rig;
    // The emulator's state and live program are what the connect job must bring into the device.
    rig.emu.setLockType(0);
    rig.emu.setInLink(1);
    const ProgramRecord unitLive = distinctProgram(3);
    rig.emu.setProgram(0, unitLive);

    rig.dev.setConnected(1);
    // Input is disabled as soon as the connect starts, and polling is off until it ends.
    QCOMPARE(rig.obs.enables, QList<int>{0});
    QVERIFY(!rig.dev.isLevelPollEnabled());
    QVERIFY(rig.settle());

    QVERIFY(rig.dev.isConnected());
    QVERIFY(rig.emu.isConnected());
    QList<Call> expected{Call(4, 0, 0), Call(7, 1, 0)};
    for (int b = 0; b < 26; ++b)
        expected << Call(27, 0, 0);
    // After the 26 block notifications come the recall notification with argument 0, 1 and the
    // connection result 1.
    expected << Call(46, 0, 1) << Call(45, 1, 0);
    QCOMPARE(rig.obs.calls, expected);

    QStringList texts;
    for (int b = 0; b < 26; ++b)
        texts << QStringLiteral("Read Program Data %1%").arg((b + 1) * 100 / 26);
    texts << "Device Connected!";
    QCOMPARE(rig.status.texts, texts);
    QCOMPARE(rig.status.texts.first(), QString("Read Program Data 3%"));
    QCOMPARE(rig.status.texts.at(12), QString("Read Program Data 50%"));
    QCOMPARE(rig.status.texts.at(25), QString("Read Program Data 100%"));

    // Input comes back once the job has ended, and polling resumes.
    QCOMPARE(rig.obs.enables, (QList<int>{0, 1}));
    QVERIFY(rig.dev.isLevelPollEnabled());

    // Program 0 holds the unit's live program, recalled into the live settings.
    QCOMPARE(imageRecord(rig.dev, 0), recordBytes(unitLive));
    QCOMPARE(rig.dev.outGain(0), int(unitLive.blocks[2].bytes[0]));
    QCOMPARE(rig.dev.inGain(1), int(unitLive.blocks[25].bytes[1]));
    // Channel 5, band 4 is read from block 21 byte 9, as laid out in distinctProgram.
    QCOMPARE(rig.dev.outEQFreq(5, 4), 128 + unitLive.blocks[21].bytes[9]);

    // The chain on the wire: state, then blocks 0..25 of program 0.
    const QList<CUnitEmulator::Request> wire = rig.emu.requests();
    // The state request plus the 26 block reads of program 0, in that order, with nothing else in
    // between.
    QCOMPARE(wire.size(), 27);
    QCOMPARE(int(wire[0].cmd), int(CC::GetState));
    for (int b = 0; b < 26; ++b) {
        QCOMPARE(int(wire[b + 1].cmd), int(CC::ReadProgBlock));
        QCOMPARE(wire[b + 1].data, bytesOf({0, b}));
    }
}

void TestRemoteDevice::connectFailsOnSilentUnit()
{
    RemoteRig rig;
    // The silent unit fails the first member of the chain, before any block is read.
    rig.emu.setAnswering(false);
    // A lock type is set in the model so the failure can be seen to reset it to 0.
    rig.dev.model()->setLockType(3, nullptr);
    rig.dev.setOutGain(2, 33);
    // Programs 0 and 5 serve as samples; neither may change when the connect fails.
    const QByteArray programsBefore = imageRecord(rig.dev, 0) + imageRecord(rig.dev, 5);
    rig.clearLogs();

    rig.dev.setConnected(1);
    QVERIFY(rig.settle());
    QVERIFY(!rig.dev.isConnected());
    QCOMPARE(rig.dev.lockType(), 0);
    QCOMPARE(rig.dev.outGain(2), 33);
    QCOMPARE(imageRecord(rig.dev, 0) + imageRecord(rig.dev, 5), programsBefore);
    // Only the start and the failed result reach the observer; no block notification is sent.
    QCOMPARE(rig.obs.calls, (QList<Call>{Call(4, 0, 0), Call(45, 0, 0)}));
    QCOMPARE(rig.status.texts, QStringList{"Device Connect Failed!"});
    QCOMPARE(rig.obs.enables, (QList<int>{0, 1}));
    QVERIFY(rig.dev.isLevelPollEnabled());
    // The state request was tried twice; the chain ran once.
    QCOMPARE(rig.requestsSeen(CC::GetState, 2), 2);
    QCOMPARE(rig.emu.requestCount(CC::ReadProgBlock), 0);
}

// The unit answers the state and some blocks, then falls silent: nothing it
// sent reaches the programs or the live settings.
void TestRemoteDevice::connectFailsMidwayLeavesImage()
{
    RemoteRig rig;
    rig.emu.setInLink(1);
    rig.emu.setLockType(2);
    rig.emu.setProgram(0, distinctProgram(5));
    // Drops the request for block 10 of program 0 up to 100 times, more than its five tries, so
    // blocks 0 to 9 are answered and block 10 never is.
    rig.emu.injectFault(Fault::Drop, 100,
                        CUnitEmulator::commandWithData(CC::ReadProgBlock, bytesOf({0, 10})));
    // Local input and delay values that the unit's data must not overwrite.
    rig.dev.setInGain(0, 50);
    rig.dev.setInGain(1, 60);
    rig.dev.setOutDelay(1, 99);
    const QByteArray prog0 = imageRecord(rig.dev, 0);
    rig.clearLogs();

    rig.dev.setConnected(1);
    QVERIFY(rig.settle());
    QVERIFY(!rig.dev.isConnected());
    // The unit's lock type 2 and input link 1 were not taken over; both stay at 0.
    QCOMPARE(rig.dev.lockType(), 0);
    QCOMPARE(rig.dev.inLink(), 0);
    QCOMPARE(rig.dev.inGain(0), 50);
    QCOMPARE(rig.dev.inGain(1), 60);
    QCOMPARE(rig.dev.outDelay(1), 99);
    QCOMPARE(imageRecord(rig.dev, 0), prog0);
    // The connect failed, and no recall was ever reported.
    QVERIFY(rig.seen(45, 0, 0));
    QVERIFY(!rig.seen(46));
    QCOMPARE(rig.status.texts.last(), QString("Device Connect Failed!"));
    // The last progress text is 42%, that is 11 × 100 / 26 truncated, block 10's share, just
    // before the failure text.
    QCOMPARE(rig.status.texts.at(rig.status.texts.size() - 2), QString("Read Program Data 42%"));
    // Ten answered block reads plus five unanswered tries of block 10 make 15.
    QCOMPARE(rig.requestsSeen(CC::ReadProgBlock, 10 + 5), 10 + 5);
    // Input is enabled again after the failure.
    QCOMPARE(rig.obs.enables.last(), 1);
}

// A reply that names another block than the one requested (a late answer
// to an earlier request) is not taken as the answer.
void TestRemoteDevice::staleBlockReplyIsNotTaken()
{
    RemoteRig rig;
    const ProgramRecord live = distinctProgram(8);
    rig.emu.setProgram(0, live);
    // A reply frame for block 9: program 0, block 9, then that block's 16 bytes.
    QByteArray stale = bytesOf({0, 9});
    stale += QByteArray(reinterpret_cast<const char *>(live.blocks[9].bytes), 16);
    // The emulator sends this frame ahead of each of its real replies.
    rig.emu.setNoise(CUnitEmulator::replyFrame(1, CC::ReadProgBlock, stale));

    const QByteArray prog0 = imageRecord(rig.dev, 0);
    rig.dev.setConnected(1);
    QVERIFY(rig.settle());
    // Every reply is preceded by block 9's: only block 9 itself can pass,
    // so the job fails at block 0 and nothing reaches the image.
    QVERIFY(rig.seen(45, 0, 0));
    QCOMPARE(imageRecord(rig.dev, 0), prog0);
    // Block 0 has five tries, and the chain runs once, so five block reads are seen before the job
    // gives up.
    QCOMPARE(rig.requestsSeen(CC::ReadProgBlock, 5), 5);

    // Without the stray frame the same unit connects.
    rig.emu.setNoise(QByteArray());
    rig.clearLogs();
    QVERIFY(rig.connectUnit());
    QCOMPARE(imageRecord(rig.dev, 0), recordBytes(live));
}

void TestRemoteDevice::renameShowsProgress_data()
{
    QTest::addColumn<int>("prog");
    QTest::addColumn<bool>("answering");
    QTest::addColumn<QStringList>("texts");

    // Program 3 with an answering unit: a start text, then a finished text.
    const QStringList three{"Set Program 3 Name. Please wait......", "Set Program 3 Name Finished"};
    QTest::newRow("program 3") << 3 << true << three;
    QTest::newRow("program 3, no answer")
        << 3 << false
        << QStringList{"Set Program 3 Name. Please wait......",
                       // The name read back, unanswered too: nothing arrived.
                       "Read Program 3 Data 0%",
                       "Set Program 3 Name Failed!"};
    QTest::newRow("program 16")
        << 16 << true
        << QStringList{"Set Program 16 Name. Please wait......", "Set Program 16 Name Finished"};
    // Program 0 changes the name but shows no status text.
    QTest::newRow("program 0 shows nothing") << 0 << true << QStringList();
}

// Online renaming shows its start text at once and its end text, finished
// or failed, when the unit's reply has been handled; it blocks nothing.
void TestRemoteDevice::renameShowsProgress()
{
    QFETCH(int, prog);
    QFETCH(bool, answering);
    QFETCH(QStringList, texts);

    RemoteRig rig;
    // The rig is connected first, so its logs hold only the rename.
    QVERIFY(rig.connectUnit());
    rig.emu.setAnswering(answering);
    const char name[] = "Renamed Hall    ";

    rig.dev.setProgName(prog, name);
    // The start text is shown before settle runs any event loop, so it is set synchronously.
    QCOMPARE(rig.status.texts, texts.mid(0, 1));
    // The image and observer take the new name at once, before any reply.
    QVERIFY(rig.seen(CC::SetProgName, prog, 0));   // the image took the name already
    QVERIFY(rig.settle());
    QCOMPARE(rig.status.texts, texts);
    // No enable or disable notification: renaming never blocks input.
    QVERIFY(rig.obs.enables.isEmpty());
    // SetProgName has two tries, so a silent unit sees it twice and an answering unit once.
    QCOMPARE(rig.requestsSeen(CC::SetProgName, answering ? 1 : 2), answering ? 1 : 2);
    const QList<CUnitEmulator::Request> wire = rig.emu.requests();
    // Wire data is the program number followed by the 16-byte name.
    QCOMPARE(wire.first().data, char(prog) + QByteArray(name, 16));
}

void TestRemoteDevice::lockPasswordIsWiped()
{
    RemoteRig rig;
    // Connected through the model only, so the lock is the one message in the log.
    rig.dev.model()->setConnected(1);
    rig.dev.setLockType(1, "s3cr");
    QVERIFY(rig.settle());
    // Compared, never printed.
    QVERIFY(rig.emu.password() == QByteArray("s3cr"));
    QCOMPARE(rig.emu.lockType(), quint8(1));
    const ProtocolMessage m = rig.log.all().first();
    // The logged message keeps the lock type but has bytes 1 to 4 zeroed.
    QVERIFY(QByteArray(reinterpret_cast<const char *>(m.data + 1), 4) == QByteArray(4, '\0'));
    QCOMPARE(int(m.data[0]), 1);
    QCOMPARE(rig.dev.lockType(), 1);

    // The copy that the reply handling takes of a lock request carries the
    // lock type and the reply but no password; other requests are copied
    // whole.
    ProtocolMessage lock {};
    lock.cmd = CC::Lock;
    lock.len = 5;
    memcpy(lock.data, "\x02pw09", 5);
    lock.replyLen = 1;
    lock.reply[0] = 2;
    // Builds the outcome directly from a message, without the protocol thread.
    const ProtocolOutcome fromLock = ProtocolOutcome::from(lock);
    QCOMPARE(int(fromLock.data[0]), 2);
    QVERIFY(QByteArray(reinterpret_cast<const char *>(fromLock.data + 1), 4) == QByteArray(4, '\0'));
    QCOMPARE(int(fromLock.reply[0]), 2);
    // The source message is left unchanged; only the outcome copy loses the password.
    QVERIFY(QByteArray(reinterpret_cast<const char *>(lock.data + 1), 4) == QByteArray("pw09"));

    ProtocolMessage rename {};
    rename.cmd = CC::SetProgName;
    rename.len = 17;
    memcpy(rename.data, "\x03Main Hall PA    ", 17);
    // A non-lock message's data is copied in full, all 17 bytes.
    const ProtocolOutcome fromRename = ProtocolOutcome::from(rename);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(fromRename.data), 17),
             QByteArray("\x03Main Hall PA    ", 17));
}

void TestRemoteDevice::everyMessageReleasedOnce()
{
    // Counted outside the rig's scope so that the rig's own lifetime is also covered.
    const int live = liveProtocolMessages();
    {
        RemoteRig rig;
        QVERIFY(rig.connectUnit());
        rig.dev.setOutGain(0, 1);
        rig.dev.setLockType(1, "abcd");
        rig.dev.storeProg(3, "Stored          ");
        rig.dev.setProgName(3, "Renamed         ");
        rig.dev.resetDevice();
        rig.dev.sendOutEQPoint(0, 0, 1, 2, 3);
        rig.dev.setLogoText("01234567890123456789");
        rig.dev.setProductName("01234567890123456789");
        rig.dev.setLevelPollEnabled(1);
        rig.dev.requestLevels();
        rig.dev.refreshProgList();
        rig.dev.disconnectOnExit();
        QVERIFY(rig.settle());
        // Notification 52 is the last one the exit row below expects, showing the exit job has
        // ended.
        QVERIFY(rig.seen(52, 0, 0));
        // Every message built by the operations above has been released by the time the protocol
        // is idle.
        QCOMPARE(liveProtocolMessages(), live);
    }
    // Destroying the rig releases nothing further, so nothing was freed twice or left behind.
    QCOMPARE(liveProtocolMessages(), live);
}

void TestRemoteDevice::noProtocolEndsLongOperations_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<Call>("last");          // the final notification
    QTest::addColumn<QString>("text");       // the final status text
    QTest::addColumn<QList<int>>("enables");
    QTest::addColumn<bool>("polling");

    // Input disabled when the operation starts, then enabled again.
    const QList<int> blockedAndBack {0, 1};
    QTest::newRow("connect") << Op([](CRemoteDevice &d) { d.setConnected(1); }) << Call(45, 0, 0)
                             << "Device Connect Failed!" << blockedAndBack << true;
    QTest::newRow("disconnect") << Op([](CRemoteDevice &d) { d.setConnected(0); })
                                << Call(3, 0, 0) << "Disconnected!" << blockedAndBack << false;
    QTest::newRow("lock") << Op([](CRemoteDevice &d) { d.setLockType(2, "abcd"); })
                          << Call(4, 0, 0) << "Lock Device Failed!" << blockedAndBack << true;
    QTest::newRow("store") << Op([](CRemoteDevice &d) { d.storeProg(2, "Name            "); })
                           << Call(28, 2, 0) << "Store Program 2 Failed!" << blockedAndBack << true;
    QTest::newRow("recall") << Op([](CRemoteDevice &d) { d.recallProg(3); }) << Call(46, 3, 0)
                            << "Recall Program 3 Failed!" << blockedAndBack << true;
    QTest::newRow("delete") << Op([](CRemoteDevice &d) { d.deleteProg(2); }) << Call(33, 2, 0)
                            << "Delete Program 2 Failed!" << blockedAndBack << true;
    QTest::newRow("program list") << Op([](CRemoteDevice &d) { d.refreshProgList(); })
                                  << Call(47, 0, 0) << "Refresh Program List Failed!"
                                  << blockedAndBack << true;
    QTest::newRow("copy") << Op([](CRemoteDevice &d) { d.copyOutChannel(1, 3); })
                          << Call(36, 3, 0) << "Output Channel Copy Failed!" << blockedAndBack
                          << true;
    // A download needs an open target file, or it fails before the point under test.
    QTest::newRow("download one") << Op([](CRemoteDevice &d) { openDownloadTarget(d); d.writeProgToFile(5); })
                                  << Call(49, 0, 0) << "Write Program 5 to File Failed!"
                                  << blockedAndBack << true;
    QTest::newRow("download all") << Op([](CRemoteDevice &d) { openDownloadTarget(d); d.writeAllProgsToFile(); })
                                  << Call(51, 0, 0) << "Write All Programs to File Failed!"
                                  << blockedAndBack << true;
    // Exit disables no input, shows no text and leaves polling off.
    QTest::newRow("exit") << Op([](CRemoteDevice &d) { d.disconnectOnExit(); }) << Call(52, 0, 0)
                          << QString() << QList<int>() << false;
}

// A device without a protocol cannot send: every long operation is
// reported as failed at once, so input and polling come back.
void TestRemoteDevice::noProtocolEndsLongOperations()
{
    QFETCH(Op, op);
    QFETCH(Call, last);
    QFETCH(QString, text);
    QFETCH(QList<int>, enables);
    QFETCH(bool, polling);

    const int live = liveProtocolMessages();
    CRemoteDevice dev;
    RecordingObserver obs;
    StatusLog status;
    dev.addDispWidget(&obs);
    dev.setCommStatus(&status);
    dev.model()->setConnected(1);
    // With no protocol, each operation must end without allocating a message.
    op(dev);
    QCOMPARE(liveProtocolMessages(), live);
    // The failure may be reported through the event loop, so the check retries for up to five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(last), 5000);
    // Delivers any notifications still pending, so `last` must truly be the final one.
    QCoreApplication::processEvents();
    QCOMPARE(obs.calls.last(), last);
    QCOMPARE(obs.enables, enables);
    QCOMPARE(dev.isLevelPollEnabled(), polling);
    // An empty expected text means no status text is shown at all.
    if (text.isEmpty())
        QVERIFY(status.texts.isEmpty());
    else
        QCOMPARE(status.texts.last(), text);
    QCOMPARE(liveProtocolMessages(), live);
}

// Runs the tests under a QCoreApplication, whose event loop the rig's settle and processEvents
// calls rely on.
QTEST_GUILESS_MAIN(TestRemoteDevice)
#include "tst_remotedevice.moc"
