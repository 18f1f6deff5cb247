/*
 * Unit tests for CLocalDevice, an in-memory image of a unit with two inputs, six outputs of five
 * EQ bands each, and eighteen program slots. Most tests build a fresh device, register a
 * RecordingObserver with addDispWidget, call setters, then check the stored values and the
 * recorded (code, arg1, arg2) Call tuples. The tests cover defaults, resets, which setters notify
 * and which stay silent, value clamping, input linking and linking of paired outputs. The output
 * link state has no direct setter here, so setLinkState rewrites a program block and recalls it.
 * The last three tests cover how the observer list behaves during a broadcast.
 */
#include "CLocalDevice.h"
#include "CommandCode.h"
#include "RecordingObserver.h"

#include <QtTest>

using Call = RecordingObserver::Call;
// Registers QList<Call> with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(QList<Call>)

namespace {

// Puts the image into the given output link state the only way the unit
// allows: by recalling a program whose block 25 carries it.
void setLinkState(CLocalDevice &dev, int outLink, int linkMode)
{
    // Program block 25 is read into b and patched, written back with setProgBlock, and only then
    // recalled, because recallProg loads what is stored in the slot. Byte 2 ends up in outLink()
    // and byte 3 selects the partner table that linkedChannel() reads. Slot 17 is the last of the
    // eighteen slots that defaults() checks.
    unsigned char b[16];
    dev.progBlock(17, 25, b);
    b[2] = quint8(outLink);
    b[3] = quint8(linkMode);
    dev.setProgBlock(17, 25, b);
    dev.recallProg(17);
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name without that suffix.
class TestLocalDevice : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void resetsKeepSourceAndGlobalsTheyDoNotOwn();

    void notifications_data();
    void notifications();
    void notifiesEvenWhenUnchanged();
    void silentSetters();

    void clamps_data();
    void clamps();
    void shelfClampOnTypeChange_data();
    void shelfClampOnTypeChange();
    void storesLowEightBits();

    void inputLink();

    void linkedChannelTable_data();
    void linkedChannelTable();
    void linkedCopy_data();
    void linkedCopy();
    void linkedCopyTakesClampedValue();
    void eqPointNotifiesAfterPartner();

    void observerList();
    void observerRemovedDuringBroadcast();
    void observerSeesNewValue();
};

void TestLocalDevice::defaults()
{
    CLocalDevice dev;
    for (int in = 0; in < 2; ++in) {
        QCOMPARE(dev.inGain(in), 80);
        QCOMPARE(dev.inLevel(in), 0);
    }
    QCOMPARE(dev.inLink(), 0);
    for (int ch = 0; ch < 6; ++ch) {
        QCOMPARE(dev.outGain(ch), 80);
        QCOMPARE(dev.outMute(ch), 0);
        QCOMPARE(dev.outPhase(ch), 0);
        QCOMPARE(dev.outDelay(ch), 0);
        QCOMPARE(dev.outLevel(ch), 0);
        QCOMPARE(dev.outChName(ch), 0);
        QCOMPARE(dev.outSource(ch), 0);
        QCOMPARE(dev.outHPFFreq(ch), 0);
        QCOMPARE(dev.outHPFSlope(ch), 7);
        QCOMPARE(dev.outLPFFreq(ch), 394);
        QCOMPARE(dev.outLPFSlope(ch), 7);
        for (int b = 0; b < 5; ++b) {
            QCOMPARE(dev.outEQFreq(ch, b), 238);
            QCOMPARE(dev.outEQGain(ch, b), 120);
            QCOMPARE(dev.outEQQ(ch, b), 16);
            QCOMPARE(dev.outEQType(ch, b), 2);
            QCOMPARE(dev.outEQBypass(ch, b), 0);
        }
        QCOMPARE(dev.outLimitThr(ch), 30);
        QCOMPARE(dev.outLimitAtt(ch), 11);
        QCOMPARE(dev.outLimitHold(ch), 0);
        QCOMPARE(dev.outLimitRel(ch), 11);
        // With the default mode, outputs 0 to 3 pair up two apart and outputs 4 and 5 have no
        // partner: ch 1 gives (1+2)%4 = 3 and ch 3 gives 5%4 = 1.
        QCOMPARE(dev.linkedChannel(ch), ch < 4 ? (ch + 2) % 4 : -1);
    }
    QCOMPARE(dev.isConnected(), 0);
    QCOMPARE(dev.lockType(), 0);
    QCOMPARE(dev.deviceAddress(), 1);
    QCOMPARE(dev.showOutput(), 1);
    QCOMPARE(dev.currentOutCh(), 0);
    QCOMPARE(dev.currentEQBand(), 0);
    QCOMPARE(dev.outLink(), 0);
    QCOMPARE(dev.delayUnit(), 0);
    QVERIFY(!dev.isLevelPollEnabled());

    // Only slot 0 starts out used.
    QVERIFY(dev.isProgUsed(0));
    for (int p = 1; p < 18; ++p)
        QVERIFY2(!dev.isProgUsed(p), qPrintable(QString::number(p)));
    // progName fills exactly 16 bytes with no terminator checked, so the name is compared as a raw
    // 16-byte array of spaces.
    char name[16];
    dev.progName(0, name);
    QCOMPARE(QByteArray(name, 16), QByteArray(16, ' '));
}

void TestLocalDevice::resetsKeepSourceAndGlobalsTheyDoNotOwn()
{
    CLocalDevice dev;
    dev.setOutSource(2, 1);
    dev.setDelayUnit(2);
    dev.setOutGain(2, 10);
    dev.setConnected(1);
    dev.setLevelPollEnabled(1);
    RecordingObserver obs;
    dev.addDispWidget(&obs);

    // Neither partial reset notifies. Output 2's gain returns to 80 but its source of 1 survives,
    // the delay unit of 2 survives, and the connected flag is cleared.
    dev.resetOutput(2);
    dev.resetGlobals();
    QCOMPARE(dev.outSource(2), 1);
    QCOMPARE(dev.outGain(2), 80);
    QCOMPARE(dev.delayUnit(), 2);
    QCOMPARE(dev.isConnected(), 0);
    QVERIFY(obs.calls.isEmpty());

    // resetDevice also leaves level polling on and the source alone, but unlike the partial resets
    // it raises notifications.
    dev.resetDevice();
    QVERIFY(dev.isLevelPollEnabled());
    QCOMPARE(dev.outSource(2), 1);
    // resetDevice stores every record: (30, p) then (28, p) for p = 0..17.
    QCOMPARE(obs.calls.size(), 36);
    for (int p = 0; p < 18; ++p) {
        // Worked index: for p = 5 the pair sits at calls[10] == (30, 5, 0) and calls[11] == (28,
        // 5, 0).
        QCOMPARE(obs.calls[2 * p], Call(30, p, 0));
        QCOMPARE(obs.calls[2 * p + 1], Call(28, p, 0));
    }
}

void TestLocalDevice::notifications_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<Call>("expected");

    // Both input rows expect (7, 1, 0): setInGain(1, …) names input 1, and setInLink reports input
    // 1 because it copies input 0's gain there.
    QTest::newRow("inGain 1") << 0 << Call(7, 1, 0);
    QTest::newRow("inLink") << 1 << Call(7, 1, 0);
    QTest::newRow("chName") << 2 << Call(24, 3, 0);
    QTest::newRow("source") << 3 << Call(25, 3, 0);
    QTest::newRow("gain") << 4 << Call(8, 3, 0);
    QTest::newRow("mute") << 5 << Call(6, 3, 0);
    QTest::newRow("phase") << 6 << Call(9, 3, 0);
    QTest::newRow("delay") << 7 << Call(10, 3, 0);
    QTest::newRow("hpf freq") << 8 << Call(11, 3, 0);
    QTest::newRow("hpf slope") << 9 << Call(12, 3, 0);
    QTest::newRow("lpf freq") << 10 << Call(13, 3, 0);
    QTest::newRow("lpf slope") << 11 << Call(14, 3, 0);
    QTest::newRow("eq freq band") << 12 << Call(15, 4, 0);
    QTest::newRow("eq gain band") << 13 << Call(16, 4, 0);
    QTest::newRow("eq q band") << 14 << Call(17, 4, 0);
    QTest::newRow("eq type band") << 15 << Call(19, 4, 0);
    QTest::newRow("eq bypass band") << 16 << Call(18, 4, 0);
    // setOutEQPoint changes three fields but raises only its own single code 39.
    QTest::newRow("eq point band") << 17 << Call(39, 4, 0);
    QTest::newRow("limit thr") << 18 << Call(20, 3, 0);
    QTest::newRow("limit att") << 19 << Call(21, 3, 0);
    QTest::newRow("limit hold") << 20 << Call(22, 3, 0);
    QTest::newRow("limit rel") << 21 << Call(23, 3, 0);
    // Notifications that are not tied to an output or band carry 0 in arg1.
    QTest::newRow("lock") << 22 << Call(4, 0, 0);
    QTest::newRow("current out") << 23 << Call(42, 0, 0);
    QTest::newRow("current band") << 24 << Call(44, 0, 0);
    QTest::newRow("delay unit") << 25 << Call(43, 0, 0);
    QTest::newRow("levels") << 26 << Call(35, 0, 0);
    QTest::newRow("prog list") << 27 << Call(47, 0, 0);
}

// Each setter raises exactly one notification with the code of its wire
// command; EQ setters name the band, not the output.
void TestLocalDevice::notifications()
{
    QFETCH(int, op);
    QFETCH(Call, expected);

    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    // Output 3 and band 4 differ so that the recorded arg1 shows whether a setter reported the
    // output or the band.
    const int ch = 3, band = 4;
    switch (op) {
    case 0: dev.setInGain(1, 50); break;
    case 1: dev.setInLink(1); break;
    case 2: dev.setOutChName(ch, 5); break;
    case 3: dev.setOutSource(ch, 2); break;
    case 4: dev.setOutGain(ch, 60); break;
    case 5: dev.setOutMute(ch, 1); break;
    case 6: dev.setOutPhase(ch, 1); break;
    case 7: dev.setOutDelay(ch, 100); break;
    case 8: dev.setOutHPFFreq(ch, 100); break;
    case 9: dev.setOutHPFSlope(ch, 3); break;
    case 10: dev.setOutLPFFreq(ch, 300); break;
    case 11: dev.setOutLPFSlope(ch, 3); break;
    case 12: dev.setOutEQFreq(ch, band, 100); break;
    case 13: dev.setOutEQGain(ch, band, 150); break;
    case 14: dev.setOutEQQ(ch, band, 50); break;
    case 15: dev.setOutEQType(ch, band, 0); break;
    case 16: dev.setOutEQBypass(ch, band, 1); break;
    case 17: dev.setOutEQPoint(ch, band, 100, 150, 50); break;
    case 18: dev.setOutLimitThr(ch, 5); break;
    case 19: dev.setOutLimitAtt(ch, 5); break;
    case 20: dev.setOutLimitHold(ch, 5); break;
    case 21: dev.setOutLimitRel(ch, 5); break;
    case 22: dev.setLockType(2, "abcd"); break;
    case 23: dev.setCurrentOutCh(2); break;
    case 24: dev.setCurrentEQBand(3); break;
    case 25: dev.setDelayUnit(1); break;
    case 26: dev.requestLevels(); break;
    case 27: dev.refreshProgList(); break;
    }
    // Comparing against a one-element list also fails if a setter raises a second notification.
    QCOMPARE(obs.calls, QList<Call>{expected});
}

void TestLocalDevice::notifiesEvenWhenUnchanged()
{
    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    // Both values equal the defaults (gain 80, EQ gain 120), yet each call still notifies, so
    // setters do not compare against the old value.
    dev.setOutGain(0, 80);
    dev.setOutEQGain(0, 2, 120);
    QCOMPARE(obs.calls, (QList<Call>{Call(8, 0, 0), Call(16, 2, 0)}));
}

void TestLocalDevice::silentSetters()
{
    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);
    dev.setInLevel(0, 40);
    dev.setOutLevel(1, 41);
    dev.setConnected(1);
    dev.setDeviceAddress(7);
    dev.setShowOutput(0);
    dev.setOutLink(1);
    dev.setLevelPollEnabled(1);
    // For these two setters only the absence of notifications is checked; the stored text is never
    // read back.
    dev.setLogoText("01234567890123456789");
    dev.setProductName("01234567890123456789");
    dev.disconnectOnExit();
    dev.setCommStatus(nullptr);
    QVERIFY(obs.calls.isEmpty());
    QCOMPARE(dev.inLevel(0), 40);
    QCOMPARE(dev.outLevel(1), 41);
    QCOMPARE(dev.isConnected(), 1);
    QCOMPARE(dev.deviceAddress(), 7);
    QCOMPARE(dev.showOutput(), 0);
    QCOMPARE(dev.outLink(), 1);
    QVERIFY(dev.isLevelPollEnabled());
}

void TestLocalDevice::clamps_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("preset");   // hpf/lpf or eq type set first
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");

    // op 0 in gain; 1 hpf with lpf = preset; 2 lpf with hpf = preset;
    // 3 eq freq with type = preset; 4 eq point with type = preset
    QTest::newRow("in gain 200") << 0 << 0 << 200 << 92;
    QTest::newRow("in gain 92") << 0 << 0 << 92 << 92;
    QTest::newRow("in gain 0") << 0 << 0 << 0 << 0;
    // The HPF frequency is capped at the output's current LPF frequency: 300 with an LPF of 250 is
    // stored as 250, and equal values are allowed.
    QTest::newRow("hpf above lpf") << 1 << 250 << 300 << 250;
    QTest::newRow("hpf equal lpf") << 1 << 250 << 250 << 250;
    QTest::newRow("hpf below lpf") << 1 << 250 << 100 << 100;
    // In the other direction the LPF frequency is raised to the HPF frequency: 100 with an HPF of
    // 150 becomes 150.
    QTest::newRow("lpf below hpf") << 2 << 150 << 100 << 150;
    QTest::newRow("lpf above hpf") << 2 << 150 << 300 << 300;
    // For EQ type 0 a frequency below 238 is raised to 238, for type 1 one above 238 is lowered to
    // 238, and type 2 stores both ends of the range (10 and 394) unchanged.
    QTest::newRow("high shelf 100") << 3 << 0 << 100 << 238;
    QTest::newRow("high shelf 300") << 3 << 0 << 300 << 300;
    QTest::newRow("low shelf 300") << 3 << 1 << 300 << 238;
    QTest::newRow("low shelf 100") << 3 << 1 << 100 << 100;
    QTest::newRow("peq 10") << 3 << 2 << 10 << 10;
    QTest::newRow("peq 394") << 3 << 2 << 394 << 394;
    QTest::newRow("point high shelf 100") << 4 << 0 << 100 << 238;
    QTest::newRow("point low shelf 300") << 4 << 1 << 300 << 238;
    QTest::newRow("point peq 300") << 4 << 2 << 300 << 300;
}

void TestLocalDevice::clamps()
{
    QFETCH(int, op);
    QFETCH(int, preset);
    QFETCH(int, value);
    QFETCH(int, stored);

    CLocalDevice dev;
    const int ch = 1, band = 2;
    switch (op) {
    case 0:
        dev.setInGain(0, value);
        QCOMPARE(dev.inGain(0), stored);
        break;
    case 1:
        // The opposite filter is set first so that it forms the bound, and the bound itself is
        // checked afterward to confirm the clamp never moves it.
        dev.setOutLPFFreq(ch, preset);
        dev.setOutHPFFreq(ch, value);
        QCOMPARE(dev.outHPFFreq(ch), stored);
        QCOMPARE(dev.outLPFFreq(ch), preset);
        break;
    case 2:
        dev.setOutHPFFreq(ch, preset);
        dev.setOutLPFFreq(ch, value);
        QCOMPARE(dev.outLPFFreq(ch), stored);
        QCOMPARE(dev.outHPFFreq(ch), preset);
        break;
    case 3:
        dev.setOutEQType(ch, band, preset);
        dev.setOutEQFreq(ch, band, value);
        QCOMPARE(dev.outEQFreq(ch, band), stored);
        break;
    case 4:
        dev.setOutEQType(ch, band, preset);
        // Only the frequency argument of setOutEQPoint is clamped; gain 77 and Q 33 are stored as
        // given.
        dev.setOutEQPoint(ch, band, value, 77, 33);
        QCOMPARE(dev.outEQFreq(ch, band), stored);
        QCOMPARE(dev.outEQGain(ch, band), 77);
        QCOMPARE(dev.outEQQ(ch, band), 33);
        break;
    }
}

void TestLocalDevice::shelfClampOnTypeChange_data()
{
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("stored");

    QTest::newRow("to high shelf from 100") << 100 << 0 << 238;
    QTest::newRow("to high shelf from 300") << 300 << 0 << 300;
    QTest::newRow("to low shelf from 300") << 300 << 1 << 238;
    QTest::newRow("to low shelf from 100") << 100 << 1 << 100;
    QTest::newRow("to peq from 100") << 100 << 2 << 100;
}

// Changing the EQ type re-clamps the band's existing frequency against the new type, and this
// adjustment adds no notification of its own.
void TestLocalDevice::shelfClampOnTypeChange()
{
    QFETCH(int, freq);
    QFETCH(int, type);
    QFETCH(int, stored);

    CLocalDevice dev;
    dev.setOutEQFreq(0, 3, freq);
    RecordingObserver obs;
    // The observer is registered after the frequency is set, so only the type change is recorded.
    dev.addDispWidget(&obs);
    dev.setOutEQType(0, 3, type);
    QCOMPARE(dev.outEQType(0, 3), type);
    QCOMPARE(dev.outEQFreq(0, 3), stored);
    QCOMPARE(obs.calls, QList<Call>{Call(19, 3, 0)});
}

void TestLocalDevice::storesLowEightBits()
{
    CLocalDevice dev;
    // Gain keeps only its low eight bits, so 0x1FF reads back as 0xFF, while delay is not
    // truncated and keeps 100000.
    dev.setOutGain(0, 0x1FF);
    QCOMPARE(dev.outGain(0), 0xFF);
    dev.setOutDelay(0, 100000);
    QCOMPARE(dev.outDelay(0), 100000);
}

void TestLocalDevice::inputLink()
{
    CLocalDevice dev;
    RecordingObserver obs;
    dev.addDispWidget(&obs);

    // With the link off, changing input 0 leaves input 1 at its default of 80.
    dev.setInGain(0, 40);
    QCOMPARE(dev.inGain(1), 80);
    QCOMPARE(obs.calls, QList<Call>{Call(7, 0, 0)});

    obs.calls.clear();
    // Turning the link on copies input 0's gain (40) to input 1, and only input 1 is notified.
    dev.setInLink(1);
    QCOMPARE(dev.inLink(), 1);
    QCOMPARE(dev.inGain(1), 40);
    QCOMPARE(obs.calls, QList<Call>{Call(7, 1, 0)});

    obs.calls.clear();
    // When linked, the clamped value 92 goes to both inputs, and the input that was set is
    // notified first.
    dev.setInGain(0, 200);
    QCOMPARE(dev.inGain(0), 92);
    QCOMPARE(dev.inGain(1), 92);
    QCOMPARE(obs.calls, (QList<Call>{Call(7, 0, 0), Call(7, 1, 0)}));

    obs.calls.clear();
    // The copy works from input 1 to input 0 as well, and the notifications come in the order 1
    // then 0.
    dev.setInGain(1, 10);
    QCOMPARE(dev.inGain(0), 10);
    QCOMPARE(obs.calls, (QList<Call>{Call(7, 1, 0), Call(7, 0, 0)}));

    // Switching off still copies A to B and notifies B.
    dev.setInGain(0, 30);
    // This sets up diverging gains: input 0 at 30 while linked, then the link is turned off and
    // input 1 is set to 70, so the next setInLink(0) has something to copy.
    dev.setInLink(0);
    dev.setInGain(1, 70);
    obs.calls.clear();
    dev.setInLink(0);
    QCOMPARE(dev.inLink(), 0);
    QCOMPARE(dev.inGain(1), 30);
    QCOMPARE(obs.calls, QList<Call>{Call(7, 1, 0)});
}

void TestLocalDevice::linkedChannelTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("partners");
    QTest::newRow("mode 0") << 0 << QList<int>{2, 3, 0, 1, -1, -1};
    // Mode 1 is not symmetric: output 1 points to 4 and output 2 to 5, but outputs 4 and 5 return
    // -1, while outputs 0 and 3 point at each other.
    QTest::newRow("mode 1") << 1 << QList<int>{3, 4, 5, 0, -1, -1};
    QTest::newRow("mode 2") << 2 << QList<int>{-1, -1, -1, -1, -1, -1};
    QTest::newRow("mode 7") << 7 << QList<int>{-1, -1, -1, -1, -1, -1};
}

void TestLocalDevice::linkedChannelTable()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, partners);
    CLocalDevice dev;
    // The link flag is off here, so linkedChannel depends only on the mode byte and not on whether
    // linking is on.
    setLinkState(dev, 0, mode);
    for (int ch = 0; ch < 6; ++ch)
        QCOMPARE(dev.linkedChannel(ch), partners[ch]);
}

void TestLocalDevice::linkedCopy_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("ch");
    // A partner of -1 means that every output other than ch must keep its defaults.
    QTest::addColumn<int>("partner");   // -1: nobody else written
    QTest::newRow("mode 0, 1 -> 3") << 0 << 1 << 3;
    QTest::newRow("mode 0, 2 -> 0") << 0 << 2 << 0;
    QTest::newRow("mode 1, 0 -> 3") << 1 << 0 << 3;
    QTest::newRow("mode 1, 3 -> 0") << 1 << 3 << 0;
    QTest::newRow("mode 1, 2 -> 5") << 1 << 2 << 5;
    QTest::newRow("mode 1, 4 none") << 1 << 4 << -1;
    QTest::newRow("mode 7, 1 none") << 7 << 1 << -1;
}

// With the output link on, every linked setter writes the partner silently
// after its own notification; mute and source never follow.
void TestLocalDevice::linkedCopy()
{
    QFETCH(int, mode);
    QFETCH(int, ch);
    QFETCH(int, partner);

    CLocalDevice dev;
    setLinkState(dev, 1, mode);
    QCOMPARE(dev.outLink(), 1);
    RecordingObserver obs;
    // The observer is registered after setLinkState, so only the nineteen setters below are
    // recorded.
    dev.addDispWidget(&obs);

    dev.setOutGain(ch, 60);
    dev.setOutPhase(ch, 1);
    dev.setOutDelay(ch, 123);
    dev.setOutHPFSlope(ch, 4);
    dev.setOutLPFSlope(ch, 5);
    // The HPF is set before the LPF, so 50 sits under the default LPF of 394 and 300 then sits
    // above 50; neither clamp changes these values.
    dev.setOutHPFFreq(ch, 50);
    dev.setOutLPFFreq(ch, 300);
    // Band 1 keeps its default type 2, so 111 is stored unclamped on both outputs.
    dev.setOutEQFreq(ch, 1, 111);
    dev.setOutEQGain(ch, 1, 150);
    dev.setOutEQQ(ch, 1, 44);
    dev.setOutEQBypass(ch, 1, 1);
    dev.setOutEQType(ch, 2, 1);
    dev.setOutLimitThr(ch, 3);
    dev.setOutLimitAtt(ch, 4);
    dev.setOutLimitHold(ch, 5);
    dev.setOutLimitRel(ch, 6);
    dev.setOutChName(ch, 9);
    dev.setOutMute(ch, 1);
    dev.setOutSource(ch, 2);

    // One notification per setter, for the output itself only.
    QCOMPARE(obs.calls.size(), 19);
    QCOMPARE(obs.calls[0], Call(8, ch, 0));
    // Codes 15 to 19 are the EQ notifications, whose arg1 is the band, so they are skipped; for
    // example setOutEQFreq(ch, 1, 111) records (15, 1, 0).
    for (const Call &c : obs.calls) {
        const int code = std::get<0>(c);
        if (code < 15 || code > 19)
            QCOMPARE(std::get<1>(c), ch);
    }

    for (int other = 0; other < 6; ++other) {
        if (other == ch)
            continue;
        if (other == partner) {
            QCOMPARE(dev.outGain(other), 60);
            QCOMPARE(dev.outPhase(other), 1);
            QCOMPARE(dev.outDelay(other), 123);
            QCOMPARE(dev.outHPFSlope(other), 4);
            QCOMPARE(dev.outLPFSlope(other), 5);
            QCOMPARE(dev.outHPFFreq(other), 50);
            QCOMPARE(dev.outLPFFreq(other), 300);
            QCOMPARE(dev.outEQFreq(other, 1), 111);
            QCOMPARE(dev.outEQGain(other, 1), 150);
            QCOMPARE(dev.outEQQ(other, 1), 44);
            QCOMPARE(dev.outEQBypass(other, 1), 1);
            QCOMPARE(dev.outEQType(other, 2), 1);
            QCOMPARE(dev.outLimitThr(other), 3);
            QCOMPARE(dev.outLimitAtt(other), 4);
            QCOMPARE(dev.outLimitHold(other), 5);
            QCOMPARE(dev.outLimitRel(other), 6);
            QCOMPARE(dev.outChName(other), 9);
            // Mute and source are the two settings that are not copied, so the partner keeps its
            // defaults of 0.
            QCOMPARE(dev.outMute(other), 0);
            QCOMPARE(dev.outSource(other), 0);
        } else {
            // The checks here are a spot sample of four fields that must stay at their defaults.
            QCOMPARE(dev.outGain(other), 80);
            QCOMPARE(dev.outDelay(other), 0);
            QCOMPARE(dev.outEQFreq(other, 1), 238);
            QCOMPARE(dev.outChName(other), 0);
        }
    }
}

// The partner receives the value as clamped for the output itself, and its
// own constraints are not applied.
void TestLocalDevice::linkedCopyTakesClampedValue()
{
    CLocalDevice dev;
    // Mode 0 pairs output 1 with 3, and the link is then turned off so that each output can be
    // given its own LPF.
    setLinkState(dev, 1, 0);
    dev.setOutLink(0);
    dev.setOutLPFFreq(3, 100);      // partner's own lpf is lower
    dev.setOutLPFFreq(1, 200);
    dev.setOutLink(1);

    // Output 1 clamps 300 down to its own LPF of 200, and output 3 receives 200 even though that
    // exceeds its LPF of 100.
    dev.setOutHPFFreq(1, 300);
    QCOMPARE(dev.outHPFFreq(1), 200);
    QCOMPARE(dev.outHPFFreq(3), 200);  // above the partner's lpf of 100

    dev.setOutLink(0);
    // While the link is off, band 0 of output 3 is made type 2 with frequency 50, a value that
    // type 0 would not allow.
    dev.setOutEQType(3, 0, 2);
    dev.setOutEQFreq(3, 0, 50);
    dev.setOutLink(1);
    dev.setOutEQType(1, 0, 0);          // high shelf: both clamp their own freq
    QCOMPARE(dev.outEQFreq(1, 0), 238);
    QCOMPARE(dev.outEQType(3, 0), 0);
    QCOMPARE(dev.outEQFreq(3, 0), 238);

    dev.setOutEQFreq(1, 0, 100);        // clamped for output 1, copied as 238
    QCOMPARE(dev.outEQFreq(3, 0), 238);
}

// The observer reads the partner's frequency from inside the notification, so seeing 300 proves
// the partner is written before observers are told.
void TestLocalDevice::eqPointNotifiesAfterPartner()
{
    CLocalDevice dev;
    setLinkState(dev, 1, 0);
    RecordingObserver obs;
    int partnerFreqSeen = -1;
    obs.onRefresh = [&](int cmd, int, int) {
        if (cmd == CommandCode::OutEQPoint)
            partnerFreqSeen = dev.outEQFreq(2, 4);
    };
    dev.addDispWidget(&obs);
    dev.setOutEQPoint(0, 4, 300, 200, 90);
    QCOMPARE(obs.calls, QList<Call>{Call(39, 4, 0)});
    QCOMPARE(partnerFreqSeen, 300);
    QCOMPARE(dev.outEQGain(2, 4), 200);
    QCOMPARE(dev.outEQQ(2, 4), 90);

    // Mode 7 has no partners, so output 2's band 1 keeps its default of 238.
    setLinkState(dev, 1, 7);
    obs.calls.clear();
    dev.setOutEQPoint(0, 1, 10, 20, 30);
    QCOMPARE(obs.calls, QList<Call>{Call(39, 1, 0)});
    QCOMPARE(dev.outEQFreq(2, 1), 238);
}

void TestLocalDevice::observerList()
{
    CLocalDevice dev;
    RecordingObserver a, b, stranger;
    // The null registration produces no callback, the duplicate registration of a is called twice
    // in registration order, and removing an observer that was never added has no effect.
    dev.addDispWidget(nullptr);
    dev.addDispWidget(&a);
    dev.addDispWidget(&b);
    dev.addDispWidget(&a);
    dev.removeDispWidget(&stranger);

    QList<char> order;
    a.onRefresh = [&](int, int, int) { order.append('a'); };
    b.onRefresh = [&](int, int, int) { order.append('b'); };
    dev.notifyRefresh(0, 0, 0);
    QCOMPARE(order, (QList<char>{'a', 'b', 'a'}));

    // Each registration receives the tick and enable broadcasts, so a counts two ticks and records
    // enable 0 twice.
    dev.notifyTimeOut();
    dev.notifyEnable(0);
    QCOMPARE(a.ticks, 2);
    QCOMPARE(b.ticks, 1);
    QCOMPARE(a.enables, (QList<int>{0, 0}));

    // One removeDispWidget call drops both of a's registrations, so a.calls stays at the two
    // entries from the first broadcast.
    dev.removeDispWidget(&a);
    dev.notifyRefresh(1, 2, 3);
    // Setting onRefresh does not stop calls from being recorded.
    QCOMPARE(a.calls.size(), 2);
    QCOMPARE(b.calls.last(), Call(1, 2, 3));
}

// An observer that unregisters itself or a later one inside a broadcast
// leaves the broadcast running over those still registered.
void TestLocalDevice::observerRemovedDuringBroadcast()
{
    CLocalDevice dev;
    RecordingObserver a, b, c;
    // During the broadcast, a removes itself and the not-yet-called b; b is skipped and c is still
    // reached.
    a.onRefresh = [&](int, int, int) { dev.removeDispWidget(&a); dev.removeDispWidget(&b); };
    dev.addDispWidget(&a);
    dev.addDispWidget(&b);
    dev.addDispWidget(&c);
    dev.notifyRefresh(8, 0, 0);
    QCOMPARE(a.calls.size(), 1);
    QCOMPARE(b.calls.size(), 0);
    QCOMPARE(c.calls.size(), 1);

    dev.notifyRefresh(8, 1, 0);
    QCOMPARE(a.calls.size(), 1);
    QCOMPARE(c.calls.size(), 2);
}

void TestLocalDevice::observerSeesNewValue()
{
    CLocalDevice dev;
    RecordingObserver obs;
    int seen = -1;
    // arg1 of the delay notification is the output index (2), which lets the callback read the new
    // value 222 back.
    obs.onRefresh = [&](int, int arg1, int) { seen = dev.outDelay(arg1); };
    dev.addDispWidget(&obs);
    dev.setOutDelay(2, 222);
    QCOMPARE(seen, 222);
}

// This generates a main() that creates no Qt application object. The .moc include is required
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestLocalDevice)
#include "tst_localdevice.moc"
