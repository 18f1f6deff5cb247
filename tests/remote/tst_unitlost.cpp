// A unit that stops answering while connected: a failed message alone
// stays silent; level requests and parameter messages that go unanswered
// in a row take the device offline, and the unit can be connected again.
#include "RemoteRig.h"

using Call = RecordingObserver::Call;
namespace CC = CommandCode;

namespace {

int countOf(const QList<Call> &calls, int cmd)
{
    int n = 0;
    for (const Call &c : calls)
        n += std::get<0>(c) == cmd;
    return n;
}

// Failed messages at the end of the protocol's reports, in a row.
int trailingFailures(const MessageLog &log)
{
    const QList<ProtocolMessage> all = log.all();
    int n = 0;
    for (auto it = all.crbegin(); it != all.crend() && it->failed; ++it)
        ++n;
    return n;
}

} // namespace

class TestUnitLost : public QObject
{
    Q_OBJECT

private slots:
    void unansweredInARow_data();
    void unansweredInARow();
};

void TestUnitLost::unansweredInARow_data()
{
    // One letter per message, sent and settled one after another: L a level
    // request, P a parameter message (an output gain), G a point the graph
    // sends while dragged; capitals go unanswered, small letters are
    // answered.
    QTest::addColumn<QString>("messages");
    QTest::addColumn<bool>("lost");
    // A long job (a program transfer) holds the level poll off meanwhile.
    QTest::addColumn<bool>("jobHoldsPoll");
    QTest::newRow("one parameter message") << "P" << false << false;
    QTest::newRow("one level request") << "L" << false << false;
    QTest::newRow("two level requests") << "LL" << false << false;
    QTest::newRow("three level requests") << "LLL" << true << false;
    QTest::newRow("answer between") << "LLlLL" << false << false;
    QTest::newRow("parameter answered between") << "LLpLL" << false << false;
    QTest::newRow("parameter messages and level requests") << "PLP" << true << false;
    QTest::newRow("answered, then three level requests") << "lpLLL" << true << false;
    QTest::newRow("three graph points") << "GGG" << true << false;
    QTest::newRow("graph point between level requests") << "LGL" << true << false;
    QTest::newRow("graph point answered between") << "LLgLL" << false << false;
    QTest::newRow("three parameter messages during a job") << "PPP" << false << true;
    QTest::newRow("three graph points during a job") << "GGG" << false << true;
}

void TestUnitLost::unansweredInARow()
{
    QFETCH(QString, messages);
    QFETCH(bool, lost);
    QFETCH(bool, jobHoldsPoll);

    RemoteRig rig;
    // Answers arrive within the full waits; only unanswered ones run out.
    ProtocolFrame::setWaitScale(1.0);
    rig.emu.setKeepLive(true);
    rig.emu.setLevels(bytesOf({3, 4, 5, 6, 7, 1, 2, 3}));
    QVERIFY(rig.connectUnit());
    QVERIFY(rig.dev.isLevelPollEnabled());
    rig.dev.setOutDelay(2, 123);
    QVERIFY(rig.settle());
    rig.clearLogs();
    const int gainBefore = rig.dev.outGain(1);
    if (jobHoldsPoll)
        rig.dev.setLevelPollEnabled(0);

    int gain = 40;
    int unanswered = 0;
    for (const QChar c : messages) {
        const bool answered = c.isLower();
        rig.emu.setAnswering(answered);
        if (c.toUpper() == QLatin1Char('L'))
            rig.dev.requestLevels();
        else if (c.toUpper() == QLatin1Char('G'))
            rig.dev.sendOutEQPoint(2, 1, 300, 130, 20);
        else
            rig.dev.setOutGain(1, ++gain);
        QVERIFY(rig.settle());
        unanswered = answered ? 0 : unanswered + 1;
    }
    QCOMPARE(trailingFailures(rig.log), unanswered);

    // The image keeps whatever was set, lost or not.
    const bool gainSet = messages.contains(QLatin1Char('p'), Qt::CaseInsensitive);
    QCOMPARE(rig.dev.outGain(1), gainSet ? gain : gainBefore);
    QCOMPARE(rig.dev.outDelay(2), 123);
    QVERIFY(rig.obs.enables.isEmpty());
    if (!lost) {
        QVERIFY(rig.dev.isConnected());
        QCOMPARE(rig.dev.isLevelPollEnabled(), !jobHoldsPoll);
        QCOMPARE(countOf(rig.obs.calls, CC::Disconnect), 0);
        QVERIFY(rig.status.texts.isEmpty());
        return;
    }

    QCOMPARE(unanswered, CRemoteDevice::LostAfterUnanswered);
    QVERIFY(!rig.dev.isConnected());
    QVERIFY(!rig.dev.isLevelPollEnabled());
    QCOMPARE(countOf(rig.obs.calls, CC::Disconnect), 1);
    QCOMPARE(rig.obs.calls.last(), Call(CC::Disconnect, 0, 0));
    QCOMPARE(rig.status.texts, QStringList{"Device Connection Lost!"});
    QCOMPARE(rig.emu.requestCount(CC::Disconnect), 0);

    // Offline now: nothing more goes to the line.
    rig.emu.clearLog();
    rig.dev.requestLevels();
    rig.dev.setOutGain(1, 70);
    QVERIFY(rig.settle());
    QCOMPARE(rig.emu.requestCount(), 0);
    QCOMPARE(rig.dev.outGain(1), 70);

    // Back again: it connects as usual, and the count starts afresh.
    rig.emu.setAnswering(true);
    QVERIFY(rig.connectUnit());
    QVERIFY(rig.dev.isLevelPollEnabled());
    rig.emu.setAnswering(false);
    rig.dev.requestLevels();
    QVERIFY(rig.settle());
    QCOMPARE(trailingFailures(rig.log), 1);
    QVERIFY(rig.dev.isConnected());
    QVERIFY(rig.status.texts.isEmpty());
    rig.emu.setAnswering(true);
    rig.dev.requestLevels();
    QVERIFY(rig.settle());
    QCOMPARE(rig.dev.outLevel(0), 5);
}

QTEST_GUILESS_MAIN(TestUnitLost)
#include "tst_unitlost.moc"
