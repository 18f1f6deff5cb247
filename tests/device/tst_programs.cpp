/*
 * Checks how CLocalDevice stores, recalls, names and deletes programs, applies presets, copies an
 * output channel, and moves programs through files. A program is 26 blocks of 16 bytes (416
 * bytes), read back with progBlock and written with setProgBlock. The helpers join those blocks
 * into byte arrays, and Snapshot flattens every parameter into one list, so a whole device
 * compares in a single QCOMPARE. A RecordingObserver attached with addDispWidget records each
 * notification as a Call, and tests compare the exact sequence. File tests follow openProgFile,
 * then reads or writes, then closeProgFile, with mode 1 used for writing and 0 for reading.
 */
#include "CLocalDevice.h"
#include "CommandCode.h"
#include "RecordingObserver.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <cstring>
#include <string>
#include <sys/resource.h>

using Call = RecordingObserver::Call;

namespace {

// Exactly 16 characters with no terminator in the checked range, so comparisons of the stored name
// take 16 bytes of it.
const char kName[] = "Main Hall PA    ";

// The device's file calls take wide-character paths, so Qt paths are converted and passed on with
// c_str().
std::wstring wide(const QString &s) { return s.toStdWString(); }

// Returns one 16-byte block of a program as bytes, so blocks compare with QCOMPARE and can be
// sliced.
QByteArray block(CLocalDevice &dev, int prog, int b)
{
    unsigned char buf[16];
    dev.progBlock(prog, b, buf);
    return QByteArray(reinterpret_cast<const char *>(buf), 16);
}

// A whole program is 26 blocks of 16 bytes, 416 bytes in all, which is also the size of a
// single-program file.
QByteArray record(CLocalDevice &dev, int prog)
{
    QByteArray out;
    for (int b = 0; b < 26; ++b)
        out += block(dev, prog, b);
    return out;
}

// Joins programs first..last inclusive. For example, 1..16 gives 16 × 416 = 6656 bytes, the size
// of a collection file.
QByteArray records(CLocalDevice &dev, int first, int last)
{
    QByteArray out;
    for (int p = first; p <= last; ++p)
        out += record(dev, p);
    return out;
}

// Gives every input and output parameter a value of its own, distinct per
// channel and band, within the ranges the unit uses.
void fillDistinct(CLocalDevice &dev)
{
    dev.setInGain(0, 11);
    dev.setInGain(1, 22);
    // Input 1's gain is written again after the link call, so its final value is 23 whatever the
    // link call does to it.
    dev.setInLink(0);
    dev.setInGain(1, 23);
    for (int ch = 0; ch < 6; ++ch) {
        dev.setOutGain(ch, 10 + ch);
        dev.setOutMute(ch, ch % 2);
        dev.setOutPhase(ch, (ch + 1) % 2);
        dev.setOutDelay(ch, 300 + ch);
        dev.setOutLPFFreq(ch, 390 - ch);
        dev.setOutHPFFreq(ch, 130 + ch);
        dev.setOutHPFSlope(ch, 20 + ch);
        dev.setOutLPFSlope(ch, 1 + ch);
        for (int b = 0; b < 5; ++b) {
            dev.setOutEQType(ch, b, (ch + b) % 3);
            // Example: output 0, band 0 has type 0 and frequency 300, while output 1, band 1 has
            // type 2 and frequency 200 − 10 − 1 = 189.
            dev.setOutEQFreq(ch, b, (ch + b) % 3 == 0 ? 300 + b : 200 - 10 * b - ch);
            dev.setOutEQGain(ch, b, 200 + 5 * b + ch);
            dev.setOutEQQ(ch, b, 90 + b + ch);
            dev.setOutEQBypass(ch, b, (ch + b) % 2);
        }
        dev.setOutLimitThr(ch, 30 + ch);
        dev.setOutLimitAtt(ch, 50 + ch);
        dev.setOutLimitHold(ch, 60 + ch);
        dev.setOutLimitRel(ch, 70 + ch);
        dev.setOutChName(ch, 20 + ch);
        dev.setOutSource(ch, ch % 4);
        // The meter level is set too, so tests can show that recall and copy leave it alone.
        dev.setOutLevel(ch, 99);
    }
}

// Captures every program parameter in a fixed order; the meter level is left out, because tests
// check it separately.
struct Snapshot
{
    QList<int> values;
    static Snapshot of(CLocalDevice &d)
    {
        Snapshot s;
        for (int in = 0; in < 2; ++in)
            s.values << d.inGain(in);
        // Input link, output link and output 0's linked partner are in the list, so a change in
        // linking also makes snapshots differ.
        s.values << d.inLink() << d.outLink() << d.linkedChannel(0);
        for (int ch = 0; ch < 6; ++ch) {
            s.values << d.outGain(ch) << d.outMute(ch) << d.outPhase(ch) << d.outDelay(ch)
                     << d.outHPFFreq(ch) << d.outHPFSlope(ch) << d.outLPFFreq(ch)
                     << d.outLPFSlope(ch) << d.outLimitThr(ch) << d.outLimitAtt(ch)
                     << d.outLimitHold(ch) << d.outLimitRel(ch) << d.outChName(ch)
                     << d.outSource(ch);
            for (int b = 0; b < 5; ++b)
                s.values << d.outEQFreq(ch, b) << d.outEQGain(ch, b) << d.outEQQ(ch, b)
                         << d.outEQType(ch, b) << d.outEQBypass(ch, b);
        }
        return s;
    }
};

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// QtTest runs the slots in the order they are declared; each name ending in _data supplies the
// rows of the slot of the same name.
class TestPrograms : public QObject
{
    Q_OBJECT

private slots:
    void storeRecallRoundTrip();
    void storeNotifiesAndMarks();
    void storedBlockLayout();
    void recallClampsOutOfRangeValues();
    void deleteKeepsData();
    void renameAndName();

    void presets_data();
    void presets();
    void presetResetsOnlyShownOutputs();

    void channelCopy();

    void proRoundTrip();
    void prosRoundTrip();
    void readOneProgramFromCollection();
    void readProgramZeroNotifiesOnlyOnFailure();
    void failedReads_data();
    void failedReads();
    void readAllFromOneProgramFile();
    void noFileOpen();
    void secondOpenRefused();
    void failedWriteKeepsOldFile();
    void closeWithoutWritingKeepsOldFile();

    void packKeepsStoredValuesInRange_data();
    void packKeepsStoredValuesInRange();
    void fileOfAll127ReadsInRange();
};

void TestPrograms::storeRecallRoundTrip()
{
    CLocalDevice dev;
    fillDistinct(dev);
    dev.setOutLink(1);
    const Snapshot before = Snapshot::of(dev);
    // Stores the current settings as program 5, so the later block copy carries everything
    // captured in before.
    dev.storeProg(5, kName);

    CLocalDevice other;
    // Copying all 26 blocks into another device's program 9 shows that a program is fully carried
    // by its blocks alone.
    for (int b = 0; b < 26; ++b) {
        unsigned char buf[16];
        dev.progBlock(5, b, buf);
        other.setProgBlock(9, b, buf);
    }
    other.recallProg(9);
    QCOMPARE(Snapshot::of(other).values, before.values);
    // The fresh device never set a level, so 0 here also shows that recall did not write one.
    QCOMPARE(other.outLevel(0), 0);   // meter levels are not part of a program

    // Recall in the same image after changes brings everything back.
    dev.resetOutput(3);
    // Output 3 is reset, input 0 is changed and the output link is cleared, so that recall has to
    // restore each kind of value.
    dev.setInGain(0, 80);
    dev.setOutLink(0);
    dev.recallProg(5);
    QCOMPARE(Snapshot::of(dev).values, before.values);
    // The level of 99 set by fillDistinct survives recall in the same device.
    QCOMPARE(dev.outLevel(0), 99);
}

void TestPrograms::storeNotifiesAndMarks()
{
    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    dev.storeProg(7, kName);
    // Storing sends exactly two notifications, both carrying program 7, in this order.
    QCOMPARE(obs.calls, (QList<Call>{Call(30, 7, 0), Call(28, 7, 0)}));
    QVERIFY(dev.isProgUsed(7));
    // Storing writes 0x5A into byte 4 of block 25, the byte these tests read back after a store.
    QCOMPARE(static_cast<unsigned char>(block(dev, 7, 25)[4]), 0x5A);
    char name[16];
    dev.progName(7, name);
    QCOMPARE(QByteArray(name, 16), QByteArray(kName, 16));

    obs.calls.clear();
    dev.recallProg(7);
    // Recall sends a single notification, carrying program 7.
    QCOMPARE(obs.calls, QList<Call>{Call(46, 7, 1)});
}

void TestPrograms::storedBlockLayout()
{
    CLocalDevice dev;
    dev.setOutEQFreq(0, 0, 394);
    dev.setOutEQGain(0, 0, 240);
    dev.setOutEQQ(0, 0, 55);
    dev.setOutEQType(0, 2, 1);
    dev.setOutEQFreq(0, 2, 200);
    dev.setOutEQBypass(0, 2, 1);
    dev.setOutGain(1, 92);
    dev.setOutDelay(1, 336);
    dev.setOutLPFFreq(1, 300);
    dev.setOutHPFFreq(1, 129);
    dev.setOutMute(1, 1);
    dev.setOutChName(1, 28);
    dev.setOutSource(1, 3);
    dev.setInGain(0, 70);
    dev.setInGain(1, 90);
    dev.setInLink(0);
    dev.setInGain(1, 90);
    dev.storeProg(5, kName);

    const QByteArray b0 = block(dev, 5, 0);
    // The byte values compared in this test follow from the setters above, for output 0's first
    // blocks.
    QCOMPARE(b0.left(6), QByteArray("\x03\x0A\x01\x70\x37\x02", 6));
    // Band 2 straddles blocks 0 and 1: bytes 12..15 of block 0, 0..1 of block 1.
    QCOMPARE(b0.mid(12, 4), QByteArray("\x01\x48\x00\x78", 4));
    QCOMPARE(block(dev, 5, 1).left(2), QByteArray("\x10\x11", 2));
    QCOMPARE(block(dev, 5, 1).mid(14, 2), QByteArray(2, '\0'));

    // Output ch occupies blocks 4ch..4ch+3, so blocks 6 and 7 are the third and fourth blocks of
    // output 1.
    const QByteArray b6 = block(dev, 5, 6);
    QCOMPARE(b6, QByteArray("\x5C\x00\x02\x50\x01\x01\x07\x02\x2C\x07\x1E\x0B\x00\x0B\x1C\x03", 16));
    QCOMPARE(block(dev, 5, 7), QByteArray("\x01", 1) + QByteArray(15, '\0'));
    // Block 24 holds the 16-byte name, and block 25 ends the record.
    QCOMPARE(block(dev, 5, 24), QByteArray(kName, 16));
    QCOMPARE(block(dev, 5, 25), QByteArray("\x46\x5A\x00\x00\x5A\x00", 6) + QByteArray(10, '\0'));
}

// A program from outside (a file, the unit) may hold anything 7-bit; recall
// keeps every field within its range.
void TestPrograms::recallClampsOutOfRangeValues()
{
    CLocalDevice dev;
    unsigned char area0[16], area1[16], params[16], inputs[16];
    // 0x7F is the largest 7-bit value, so every field read from these blocks is at or above its
    // own upper bound.
    std::memset(area0, 0x7F, 16);
    std::memset(area1, 0x7F, 16);
    std::memset(params, 0x7F, 16);
    std::memset(inputs, 0x7F, 16);
    // Only the first three blocks of each output and block 25 are filled. The fourth block of each
    // output keeps what the device already held.
    for (int ch = 0; ch < 6; ++ch) {
        dev.setProgBlock(3, 4 * ch, area0);
        dev.setProgBlock(3, 4 * ch + 1, area1);
        dev.setProgBlock(3, 4 * ch + 2, params);
    }
    dev.setProgBlock(3, 25, inputs);
    dev.recallProg(3);
    for (int ch = 0; ch < 6; ++ch) {
        // Each expected value is the upper bound that recall clamps the field to; the same bounds
        // reappear in the file tests below.
        QCOMPARE(dev.outGain(ch), 92);
        QCOMPARE(dev.outDelay(ch), 336);
        QCOMPARE(dev.outHPFFreq(ch), 394);
        QCOMPARE(dev.outLPFFreq(ch), 394);
        QCOMPARE(dev.outHPFSlope(ch), 27);
        QCOMPARE(dev.outLPFSlope(ch), 27);
        QCOMPARE(dev.outChName(ch), 28);
        QCOMPARE(dev.outSource(ch), 3);
        for (int b = 0; b < 5; ++b) {
            QCOMPARE(dev.outEQFreq(ch, b), 394);
            QCOMPARE(dev.outEQGain(ch, b), 240);
            QCOMPARE(dev.outEQQ(ch, b), 100);
            QCOMPARE(dev.outEQType(ch, b), 2);
        }
    }
    QCOMPARE(dev.inGain(0), 92);
    QCOMPARE(dev.inGain(1), 92);
}

void TestPrograms::deleteKeepsData()
{
    CLocalDevice dev;
    dev.setOutGain(2, 33);
    dev.storeProg(4, kName);
    dev.setOutGain(2, 80);

    RecordingObserver obs;
    dev.addDispWidget(&obs);
    // Deleting notifies once, with the program number.
    dev.deleteProg(4);
    QCOMPARE(obs.calls, QList<Call>{Call(33, 4, 0)});
    QVERIFY(!dev.isProgUsed(4));
    char name[16];
    dev.progName(4, name);
    // Once the program is no longer in use, its name reads as 16 blanks.
    QCOMPARE(QByteArray(name, 16), QByteArray(16, ' '));

    // The stored blocks are kept, so recalling a deleted program still brings back gain 33.
    dev.recallProg(4);
    QCOMPARE(dev.outGain(2), 33);
}

void TestPrograms::renameAndName()
{
    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    dev.setProgName(2, "Renamed program ");
    // Renaming sends the same notification as the first one sent by a store, and writes the name
    // into block 24.
    QCOMPARE(obs.calls, QList<Call>{Call(30, 2, 0)});
    QCOMPARE(block(dev, 2, 24), QByteArray("Renamed program "));
    char name[16];
    dev.progName(2, name);   // not in use: blanks
    QCOMPARE(QByteArray(name, 16), QByteArray(16, ' '));
    dev.setProgUsed(2, 0x100);  // low byte zero: still not in use
    QVERIFY(!dev.isProgUsed(2));
    // Any value whose low byte is non-zero marks the program used, and the stored name then reads
    // back.
    dev.setProgUsed(2, 1);
    dev.progName(2, name);
    QCOMPARE(QByteArray(name, 16), QByteArray("Renamed program "));
}

void TestPrograms::presets_data()
{
    QTest::addColumn<int>("preset");
    // link and monoSum are the second and third arguments to recallPreset; outLink is the output
    // link expected afterwards.
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("monoSum");
    QTest::addColumn<QList<int>>("names");
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<QList<int>>("hpf");
    QTest::addColumn<QList<int>>("lpf");
    QTest::addColumn<QList<int>>("eq0");   // band 0 frequency of each output
    QTest::addColumn<QList<int>>("eq4");   // band 4 frequency of each output
    QTest::addColumn<int>("outLink");

    // The two crossover pairs shared by every 2x2 row: output high-pass and low-pass frequencies
    // in the order of outputs 0..3.
    const QList<int> x0h{129, 269, 129, 269}, x0l{269, 394, 269, 394};
    QTest::newRow("2x2") << 0 << 0 << 0 << QList<int>{10, 12, 18, 20} << QList<int>{0, 0, 1, 1}
                         << x0h << x0l << QList<int>{155, 286, 155, 286}
                         << QList<int>{238, 369, 238, 369} << 0;
    // Linking changes only the names of preset 0 (from {10, 12, 18, 20} to {2, 6, 2, 6}); sources
    // and filters match the unlinked row.
    QTest::newRow("2x2 link") << 0 << 1 << 0 << QList<int>{2, 6, 2, 6} << QList<int>{0, 0, 1, 1}
                              << x0h << x0l << QList<int>{155, 286, 155, 286}
                              << QList<int>{238, 369, 238, 369} << 1;
    // Mono sum switches outputs 2 and 3 from source 1 to source 2.
    QTest::newRow("2x2 mono") << 0 << 0 << 1 << QList<int>{2, 12, 18, 20} << QList<int>{0, 0, 2, 2}
                              << x0h << x0l << QList<int>{155, 286, 155, 286}
                              << QList<int>{238, 369, 238, 369} << 0;
    QTest::newRow("2x2 link mono") << 0 << 1 << 1 << QList<int>{2, 12, 18, 20}
                                   << QList<int>{0, 0, 2, 2} << x0h << x0l
                                   << QList<int>{155, 286, 155, 286}
                                   << QList<int>{238, 369, 238, 369} << 1;
    QTest::newRow("3way") << 1 << 0 << 0 << QList<int>{2, 3, 6, 8} << QList<int>{0, 0, 0, 1}
                          << QList<int>{47, 129, 269, 47} << QList<int>{129, 269, 394, 129}
                          << QList<int>{60, 155, 286, 60} << QList<int>{108, 238, 369, 108} << 0;
    QTest::newRow("3way link mono") << 1 << 1 << 1 << QList<int>{2, 3, 6, 8}
                                    << QList<int>{0, 0, 0, 2} << QList<int>{47, 129, 269, 47}
                                    << QList<int>{129, 269, 394, 129}
                                    << QList<int>{60, 155, 286, 60}
                                    << QList<int>{108, 238, 369, 108} << 1;
    // The expected output link is not always the link flag: this row links, yet expects outLink 0.
    QTest::newRow("4way link") << 2 << 1 << 0 << QList<int>{2, 4, 5, 6} << QList<int>{0, 0, 0, 0}
                               << QList<int>{21, 138, 252, 346} << QList<int>{138, 252, 346, 394}
                               << QList<int>{47, 155, 263, 346} << QList<int>{119, 227, 322, 394}
                               << 0;
    QTest::newRow("4way mono") << 2 << 0 << 1 << QList<int>{2, 4, 5, 6} << QList<int>{2, 2, 2, 2}
                               << QList<int>{21, 138, 252, 346} << QList<int>{138, 252, 346, 394}
                               << QList<int>{47, 155, 263, 346} << QList<int>{119, 227, 322, 394}
                               << 0;
    QTest::newRow("2way sub") << 3 << 0 << 1 << QList<int>{7, 12, 7, 20} << QList<int>{2, 0, 2, 0}
                              << QList<int>{21, 138, 21, 138} << QList<int>{138, 394, 138, 394}
                              << QList<int>{47, 178, 47, 178} << QList<int>{119, 346, 119, 346}
                              << 0;
    QTest::newRow("2way sub link") << 3 << 1 << 0 << QList<int>{2, 6, 2, 6}
                                   << QList<int>{2, 0, 2, 0} << QList<int>{21, 138, 21, 138}
                                   << QList<int>{138, 394, 138, 394}
                                   << QList<int>{47, 178, 47, 178}
                                   << QList<int>{119, 346, 119, 346} << 1;
}

void TestPrograms::presets()
{
    QFETCH(int, preset);
    QFETCH(int, link);
    QFETCH(int, monoSum);
    QFETCH(QList<int>, names);
    QFETCH(QList<int>, sources);
    QFETCH(QList<int>, hpf);
    QFETCH(QList<int>, lpf);
    QFETCH(QList<int>, eq0);
    QFETCH(QList<int>, eq4);
    QFETCH(int, outLink);

    CLocalDevice dev;
    // Outputs 1, 2 and 3 are disturbed first, so the checks below show that the preset overwrites
    // gain, EQ gain and source.
    dev.setOutGain(1, 5);
    dev.setOutEQGain(2, 3, 5);
    dev.setOutSource(3, 3);
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    dev.recallPreset(preset, link, monoSum);
    // A preset sends one notification carrying the preset number.
    QCOMPARE(obs.calls, QList<Call>{Call(31, preset, 0)});
    // Only the first four outputs are checked; the preset gives each of them gain 80 and band 3 EQ
    // gain 120.
    for (int ch = 0; ch < 4; ++ch) {
        QCOMPARE(dev.outChName(ch), names[ch]);
        QCOMPARE(dev.outSource(ch), sources[ch]);
        QCOMPARE(dev.outHPFFreq(ch), hpf[ch]);
        QCOMPARE(dev.outLPFFreq(ch), lpf[ch]);
        QCOMPARE(dev.outEQFreq(ch, 0), eq0[ch]);
        QCOMPARE(dev.outEQFreq(ch, 4), eq4[ch]);
        QCOMPARE(dev.outGain(ch), 80);
        QCOMPARE(dev.outEQGain(ch, 3), 120);
    }
    QCOMPARE(dev.outLink(), outLink);
}

void TestPrograms::presetResetsOnlyShownOutputs()
{
    CLocalDevice dev;
    dev.setInGain(0, 3);
    dev.setOutGain(4, 7);
    dev.setOutGain(0, 9);
    dev.setOutLink(1);
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    // Preset 9 is none of the numbers in the table above; it still notifies, and still resets
    // input gain and output 0.
    dev.recallPreset(9, 1, 1);
    QCOMPARE(obs.calls, QList<Call>{Call(31, 9, 0)});
    QCOMPARE(dev.inGain(0), 80);
    QCOMPARE(dev.outGain(0), 80);
    // Output 4 keeps its gain of 7, so the reset reaches only some of the outputs.
    QCOMPARE(dev.outGain(4), 7);
    // The output link set before the call is still 1 afterwards.
    QCOMPARE(dev.outLink(), 1);
}

void TestPrograms::channelCopy()
{
    CLocalDevice dev;
    fillDistinct(dev);
    const int nameBefore = dev.outChName(2), sourceBefore = dev.outSource(2);
    const int levelBefore = dev.outLevel(2);
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    dev.copyOutChannel(0, 2);
    // The copy notifies once, with the destination output and a 1.
    QCOMPARE(obs.calls, QList<Call>{Call(36, 2, 1)});

    QCOMPARE(dev.outGain(2), dev.outGain(0));
    QCOMPARE(dev.outMute(2), dev.outMute(0));
    QCOMPARE(dev.outPhase(2), dev.outPhase(0));
    QCOMPARE(dev.outDelay(2), dev.outDelay(0));
    QCOMPARE(dev.outHPFFreq(2), dev.outHPFFreq(0));
    QCOMPARE(dev.outLPFSlope(2), dev.outLPFSlope(0));
    for (int b = 0; b < 5; ++b) {
        QCOMPARE(dev.outEQFreq(2, b), dev.outEQFreq(0, b));
        QCOMPARE(dev.outEQGain(2, b), dev.outEQGain(0, b));
        QCOMPARE(dev.outEQQ(2, b), dev.outEQQ(0, b));
        QCOMPARE(dev.outEQType(2, b), dev.outEQType(0, b));
        QCOMPARE(dev.outEQBypass(2, b), dev.outEQBypass(0, b));
    }
    QCOMPARE(dev.outLimitHold(2), dev.outLimitHold(0));
    // Name, source and level are the destination's own and are not copied from output 0.
    QCOMPARE(dev.outChName(2), nameBefore);
    QCOMPARE(dev.outSource(2), sourceBefore);
    QCOMPARE(dev.outLevel(2), levelBefore);
    // Linked partner (output 0) of output 2 is not written back.
    QCOMPARE(dev.outChName(0), 20);

    // Program 0 holds output 2's new settings in blocks 8..11.
    CLocalDevice other;
    // Output 2 is in blocks 8..11 (4 × 2 to 4 × 2 + 3). Moving only those blocks into a fresh
    // device and unpacking them shows that the copy also reached program 0.
    for (int b = 8; b < 12; ++b) {
        unsigned char buf[16];
        dev.progBlock(0, b, buf);
        other.setProgBlock(0, b, buf);
    }
    other.unpackOutCh(0, 2);
    QCOMPARE(other.outDelay(2), dev.outDelay(0));
    QCOMPARE(other.outEQGain(2, 4), dev.outEQGain(0, 4));
    // The unpacked name is output 2's original, so program 0 holds the destination's name, not the
    // source's.
    QCOMPARE(other.outChName(2), nameBefore);
}

void TestPrograms::proRoundTrip()
{
    QTemporaryDir dir;
    const std::wstring path = wide(dir.filePath("one.pro"));
    CLocalDevice dev;
    fillDistinct(dev);
    dev.storeProg(6, kName);

    RecordingObserver obs;
    dev.addDispWidget(&obs);
    // Mode 1 opens the file for writing.
    QVERIFY(dev.openProgFile(path.c_str(), 1));
    QVERIFY(dev.writeProgToFile(6));
    dev.closeProgFile();
    // Writing a program notifies only once, when the file is closed or the write ends, and carries
    // the program number.
    QCOMPARE(obs.calls, QList<Call>{Call(49, 6, 0)});
    // The file is the raw 416-byte record, with nothing before or after it.
    QCOMPARE(readFile(dir.filePath("one.pro")), record(dev, 6));

    CLocalDevice back;
    RecordingObserver obs2;
    back.addDispWidget(&obs2);
    QVERIFY(back.openProgFile(path.c_str(), 0));
    // A file record can be read into any program slot; here program 6's bytes land in program 11.
    QVERIFY(back.readProgFromFile(11));
    back.closeProgFile();
    QCOMPARE(obs2.calls, QList<Call>{Call(48, 11, 0)});
    QCOMPARE(record(back, 11), record(dev, 6));
}

void TestPrograms::prosRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("all.pros");
    CLocalDevice dev;
    for (int p = 1; p <= 16; ++p) {
        dev.setOutGain(p % 6, p);
        dev.setOutEQFreq(0, p % 5, 100 + p);
        char name[17];
        // "Program " is 8 characters and %-8d pads the number to 8, giving 16 characters plus the
        // terminator, which fits the 17-byte buffer.
        std::snprintf(name, sizeof name, "Program %-8d", p);
        dev.storeProg(p, name);
    }
    // Program 9 is deleted but its blocks stay, so the collection still has 16 records and its
    // in-use byte is clear.
    dev.deleteProg(9);

    RecordingObserver obs;
    dev.addDispWidget(&obs);
    QVERIFY(dev.openProgFile(wide(file).c_str(), 1));
    QVERIFY(dev.writeAllProgsToFile());
    dev.closeProgFile();
    // A collection write notifies once, carrying 1.
    QCOMPARE(obs.calls, QList<Call>{Call(51, 1, 0)});
    const QByteArray bytes = readFile(file);
    // 16 records × 416 bytes. Programs 0 and 17 are not written.
    QCOMPARE(bytes.size(), 6656);
    QCOMPARE(bytes, records(dev, 1, 16));

    CLocalDevice back;
    RecordingObserver obs2;
    back.addDispWidget(&obs2);
    QVERIFY(back.openProgFile(wide(file).c_str(), 0));
    QVERIFY(back.readAllProgsFromFile());
    back.closeProgFile();
    QCOMPARE(obs2.calls, QList<Call>{Call(50, 1, 0)});
    QCOMPARE(records(back, 1, 16), records(dev, 1, 16));
    // The in-use mark travels inside the record, so program 9 reads back unused while program 10
    // reads back used.
    QVERIFY(!back.isProgUsed(9));
    QVERIFY(back.isProgUsed(10));
}

void TestPrograms::readOneProgramFromCollection()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("all.pros");
    CLocalDevice src;
    for (int p = 1; p <= 16; ++p) {
        src.setOutGain(p % 6, p);
        // Each program gets its own delay, so any two records differ and a read from the wrong
        // offset is caught.
        src.setOutDelay(0, 300 + p);
        src.storeProg(p, kName);
    }
    const QByteArray bytes = records(src, 1, 16);
    QVERIFY(writeFile(file, bytes));

    CLocalDevice dev;
    QVERIFY(dev.openProgFile(wide(file).c_str(), 0));
    // Reading one program from a collection takes the first 416 bytes, whatever program number it
    // is read into.
    QVERIFY(dev.readProgFromFile(2));
    QCOMPARE(record(dev, 2), bytes.left(416));
    // The first two records differ, so the comparison above proves which one was read.
    QVERIFY(bytes.left(416) != bytes.mid(416, 416));
}

void TestPrograms::readProgramZeroNotifiesOnlyOnFailure()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.pro"), bad = dir.filePath("bad.pro");
    CLocalDevice src;
    src.setOutGain(0, 12);
    src.storeProg(0, kName);
    QVERIFY(writeFile(good, record(src, 0)));
    // 200 bytes is less than one record, so reading this file fails.
    QVERIFY(writeFile(bad, record(src, 0).left(200)));

    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    QVERIFY(dev.openProgFile(wide(good).c_str(), 0));
    QVERIFY(dev.readProgFromFile(0));
    dev.closeProgFile();
    // A successful read into program 0 sends no notification at all, unlike the reads into other
    // programs above.
    QVERIFY(obs.calls.isEmpty());
    QCOMPARE(record(dev, 0), record(src, 0));

    QVERIFY(dev.openProgFile(wide(bad).c_str(), 0));
    QVERIFY(!dev.readProgFromFile(0));
    dev.closeProgFile();
    // Only the failed read notifies, with program 0.
    QCOMPARE(obs.calls, QList<Call>{Call(48, 0, 0)});
}

void TestPrograms::failedReads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("failedBlockStart");
    QTest::addColumn<bool>("blockRefusedAgain");

    // A short file is completed behind the device's back after the failure,
    // so that the next block read succeeds and shows where it started; a
    // foreign block is refused again when it is read again.
    QByteArray valid(416, '\x11');
    QTest::newRow("empty") << QByteArray() << qint64(0) << false;
    // 100 bytes hold six full blocks (96 bytes); the seventh has only 4 bytes and fails, so it
    // starts at 96.
    QTest::newRow("100 bytes") << valid.left(100) << qint64(96) << false;
    // 415 bytes hold 25 full blocks (400 bytes); the 26th is one byte short.
    QTest::newRow("415 bytes") << valid.left(415) << qint64(400) << false;
    QByteArray high = valid;
    high[250] = char(0x80);
    // Byte 250 falls in block 15 (250 / 16 = 15, remainder 10), which starts at 15 × 16 = 240.
    QTest::newRow("high byte in block 15") << high << qint64(240) << true;
    QByteArray frame = valid;
    frame[0] = char(0xF1);
    // A 0xF1 byte at offset 0 makes block 0 fail, even though the file is full length.
    QTest::newRow("start byte in block 0") << frame << qint64(0) << true;
}

// A short or foreign file fails as a whole: the record stays as it was and
// the file is left at the start of the block that failed.
void TestPrograms::failedReads()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, failedBlockStart);
    QFETCH(bool, blockRefusedAgain);

    QTemporaryDir dir;
    const QString file = dir.filePath("bad.pro");
    QVERIFY(writeFile(file, content));

    CLocalDevice dev;
    dev.setOutGain(1, 44);
    dev.storeProg(3, kName);
    const QByteArray before = record(dev, 3);
    RecordingObserver obs;
    dev.addDispWidget(&obs);

    QVERIFY(dev.openProgFile(wide(file).c_str(), 0));
    QVERIFY(!dev.readProgFromFile(3));
    // A failed read notifies with 0, not with the program number.
    QCOMPARE(obs.calls, QList<Call>{Call(48, 0, 0)});
    QCOMPARE(record(dev, 3), before);

    // The next block read starts where the failing block starts.
    const QByteArray tail = content.mid(int(failedBlockStart), 16);
    // Example: for 100 bytes, tail is the 4 bytes from 96, fill is 12 bytes of 0x22, and the block
    // expected next is those 4 bytes followed by the fill. For the two refused rows the tail is a
    // full 16 bytes, so nothing is appended.
    const QByteArray fill(16 - tail.size(), '\x22');
    if (!fill.isEmpty()) {
        QFile grow(file);
        QVERIFY(grow.open(QIODevice::Append));
        // The 32 extra bytes leave data after the completed block, so the read has bytes beyond
        // the block it takes.
        QCOMPARE(grow.write(fill + QByteArray(32, '\x33')), qint64(fill.size() + 32));
    }
    const QByteArray spareBefore = block(dev, 17, 0);
    // Program 17 is read after the failure without reopening, so this read continues from where
    // the file was left.
    const bool read = dev.readBlockFromFile(17, 0);
    dev.closeProgFile();
    if (blockRefusedAgain) {
        QVERIFY(!read);
        // When the same block is refused again, program 17's block is left unchanged.
        QCOMPARE(block(dev, 17, 0), spareBefore);
    } else {
        QVERIFY(read);
        QCOMPARE(block(dev, 17, 0), tail + fill);
    }
}

void TestPrograms::readAllFromOneProgramFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("one.pro");
    CLocalDevice src;
    src.setOutGain(0, 1);
    src.storeProg(1, kName);
    QVERIFY(writeFile(file, record(src, 1)));

    CLocalDevice dev;
    dev.setOutGain(0, 55);
    dev.storeProg(1, "Keep me         ");
    dev.storeProg(2, "Keep me too     ");
    const QByteArray before = records(dev, 1, 16);
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    QVERIFY(dev.openProgFile(wide(file).c_str(), 0));
    // A single-record file is not a collection: the read-all fails.
    QVERIFY(!dev.readAllProgsFromFile());
    dev.closeProgFile();
    QCOMPARE(obs.calls, QList<Call>{Call(50, 0, 0)});
    // The failure leaves every program as it was, so no partial records are written.
    QCOMPARE(records(dev, 1, 16), before);
}

void TestPrograms::noFileOpen()
{
    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    // Programs 0..17 are captured, so any change in any program is caught.
    const QByteArray before = records(dev, 0, 17);
    QVERIFY(!dev.readProgFromFile(4));
    QVERIFY(!dev.writeProgToFile(4));
    QVERIFY(!dev.readAllProgsFromFile());
    QVERIFY(!dev.writeAllProgsToFile());
    // The block calls fail without notifying, so only the four whole-program and collection calls
    // appear below.
    QVERIFY(!dev.readBlockFromFile(4, 0));
    QVERIFY(!dev.writeBlockToFile(4, 0));
    dev.closeProgFile();
    QCOMPARE(obs.calls, (QList<Call>{Call(48, 0, 0), Call(49, 0, 0), Call(50, 0, 0),
                                     Call(51, 0, 0)}));
    QCOMPARE(records(dev, 0, 17), before);
    // Null and empty paths are refused, and so are a missing file for reading and a path in a
    // directory that does not exist for writing.
    QVERIFY(!dev.openProgFile(nullptr, 0));
    QVERIFY(!dev.openProgFile(L"", 0));

    QTemporaryDir dir;
    QVERIFY(!dev.openProgFile(wide(dir.filePath("missing.pro")).c_str(), 0));
    QVERIFY(!dev.openProgFile(wide(dir.filePath("no/such/dir/x.pro")).c_str(), 1));
}

void TestPrograms::secondOpenRefused()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.pro"), second = dir.filePath("second.pro");
    CLocalDevice dev;
    dev.storeProg(1, kName);
    QVERIFY(dev.openProgFile(wide(first).c_str(), 1));
    // While a file is open, a second open fails and creates nothing, and the first file stays
    // usable.
    QVERIFY(!dev.openProgFile(wide(second).c_str(), 1));
    QVERIFY(dev.writeProgToFile(1));
    dev.closeProgFile();
    QCOMPARE(readFile(first), record(dev, 1));
    QVERIFY(!QFile::exists(second));

    // After closing, another file opens: the path refused before now takes
    // a write of its own.
    dev.storeProg(2, "Second program  ");
    QVERIFY(dev.openProgFile(wide(second).c_str(), 1));
    QVERIFY(dev.writeProgToFile(2));
    dev.closeProgFile();
    QCOMPARE(readFile(second), record(dev, 2));
    // The first file is unchanged by the second session.
    QCOMPARE(readFile(first), record(dev, 1));
}

// A write that fails part way leaves the existing file as it was and is
// reported as failed.
void TestPrograms::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("keep.pros");
    const QByteArray old("previous contents of the file");
    QVERIFY(writeFile(file, old));

    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);

    // Files may grow to 1000 bytes only: the 6656-byte collection fails.
    struct rlimit saved;
    // The old limit is saved, so it can be put back right after the device calls, before any
    // QVERIFY can leave the test early.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 1000 bytes is below the 6656 a collection needs, so the write fails part way.
    small.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

    const bool opened = dev.openProgFile(wide(file).c_str(), 1);
    // The write is only tried when the open succeeded; the result is checked after the limit is
    // restored.
    const bool written = opened && dev.writeAllProgsToFile();
    dev.closeProgFile();

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(opened);
    QVERIFY(!written);
    // The failure is notified with 0.
    QCOMPARE(obs.calls, QList<Call>{Call(51, 0, 0)});
    QCOMPARE(readFile(file), old);
    // No other file is left beside the old one in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.pros"});
}

// A file opened for writing and closed without a completed write (a
// download that failed) leaves the old file in place.
void TestPrograms::closeWithoutWritingKeepsOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("keep.pro");
    const QByteArray old("old program");
    QVERIFY(writeFile(file, old));

    CLocalDevice dev;
    QVERIFY(dev.openProgFile(wide(file).c_str(), 1));
    // Writing one block succeeds, but without a complete write the close keeps the earlier
    // contents.
    QVERIFY(dev.writeBlockToFile(1, 0));
    dev.closeProgFile();
    QCOMPARE(readFile(file), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.pro"});
}

using DeviceOp = std::function<void(CLocalDevice &)>;
using DeviceGet = std::function<int(CLocalDevice &)>;
// Registering the std::function aliases lets them be used as test data columns and fetched with
// QFETCH.
Q_DECLARE_METATYPE(DeviceOp)
Q_DECLARE_METATYPE(DeviceGet)

void TestPrograms::packKeepsStoredValuesInRange_data()
{
    QTest::addColumn<DeviceOp>("set");
    QTest::addColumn<DeviceGet>("get");
    // readBack is the value seen after a store, a file round trip and a recall. It need not be the
    // nearer bound: an input gain of -5 reads back 92, while a delay of -1 reads back 0.
    QTest::addColumn<int>("readBack");

    // Adds a row that pairs a setter given an out-of-range value with the getter for the same
    // field.
    auto row = [](const char *name, DeviceOp set, DeviceGet get, int readBack) {
        QTest::newRow(name) << set << get << readBack;
    };
    row("negative input gain", [](CLocalDevice &d) { d.setInGain(0, -5); },
        [](CLocalDevice &d) { return d.inGain(0); }, 92);
    row("output gain 200", [](CLocalDevice &d) { d.setOutGain(1, 200); },
        [](CLocalDevice &d) { return d.outGain(1); }, 92);
    row("mute 5", [](CLocalDevice &d) { d.setOutMute(2, 5); },
        [](CLocalDevice &d) { return d.outMute(2); }, 1);
    row("phase 130", [](CLocalDevice &d) { d.setOutPhase(3, 130); },
        [](CLocalDevice &d) { return d.outPhase(3); }, 1);
    row("delay above 16383", [](CLocalDevice &d) { d.setOutDelay(0, 20000); },
        [](CLocalDevice &d) { return d.outDelay(0); }, 336);
    row("negative delay", [](CLocalDevice &d) { d.setOutDelay(5, -1); },
        [](CLocalDevice &d) { return d.outDelay(5); }, 0);
    row("negative high-pass", [](CLocalDevice &d) { d.setOutHPFFreq(1, -3); },
        [](CLocalDevice &d) { return d.outHPFFreq(1); }, 0);
    row("low-pass 20000", [](CLocalDevice &d) { d.setOutLPFFreq(2, 20000); },
        [](CLocalDevice &d) { return d.outLPFFreq(2); }, 394);
    row("slope 200", [](CLocalDevice &d) { d.setOutHPFSlope(4, 200); },
        [](CLocalDevice &d) { return d.outHPFSlope(4); }, 27);
    row("EQ frequency 30000", [](CLocalDevice &d) { d.setOutEQFreq(0, 1, 30000); },
        [](CLocalDevice &d) { return d.outEQFreq(0, 1); }, 394);
    row("EQ gain 250", [](CLocalDevice &d) { d.setOutEQGain(0, 2, 250); },
        [](CLocalDevice &d) { return d.outEQGain(0, 2); }, 240);
    row("EQ Q 200", [](CLocalDevice &d) { d.setOutEQQ(1, 3, 200); },
        [](CLocalDevice &d) { return d.outEQQ(1, 3); }, 100);
    row("EQ type 9", [](CLocalDevice &d) { d.setOutEQType(1, 4, 9); },
        [](CLocalDevice &d) { return d.outEQType(1, 4); }, 2);
    row("bypass 8", [](CLocalDevice &d) { d.setOutEQBypass(2, 0, 8); },
        [](CLocalDevice &d) { return d.outEQBypass(2, 0); }, 1);
    row("limiter threshold 200", [](CLocalDevice &d) { d.setOutLimitThr(3, 200); },
        [](CLocalDevice &d) { return d.outLimitThr(3); }, 35);
    row("limiter attack 200", [](CLocalDevice &d) { d.setOutLimitAtt(3, 200); },
        [](CLocalDevice &d) { return d.outLimitAtt(3); }, 99);
    row("limiter hold 200", [](CLocalDevice &d) { d.setOutLimitHold(3, 200); },
        [](CLocalDevice &d) { return d.outLimitHold(3); }, 100);
    row("limiter release 200", [](CLocalDevice &d) { d.setOutLimitRel(3, 200); },
        [](CLocalDevice &d) { return d.outLimitRel(3); }, 99);
    row("channel name 100", [](CLocalDevice &d) { d.setOutChName(4, 100); },
        [](CLocalDevice &d) { return d.outChName(4); }, 28);
    row("source 9", [](CLocalDevice &d) { d.setOutSource(5, 9); },
        [](CLocalDevice &d) { return d.outSource(5); }, 3);
    row("output link 200", [](CLocalDevice &d) { d.setOutLink(200); },
        [](CLocalDevice &d) { return d.outLink(); }, 1);
}

// Whatever a setter stored, a stored program holds 7-bit bytes only, and
// its file reads back with the value in range and packs to the same bytes.
void TestPrograms::packKeepsStoredValuesInRange()
{
    QFETCH(DeviceOp, set);
    QFETCH(DeviceGet, get);
    QFETCH(int, readBack);

    CLocalDevice dev;
    set(dev);
    // The setter has stored an out-of-range value, and the store has to pack it into 7-bit bytes.
    dev.storeProg(5, kName);
    const QByteArray stored = record(dev, 5);
    for (int i = 0; i < stored.size(); ++i)
        QVERIFY2(quint8(stored.at(i)) < 0x80, qPrintable(QString("byte %1").arg(i)));

    QTemporaryDir dir;
    const QString path = dir.filePath("p.pro");
    QVERIFY(dev.openProgFile(wide(path).c_str(), 1));
    QVERIFY(dev.writeProgToFile(5));
    dev.closeProgFile();
    QCOMPARE(readFile(path), stored);

    CLocalDevice other;
    QVERIFY(other.openProgFile(wide(path).c_str(), 0));
    // The record is read into a different program slot of a fresh device, so only the file carries
    // the value.
    QVERIFY(other.readProgFromFile(2));
    other.closeProgFile();
    other.recallProg(2);
    QCOMPARE(get(other), readBack);
    other.storeProg(2, kName);
    // Storing the recalled value again gives the same bytes, so the clamped value and the packed
    // bytes agree.
    QCOMPARE(record(other, 2), stored);
}

// A program file with every byte at 127 (the most a 7-bit field holds)
// reads in with every parameter within its range, the high-pass frequency
// within the panel's (16000 Hz at most).
void TestPrograms::fileOfAll127ReadsInRange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("full.pro");
    // 416 bytes form exactly one record, every byte 0x7F.
    QVERIFY(writeFile(path, QByteArray(416, char(0x7F))));

    CLocalDevice dev;
    QVERIFY(dev.openProgFile(wide(path).c_str(), 0));
    QVERIFY(dev.readProgFromFile(4));
    dev.closeProgFile();
    dev.recallProg(4);

    QCOMPARE(dev.inGain(0), 92);
    QCOMPARE(dev.inGain(1), 92);
    // The input link reads back 1 from the all-0x7F bytes.
    QCOMPARE(dev.inLink(), 1);
    for (int ch = 0; ch < 6; ++ch) {
        QCOMPARE(dev.outGain(ch), 92);
        QCOMPARE(dev.outMute(ch), 1);
        QCOMPARE(dev.outPhase(ch), 1);
        QCOMPARE(dev.outDelay(ch), 336);
        // The high-pass frequency stops at 382, below the 394 that the low-pass and EQ frequencies
        // reach from the same bytes.
        QCOMPARE(dev.outHPFFreq(ch), 382);
        QCOMPARE(dev.outHPFSlope(ch), 27);
        QCOMPARE(dev.outLPFFreq(ch), 394);
        QCOMPARE(dev.outLPFSlope(ch), 27);
        QCOMPARE(dev.outLimitThr(ch), 35);
        QCOMPARE(dev.outLimitAtt(ch), 99);
        QCOMPARE(dev.outLimitHold(ch), 100);
        QCOMPARE(dev.outLimitRel(ch), 99);
        QCOMPARE(dev.outChName(ch), 28);
        QCOMPARE(dev.outSource(ch), 3);
        for (int b = 0; b < 5; ++b) {
            QCOMPARE(dev.outEQFreq(ch, b), 394);
            QCOMPARE(dev.outEQGain(ch, b), 240);
            QCOMPARE(dev.outEQQ(ch, b), 100);
            QCOMPARE(dev.outEQType(ch, b), 2);
            QCOMPARE(dev.outEQBypass(ch, b), 1);
        }
    }
    QCOMPARE(dev.linkedChannel(0), -1);   // link mode 127 pairs nothing
}

// No application object is created, since these tests need no event loop. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestPrograms)
#include "tst_programs.moc"
