#include "LiveSettings.h"
#include "RemoteRig.h"
#include "ScopedWaitScale.h"
#include "TestFiles.h"

#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>

using Call = RecordingObserver::Call;
using Fault = CUnitEmulator::Fault;
namespace CC = CommandCode;

namespace {

constexpr int Forever = 100000;

// A program as the application writes it, distinct per seed: every field
// within the range its control gives it, and the bytes that hold no field
// patterned as well.
ProgramRecord patterned(int seed)
{
    CLocalDevice image;
    image.setInGain(0, (seed * 7) % 93);
    image.setInGain(1, (seed * 11 + 5) % 93);
    for (int ch = 0; ch < Limits::NumOutputs; ++ch) {
        image.setOutGain(ch, (seed * 3 + ch * 17) % 93);
        image.setOutMute(ch, (seed + ch) % 2);
        image.setOutPhase(ch, (seed + ch + 1) % 2);
        image.setOutDelay(ch, (seed * 29 + ch * 41) % 337);
        image.setOutLPFFreq(ch, 200 + (seed * 7 + ch) % 195);
        image.setOutHPFFreq(ch, (seed * 5 + ch * 3) % 200);
        image.setOutHPFSlope(ch, (seed + ch) % 28);
        image.setOutLPFSlope(ch, (seed * 3 + ch) % 28);
        for (int b = 0; b < Limits::NumEqBands; ++b) {
            image.setOutEQType(ch, b, (seed + ch + b) % 3);
            image.setOutEQFreq(ch, b, 35 + (seed * 31 + ch * 7 + b * 53) % 360);
            image.setOutEQGain(ch, b, (seed * 17 + ch * 5 + b * 3) % 241);
            image.setOutEQQ(ch, b, (seed * 3 + ch + b * 7) % 101);
            image.setOutEQBypass(ch, b, (seed + b) % 2);
        }
        image.setOutLimitThr(ch, (seed + ch) % 36);
        image.setOutLimitAtt(ch, (seed * 3 + ch) % 100);
        image.setOutLimitHold(ch, (seed * 5 + ch) % 101);
        image.setOutLimitRel(ch, (seed * 7 + ch) % 100);
        image.setOutChName(ch, (seed + ch * 3) % 29);
        image.setOutSource(ch, (seed + ch) % 4);
    }
    const QByteArray name = "Unit prog " + QByteArray::number(seed).leftJustified(6, ' ', true);
    image.storeProg(1, name.constData());
    ProgramRecord r {};
    for (int b = 0; b < Limits::BlocksPerProgram; ++b)
        image.progBlock(1, b, r.blocks[b].bytes);

    auto pattern = [seed](int b, int i) { return quint8((seed * 13 + b * 5 + i) % 80); };
    for (int ch = 0; ch < Limits::NumOutputs; ++ch) {
        for (int i = 14; i < 16; ++i)
            r.blocks[4 * ch + 1].bytes[i] = pattern(4 * ch + 1, i);
        for (int i = 1; i < 16; ++i)
            r.blocks[4 * ch + 3].bytes[i] = pattern(4 * ch + 3, i);
    }
    unsigned char *flags = r.blocks[25].bytes;
    flags[2] = quint8(seed / 2 % 2);   // output link
    flags[3] = quint8(seed % 3);       // link mode
    flags[5] = quint8(seed % 2);       // input link
    for (int i = 6; i < 16; ++i)
        flags[i] = pattern(25, i);
    return r;
}

// One byte of a program file set to `value`, and what the unit is to hold
// there after the upload.
struct Damage
{
    int prog;    // program within the file, 0 the first
    int block;
    int byte;
    int value;
    int held;
};

// The 16 name bytes of a program.
QByteArray name(const ProgramRecord &r)
{
    return QByteArray(reinterpret_cast<const char *>(r.blocks[Limits::NameBlock].bytes), Limits::NameLength);
}

// Where two records first differ, as program, block and byte.
QString firstDifference(const QByteArray &got, const QByteArray &want)
{
    if (got.size() != want.size())
        return QString("%1 bytes, not %2").arg(got.size()).arg(want.size());
    for (int i = 0; i < got.size(); ++i)
        if (got.at(i) != want.at(i))
            return QString("program %1 block %2 byte %3: %4, not %5")
                .arg(i / 416).arg(i % 416 / 16).arg(i % 16)
                .arg(quint8(got.at(i))).arg(quint8(want.at(i)));
    return QString();
}

QByteArray imageRecords(IDEVICE &dev, int first, int last)
{
    QByteArray out;
    for (int p = first; p <= last; ++p)
        out += imageRecord(dev, p);
    return out;
}

std::wstring wide(const QString &s) { return s.toStdWString(); }

// The long operation ended: polling and input are back on.
bool endedLongOperation(RemoteRig &rig)
{
    return rig.dev.isLevelPollEnabled() && !rig.obs.enables.isEmpty()
           && rig.obs.enables.first() == 0 && rig.obs.enables.last() == 1;
}

// Every message the protocol reported since the log was last cleared
// went through, and the last of them was `cmd` (a command or a job head).
bool ranClean(const MessageLog &log, int cmd)
{
    const QList<ProtocolMessage> reports = log.all();
    if (reports.isEmpty() || reports.last().cmd != cmd)
        return false;
    for (const ProtocolMessage &m : reports) {
        if (m.failed)
            return false;
    }
    return true;
}

// While it lives, files of this process can grow to `bytes` only, as on a
// full disk: a write past that fails instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isActive() const { return m_ok; }

private:
    struct rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

// Every live setting an edit can reach, in a fixed order.
QList<int> liveSettings(IDEVICE &d)
{
    QList<int> v{d.inGain(0), d.inGain(1), d.inLink(), d.outLink()};
    for (int ch = 0; ch < Limits::NumOutputs; ++ch) {
        v << d.outChName(ch) << d.outSource(ch) << d.outGain(ch) << d.outMute(ch) << d.outPhase(ch)
          << d.outDelay(ch) << d.outHPFFreq(ch) << d.outHPFSlope(ch) << d.outLPFFreq(ch)
          << d.outLPFSlope(ch) << d.outLimitThr(ch) << d.outLimitAtt(ch) << d.outLimitHold(ch)
          << d.outLimitRel(ch);
        for (int band = 0; band < Limits::NumEqBands; ++band)
            v << d.outEQFreq(ch, band) << d.outEQGain(ch, band) << d.outEQQ(ch, band)
              << d.outEQType(ch, band) << d.outEQBypass(ch, band);
    }
    return v;
}

// Program 0 of a reset image after `change`, as the unit would hold it.
ProgramRecord packedLive(const std::function<void(CLocalDevice &)> &change = {})
{
    CLocalDevice image;
    if (change)
        change(image);
    image.storeProg(0, "Live            ");
    ProgramRecord r {};
    for (int b = 0; b < Limits::BlocksPerProgram; ++b)
        image.progBlock(0, b, r.blocks[b].bytes);
    return r;
}

using Edit = std::function<void(CRemoteDevice &)>;

// A fault of the unit for the next `count` requests of `cmd` whose data
// start with `prefix`.
struct UnitFault
{
    Fault fault;
    int count;
    int cmd;
    QByteArray prefix;
};
using UnitFaults = QList<UnitFault>;

void inject(CUnitEmulator &emu, const UnitFaults &faults)
{
    for (const UnitFault &f : faults)
        emu.injectFault(f.fault, f.count, CUnitEmulator::commandWithData(quint8(f.cmd), f.prefix));
}

// The unit's live program as the live settings of an image.
QList<int> unitLiveSettings(const CUnitEmulator &emu,
                            const std::function<void(CLocalDevice &)> &change = {})
{
    const std::unique_ptr<CLocalDevice> live = liveOf(emu.program(0));
    if (change)
        change(*live);
    return liveSettings(*live);
}

// How the window ends after a job whose answer was missing: as it was
// before the job, or showing what the unit holds.
enum class Shown { AsItWas, Unit };

QList<Call> callsOf(const QList<Call> &calls, QSet<int> cmds)
{
    QList<Call> out;
    for (const Call &c : calls)
        if (cmds.contains(std::get<0>(c)))
            out << c;
    return out;
}


// The four ways a job that changes what the unit holds can go: answered;
// its answer lost (the unit did it); its request lost (the unit did not);
// and a unit that takes it but answers nothing, the read-back included.
void addUnansweredRows(int cmd, const QByteArray &data)
{
    QTest::addColumn<UnitFaults>("faults");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("unitDid");     // the unit did the job
    QTest::addColumn<bool>("done");        // the window and the text say so
    QTest::addColumn<bool>("unitShown");   // the window, or the row, shows what the unit holds
    QTest::newRow("succeeds") << UnitFaults{} << false << true << true << true;
    QTest::newRow("the answer lost")
        << UnitFaults{{Fault::Drop, Forever, cmd, data}} << false << true << true << true;
    QTest::newRow("the request lost")
        << UnitFaults{{Fault::Lost, Forever, cmd, data}} << false << false << false << true;
    QTest::newRow("the unit silent") << UnitFaults{} << true << true << false << false;
}
} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(UnitFaults)
Q_DECLARE_METATYPE(Shown)

class TestRemoteJobs : public QObject
{
    Q_OBJECT

private slots:
    void recall_data();
    void recall();
    void programList_data();
    void programList();
    void uploadOne_data();
    void uploadOne();
    void uploadLive_data();
    void uploadLive();
    void uploadAll_data();
    void uploadAll();
    void uploadDamagedFile_data();
    void uploadDamagedFile();
    void downloadOne_data();
    void downloadOne();
    void downloadAll_data();
    void downloadAll();
    void store_data();
    void store();
    void storeOverSameName_data();
    void storeOverSameName();
    void rename_data();
    void rename();
    void remove_data();
    void remove();
    void lateAnswerConfirmsNothing_data();
    void lateAnswerConfirmsNothing();
    void preset_data();
    void preset();
    void copy_data();
    void copy();
    void lock_data();
    void lock();
    void levels();
    void disconnect_data();
    void disconnect();
    void disconnectOnExit();
    void uploadWithLateReplies_data();
    void uploadWithLateReplies();
    void blockReplyIdentity_data();
    void blockReplyIdentity();
    void keepLive_data();
    void keepLive();
};

void TestRemoteJobs::recall_data()
{
    QTest::addColumn<int>("prog");
    QTest::addColumn<bool>("liveIsProg"); // the live program is it already, but for its mark
    QTest::addColumn<UnitFaults>("faults");
    QTest::addColumn<bool>("recalled");   // the unit holds program prog live
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("recalls");     // RecallProg requests the unit saw
    const QByteArray five = bytesOf({5}), block12 = bytesOf({0, 12});
    QTest::newRow("succeeds") << 5 << false << UnitFaults{} << true << Shown::Unit << true << 1;
    QTest::newRow("the recall's answer lost")
        << 5 << false << UnitFaults{{Fault::Drop, Forever, CC::RecallProg, five}} << true
        << Shown::Unit << true << 4;
    QTest::newRow("the recall's request lost")
        << 5 << false << UnitFaults{{Fault::Lost, Forever, CC::RecallProg, five}} << false
        << Shown::Unit << false << 4;
    // Five tries in each of the job's two runs; the read-back gets it.
    QTest::newRow("block 12's answer lost on every try of the job")
        << 5 << false << UnitFaults{{Fault::Drop, 10, CC::ReadProgBlock, block12}} << true
        << Shown::Unit << true << 2;
    QTest::newRow("block 12's answer never comes")
        << 5 << false << UnitFaults{{Fault::Drop, Forever, CC::ReadProgBlock, block12}} << true
        << Shown::AsItWas << false << 2;
    // The first and the last program are read back as any other.
    for (int p : {1, 16})
        QTest::addRow("program %d, the recall's answer lost", p)
            << p << false << UnitFaults{{Fault::Drop, Forever, CC::RecallProg, bytesOf({p})}} << true
            << Shown::Unit << true << 4;
    // The unit holds the result all the same: only the in-use mark differs.
    QTest::newRow("the request lost, the live program already the same")
        << 5 << true << UnitFaults{{Fault::Lost, Forever, CC::RecallProg, five}} << false
        << Shown::Unit << true << 4;
}

// The window ends showing what the unit holds, and the text says whether
// the unit recalled; only when nothing can be read back does it stay.
void TestRemoteJobs::recall()
{
    QFETCH(int, prog);
    QFETCH(bool, liveIsProg);
    QFETCH(UnitFaults, faults);
    QFETCH(bool, recalled);
    QFETCH(Shown, shown);
    QFETCH(bool, finished);
    QFETCH(int, recalls);
    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    const ScopedWaitScale quick(0.05);
    rig.emu.setProgram(prog, patterned(prog));
    if (liveIsProg) {
        ProgramRecord live = patterned(prog);
        live.blocks[Limits::InputBlock].bytes[Limits::InUseByte] = 0;
        rig.emu.setProgram(0, live);
    }
    const QByteArray unitBefore = recordBytes(rig.emu.program(0));
    // An edit the unit never got: it stays in view until the unit's values replace it.
    rig.dev.model()->setOutGain(0, 33);
    const QByteArray imageBefore = imageRecord(rig.dev, 0);
    const QList<int> windowBefore = liveSettings(rig.dev);
    inject(rig.emu, faults);

    rig.dev.recallProg(prog);
    QCOMPARE(rig.status.texts.first(), QString("Recall Program %1.Please wait......").arg(prog));
    QVERIFY(rig.settle());
    QCOMPARE(rig.emu.requests().first().data, bytesOf({prog}));
    QCOMPARE(int(rig.emu.requests().first().cmd), int(CC::RecallProg));
    QCOMPARE(rig.requestsSeen(CC::RecallProg, recalls), recalls);
    QVERIFY(endedLongOperation(rig));

    QCOMPARE(recordBytes(rig.emu.program(0)), recalled ? recordBytes(patterned(prog)) : unitBefore);
    if (shown == Shown::Unit) {
        QCOMPARE(imageRecord(rig.dev, 0), recordBytes(rig.emu.program(0)));
        QCOMPARE(liveSettings(rig.dev), unitLiveSettings(rig.emu));
        QVERIFY(rig.seen(46, 0, 1));
    } else {
        QCOMPARE(imageRecord(rig.dev, 0), imageBefore);
        QCOMPARE(liveSettings(rig.dev), windowBefore);
        QVERIFY(!rig.seen(46, 0, 1));
    }
    QCOMPARE(rig.status.texts.last(), QString(finished ? "Recall Program %1 Finished"
                                                       : "Recall Program %1 Failed!").arg(prog));
    QCOMPARE(rig.seen(46, prog, 0), !finished);
}

// The list job passes over a member that fails and finishes anyway.
void TestRemoteJobs::programList_data()
{
    // The reads whose every try goes unanswered, as program.block.
    QTest::addColumn<QStringList>("lost");
    QTest::newRow("every read arrives") << QStringList();
    QTest::newRow("program 3's name never arrives") << QStringList{"3.24"};
    QTest::newRow("the first five reads never arrive")
        << QStringList{"1.24", "1.25", "2.24", "2.25", "3.24"};
    QTest::newRow("program 9's mark never arrives") << QStringList{"9.25"};
}

// The list reads each program's name and mark; one that never arrives
// leaves the list incomplete, which the end text says, and its program
// not known.
void TestRemoteJobs::programList()
{
    QFETCH(QStringList, lost);
    const bool fail = !lost.isEmpty();
    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    for (int p = 1; p <= 16; ++p)
        rig.emu.setProgram(p, patterned(p));
    QSet<int> namesLost, marksLost;
    for (const QString &read : lost) {
        const int prog = read.section('.', 0, 0).toInt(), block = read.section('.', 1).toInt();
        (block == Limits::NameBlock ? namesLost : marksLost).insert(prog);
        rig.emu.injectFault(Fault::Drop, Forever,
                            CUnitEmulator::commandWithData(CC::ReadProgBlock, bytesOf({prog, block})));
    }
    // Before the list is read, no program counts as the unit's.
    for (int p = 1; p <= 16; ++p)
        QVERIFY(!rig.dev.isProgKnown(p));
    QVERIFY(!rig.dev.isProgListRead());

    rig.dev.refreshProgList();
    QVERIFY(rig.status.texts.isEmpty());
    QVERIFY(rig.settle());
    QVERIFY(endedLongOperation(rig));
    QCOMPARE(rig.status.texts.last(),
             fail ? QString("Refresh Program List Failed!") : QString("Refresh Program List Finished"));
    QCOMPARE(rig.obs.calls.last(), Call(47, 0, 0));
    for (int p = 1; p <= 16; ++p) {
        char name[16];
        rig.dev.progName(p, name);
        if (namesLost.contains(p) || marksLost.contains(p))
            QCOMPARE(QByteArray(name, 16), QByteArray(16, ' '));
        else
            QCOMPARE(QByteArray(name, 16), ::name(patterned(p)));
        QCOMPARE(rig.dev.isProgUsed(p), !marksLost.contains(p));
        QCOMPARE(rig.dev.isProgKnown(p), !namesLost.contains(p) && !marksLost.contains(p));
    }
    QCOMPARE(rig.dev.isProgListRead(), !fail);
    QCOMPARE(rig.emu.requestCount(CC::ReadProgBlock), 32 + int(lost.size()));

    // The next refresh that gets everything says so again.
    if (fail) {
        rig.emu.clearFaults();
        rig.dev.refreshProgList();
        QVERIFY(rig.settle());
        QCOMPARE(rig.status.texts.last(), QString("Refresh Program List Finished"));
        for (int p = 1; p <= 16; ++p)
            QVERIFY(rig.dev.isProgKnown(p));
        QVERIFY(rig.dev.isProgListRead());
    }
}

void TestRemoteJobs::uploadOne_data()
{
    QTest::addColumn<bool>("fail");
    QTest::newRow("succeeds") << false;
    QTest::newRow("fails") << true;
}

void TestRemoteJobs::uploadOne()
{
    QFETCH(bool, fail);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.pro");
    QVERIFY(writeFile(path, recordBytes(patterned(9))));

    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    if (fail)
        rig.emu.injectFault(Fault::Drop, Forever,
                            CUnitEmulator::commandWithData(CC::WriteProgBlock, bytesOf({4, 7})));
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 0));
    QVERIFY(rig.dev.readProgFromFile(4));
    QVERIFY(rig.settle());
    rig.dev.closeProgFile();

    QCOMPARE(imageRecord(rig.dev, 4), recordBytes(patterned(9)));
    QVERIFY(endedLongOperation(rig));
    QCOMPARE(rig.obs.calls.first(), Call(48, 4, 0));   // the image read the file
    QCOMPARE(rig.obs.calls.last(), Call(48, 4, 0));
    if (fail) {
        QCOMPARE(rig.status.texts.last(), QString("Read Program 4 From File Failed!"));
        QCOMPARE(rig.requestsSeen(CC::WriteProgBlock, 2 * (7 + 5)), 2 * (7 + 5));
    } else {
        QCOMPARE(rig.status.texts.first(), QString("Write Program 4 Data 3%"));
        QCOMPARE(rig.status.texts.at(25), QString("Write Program 4 Data 100%"));
        QCOMPARE(rig.status.texts.last(), QString("Read Program 4 From File Finished."));
        QCOMPARE(recordBytes(rig.emu.program(4)), recordBytes(patterned(9)));
    }
}

void TestRemoteJobs::uploadLive_data()
{
    QTest::addColumn<UnitFaults>("faults");
    QTest::addColumn<int>("held");   // blocks of the file the unit ends with
    QTest::addColumn<Shown>("shown");
    const QByteArray block12 = bytesOf({0, 12});
    QTest::newRow("succeeds") << UnitFaults{} << 26 << Shown::AsItWas;
    QTest::newRow("block 12's answer lost every time")
        << UnitFaults{{Fault::Drop, Forever, CC::WriteProgBlock, block12}} << 13 << Shown::Unit;
    QTest::newRow("block 12's request lost every time")
        << UnitFaults{{Fault::Lost, Forever, CC::WriteProgBlock, block12}} << 12 << Shown::Unit;
    // Every block is in: the upload is done, the recall that follows shows it.
    QTest::newRow("the last block's answer lost every time")
        << UnitFaults{{Fault::Drop, Forever, CC::WriteProgBlock, bytesOf({0, 25})}} << 26
        << Shown::AsItWas;
    QTest::newRow("the last block's request lost every time")
        << UnitFaults{{Fault::Lost, Forever, CC::WriteProgBlock, bytesOf({0, 25})}} << 25
        << Shown::Unit;
    QTest::newRow("block 12's answer lost, and the read-back's too")
        << UnitFaults{{Fault::Drop, Forever, CC::WriteProgBlock, block12},
                      {Fault::Drop, Forever, CC::ReadProgBlock, bytesOf({0, 5})}}
        << 13 << Shown::AsItWas;
}

// File > Open while connected uploads the file as the live program. One
// that stopped part way ends showing what the unit holds.
void TestRemoteJobs::uploadLive()
{
    QFETCH(UnitFaults, faults);
    QFETCH(int, held);
    QFETCH(Shown, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath("live.pro");
    const ProgramRecord file = patterned(7);
    QVERIFY(writeFile(path, recordBytes(file)));

    RemoteRig rig;
    rig.emu.setProgram(0, packedLive());
    rig.emu.setKeepLive(true);
    QVERIFY(rig.connectUnit());
    const ProgramRecord unitBefore = rig.emu.program(0);
    const QList<int> windowBefore = liveSettings(rig.dev);
    inject(rig.emu, faults);
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 0));
    QVERIFY(rig.dev.readProgFromFile(0));
    QVERIFY(rig.settle());
    rig.dev.closeProgFile();
    QVERIFY(endedLongOperation(rig));

    ProgramRecord expected = unitBefore;
    for (int b = 0; b < held; ++b)
        expected.blocks[b] = file.blocks[b];
    QVERIFY2(recordBytes(rig.emu.program(0)) == recordBytes(expected),
             qPrintable(firstDifference(recordBytes(rig.emu.program(0)), recordBytes(expected))));
    QCOMPARE(liveSettings(rig.dev), shown == Shown::Unit ? unitLiveSettings(rig.emu) : windowBefore);
    const bool done = held == Limits::BlocksPerProgram;
    QCOMPARE(rig.obs.calls.last(), Call(48, 0, done ? 1 : 0));
    if (!done)
        QCOMPARE(rig.status.texts.last(), QString("Read Program From File Failed!"));
}

void TestRemoteJobs::uploadAll_data()
{
    QTest::addColumn<bool>("fail");
    QTest::newRow("succeeds") << false;
    QTest::newRow("fails") << true;
}

void TestRemoteJobs::uploadAll()
{
    QFETCH(bool, fail);
    QTemporaryDir dir;
    const QString path = dir.filePath("all.pros");
    QByteArray content;
    for (int p = 1; p <= 16; ++p)
        content += recordBytes(patterned(20 + p));
    QVERIFY(writeFile(path, content));

    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    if (fail)
        rig.emu.injectFault(Fault::Drop, Forever,
                            CUnitEmulator::commandWithData(CC::WriteProgBlock, bytesOf({1, 0})));
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 0));
    QVERIFY(rig.dev.readAllProgsFromFile());
    QVERIFY(rig.settle());
    rig.dev.closeProgFile();

    QCOMPARE(imageRecords(rig.dev, 1, 16), content);
    QCOMPARE(rig.obs.calls.first(), Call(50, 1, 0));
    QVERIFY(endedLongOperation(rig));
    if (fail) {
        QCOMPARE(rig.status.texts.last(), QString("Read All Programs From File Failed!"));
        QCOMPARE(rig.requestsSeen(CC::WriteProgBlock, 5 * 5), 5 * 5);   // five runs
    } else {
        QCOMPARE(rig.status.texts.last(), QString("Read All Programs From File Finished."));
        QByteArray unit;
        for (int p = 1; p <= 16; ++p)
            unit += recordBytes(rig.emu.program(p));
        QCOMPARE(unit, content);
    }
}

void TestRemoteJobs::uploadDamagedFile_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("prog");
    QTest::addColumn<QList<Damage>>("damages");

    // Output c has blocks 4c to 4c+3: the EQ area (band k at area bytes
    // 6k..6k+5), the parameter block, the mute block. Block 25 holds the
    // input gains, the link flags and the in-use mark. A row's last
    // entries are in range or hold no field: they go to the unit as read.
    QTest::newRow("output 1 gain, band 1 type, bypass and Q (File > Open)")
        << false << 0
        << QList<Damage>{{0, 2, 0, 0x7F, 92}, {0, 0, 5, 0x7F, 0x12}, {0, 0, 4, 0x7F, 100},
                         {0, 6, 0, 92, 92}, {0, 0, 11, 0x12, 0x12}, {0, 0, 10, 100, 100}};
    QTest::newRow("delay, split over two bytes")
        << false << 4
        << QList<Damage>{{0, 6, 2, 0x7F, 2}, {0, 6, 3, 0x7F, 80},
                         {0, 10, 2, 2, 2}, {0, 10, 3, 81, 80},
                         {0, 14, 2, 2, 2}, {0, 14, 3, 80, 80}};
    // High-pass at most 382, low-pass at least 65, bands at least 35: the
    // ranges of the panel's controls.
    QTest::newRow("crossover and EQ frequencies")
        << false << 4
        << QList<Damage>{{0, 2, 4, 0x7F, 2}, {0, 2, 5, 0x7F, 126},
                         {0, 6, 7, 3, 3}, {0, 6, 8, 11, 10},
                         {0, 13, 2, 0x7F, 3}, {0, 13, 3, 0, 10},
                         {0, 0, 0, 0, 0}, {0, 0, 1, 0, 35},
                         {0, 10, 7, 0, 0}, {0, 10, 8, 30, 65},
                         {0, 13, 8, 3, 3}, {0, 13, 9, 10, 10},
                         {0, 14, 4, 2, 2}, {0, 14, 5, 126, 126},
                         {0, 14, 7, 0, 0}, {0, 14, 8, 65, 65},
                         {0, 8, 6, 0, 0}, {0, 8, 7, 35, 35}};
    QTest::newRow("slopes")
        << false << 4
        << QList<Damage>{{0, 10, 6, 0x7F, 27}, {0, 10, 9, 28, 27}, {0, 14, 6, 27, 27}};
    QTest::newRow("EQ gain, type, bypass and Q of a band across two blocks")
        << false << 4
        << QList<Damage>{{0, 4, 14, 0x7F, 1}, {0, 4, 15, 0x7F, 112}, {0, 5, 0, 101, 100},
                         {0, 5, 1, 0x22, 0x12}, {0, 9, 1, 0x03, 0x02},
                         {0, 5, 13, 0x12, 0x12}, {0, 5, 8, 1, 1}, {0, 5, 9, 112, 112}};
    QTest::newRow("limiter")
        << false << 4
        << QList<Damage>{{0, 2, 10, 0x7F, 35}, {0, 2, 11, 0x7F, 99}, {0, 2, 12, 0x7F, 100},
                         {0, 2, 13, 0x7F, 99}, {0, 6, 10, 35, 35}, {0, 6, 12, 100, 100}};
    QTest::newRow("channel name index and source")
        << false << 4
        << QList<Damage>{{0, 2, 14, 0x7F, 28}, {0, 2, 15, 4, 3}, {0, 10, 14, 28, 28},
                         {0, 10, 15, 3, 3}};
    QTest::newRow("phase, mute and the hidden outputs")
        << false << 4
        << QList<Damage>{{0, 18, 0, 0x7F, 92}, {0, 18, 1, 2, 1}, {0, 19, 0, 0x7F, 1},
                         {0, 20, 5, 0x7F, 0x12}, {0, 22, 1, 1, 1}};
    QTest::newRow("input gains, link flags and the in-use mark")
        << false << 4
        << QList<Damage>{{0, 25, 0, 0x7F, 92}, {0, 25, 2, 0x7F, 1}, {0, 25, 5, 0x7F, 1},
                         {0, 25, 4, 0x7F, 0}, {0, 25, 1, 92, 92}, {0, 25, 3, 0x7F, 0x7F}};
    QTest::newRow("bytes that hold no field")
        << false << 4
        << QList<Damage>{{0, 1, 14, 0x7F, 0x7F}, {0, 1, 15, 0x7F, 0x7F}, {0, 3, 7, 0x7F, 0x7F},
                         {0, 25, 10, 0x7F, 0x7F}, {0, 24, 0, 0x7F, 0x7F}};
    QTest::newRow("collection: programs 1, 8 and 16")
        << true << 0
        << QList<Damage>{{0, 2, 0, 0x7F, 92}, {0, 0, 5, 0x7F, 0x12}, {0, 0, 4, 0x7F, 100},
                         {0, 6, 2, 0x7F, 2}, {0, 6, 3, 0x7F, 80}, {0, 3, 7, 0x7F, 0x7F},
                         {7, 10, 4, 0x7F, 2}, {7, 10, 5, 0x7F, 126}, {7, 10, 9, 0x7F, 27},
                         {7, 14, 13, 0x7F, 99}, {7, 14, 14, 0x7F, 28}, {7, 14, 15, 0x7F, 3},
                         {7, 14, 10, 35, 35},
                         {15, 25, 1, 0x7F, 92}, {15, 25, 4, 0x7F, 0}, {15, 21, 14, 0x7F, 0x7F},
                         {15, 12, 2, 0x7F, 1}, {15, 12, 3, 0x7F, 112}, {15, 12, 0, 3, 3},
                         {15, 12, 1, 10, 10}};
}

// A file that is read (every byte 7-bit) may hold fields out of range. The
// unit gets every field as an offline open of the file gives it, within
// range; fields in range and bytes that hold no field go to it as read.
void TestRemoteJobs::uploadDamagedFile()
{
    QFETCH(bool, all);
    QFETCH(int, prog);
    QFETCH(QList<Damage>, damages);
    const int first = all ? 1 : prog, last = all ? 16 : prog;

    QByteArray content;
    for (int p = first; p <= last; ++p)
        content += recordBytes(patterned(100 + p));
    QByteArray held = content;
    for (const Damage &d : damages) {
        const int at = d.prog * 416 + d.block * 16 + d.byte;
        content[at] = char(d.value);
        held[at] = char(d.held);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(all ? "damaged.pros" : "damaged.pro");
    QVERIFY(writeFile(path, content));

    CLocalDevice offline;
    QVERIFY(offline.openProgFile(wide(path).c_str(), 0));
    QVERIFY(all ? offline.readAllProgsFromFile() : offline.readProgFromFile(prog));
    offline.closeProgFile();
    const QByteArray offlineRecords = imageRecords(offline, first, last);

    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 0));
    QVERIFY(all ? rig.dev.readAllProgsFromFile() : rig.dev.readProgFromFile(prog));
    QVERIFY(rig.settle());
    rig.dev.closeProgFile();
    QVERIFY(endedLongOperation(rig));
    if (all)
        QCOMPARE(rig.status.texts.last(), QString("Read All Programs From File Finished."));
    else if (prog > 0)
        QCOMPARE(rig.status.texts.last(), QString("Read Program %1 From File Finished.").arg(prog));
    else
        QVERIFY(rig.seen(CC::JobReadProgFromFile, 0, 1));   // the live program's upload went through

    QByteArray unit;
    for (int p = first; p <= last; ++p)
        unit += recordBytes(rig.emu.program(p));
    QVERIFY2(unit == held, qPrintable(firstDifference(unit, held)));
    QVERIFY2(unit == offlineRecords, qPrintable(firstDifference(unit, offlineRecords)));
    QVERIFY2(imageRecords(rig.dev, first, last) == held,
             qPrintable(firstDifference(imageRecords(rig.dev, first, last), held)));

    // The settings the unit recalls are the ones the offline image shows.
    for (int p = first; p <= last; ++p) {
        CLocalDevice recalled;
        const ProgramRecord r = rig.emu.program(p);
        for (int b = 0; b < Limits::BlocksPerProgram; ++b)
            recalled.setProgBlock(p, b, r.blocks[b].bytes);
        recalled.recallProg(p);
        offline.recallProg(p);
        QCOMPARE(liveSettings(recalled), liveSettings(offline));
    }
}

void TestRemoteJobs::downloadOne_data()
{
    QTest::addColumn<bool>("fail");
    QTest::addColumn<int>("prog");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("program 6") << false << 6 << false;
    QTest::newRow("program 0") << false << 0 << false;
    QTest::newRow("fails") << true << 6 << false;
    QTest::newRow("read, but the file cannot be written") << false << 6 << true;
}

void TestRemoteJobs::downloadOne()
{
    QFETCH(bool, fail);
    QFETCH(int, prog);
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pro");
    const QByteArray old("an older file");
    QVERIFY(writeFile(path, old));

    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    rig.emu.setProgram(prog, patterned(40 + prog));
    const QByteArray imageBefore = imageRecord(rig.dev, prog);
    if (fail)
        rig.emu.injectFault(Fault::Drop, Forever,
                            CUnitEmulator::commandWithData(CC::ReadProgBlock,
                                                           bytesOf({prog, 20})));
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 1));
    QVERIFY(rig.dev.writeProgToFile(prog));
    {
        // The program read from the unit does not fit on the disk.
        std::optional<FileSizeLimit> limit;
        if (diskFull) {
            limit.emplace(100);
            QVERIFY(limit->isActive());
        }
        QVERIFY(rig.settle());
        rig.dev.closeProgFile();
    }
    QVERIFY(endedLongOperation(rig));

    const int notes49 = int(std::count_if(rig.obs.calls.cbegin(), rig.obs.calls.cend(),
                                          [](const Call &c) { return std::get<0>(c) == 49; }));
    QCOMPARE(notes49, 1);
    if (fail || diskFull) {
        QCOMPARE(readFile(path), old);
        if (fail)
            QCOMPARE(imageRecord(rig.dev, prog), imageBefore);
        else
            QCOMPARE(imageRecord(rig.dev, prog), recordBytes(patterned(40 + prog)));
        QCOMPARE(rig.obs.calls.last(), Call(49, 0, 0));
        QCOMPARE(rig.status.texts.last(), QString("Write Program 6 to File Failed!"));
        QVERIFY(!rig.status.texts.contains("Write Program 6 to File Finished."));
    } else {
        QCOMPARE(readFile(path), recordBytes(patterned(40 + prog)));
        // The live program's end tells success apart, for the toolbar.
        QCOMPARE(rig.obs.calls.last(), Call(49, prog, prog > 0 ? 0 : 1));
        if (prog > 0)
            QCOMPARE(rig.status.texts.last(), QString("Write Program 6 to File Finished."));
        else
            QCOMPARE(rig.status.texts.last(), QString("Write Program to File Finished."));
    }
}

void TestRemoteJobs::downloadAll_data()
{
    QTest::addColumn<bool>("fail");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("succeeds") << false << false;
    QTest::newRow("fails") << true << false;
    QTest::newRow("read, but the file cannot be written") << false << true;
}

void TestRemoteJobs::downloadAll()
{
    QFETCH(bool, fail);
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pros");
    const QByteArray old("older collection");
    QVERIFY(writeFile(path, old));

    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    QByteArray unit;
    for (int p = 1; p <= 16; ++p) {
        rig.emu.setProgram(p, patterned(60 + p));
        unit += recordBytes(patterned(60 + p));
    }
    const QByteArray imageBefore = imageRecords(rig.dev, 1, 16);
    if (fail)
        rig.emu.injectFault(Fault::Drop, Forever,
                            CUnitEmulator::commandWithData(CC::ReadProgBlock, bytesOf({9, 3})));
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 1));
    QVERIFY(rig.dev.writeAllProgsToFile());
    {
        std::optional<FileSizeLimit> limit;
        if (diskFull) {
            limit.emplace(1000);
            QVERIFY(limit->isActive());
        }
        QVERIFY(rig.settle());
        rig.dev.closeProgFile();
    }
    QVERIFY(endedLongOperation(rig));
    if (diskFull) {
        QCOMPARE(readFile(path), old);
        QCOMPARE(imageRecords(rig.dev, 1, 16), unit);
        QCOMPARE(rig.obs.calls.last(), Call(51, 0, 0));
        QCOMPARE(rig.status.texts.last(), QString("Write All Programs to File Failed!"));
        QVERIFY(!rig.status.texts.contains("Write All Programs to File Finished."));
    } else if (fail) {
        QCOMPARE(readFile(path), old);
        QCOMPARE(imageRecords(rig.dev, 1, 16), imageBefore);
        QCOMPARE(rig.obs.calls.last(), Call(51, 0, 0));
        QCOMPARE(rig.status.texts.last(), QString("Write All Programs to File Failed!"));
        // One run: the job ends at the member that failed.
        QCOMPARE(rig.requestsSeen(CC::ReadProgBlock, 8 * 26 + 3 + 5), 8 * 26 + 3 + 5);
    } else {
        QCOMPARE(readFile(path), unit);
        QCOMPARE(rig.obs.calls.last(), Call(51, 1, 0));
        QCOMPARE(rig.status.texts.last(), QString("Write All Programs to File Finished."));
    }
}

void TestRemoteJobs::store_data()
{
    addUnansweredRows(CC::StoreProg, bytesOf({3}));
}

// A store whose answer did not come is decided by the name and mark the
// unit holds, read back; only a silent unit leaves the row not known.
void TestRemoteJobs::store()
{
    QFETCH(UnitFaults, faults);
    QFETCH(bool, silent);
    QFETCH(bool, unitDid);
    QFETCH(bool, done);
    QFETCH(bool, unitShown);
    RemoteRig rig;
    rig.emu.setProgram(3, [] {
        ProgramRecord r = patterned(3);
        r.blocks[Limits::InputBlock].bytes[Limits::InUseByte] = 0;
        return r;
    }());
    QVERIFY(rig.connectUnit());
    rig.dev.setOutGain(1, 17);
    QVERIFY(rig.settle());
    rig.clearLogs();
    inject(rig.emu, faults);
    if (silent)
        rig.emu.setAnswering(false);

    rig.dev.storeProg(3, "Evening show    ");
    QCOMPARE(rig.status.texts, QStringList{"Store Program 3. Please wait......"});
    QVERIFY(!rig.dev.isProgUsed(3));   // the image waits for the unit
    QVERIFY(rig.settle());
    QVERIFY(endedLongOperation(rig));

    const ProgramRecord unit = rig.emu.program(3);
    QCOMPARE(unit.blocks[Limits::InputBlock].bytes[Limits::InUseByte] == CLocalDevice::InUseMark,
             unitDid);
    QCOMPARE(name(unit), unitDid ? QByteArray("Evening show    ") : name(patterned(3)));
    QCOMPARE(rig.dev.isProgUsed(3), done);
    QCOMPARE(rig.dev.isProgKnown(3), unitShown);
    char shown[16];
    rig.dev.progName(3, shown);
    QCOMPARE(QByteArray(shown, 16), done ? QByteArray("Evening show    ") : QByteArray(16, ' '));
    if (done) {
        QCOMPARE(callsOf(rig.obs.calls, {28, 30}), (QList<Call>{Call(30, 3, 0), Call(28, 3, 0)}));
        QCOMPARE(rig.status.texts.last(), QString("Store Program 3 Finished"));
    } else {
        QCOMPARE(callsOf(rig.obs.calls, {28, 30}), QList<Call>{Call(28, 3, 0)});
        QCOMPARE(rig.status.texts.last(), QString("Store Program 3 Failed!"));
    }
}

void TestRemoteJobs::storeOverSameName_data()
{
    QTest::addColumn<bool>("inUse");      // the program was in use, not deleted
    QTest::addColumn<UnitFaults>("faults");
    QTest::addColumn<bool>("unitDid");    // the unit stored the live settings
    const UnitFaults answerLost{{Fault::Drop, Forever, CC::StoreProg, bytesOf({3})}};
    const UnitFaults requestLost{{Fault::Lost, Forever, CC::StoreProg, bytesOf({3})}};
    QTest::newRow("answered") << true << UnitFaults{} << true;
    QTest::newRow("the answer lost") << true << answerLost << true;
    QTest::newRow("the request lost") << true << requestLost << false;
    // A deleted program keeps its name.
    QTest::newRow("deleted, the request lost") << false << requestLost << false;
}

// A program is stored again under the name it goes by, after an edit: its
// name and mark read back cannot tell the store apart from the program as
// it was, what it holds can.
void TestRemoteJobs::storeOverSameName()
{
    QFETCH(bool, inUse);
    QFETCH(UnitFaults, faults);
    QFETCH(bool, unitDid);
    RemoteRig rig;
    rig.emu.setKeepLive(true);
    QVERIFY(rig.connectUnit());
    const QByteArray hall = QByteArray("Hall A").leftJustified(16, ' ');
    rig.dev.setOutGain(0, 72);   // -4 dB
    rig.dev.storeProg(3, hall.constData());
    if (!inUse)
        rig.dev.deleteProg(3);
    QVERIFY(rig.settle());
    const ProgramRecord before = rig.emu.program(3);
    QCOMPARE(name(before), hall);
    QCOMPARE(before.blocks[Limits::InputBlock].bytes[Limits::InUseByte] == CLocalDevice::InUseMark, inUse);
    rig.dev.setOutGain(0, 56);   // -12 dB
    QVERIFY(rig.settle());
    rig.clearLogs();
    inject(rig.emu, faults);

    rig.dev.storeProg(3, hall.constData());
    QVERIFY(rig.settle());
    QVERIFY(endedLongOperation(rig));
    const ProgramRecord unit = rig.emu.program(3);
    if (unitDid) {
        QCOMPARE(liveOf(unit)->outGain(0), 56);
        QCOMPARE(unit.blocks[Limits::InputBlock].bytes[Limits::InUseByte], CLocalDevice::InUseMark);
    } else {
        QCOMPARE(recordBytes(unit), recordBytes(before));
    }
    QCOMPARE(rig.status.texts.last(),
             QString(unitDid ? "Store Program 3 Finished" : "Store Program 3 Failed!"));
    // The row, and the program in the image, are the unit's.
    QVERIFY(rig.dev.isProgKnown(3));
    QCOMPARE(rig.dev.isProgUsed(3), unitDid || inUse);
    char shown[16];
    rig.dev.progName(3, shown);
    QCOMPARE(QByteArray(shown, 16), unitDid || inUse ? hall : QByteArray(16, ' '));
    QCOMPARE(name(recordFrom(imageRecord(rig.dev, 3))), hall);
    QCOMPARE(liveSettings(*liveOf(recordFrom(imageRecord(rig.dev, 3)))), liveSettings(*liveOf(unit)));
    QCOMPARE(callsOf(rig.obs.calls, {28, 30}),
             unitDid ? (QList<Call>{Call(30, 3, 0), Call(28, 3, 0)}) : QList<Call>{Call(28, 3, 0)});
}

void TestRemoteJobs::rename_data()
{
    // Renames of program 3 sent one after another, before any answer.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("answerLost");    // taken, but never answered
    QTest::addColumn<QStringList>("requestLost");   // never reach the unit
    QTest::addColumn<bool>("silent");               // the unit answers nothing at all
    QTest::addColumn<bool>("listFirst");            // the list is read before
    QTest::addColumn<QStringList>("ends");          // each rename's end text
    QTest::addColumn<QString>("kept");              // the name the image and the unit end with
    const QString original = QString::fromLatin1(name(patterned(3))).trimmed();
    const QStringList one{"First"}, two{"First", "Second"}, none;
    const QString ok = "Finished", failed = "Failed!";
    QTest::newRow("answered") << one << none << none << false << true << QStringList{ok} << "First";
    QTest::newRow("the answer lost")
        << one << one << none << false << true << QStringList{ok} << "First";
    QTest::newRow("the request lost")
        << one << none << one << false << true << QStringList{failed} << original;
    // The image holds the offline program's name and mark, not the unit's.
    QTest::newRow("the request lost, before the list is read")
        << one << none << one << false << false << QStringList{failed} << original;
    QTest::newRow("two, the first's request lost")
        << two << none << QStringList{"First"} << false << true << QStringList{failed, ok}
        << "Second";
    QTest::newRow("two, the second's request lost")
        << two << none << QStringList{"Second"} << false << true << QStringList{ok, failed}
        << "First";
    QTest::newRow("two, both requests lost")
        << two << none << two << false << true << QStringList{failed, failed} << original;
    QTest::newRow("two, the first's answer lost, the second's request")
        << two << QStringList{"First"} << QStringList{"Second"} << false << true
        << QStringList{ok, failed} << "First";
    // Nothing can be read back: the name the program had comes back.
    QTest::newRow("the unit silent")
        << one << none << none << true << true << QStringList{failed} << original;
}

// A rename whose answer did not come is decided by the name the unit
// holds, read back: the image ends with the unit's name. Only when the
// unit answers nothing at all does the old name come back, and the list
// then counts as not read.
void TestRemoteJobs::rename()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, answerLost);
    QFETCH(QStringList, requestLost);
    QFETCH(bool, silent);
    QFETCH(bool, listFirst);
    QFETCH(QStringList, ends);
    QFETCH(QString, kept);
    RemoteRig rig;
    rig.emu.setProgram(3, patterned(3));
    if (!listFirst)
        QVERIFY(!rig.dev.isProgUsed(3));
    QVERIFY(rig.connectUnit());
    if (listFirst) {
        rig.dev.refreshProgList();
        QVERIFY(rig.settle());
        QVERIFY(rig.dev.isProgListRead());
    }
    rig.clearLogs();
    auto name16 = [](const QString &n) { return n.toLatin1().leftJustified(16, ' '); };
    auto matching = [&](const QString &n) {
        return CUnitEmulator::commandWithData(CC::SetProgName, char(3) + name16(n));
    };
    for (const QString &n : answerLost)
        rig.emu.injectFault(Fault::Drop, Forever, matching(n));
    for (const QString &n : requestLost)
        rig.emu.injectFault(Fault::Lost, Forever, matching(n));
    if (silent)
        rig.emu.setAnswering(false);

    QStringList texts;
    for (const QString &n : names) {
        rig.dev.setProgName(3, name16(n).constData());
        texts << "Set Program 3 Name. Please wait......";
    }
    QVERIFY(rig.settle());
    for (const QString &end : ends)
        texts << "Set Program 3 Name " + end;
    QCOMPARE(rig.status.texts.filter(QRegularExpression("^Set Program")), texts);
    const int unanswered = answerLost.size() + requestLost.size() + (silent ? names.size() : 0);
    QCOMPARE(rig.requestsSeen(CC::SetProgName, names.size() + unanswered),
             int(names.size() + unanswered));
    char got[16];
    rig.dev.progName(3, got);
    QCOMPARE(QByteArray(got, 16), name16(kept));
    if (!silent) {
        QCOMPARE(name(rig.emu.program(3)), name16(kept));
        // The row is the unit's: its name and its mark.
        QVERIFY(rig.dev.isProgKnown(3));
        QCOMPARE(rig.dev.isProgUsed(3),
                 rig.emu.program(3).blocks[Limits::InputBlock].bytes[Limits::InUseByte]
                     == CLocalDevice::InUseMark);
    }
    QCOMPARE(rig.dev.isProgListRead(), listFirst && !silent);
    QVERIFY(rig.obs.enables.isEmpty());   // a rename never blocks input
}

void TestRemoteJobs::remove_data()
{
    addUnansweredRows(CC::DeleteProg, bytesOf({2}));
}

void TestRemoteJobs::remove()
{
    QFETCH(UnitFaults, faults);
    QFETCH(bool, silent);
    QFETCH(bool, unitDid);
    QFETCH(bool, done);
    QFETCH(bool, unitShown);
    RemoteRig rig;
    rig.emu.setProgram(2, patterned(2));
    rig.dev.storeProg(2, "To be deleted   ");
    QVERIFY(rig.connectUnit());
    inject(rig.emu, faults);
    if (silent)
        rig.emu.setAnswering(false);
    rig.dev.deleteProg(2);
    QCOMPARE(rig.status.texts, QStringList{"Delete Program 2. Please wait......"});
    QVERIFY(rig.settle());
    QVERIFY(endedLongOperation(rig));
    QCOMPARE(callsOf(rig.obs.calls, {33}), QList<Call>{Call(33, 2, 0)});
    QCOMPARE(rig.emu.program(2).blocks[Limits::InputBlock].bytes[Limits::InUseByte]
                 == CLocalDevice::InUseMark,
             !unitDid);
    QCOMPARE(rig.dev.isProgUsed(2), !done);
    QCOMPARE(rig.dev.isProgKnown(2), unitShown);
    // Not deleted: the row is the unit's when it was read back.
    char shown[16];
    rig.dev.progName(2, shown);
    if (!done)
        QCOMPARE(QByteArray(shown, 16), unitShown ? name(patterned(2)) : QByteArray("To be deleted   "));
    QCOMPARE(rig.status.texts.last(),
             QString(done ? "Delete Program 2 Finished" : "Delete Program 2 Failed!"));
}

void TestRemoteJobs::lateAnswerConfirmsNothing_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<bool>("sameName");   // the second under the name its program has
    QTest::addColumn<bool>("reconnect");  // a disconnect and a connect between the two
    QTest::newRow("store") << int(CC::StoreProg) << false << false;
    QTest::newRow("delete") << int(CC::DeleteProg) << false << false;
    QTest::newRow("rename") << int(CC::SetProgName) << false << false;
    QTest::newRow("store over the name it has") << int(CC::StoreProg) << true << false;
    QTest::newRow("store after a reconnect") << int(CC::StoreProg) << false << true;
    QTest::newRow("delete after a reconnect") << int(CC::DeleteProg) << false << true;
}

// A slow unit: every answer to a request for program 10 comes only once
// the unit has a request for program 11, which itself is lost on the way.
// The late answers are nobody's confirmation: what the unit holds decides
// both jobs.
void TestRemoteJobs::lateAnswerConfirmsNothing()
{
    QFETCH(int, cmd);
    QFETCH(bool, sameName);
    QFETCH(bool, reconnect);
    RemoteRig rig;
    rig.emu.setProgram(10, patterned(10));
    rig.emu.setProgram(11, patterned(11));
    QVERIFY(rig.connectUnit());
    rig.dev.refreshProgList();
    QVERIFY(rig.settle());
    QVERIFY(rig.dev.isProgListRead());
    rig.clearLogs();
    rig.emu.injectFault(Fault::Held, Forever, CUnitEmulator::commandWithData(quint8(cmd), bytesOf({10})));
    rig.emu.injectFault(Fault::Lost, Forever, CUnitEmulator::commandWithData(quint8(cmd), bytesOf({11})));
    rig.emu.setReleaseOn(CUnitEmulator::commandWithData(quint8(cmd), bytesOf({11})));

    const char *what = cmd == CC::StoreProg ? "Store Program %1 " : cmd == CC::DeleteProg
                                                                        ? "Delete Program %1 "
                                                                        : "Set Program %1 Name ";
    auto run = [&](int prog) {
        const QByteArray name = sameName && prog == 11
                                    ? ::name(patterned(11))
                                    : ("Second " + QByteArray::number(prog)).leftJustified(16, ' ');
        if (cmd == CC::StoreProg)
            rig.dev.storeProg(prog, name.constData());
        else if (cmd == CC::DeleteProg)
            rig.dev.deleteProg(prog);
        else
            rig.dev.setProgName(prog, name.constData());
        return rig.settle();
    };
    auto isUsed = [](const ProgramRecord &r) {
        return r.blocks[Limits::InputBlock].bytes[Limits::InUseByte] == CLocalDevice::InUseMark;
    };
    auto shownName = [&rig](int prog) {
        char out[16];
        rig.dev.progName(prog, out);
        return QByteArray(out, 16);
    };

    // The first job's answers never came in time; what it did is read back.
    QVERIFY(run(10));
    QCOMPARE(rig.status.texts.last(), QString(what).arg(10) + "Finished");
    QCOMPARE(isUsed(rig.emu.program(10)), cmd != CC::DeleteProg);
    QCOMPARE(rig.dev.isProgUsed(10), cmd != CC::DeleteProg);
    if (cmd != CC::DeleteProg)
        QCOMPARE(shownName(10), QByteArray("Second 10       "));

    // The second request never reached the unit; a late answer to the
    // first is on the line while it waits, also in a new session.
    QVERIFY(rig.emu.heldReplies() > 0);
    if (reconnect) {
        rig.dev.setConnected(0);
        QVERIFY(rig.settle());
        QVERIFY(!rig.dev.isConnected());
        QVERIFY(rig.connectUnit());
        QVERIFY(rig.emu.heldReplies() > 0);
    }
    QVERIFY(run(11));
    QCOMPARE(rig.emu.heldReplies(), 0);
    QVERIFY(rig.emu.lostRequests() > 0);
    QCOMPARE(recordBytes(rig.emu.program(11)), recordBytes(patterned(11)));
    QCOMPARE(rig.status.texts.last(), QString(what).arg(11) + "Failed!");
    QVERIFY(rig.dev.isProgUsed(11));
    QCOMPARE(shownName(11), name(patterned(11)));
    QVERIFY(rig.dev.isProgKnown(11));
    if (cmd == CC::StoreProg)
        QCOMPARE(imageRecord(rig.dev, 11), recordBytes(patterned(11)));
    QVERIFY(endedLongOperation(rig) || cmd == CC::SetProgName);
}

void TestRemoteJobs::preset_data()
{
    addUnansweredRows(CC::RecallPreset, bytesOf({1, 1, 1}));
}

void TestRemoteJobs::preset()
{
    QFETCH(UnitFaults, faults);
    QFETCH(bool, silent);
    QFETCH(bool, unitDid);
    QFETCH(bool, done);
    QFETCH(bool, unitShown);
    RemoteRig rig;
    rig.emu.setProgram(0, packedLive());
    rig.emu.setKeepLive(true);
    QVERIFY(rig.connectUnit());
    const ScopedWaitScale quick(0.05);
    const QList<int> unitBefore = unitLiveSettings(rig.emu);
    // An edit the unit never got.
    rig.dev.model()->setOutGain(0, 33);
    const QList<int> windowBefore = liveSettings(rig.dev);
    rig.obs.calls.clear();
    inject(rig.emu, faults);
    if (silent)
        rig.emu.setAnswering(false);
    rig.dev.recallPreset(1, 1, 1);
    QVERIFY(rig.settle());
    QVERIFY(endedLongOperation(rig));

    const QList<int> presetOverUnit =
        unitLiveSettings(rig.emu, [](CLocalDevice &d) { d.recallPreset(1, 1, 1); });
    QCOMPARE(unitLiveSettings(rig.emu) == presetOverUnit, unitDid);
    if (!unitDid)
        QCOMPARE(unitLiveSettings(rig.emu), unitBefore);
    QCOMPARE(liveSettings(rig.dev), unitShown ? unitLiveSettings(rig.emu) : windowBefore);
    if (done) {
        QCOMPARE(rig.dev.outSource(3), 2);
        QCOMPARE(rig.dev.outLink(), 1);
    }
    QCOMPARE(rig.status.texts.last(),
             done ? QString("Recall Preset Successful!") : QString("Recall Preset Failed!"));
    if (faults.isEmpty() && !silent)
        QCOMPARE(rig.obs.calls, QList<Call>{Call(31, 1, 0)});
}

void TestRemoteJobs::copy_data()
{
    addUnansweredRows(CC::CopyOutChannel, bytesOf({1, 3}));
}

void TestRemoteJobs::copy()
{
    QFETCH(UnitFaults, faults);
    QFETCH(bool, silent);
    QFETCH(bool, unitDid);
    QFETCH(bool, done);
    QFETCH(bool, unitShown);
    RemoteRig rig;
    rig.emu.setProgram(0, packedLive());
    rig.emu.setKeepLive(true);
    QVERIFY(rig.connectUnit());
    rig.dev.setOutDelay(1, 77);
    rig.dev.setOutGain(1, 50);
    QVERIFY(rig.settle());
    // An edit the unit never got, on the copy's target.
    rig.dev.model()->setOutDelay(3, 200);
    const QList<int> windowBefore = liveSettings(rig.dev);
    rig.clearLogs();
    inject(rig.emu, faults);
    if (silent)
        rig.emu.setAnswering(false);
    rig.dev.copyOutChannel(1, 3);
    QCOMPARE(rig.status.texts, QStringList{"Output Channel Copying......"});
    QVERIFY(rig.settle());
    QVERIFY(endedLongOperation(rig));

    const ProgramRecord unit = rig.emu.program(0);
    QCOMPARE(unit.blocks[4 * 3 + 2].bytes[0] == 50, unitDid);   // output 4's gain
    QCOMPARE(liveSettings(rig.dev), unitShown ? unitLiveSettings(rig.emu) : windowBefore);
    QCOMPARE(rig.dev.outDelay(3), done ? 77 : unitShown ? 0 : 200);
    if (done) {
        QCOMPARE(rig.status.texts.last(), QString("Output Channel Copy Finished."));
        QVERIFY(!rig.seen(36, 3, 0));
    } else {
        QCOMPARE(rig.status.texts.last(), QString("Output Channel Copy Failed!"));
        QCOMPARE(callsOf(rig.obs.calls, {36}), QList<Call>{Call(36, 3, 0)});
    }
    if (faults.isEmpty() && !silent)
        QCOMPARE(rig.obs.calls, QList<Call>{Call(36, 3, 1)});
}

void TestRemoteJobs::lock_data()
{
    QTest::addColumn<int>("unitBefore");
    QTest::addColumn<int>("imageBefore");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("silent");      // nothing answered, the read-back neither
    QTest::addColumn<bool>("lost");        // the lock's answers lost, the unit takes it
    QTest::addColumn<int>("requested");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("imageAfter");

    QTest::newRow("lock") << 0 << 0 << false << false << false << 2 << "Lock Device Successful!"
                          << 2;
    QTest::newRow("unlock") << 3 << 3 << false << false << false << 0
                            << "Unlock Device Successful!" << 0;
    QTest::newRow("lock refused") << 0 << 0 << true << false << false << 2
                                  << "Lock Device Failed!" << 0;
    QTest::newRow("unlock refused") << 3 << 3 << true << false << false << 0
                                    << "Unlock Device Failed!" << 3;
    QTest::newRow("lock unanswered") << 0 << 0 << false << true << false << 4
                                     << "Lock Device Failed!" << 0;
    QTest::newRow("unlock unanswered") << 1 << 1 << false << true << false << 0
                                       << "Unlock Device Failed!" << 1;
    // The unit's lock type, read back, tells how a lock without an answer
    // went.
    QTest::newRow("lock answer lost, unit locked") << 0 << 0 << false << false << true << 4
                                                   << "Lock Device Successful!" << 4;
    QTest::newRow("lock answer lost, unit refused") << 0 << 0 << true << false << true << 4
                                                    << "Lock Device Failed!" << 0;
    QTest::newRow("unlock answer lost, unit unlocked") << 4 << 4 << false << false << true << 0
                                                       << "Unlock Device Successful!" << 0;
    QTest::newRow("unlock answer lost, unit refused") << 2 << 2 << true << false << true << 0
                                                      << "Unlock Device Failed!" << 2;
    // A unit that reports a lock type past "Everthing" (4), in its state and
    // in its lock replies, is taken as locked at level 4.
    QTest::newRow("unit reports type 9") << 9 << 4 << true << false << false << 2
                                         << "Lock Device Successful!" << 4;
    QTest::newRow("unit reports type 127, unlock refused")
        << 127 << 4 << true << false << false << 0 << "Unlock Device Failed!" << 4;
    QTest::newRow("unit reports type 9, lock answer lost")
        << 9 << 4 << true << false << true << 2 << "Lock Device Successful!" << 4;
}

void TestRemoteJobs::lock()
{
    QFETCH(int, unitBefore);
    QFETCH(int, imageBefore);
    QFETCH(bool, refuse);
    QFETCH(bool, silent);
    QFETCH(bool, lost);
    QFETCH(int, requested);
    QFETCH(QString, text);
    QFETCH(int, imageAfter);

    RemoteRig rig;
    rig.emu.setLockType(quint8(unitBefore));
    QVERIFY(rig.connectUnit());
    QCOMPARE(rig.dev.lockType(), imageBefore);
    rig.emu.setRefuseLock(refuse);
    if (silent)
        rig.emu.setAnswering(false);
    if (lost)
        rig.emu.injectFault(Fault::Drop, Forever, CUnitEmulator::command(CC::Lock));

    rig.dev.setLockType(requested, "1234");
    QCOMPARE(rig.dev.lockType(), imageBefore);   // the image waits for the unit
    QVERIFY(rig.settle());
    QCOMPARE(rig.status.texts, QStringList{text});
    QCOMPARE(rig.dev.lockType(), imageAfter);
    QCOMPARE(rig.obs.calls, QList<Call>{Call(4, 0, 0)});
    QVERIFY(endedLongOperation(rig));
    // The lock type is read back only when the lock went unanswered.
    QCOMPARE(rig.emu.requestCount(CC::GetState) > 0, silent || lost);
    QCOMPARE(rig.emu.requestCount(CC::Lock) > 1, silent || lost);
}

void TestRemoteJobs::levels()
{
    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    rig.emu.setLevels(bytesOf({10, 20, 30, 31, 32, 33, 34, 35}));

    rig.dev.requestLevels();   // polling is on after the connect
    QVERIFY(rig.settle());
    QCOMPARE(rig.obs.calls, QList<Call>{Call(35, 0, 0)});
    QCOMPARE(rig.dev.inLevel(0), 10);
    QCOMPARE(rig.dev.inLevel(1), 20);
    QCOMPARE(rig.dev.outLevel(5), 35);

    rig.clearLogs();
    rig.dev.setLevelPollEnabled(0);
    rig.dev.requestLevels();
    QVERIFY(rig.settle());
    QCOMPARE(rig.emu.requestCount(), 0);

    rig.dev.setLevelPollEnabled(1);
    rig.emu.setLevels(bytesOf({1, 1, 1, 1, 1, 1, 1, 1}));
    rig.emu.setAnswering(false);
    rig.dev.requestLevels();
    QVERIFY(rig.settle());
    QCOMPARE(rig.emu.requestCount(CC::GetLevels), 1);
    QVERIFY(rig.obs.calls.isEmpty());
    QCOMPARE(rig.dev.inLevel(0), 10);
}

void TestRemoteJobs::disconnect_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("answered") << false;
    QTest::newRow("unanswered") << true;
}

void TestRemoteJobs::disconnect()
{
    QFETCH(bool, silent);
    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    if (silent)
        rig.emu.setAnswering(false);
    rig.dev.setConnected(0);
    QCOMPARE(rig.obs.enables, QList<int>{0});
    QVERIFY(rig.settle());
    QVERIFY(!rig.dev.isConnected());
    QCOMPARE(rig.obs.calls, QList<Call>{Call(3, 0, 0)});
    QCOMPARE(rig.status.texts, QStringList{"Disconnected!"});
    QCOMPARE(rig.obs.enables, (QList<int>{0, 1}));
    QVERIFY(!rig.dev.isLevelPollEnabled());
    QCOMPARE(rig.requestsSeen(CC::Disconnect, silent ? 5 : 1), silent ? 5 : 1);
}

void TestRemoteJobs::disconnectOnExit()
{
    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    const int levels = rig.emu.requestCount(CC::GetLevels);
    rig.dev.disconnectOnExit();
    // A meter tick and an edit while the job runs: nothing follows the
    // Disconnect.
    rig.dev.requestLevels();
    rig.dev.setOutGain(0, 40);
    QVERIFY(rig.obs.enables.isEmpty());
    QVERIFY(rig.settle());
    QCOMPARE(rig.emu.requestCount(CC::GetLevels), levels);
    QCOMPARE(rig.emu.requestCount(CC::OutGain), 0);
    QCOMPARE(rig.dev.outGain(0), 40);
    QCOMPARE(rig.obs.calls, (QList<Call>{Call(CC::OutGain, 0, 0), Call(3, 0, 0), Call(52, 0, 0)}));
    QVERIFY(!rig.dev.isConnected());
    QVERIFY(!rig.emu.isConnected());
}

void TestRemoteJobs::uploadWithLateReplies_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("one program") << false;
    QTest::newRow("all programs") << true;
}

// The unit answers every block write later than the wait and loses every
// fifth request. A late reply names the block it confirms, so it is never
// taken for the next block's: the upload either puts every block on the
// unit or ends as failed.
void TestRemoteJobs::uploadWithLateReplies()
{
    QFETCH(bool, all);
    const int prog = all ? 0 : 6;
    QTemporaryDir dir;
    const QString path = dir.filePath(all ? "all.pros" : "one.pro");
    QByteArray content;
    for (int p = 1; p <= (all ? 16 : 1); ++p)
        content += recordBytes(patterned(80 + p));
    QVERIFY(writeFile(path, content));

    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    ProtocolFrame::setWaitScale(0.1);   // block writes wait 20 ms
    rig.emu.setLateMs(30);
    rig.emu.injectFault(Fault::Late, Forever, CUnitEmulator::command(CC::WriteProgBlock));
    rig.emu.setLoseEvery(5);
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 0));
    QVERIFY(all ? rig.dev.readAllProgsFromFile() : rig.dev.readProgFromFile(prog));
    const QString finished = all ? QString("Read All Programs From File Finished.")
                                 : QString("Read Program 6 From File Finished.");
    const QString failed = all ? QString("Read All Programs From File Failed!")
                               : QString("Read Program 6 From File Failed!");
    QTRY_VERIFY_WITH_TIMEOUT(rig.status.texts.contains(finished)
                                 || rig.status.texts.contains(failed),
                             240000);
    QVERIFY(rig.settle());
    rig.dev.closeProgFile();
    QVERIFY(endedLongOperation(rig));
    QVERIFY(rig.emu.lostRequests() > 0);

    const QString last = rig.status.texts.last();
    QVERIFY2(last == finished || last == failed, qPrintable(last));
    if (last == finished) {
        QByteArray unit;
        for (int p = all ? 1 : prog; p <= (all ? 16 : prog); ++p)
            unit += recordBytes(rig.emu.program(p));
        QCOMPARE(unit, content);
    }
    // Each progress text names a block the unit confirmed or the one that
    // failed; the last block confirmed shows 100%.
    if (last == finished)
        QCOMPARE(rig.status.texts.at(rig.status.texts.size() - 2),
                 all ? QString("Write Program 16 Data 100%") : QString("Write Program 6 Data 100%"));
}

void TestRemoteJobs::blockReplyIdentity_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("wrong");
    QTest::newRow("upload: block 9 confirmed as block 10, three times") << true << 3;
    QTest::newRow("download: block 9 answered with block 10") << false << 1;
}

// The unit answers a block write or read with a reply that names the next
// block (as a late answer to another request would): the reply is not
// taken, the block is sent again, and the transfer ends with every block
// in its place.
void TestRemoteJobs::blockReplyIdentity()
{
    QFETCH(bool, upload);
    QFETCH(int, wrong);
    const int prog = 6;
    const ProgramRecord record = patterned(70);
    QTemporaryDir dir;
    const QString path = dir.filePath("prog.pro");
    QVERIFY(writeFile(path, upload ? recordBytes(record) : QByteArray()));

    RemoteRig rig;
    QVERIFY(rig.connectUnit());
    if (!upload)
        rig.emu.setProgram(prog, record);
    const int cmd = upload ? CC::WriteProgBlock : CC::ReadProgBlock;
    const CUnitEmulator::Match block9 = CUnitEmulator::commandWithData(quint8(cmd), bytesOf({prog, 9}));
    rig.emu.injectFault(Fault::OtherBlock, wrong, block9);
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), upload ? 0 : 1));
    QVERIFY(upload ? rig.dev.readProgFromFile(prog) : rig.dev.writeProgToFile(prog));
    QVERIFY(rig.settle());
    rig.dev.closeProgFile();
    QVERIFY(endedLongOperation(rig));

    int block9Requests = 0;
    for (const CUnitEmulator::Request &r : rig.emu.requests())
        block9Requests += block9(r) ? 1 : 0;
    QCOMPARE(block9Requests, wrong + 1);
    if (upload) {
        QCOMPARE(rig.status.texts.last(), QString("Read Program 6 From File Finished."));
        QCOMPARE(recordBytes(rig.emu.program(prog)), recordBytes(record));
    } else {
        QCOMPARE(rig.status.texts.last(), QString("Write Program 6 to File Finished."));
        QCOMPARE(readFile(path), recordBytes(record));
    }
    QCOMPARE(imageRecord(rig.dev, prog), recordBytes(record));
}

void TestRemoteJobs::keepLive_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<Edit>("edit");
    const QList<QPair<const char *, Edit>> edits = {
        {"output gain, mute, phase, delay", [](CRemoteDevice &d) {
             d.setOutGain(1, 60);
             d.setOutMute(2, 1);
             d.setOutPhase(3, 1);
             d.setOutDelay(0, 300);
         }},
        {"EQ band", [](CRemoteDevice &d) {
             d.setOutEQFreq(3, 2, 100);
             d.setOutEQGain(3, 2, 200);
             d.setOutEQQ(3, 2, 40);
             d.setOutEQBypass(3, 2, 1);
             d.setOutEQType(3, 2, EqType::LowShelf);
             d.setOutEQFreq(0, 1, 100);
             d.setOutEQType(0, 1, EqType::HighShelf);   // moves the band to 1 kHz
         }},
        {"EQ point from the graph", [](CRemoteDevice &d) {
             d.setOutEQPoint(1, 4, 300, 150, d.outEQQ(1, 4));
             d.sendOutEQPoint(1, 4, 300, 150, d.outEQQ(1, 4));
         }},
        {"crossover", [](CRemoteDevice &d) {
             d.setOutHPFFreq(1, 120);
             d.setOutHPFSlope(1, 3);
             d.setOutLPFFreq(1, 300);
             d.setOutLPFSlope(1, 12);
             d.setOutLPFFreq(2, 200);
             d.setOutHPFFreq(2, 300);   // kept at the low-pass frequency
         }},
        {"limiter", [](CRemoteDevice &d) {
             d.setOutLimitThr(3, 20);
             d.setOutLimitAtt(3, 50);
             d.setOutLimitHold(3, 70);
             d.setOutLimitRel(3, 90);
         }},
        {"input gains and link", [](CRemoteDevice &d) {
             d.setInGain(1, 50);
             d.setInGain(0, 60);
             d.setInLink(1);            // input B takes input A's gain
             d.setInGain(0, 100);       // both kept at 92
         }},
        {"channel name and source", [](CRemoteDevice &d) {
             d.setOutChName(1, 7);
             d.setOutSource(1, OutSource::InputAB);
         }},
        {"preset, then a linked edit", [](CRemoteDevice &d) {
             d.recallPreset(0, 1, 0);
             QVERIFY(QTest::qWaitFor([&] { return d.outLink() == 1; }, RemoteRig::Timeout));
             d.setOutGain(0, 40);       // the partner output follows
         }},
        {"channel copy", [](CRemoteDevice &d) {
             d.setOutDelay(1, 77);
             d.setOutEQGain(1, 0, 10);
             d.copyOutChannel(1, 3);
         }},
    };
    for (const auto &e : edits) {
        QTest::addRow("kept: %s", e.first) << true << e.second;
        QTest::addRow("not kept: %s", e.first) << false << e.second;
    }
    QTest::addRow("kept: recalled program, then edited") << true << Edit([](CRemoteDevice &d) {
        d.recallProg(4);
        QVERIFY(QTest::qWaitFor([&] { return d.outDelay(2) == 123; }, RemoteRig::Timeout));
        d.setOutGain(2, 33);
    });
}

// The unit's live settings after edits through the real device and
// protocol: stored as a program and saved from the unit to a file, and
// read back by a reconnect, they hold the edits with keep-live on and
// the settings from before them with it off.
void TestRemoteJobs::keepLive()
{
    QFETCH(bool, keep);
    QFETCH(Edit, edit);
    RemoteRig rig;
    rig.emu.setProgram(0, packedLive());
    rig.emu.setProgram(4, packedLive([](CLocalDevice &img) {
        img.setOutDelay(2, 123);
        img.setOutEQGain(0, 3, 99);
    }));
    rig.emu.setKeepLive(keep);
    QCOMPARE(rig.emu.keepsLive(), keep);
    QVERIFY(rig.connectUnit());
    const QList<int> before = liveSettings(rig.dev);

    edit(rig.dev);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(rig.settle());
    const QList<int> edited = liveSettings(rig.dev);
    QVERIFY(edited != before);
    const QList<int> expected = keep ? edited : before;

    // Store after the edits, then File > Save of that program while connected.
    rig.log.clear();
    rig.dev.storeProg(5, "Kept edits      ");
    QVERIFY(rig.settle());
    QVERIFY(ranClean(rig.log, CC::StoreProg));
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.pro");
    QVERIFY(rig.dev.openProgFile(wide(path).c_str(), 1));
    rig.log.clear();
    QVERIFY(rig.dev.writeProgToFile(5));
    QVERIFY(rig.settle());
    rig.dev.closeProgFile();
    // Only a download that went through wrote the file read below.
    QVERIFY(ranClean(rig.log, CC::JobWriteProgToFile));
    CLocalDevice saved;
    QVERIFY(saved.openProgFile(wide(path).c_str(), 0));
    QVERIFY(saved.readProgFromFile(1));
    saved.closeProgFile();
    saved.recallProg(1);
    QCOMPARE(liveSettings(saved), expected);
    // The stored program is the live one under its new name.
    ProgramRecord live = rig.emu.program(0);
    ProgramRecord stored = rig.emu.program(5);
    QCOMPARE(name(stored), QByteArray("Kept edits      "));
    memcpy(stored.blocks[24].bytes, live.blocks[24].bytes, 16);
    stored.blocks[25].bytes[4] = live.blocks[25].bytes[4];
    QCOMPARE(recordBytes(stored), recordBytes(live));

    // A reconnect from a reset image reads the live settings back.
    rig.dev.setConnected(0);
    QVERIFY(rig.settle());
    QVERIFY(!rig.dev.isConnected());
    rig.dev.model()->resetDevice();
    QVERIFY(rig.connectUnit());
    QCOMPARE(liveSettings(rig.dev), expected);
}

QTEST_GUILESS_MAIN(TestRemoteJobs)
#include "tst_remotejobs.moc"
