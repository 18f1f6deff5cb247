/*
 * Tests the serial protocol layer against emulated units on the serial port: frame building and
 * checksums, the byte-by-byte reply parser, reply reading with its scaled wait, and the worker
 * thread of CProtocol with retries, job chains, handlers and message ownership. For every test,
 * init provides two CUnitEmulator instances routed to port numbers Port and Port + 1, a
 * CWinSerialPort opened on Port, and a Recorder. Only tests that call startProtocol build a
 * CProtocol and register the Recorder, so the frame and parser tests drive ProtocolFrame directly.
 * Reports flow from the worker thread into the Recorder; the test thread polls count() and then
 * reads the copies with all(). cleanup tears down in a fixed order and requires
 * liveProtocolMessages() to be back at the count taken in init, so each test must leave every
 * message it made freed.
 */
#include "CProtocol.h"
#include "CUnitEmulator.h"
#include "CWinSerialPort.h"
#include "CommandCode.h"
#include "IProtocolEvent.h"
#include "ProtocolFrame.h"
#include "ProtocolMessage.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using Fault = CUnitEmulator::Fault;
// Registers Fault as a metatype so that data functions can use it as a column type through
// addColumn<Fault>.
Q_DECLARE_METATYPE(CUnitEmulator::Fault)

namespace {

// Port number shared by m_port and m_emu. Port + 1 is routed to m_emu2, and only
// portClosedAndRenumberedWhileSending switches the port to it.
constexpr int Port = 1;
// Milliseconds that any QTRY wait, emulator wait or protocol wait may take before the test fails.
// Passing tests return as soon as their condition holds, so the large value only costs time on
// failure.
constexpr int Timeout = 20000;

// Each int is truncated to a char, so rows can write 0xF1 and similar values without casts. An
// empty list gives an empty array.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// The message comes from newProtocolMessage and counts in liveProtocolMessages() until it is
// freed. data is copied into m->data and len is set to its size, so data must fit that array.
// Tests that need an inconsistent len or address overwrite them afterwards. With release false the
// protocol keeps the message after reporting it (ownedMessageNotReleased), and its owner must free
// it.
ProtocolMessage *makeMessage(quint8 cmd, const QByteArray &data, quint8 replyLen, quint32 waitMs,
                             quint8 tries, bool release = true)
{
    ProtocolMessage *m = newProtocolMessage();
    m->cmd = cmd;
    m->addr = 1;
    m->len = quint8(data.size());
    memcpy(m->data, data.constData(), size_t(data.size()));
    m->replyLen = replyLen;
    m->waitMs = waitMs;
    m->tries = tries;
    m->releaseWhenDone = release;
    return m;
}

// Job head with the given members chained behind it in order.
ProtocolMessage *makeJob(quint8 code, quint8 runs, bool restart, const QList<ProtocolMessage *> &members)
{
    // The head carries no data and expects no reply. Its tries field holds the number of runs
    // (chainRuns, headWithZeroRunsFails), and restartOnFail decides whether a later run follows a
    // failed member (chainWithoutRestart).
    ProtocolMessage *head = makeMessage(code, {}, 0, 1000, runs);
    head->restartOnFail = restart;
    ProtocolMessage *prev = head;
    for (ProtocolMessage *m : members) {
        // Members are set not to release on their own. handlerTwiceReleasedOnce nevertheless
        // expects the live count back at its start once the head has been reported, so the chain
        // goes as one.
        m->releaseWhenDone = false;
        prev->next = m;
        prev = m;
    }
    // Only the head is returned; the members are reachable only through next.
    return head;
}

// Reads a block of program 0: the data holds program 0, then the block number. The 18-byte reply
// echoes both numbers and then carries the block's bytes, as chainRuns checks. The message is not
// released on its own because it is meant to be a job member.
ProtocolMessage *readBlock(int block, quint8 tries)
{
    return makeMessage(CommandCode::ReadProgBlock, bytes({0, block}), 18, 100, tries, false);
}

// Content of program 0 in the emulator. Each byte depends on its block and position and is masked
// to seven bits, which keeps it below 0x80, a value writeFrameRefuses shows frames cannot carry in
// data. Example: block 9, byte 5 gives 149 & 0x7F = 21.
quint8 pattern(int block, int i)
{
    return quint8((block * 16 + i) & 0x7F);
}

// Records every report, copying what it needs inside the call.
class Recorder : public IProtocolEvent
{
public:
    struct Report
    {
        // Kept only to compare identities in handlerTwiceReleasedOnce. After the call it may point
        // at freed memory, and it is never dereferenced here.
        const ProtocolMessage *msg;
        quint8 cmd;
        bool failed;
        // Copied inside the call, because the message may be freed (ownedMessageFreedInReport) or
        // released by the protocol once the handlers return.
        QByteArray data;
        // Left empty for failed messages, so a comparison of reply only means something on
        // success.
        QByteArray reply;
        bool unconfirmed;
    };

    // Runs on the protocol's worker thread. The report is stored under the lock, then the hook
    // runs, and only then does reported go up. So once count() reaches n, the n-th report is in
    // all() and its hook has returned.
    void onProtocolEvent(ProtocolMessage *m) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            reports.append({m, m->cmd, m->failed, QByteArray(reinterpret_cast<const char *>(m->data), m->len),
                            m->failed ? QByteArray()
                                      : QByteArray(reinterpret_cast<const char *>(m->reply), m->replyLen),
                            m->unconfirmed});
        }
        // Hooks may block the worker (noAnswerUsesEveryAttempt,
        // portClosedAndRenumberedWhileSending), queue new messages or free the message. All of
        // this happens after the copy above.
        if (hook)
            hook(m);
        ++reported;
    }

    // Returns a copy taken under the lock, so the test thread can iterate over it while the worker
    // keeps appending.
    QList<Report> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }

    // Atomic, so QTRY loops on the test thread can poll it without taking the mutex.
    int count() { return reported.load(); }

    // Tests set it before sending anything, or clear it after wait(). The worker reads it without
    // a lock.
    std::function<void(ProtocolMessage *)> hook;
    std::atomic<int> reported {0};

private:
    std::mutex mutex;
    QList<Report> reports;
};

// "0-3 4x s": blocks 0 to 3 read, block 4 failed, 's' the state request.
QStringList expandSequence(const QString &spec)
{
    QStringList out;
    // Tokens are separated by spaces; a trailing 'x' marks the member as failed.
    for (const QString &tok : spec.split(' ', Qt::SkipEmptyParts)) {
        const bool failed = tok.endsWith('x');
        const QString body = failed ? tok.chopped(1) : tok;
        const QStringList range = body.split('-');
        // Named tokens are checked before the numbers are read, because toInt on "s" would give 0
        // and turn it into block 0.
        if (body == "s" || body == "head") {
            out << body + (failed ? "x" : "");
            continue;
        }
        // A single number gives from == to, so "9x" yields just "9x". Example: "0-3 4x s" yields
        // 0, 1, 2, 3, 4x, s.
        const int from = range.first().toInt();
        const int to = range.last().toInt();
        for (int b = from; b <= to; ++b)
            out << QString::number(b) + (failed ? "x" : "");
    }
    return out;
}

} // namespace

// Each slot named X_data supplies rows for the slot X. QtTest runs init before and cleanup after
// every row.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void waitScaleStartsAtOne();

    // Frames
    void checksum_data();
    void checksum();
    void frameExamples_data();
    void frameExamples();
    void writeFrameRefuses_data();
    void writeFrameRefuses();
    void writeFrameWithoutOpenPort();

    // Reply parser
    void parser_data();
    void parser();
    void readReplyTakesFirstOfTwo();
    void readReplySkipsNoiseAndFlushesTail();
    void readReplyWaitsItsTime_data();
    void readReplyWaitsItsTime();
    void lostAndHeldRequests_data();
    void lostAndHeldRequests();

    // Protocol thread over the pseudo-terminal
    void answeredAtAttempt_data();
    void answeredAtAttempt();
    void noAnswerUsesEveryAttempt();
    void replyAfterAnUnansweredRequest_data();
    void replyAfterAnUnansweredRequest();
    void lateAnswerNotTaken_data();
    void lateAnswerNotTaken();
    void staleReplyDrainedBeforeSending_data();
    void staleReplyDrainedBeforeSending();
    void closedPortFailsAtOnce_data();
    void closedPortFailsAtOnce();
    void zeroTriesSendsNothing();
    void chainWithoutRestart();
    void chainRuns_data();
    void chainRuns();
    void headWithZeroRunsFails();
    void queuedWhileWorkerEnds();
    void queuedFromHandler();
    void queuedDuringJobSentAfterHead();
    void handlerTwiceReleasedOnce();
    void ownedMessageNotReleased();
    void ownedMessageFreedInReport();
    void removeHandlerRemovesEveryRegistration();
    void destructorWaitsForWorker();
    void portClosedAndRenumberedWhileSending();

private:
    // Kept apart from init so that tests can prepare the emulator or the port before the worker
    // exists, and so that the frame and parser tests run with no protocol at all.
    void startProtocol();
    QByteArray writeAndCapture(ProtocolMessage *m, bool *ok);

    std::unique_ptr<CUnitEmulator> m_emu;
    std::unique_ptr<CUnitEmulator> m_emu2;
    std::unique_ptr<CWinSerialPort> m_port;
    std::unique_ptr<Recorder> m_rec;
    std::unique_ptr<CProtocol> m_protocol;
    // liveProtocolMessages() as taken in init, before the test made any message; cleanup compares
    // against it.
    int m_liveAtStart = 0;
    // The wait scale as the program found it, before init or any test changed it.
    double m_scaleAtStart = 0;
};

// Before anything in this program has set it.
void TestProtocol::initTestCase()
{
    // initTestCase runs once, before the first init resets the scale to 1.0. Reading it here is
    // the only way to see its initial value.
    m_scaleAtStart = ProtocolFrame::waitScale();
}

void TestProtocol::waitScaleStartsAtOne()
{
    // QCOMPARE on doubles compares fuzzily, which is exact enough for 1.0.
    QCOMPARE(m_scaleAtStart, 1.0);
}

void TestProtocol::init()
{
    // Reset first, so that a scale left behind by a failed test cannot slow or speed up this one.
    ProtocolFrame::setWaitScale(1.0);
    m_liveAtStart = liveProtocolMessages();
    m_emu = std::make_unique<CUnitEmulator>();
    m_emu2 = std::make_unique<CUnitEmulator>();
    QVERIFY(m_emu->isValid());
    QVERIFY(m_emu2->isValid());
    // Routes port numbers to emulators: opening Port talks to m_emu, and opening Port + 1 talks to
    // m_emu2.
    CUnitEmulator::routePorts({{Port, m_emu.get()}, {Port + 1, m_emu2.get()}});
    m_emu->setLockType(3);
    m_emu->setInLink(1);
    // The record is zero-initialised, every block is filled with pattern, and the whole record is
    // stored as program 0, which readBlock reads back in chainRuns.
    ProgramRecord rec {};
    for (int b = 0; b < Limits::BlocksPerProgram; ++b)
        for (int i = 0; i < Limits::BlockSize; ++i)
            rec.blocks[b].bytes[i] = pattern(b, i);
    m_emu->setProgram(0, rec);

    m_port = std::make_unique<CWinSerialPort>();
    m_port->setPort(Port);
    // Every test starts with the port open; tests about closed ports close it themselves.
    QVERIFY(m_port->open());
    // The Recorder exists from here on, but only startProtocol registers it with a protocol.
    m_rec = std::make_unique<Recorder>();
}

void TestProtocol::startProtocol()
{
    m_protocol = std::make_unique<CProtocol>();
    m_protocol->setSerialPort(m_port.get());
    // Registers m_rec once; handlerTwiceReleasedOnce and removeHandlerRemovesEveryRegistration add
    // further registrations.
    m_protocol->addEventHandler(m_rec.get());
}

void TestProtocol::cleanup()
{
    // The protocol goes first. destructorWaitsForWorker shows that destroying it finishes every
    // queued message, reporting to m_rec and writing to m_port, so both must still exist at that
    // moment.
    m_protocol.reset();
    m_rec.reset();
    m_port.reset();
    // Routes are cleared before the emulators are destroyed, so that no port number still points
    // at a destroyed emulator.
    CUnitEmulator::clearRoutes();
    m_emu.reset();
    m_emu2.reset();
    ProtocolFrame::setWaitScale(1.0);
    // The leak check: every message the test made must be freed by now, whether by the protocol or
    // by the test.
    QCOMPARE(liveProtocolMessages(), m_liveAtStart);
}

// ---------------------------------------------------------------- frames

void TestProtocol::checksum_data()
{
    QTest::addColumn<int>("addr");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("sum");
    // 0x21 + 0x4A + address 1 + command 1 + length 0 = 109 = 0x6D.
    QTest::newRow("probe") << 1 << 1 << QByteArray() << 0x6D;
    // 0x21 + 0x4A + 1 + 35 + 0 = 143 = 0x8F, and the low seven bits leave 0x0F.
    QTest::newRow("levels") << 1 << 35 << QByteArray() << 0x0F;
    // 0x21 + 0x4A + 1 + 10 + length 3 + 0 + 1 + 0x48 = 194 = 0xC2, and the low seven bits leave
    // 0x42.
    QTest::newRow("delay 200") << 1 << 10 << bytes({0, 1, 0x48}) << 0x42;
    // 0x21+0x4A+1+0x1A+0x12 + 18*0x7F = 2438; mod 256 = 134; low seven bits 6.
    QTest::newRow("sum above 256") << 1 << 26 << QByteArray(18, 0x7F) << 0x06;
    // 0x21+0x4A+0x7F+0x7F+0 = 361; mod 256 = 105 = 0x69, below 0x80 already.
    QTest::newRow("address and command 127") << 0x7F << 0x7F << QByteArray() << 0x69;
}

void TestProtocol::checksum()
{
    QFETCH(int, addr);
    QFETCH(int, cmd);
    QFETCH(QByteArray, data);
    QFETCH(int, sum);
    // The pure function is checked first, then the same sum as it appears in a written frame.
    QCOMPARE(int(ProtocolFrame::checksum(quint8(addr), quint8(cmd), quint8(data.size()),
                                         reinterpret_cast<const quint8 *>(data.constData()))),
             sum);
    // The frame written on the line carries the same sum before its end byte.
    std::unique_ptr<ProtocolMessage, void (*)(ProtocolMessage *)> m(
        makeMessage(quint8(cmd), data, 0, 0, 1), freeMessageChain);
    // The address is set after construction because makeMessage always uses 1. The unique_ptr's
    // deleter frees the message even when a QVERIFY below returns early, which keeps the leak
    // check in cleanup from failing for an unrelated reason.
    m->addr = quint8(addr);
    QVERIFY(ProtocolFrame::writeFrame(m_port.get(), m.get()));
    // A frame is its data plus eight bytes: the start byte, two fixed bytes, address, command,
    // length, and after the data the checksum and the end byte.
    QVERIFY(m_emu->waitForReceived(data.size() + 8));
    const QByteArray line = m_emu->received();
    // The checksum is the second-to-last byte, just before the end byte.
    QCOMPARE(int(quint8(line.at(line.size() - 2))), sum);
}

void TestProtocol::frameExamples_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");
    // The probe frame spelled out: start 0xF1, the fixed 0x21 0x4A, address 1, command 1, length
    // 0, sum 0x6D, end 0xF7.
    QTest::newRow("probe") << 1 << QByteArray() << bytes({0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7});
    QTest::newRow("meter levels") << 35 << QByteArray() << bytes({0xF1, 0x21, 0x4A, 0x01, 0x23, 0x00, 0x0F, 0xF7});
    QTest::newRow("output delay 200 on output 0")
        << 10 << bytes({0x00, 0x01, 0x48})
        << bytes({0xF1, 0x21, 0x4A, 0x01, 0x0A, 0x03, 0x00, 0x01, 0x48, 0x42, 0xF7});
}

void TestProtocol::frameExamples()
{
    QFETCH(int, cmd);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);
    ProtocolMessage *m = makeMessage(quint8(cmd), data, 0, 0, 1);
    // Bytes past len are not sent.
    m->data[m->len] = 0x7E;
    QVERIFY(ProtocolFrame::writeFrame(m_port.get(), m));
    // Freed before the line is checked, so writeFrame must not rely on the message after it
    // returns.
    freeMessageChain(m);
    QVERIFY(m_emu->waitForReceived(frame.size()));
    QCOMPARE(m_emu->received(), frame);
    // The unit takes it as a well-formed request.
    QVERIFY(m_emu->waitForRequests(1, Timeout, cmd));
    QCOMPARE(m_emu->badFrames(), 0);
    // And the reply to the probe is the frame the searcher waits for.
    if (cmd == CommandCode::Probe)
        QCOMPARE(CUnitEmulator::replyFrame(1, 1, {}), bytes({0xF7, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF1}));
}

void TestProtocol::writeFrameRefuses_data()
{
    QTest::addColumn<int>("addr");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("replyLen");
    // The array holds 32 bytes, so the copy in makeMessage stays in bounds; the test then
    // overwrites len with 33, one more than the data.
    QTest::newRow("len 33") << 1 << 26 << QByteArray(32, 1) << 33 << 0;
    QTest::newRow("len 255") << 1 << 26 << QByteArray(32, 1) << 255 << 0;
    // The parser accepts a 33-byte reply ("33 data bytes"), and the test expects 34 to be refused
    // before anything is sent.
    QTest::newRow("replyLen 34") << 1 << 27 << bytes({0, 1}) << 2 << 34;
    QTest::newRow("start byte in data") << 1 << 30 << bytes({1, 0xF1, 2}) << 3 << 0;
    QTest::newRow("end byte in data") << 1 << 30 << bytes({1, 0xF7, 2}) << 3 << 0;
    QTest::newRow("0x80 in data") << 1 << 10 << bytes({0, 0x80, 0}) << 3 << 0;
    // Only the twentieth byte is high, so writeFrame must check the data all the way to len rather
    // than just a prefix.
    QTest::newRow("last data byte high") << 1 << 40 << QByteArray(19, 'a') + char(0xFF) << 20 << 0;
    QTest::newRow("address 0x80") << 0x80 << 1 << QByteArray() << 0 << 0;
    QTest::newRow("command 0xF7") << 1 << 0xF7 << QByteArray() << 0 << 0;
}

void TestProtocol::writeFrameRefuses()
{
    QFETCH(int, addr);
    QFETCH(int, cmd);
    QFETCH(QByteArray, data);
    QFETCH(int, len);
    QFETCH(int, replyLen);
    ProtocolMessage *bad = makeMessage(quint8(cmd), data, quint8(replyLen), 0, 1);
    bad->addr = quint8(addr);
    // The len from the row replaces the one makeMessage derived from data.size().
    bad->len = quint8(len);
    QVERIFY(!ProtocolFrame::writeFrame(m_port.get(), bad));
    freeMessageChain(bad);

    // Nothing of the refused frame reached the line: the next frame is all
    // the unit ever sees.
    ProtocolMessage *probe = makeMessage(CommandCode::Probe, {}, 0, 0, 1);
    // This probe is written only after the refusal, so any byte of the refused frame would appear
    // ahead of it in received().
    QVERIFY(ProtocolFrame::writeFrame(m_port.get(), probe));
    freeMessageChain(probe);
    const QByteArray expected = bytes({0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7});
    QVERIFY(m_emu->waitForReceived(expected.size()));
    QCOMPARE(m_emu->received(), expected);
}

void TestProtocol::writeFrameWithoutOpenPort()
{
    ProtocolMessage *m = makeMessage(CommandCode::Probe, {}, 0, 0, 1);
    // Each of the three refusals must happen before anything is written; the empty log at the end
    // shows that none reached the emulator.
    QVERIFY(!ProtocolFrame::writeFrame(nullptr, m));
    QVERIFY(!ProtocolFrame::writeFrame(m_port.get(), nullptr));
    m_port->close();
    QVERIFY(!ProtocolFrame::writeFrame(m_port.get(), m));
    freeMessageChain(m);
    QVERIFY(m_emu->received().isEmpty());
}

// ---------------------------------------------------------------- parser

void TestProtocol::parser_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("replyLen");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QByteArray>("reply");

    // The same bytes that frameExamples shows replyFrame(1, 1, {}) builds.
    const QByteArray probe = bytes({0xF7, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF1});
    const QByteArray stateData = bytes({3, 1, 0, 0});
    const QByteArray state = CUnitEmulator::replyFrame(1, 2, stateData);
    // A second state reply with different data, so that rows can tell which of the two frames was
    // taken.
    const QByteArray otherState = CUnitEmulator::replyFrame(1, 2, bytes({4, 0, 0, 0}));

    QTest::newRow("probe reply, no data") << probe << 1 << 0 << true << QByteArray();
    QTest::newRow("reply with data") << state << 2 << 4 << true << stateData;
    QTest::newRow("33 data bytes")
        << CUnitEmulator::replyFrame(1, 27, QByteArray(33, 0x11)) << 27 << 33 << true << QByteArray(33, 0x11);
    // The noise includes a request-style 0xF1 and fixed bytes followed by 0x7F. The test expects
    // none of it to be taken as the start of a reply.
    QTest::newRow("noise before") << bytes({0x00, 0x55, 0xF1, 0x21, 0x4A, 0x7F}) + state << 2 << 4 << true
                                  << stateData;
    // A 0x55 between every pair of reply bytes still lets the frame complete.
    QTest::newRow("bytes between header bytes")
        << bytes({0xF7, 0x55, 0x21, 0x55, 0x4A, 0x55, 0x01, 0x55, 0x01, 0x55, 0x00, 0x55, 0x6D, 0x55, 0xF1}) << 1
        << 0 << true << QByteArray();
    QTest::newRow("0xF7 restarts in the header") << bytes({0xF7, 0x21, 0x4A, 0x01}) + probe << 1 << 0 << true
                                                 << QByteArray();
    // state.left(8) ends after the first two data bytes. The 0xF7 of otherState starts over, and
    // otherState's data is what gets taken.
    QTest::newRow("0xF7 restarts in the data") << state.left(8) + otherState << 2 << 4 << true
                                               << bytes({4, 0, 0, 0});
    // Everything of the first frame except its end byte, then a whole new frame, whose data wins.
    QTest::newRow("0xF7 restarts before the end byte") << state.left(state.size() - 1) + otherState << 2 << 4
                                                       << true << bytes({4, 0, 0, 0});
    // The frame carries three data bytes where four are asked for.
    QTest::newRow("wrong length") << CUnitEmulator::replyFrame(1, 2, bytes({3, 1, 0})) << 2 << 4 << false
                                  << QByteArray();
    // The frame carries four data bytes where three are asked for; a longer frame is refused
    // rather than cut short.
    QTest::newRow("longer than expected") << state << 2 << 3 << false << QByteArray();
    QTest::newRow("wrong checksum") << bytes({0xF7, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6E, 0xF1}) << 1 << 0 << false
                                    << QByteArray();
    // A wrong sum byte followed by the right one still completes.
    QTest::newRow("wrong checksum, then the right one")
        << bytes({0xF7, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6E, 0x6D, 0xF1}) << 1 << 0 << true << QByteArray();
    // A data byte of 0x80 spoils an otherwise well-formed frame.
    QTest::newRow("high data byte") << CUnitEmulator::replyFrame(1, 2, bytes({3, 0x80, 0, 0})) << 2 << 4 << false
                                    << QByteArray();
    QTest::newRow("other address") << CUnitEmulator::replyFrame(2, 1, {}) << 1 << 0 << false << QByteArray();
    QTest::newRow("other command") << CUnitEmulator::replyFrame(1, 35, QByteArray(8, 0x30)) << 1 << 0 << false
                                   << QByteArray();
    QTest::newRow("other command, then ours") << CUnitEmulator::replyFrame(1, 35, QByteArray(8, 0x30)) + probe
                                              << 1 << 0 << true << QByteArray();
    QTest::newRow("missing end byte") << probe.left(7) << 1 << 0 << false << QByteArray();
    // Seven good bytes followed by bytes that are not the end byte never complete.
    QTest::newRow("noise instead of end byte") << probe.left(7) + bytes({0x55, 0x00, 0x7F}) << 1 << 0 << false
                                               << QByteArray();
    // The probe request itself, as an echo on the line, must never complete as its own reply.
    QTest::newRow("own request echoed") << bytes({0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7}) << 1 << 0
                                        << false << QByteArray();
    // Feeding stops at ParseDone, so the first of two waiting replies is the one taken.
    QTest::newRow("two replies waiting") << state + otherState << 2 << 4 << true << stateData;
    QTest::newRow("nothing") << QByteArray() << 1 << 0 << false << QByteArray();
}

void TestProtocol::parser()
{
    QFETCH(QByteArray, input);
    QFETCH(int, cmd);
    QFETCH(int, replyLen);
    QFETCH(bool, complete);
    QFETCH(QByteArray, reply);

    // Default-initialised, so state starts at the parser's initial state. reply is then filled
    // with 0xEE to expose any byte written past replyLen.
    ProtocolMessage m {};
    m.addr = 1;
    m.cmd = quint8(cmd);
    m.replyLen = quint8(replyLen);
    memset(m.reply, 0xEE, sizeof m.reply);
    // Fed the way a read takes bytes: until the reply is complete.
    for (char c : input) {
        if (m.state == ProtocolFrame::ParseDone)
            break;
        ProtocolFrame::parseReplyByte(&m, quint8(c));
    }
    QCOMPARE(m.state == ProtocolFrame::ParseDone, complete);
    if (complete)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.reply), replyLen), reply);
    // The bytes past replyLen must still hold 0xEE in every row, failed ones such as "longer than
    // expected" included, so the parser never writes beyond the length asked for.
    for (int i = replyLen; i < ProtocolMessage::MaxReply; ++i)
        QCOMPARE(int(m.reply[i]), 0xEE);
}

void TestProtocol::readReplyTakesFirstOfTwo()
{
    // The Double fault makes the emulator put its reply on the line twice.
    m_emu->injectFault(Fault::Double);
    ProtocolMessage *m = makeMessage(CommandCode::GetState, {}, 4, 100, 1);
    QVERIFY(ProtocolFrame::writeFrame(m_port.get(), m));
    QVERIFY(ProtocolFrame::readReply(m_port.get(), m));
    QVERIFY(!m->failed);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m->reply), 4), bytes({3, 1, 0, 0}));
    freeMessageChain(m);
    // The second copy was dropped with the rest.
    QCOMPARE(m_emu->repliesSent(), 1);
    // Nothing is left waiting, so a later request cannot read the stale copy as its own answer.
    QCOMPARE(m_port->bytesWaiting(), 0);
}

void TestProtocol::readReplySkipsNoiseAndFlushesTail()
{
    // Sent ahead of the reply: junk bytes, a stray 0xF1, and a complete levels frame for address 1
    // whose data is eight bytes of 0x30.
    m_emu->setNoise(bytes({0x00, 0x55, 0xF1}) + CUnitEmulator::replyFrame(1, 35, QByteArray(8, 0x30)));
    ProtocolMessage *m = makeMessage(CommandCode::GetLevels, {}, 8, 100, 1);
    // The levels the unit itself answers with. The comparison below shows that they come too late
    // to be taken.
    m_emu->setLevels(bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    m_emu->injectFault(Fault::Double);
    QVERIFY(ProtocolFrame::writeFrame(m_port.get(), m));
    QVERIFY(ProtocolFrame::readReply(m_port.get(), m));
    // The foreign levels frame in the noise carries the same command, so it
    // is taken: the parser only checks the frame, not who sent it.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m->reply), 8), QByteArray(8, 0x30));
    freeMessageChain(m);
    // The unit's own reply and its double were both flushed once the first match was found.
    QCOMPARE(m_port->bytesWaiting(), 0);
}

void TestProtocol::readReplyWaitsItsTime_data()
{
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("leastMs");
    // leastMs is waitMs times scale. In the last row 333 × 0.5 = 166.5, and at least 167 ms is
    // required, so the half millisecond must not be lost.
    QTest::newRow("answered, full scale") << 100 << 1.0 << true << 100;
    QTest::newRow("unanswered, full scale") << 150 << 1.0 << false << 150;
    QTest::newRow("answered, quarter scale") << 400 << 0.25 << true << 100;
    QTest::newRow("unanswered, half scale") << 333 << 0.5 << false << 167;
}

// The reply is read only once the message's wait, scaled, has passed, even
// when it stands on the line at once.
void TestProtocol::readReplyWaitsItsTime()
{
    QFETCH(int, waitMs);
    QFETCH(double, scale);
    QFETCH(bool, answers);
    QFETCH(int, leastMs);
    ProtocolFrame::setWaitScale(scale);
    m_emu->setAnswering(answers);
    ProtocolMessage *m = makeMessage(CommandCode::GetState, {}, 4, quint32(waitMs), 1);
    QVERIFY(ProtocolFrame::writeFrame(m_port.get(), m));
    // Timed in nanoseconds, so that millisecond truncation cannot make a too-short wait pass the
    // bound.
    QElapsedTimer t;
    t.start();
    const bool ok = ProtocolFrame::readReply(m_port.get(), m);
    const qint64 ns = t.nsecsElapsed();
    freeMessageChain(m);
    QCOMPARE(ok, answers);
    // Holds for both answered and unanswered rows, so even a reply already on the line is read
    // only after the full scaled wait.
    QVERIFY2(ns >= qint64(leastMs) * 1000000, qPrintable(QStringLiteral("%1 ns").arg(ns)));
}

void TestProtocol::lostAndHeldRequests_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("releaseOnLock");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("released");
    QTest::newRow("lost") << Fault::Lost << true << false << false << false;
    QTest::newRow("held, released by the next lock") << Fault::Held << true << false << true << true;
    QTest::newRow("held, no release set") << Fault::Held << false << false << true << false;
    QTest::newRow("held, faults cleared") << Fault::Held << true << true << true << false;
}

// A lost lock request changes nothing and gets no answer; a held one locks
// the unit, and its answer stands on the line ahead of the answer to the
// request that releases it, not before.
void TestProtocol::lostAndHeldRequests()
{
    QFETCH(Fault, fault);
    QFETCH(bool, releaseOnLock);
    QFETCH(bool, clear);
    QFETCH(bool, applied);
    QFETCH(bool, released);
    // Scale 0.2 turns the 20 ms waits below into 4 ms each.
    ProtocolFrame::setWaitScale(0.2);
    // The fault is armed for a single request, and only one matching the Lock command.
    m_emu->injectFault(fault, 1, CUnitEmulator::command(CommandCode::Lock));
    // The next Lock request lets a held answer out onto the line ahead of its own.
    if (releaseOnLock)
        m_emu->setReleaseOn(CUnitEmulator::command(CommandCode::Lock));

    // Sends a request, then reads the line for the first lock reply on it.
    auto lockReplyAfter = [this](quint8 cmd, const QByteArray &data, QByteArray *reply) {
        // sent expects no reply, so writing it reads nothing. read is a separate Lock message with
        // replyLen 1, so whichever command went out, only a lock reply on the line completes the
        // read.
        ProtocolMessage *sent = makeMessage(cmd, data, 0, 20, 1);
        ProtocolMessage *read = makeMessage(CommandCode::Lock, {}, 1, 20, 1);
        const bool ok = ProtocolFrame::writeFrame(m_port.get(), sent)
                        && ProtocolFrame::readReply(m_port.get(), read);
        *reply = QByteArray(reinterpret_cast<const char *>(read->reply), 1);
        freeMessageChain(sent);
        freeMessageChain(read);
        return ok;
    };
    QByteArray reply;
    // Fails in every row: a lost request gets no answer, and a held one is not answered yet.
    QVERIFY(!lockReplyAfter(CommandCode::Lock, bytes({2, 'a', 'b', 'c', 'd'}), &reply));
    QCOMPARE(m_emu->requestCount(CommandCode::Lock), 1);
    // When the request was applied, the lock type moves from the 3 set in init to 2, the first
    // data byte sent.
    QCOMPARE(m_emu->lockType(), quint8(applied ? 2 : 3));
    QCOMPARE(m_emu->lostRequests(), fault == Fault::Lost ? 1 : 0);
    QCOMPARE(m_emu->heldReplies(), fault == Fault::Held ? 1 : 0);
    // Clearing discards the held answer too: in "held, faults cleared" it is never released and
    // heldReplies ends at 0.
    if (clear)
        m_emu->clearFaults();

    // A probe releases nothing.
    QVERIFY(!lockReplyAfter(CommandCode::Probe, {}, &reply));
    // The fault is spent: the next lock is taken and answered, after the
    // held answer if it was released.
    QVERIFY(lockReplyAfter(CommandCode::Lock, bytes({1, 'w', 'x', 'y', 'z'}), &reply));
    // The byte read shows which answer stood first on the line: 2 when the first request's held
    // answer was released ahead, 1 when the second request's own answer came first.
    QCOMPARE(reply, bytes({released ? 2 : 1}));
    QCOMPARE(m_emu->lockType(), quint8(1));
    // The count is the probe's reply and the second lock's reply, plus the released held answer
    // where there was one.
    QCOMPARE(m_emu->repliesSent(), released ? 3 : 2);
    QCOMPARE(m_emu->heldReplies(), fault == Fault::Held && !releaseOnLock ? 1 : 0);
    // readReply leaves the line empty even when two lock replies stood on it.
    QCOMPARE(m_port->bytesWaiting(), 0);
}

// ---------------------------------------------------------------- protocol

void TestProtocol::answeredAtAttempt_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("faults");
    QTest::addColumn<int>("tries");
    QTest::addColumn<bool>("failed");
    // faults is how many replies are spoiled before a good one, and tries is the number of
    // attempts allowed. With 0 faults no fault is injected.
    QTest::newRow("first attempt") << Fault::Drop << 0 << 5 << false;
    QTest::newRow("second attempt") << Fault::Drop << 1 << 5 << false;
    QTest::newRow("last attempt") << Fault::Drop << 4 << 5 << false;
    QTest::newRow("after a garbled reply") << Fault::Garble << 1 << 2 << false;
    QTest::newRow("after wrong lengths") << Fault::WrongLength << 2 << 3 << false;
    // Three garbled replies with three tries leaves no good attempt, so the message fails.
    QTest::newRow("every reply garbled") << Fault::Garble << 3 << 3 << true;
    // In each attempt the reply arrives only after that attempt's read has given up.
    QTest::newRow("every reply after its attempt's read") << Fault::AfterRead << 2 << 2 << true;
}

void TestProtocol::answeredAtAttempt()
{
    QFETCH(Fault, fault);
    QFETCH(int, faults);
    QFETCH(int, tries);
    QFETCH(bool, failed);
    startProtocol();
    if (faults)
        m_emu->injectFault(fault, faults);
    ProtocolMessage *m = makeMessage(CommandCode::GetState, {}, 4, 100, quint8(tries));
    m_protocol->sendMessage(m);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 1, Timeout);

    const auto r = m_rec->all().first();
    QCOMPARE(r.cmd, quint8(CommandCode::GetState));
    QCOMPARE(r.failed, failed);
    // A failure uses every try; a success stops at the first good reply, after faults spoiled
    // ones. Example: 4 drops with 5 tries gives 5 requests.
    QCOMPARE(m_emu->requestCount(CommandCode::GetState), failed ? tries : faults + 1);
    if (!failed)
        QCOMPARE(r.reply, bytes({3, 1, 0, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(m_protocol->isFinished(), Timeout);
    // After the worker has finished the count is still 1, so no message is reported twice.
    QCOMPARE(m_rec->count(), 1);
}

// A reply that names nothing of its request may be the late answer to an
// earlier request of the same command once one went unanswered: it is
// marked so, and a job head with such a member as well.
void TestProtocol::replyAfterAnUnansweredRequest_data()
{
    QTest::addColumn<int>("firstCmd");
    QTest::addColumn<int>("dropped");    // tries of the first left unanswered, of 2
    QTest::addColumn<bool>("refused");   // the port refused the first's frame
    QTest::addColumn<int>("secondCmd");
    QTest::addColumn<bool>("sameBlock"); // a block request for the first's block
    QTest::addColumn<int>("job");        // the second as this job's member, or 0
    QTest::addColumn<bool>("unconfirmed");
    QTest::addColumn<QString>("sent");   // the second's requests, as commands
    // sent lists the command codes the unit received for the second message, so a confirming
    // request shows up as a second code.
    const int store = CommandCode::StoreProg, del = CommandCode::DeleteProg,
              read = CommandCode::ReadProgBlock, write = CommandCode::WriteProgBlock,
              state = CommandCode::GetState, recall = CommandCode::JobRecallProg,
              connect = CommandCode::JobConnect;
    QTest::newRow("every answer came")
        << store << 0 << false << store << false << 0 << false << "28";
    QTest::newRow("the same command after one given up")
        << store << 2 << false << store << false << 0 << true << "28";
    QTest::newRow("the same command after one answered on its second try")
        << store << 1 << false << store << false << 0 << true << "28";
    QTest::newRow("another command after one given up")
        << store << 2 << false << del << false << 0 << false << "33";
    QTest::newRow("a job's member after one given up")
        << store << 2 << false << store << false << recall << true << "28";
    // A late answer may come in a later session too.
    QTest::newRow("a connect's member after one given up")
        << store << 2 << false << store << false << connect << true << "28";
    // data[1] is set to 0x80 below, so writeFrame refuses the frame. The unit never sees the
    // request, which therefore cannot be answered late.
    QTest::newRow("a request the port refused")
        << store << 0 << true << store << false << 0 << false << "28";
    // Replies that name their block: only the same block's are in doubt,
    // and the protocol confirms them itself.
    QTest::newRow("a block read after another block's given up")
        << read << 2 << false << read << false << 0 << false << "27";
    QTest::newRow("a block read after the same block's given up")
        << read << 2 << false << read << true << 0 << false << "27 27";
    QTest::newRow("a block write after the same block's given up")
        << write << 2 << false << write << true << 0 << false << "26 27";
    QTest::newRow("a block write after another block's given up")
        << write << 2 << false << write << false << 0 << false << "26";
    // For the state request inside a connect job the test expects two requests and no unconfirmed
    // mark.
    QTest::newRow("the state after one given up, in a connect")
        << state << 2 << false << state << false << connect << false << "2 2";
}

void TestProtocol::replyAfterAnUnansweredRequest()
{
    QFETCH(int, firstCmd);
    QFETCH(int, dropped);
    QFETCH(bool, refused);
    QFETCH(int, secondCmd);
    QFETCH(bool, sameBlock);
    QFETCH(int, job);
    QFETCH(bool, unconfirmed);
    QFETCH(QString, sent);
    ProtocolFrame::setWaitScale(0.1);
    startProtocol();
    // Every request gets 2 tries of 100 ms, scaled here to 10 ms. Block requests carry program 0
    // and block n, and a write adds 16 bytes of n. Every other command carries n and 16 spaces and
    // expects no reply.
    auto request = [](int cmd, int n) {
        if (cmd == CommandCode::ReadProgBlock)
            return makeMessage(quint8(cmd), bytes({0, n}), 18, 100, 2);
        if (cmd == CommandCode::WriteProgBlock)
            return makeMessage(quint8(cmd), bytes({0, n}) + QByteArray(16, char(n)), 2, 100, 2);
        if (cmd == CommandCode::GetState)
            return makeMessage(quint8(cmd), {}, 4, 100, 2);
        return makeMessage(quint8(cmd), bytes({n}) + QByteArray(16, ' '), 0, 100, 2);
    };
    // Drops the first `dropped` requests: 2 means the first message is given up, and 1 means it is
    // answered on its second try.
    if (dropped)
        m_emu->injectFault(Fault::Drop, dropped);
    ProtocolMessage *first = request(firstCmd, 1);
    if (refused)
        first->data[1] = 0x80;   // no frame can carry it
    m_protocol->sendMessage(first);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 1, Timeout);
    // The log is cleared once the first message is reported, so requests() lists only what the
    // second message caused.
    m_emu->clearLog();
    // With sameBlock set, the second message uses block 1, like the first.
    ProtocolMessage *second = request(secondCmd, sameBlock ? 1 : 2);
    // The job wraps the second message as its only member, with one run and restart on.
    m_protocol->sendMessage(job ? makeJob(quint8(job), 1, true, {second}) : second);
    // A job adds its head's report to the second message's.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), job ? 3 : 2, Timeout);
    // Waiting for the worker makes sure no confirming request is still to come when the log is
    // read.
    QVERIFY(m_protocol->wait(Timeout));

    const QList<Recorder::Report> reports = m_rec->all();
    // The first is its own answer, or none.
    QCOMPARE(reports.at(0).failed, dropped == 2 || refused);
    QVERIFY(!reports.at(0).unconfirmed);
    QVERIFY(!reports.at(1).failed);
    QCOMPARE(reports.at(1).unconfirmed, unconfirmed);
    if (job) {
        QCOMPARE(int(reports.at(2).cmd), job);
        QCOMPARE(reports.at(2).unconfirmed, unconfirmed);
    }
    QStringList cmds;
    for (const CUnitEmulator::Request &r : m_emu->requests())
        cmds << QString::number(r.cmd);
    QCOMPARE(cmds.join(' '), sent);
}

void TestProtocol::lateAnswerNotTaken_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("lost");    // tries of the second request lost on the line
    QTest::addColumn<bool>("failed");
    const int read = CommandCode::ReadProgBlock, write = CommandCode::WriteProgBlock,
              state = CommandCode::GetState;
    QTest::newRow("a block read") << read << 0 << false;
    QTest::newRow("a block read whose first try is lost") << read << 1 << false;
    QTest::newRow("the state") << state << 0 << false;
    QTest::newRow("a block write") << write << 0 << false;
    QTest::newRow("a block write whose first try is lost") << write << 1 << false;
    QTest::newRow("a block write lost on every try") << write << 5 << true;
}

// A unit that answers late: the answers to a request given up come just
// as the next request for the same thing goes out, ahead of its own. What
// the second request takes is what the unit holds now, never the earlier
// answer.
void TestProtocol::lateAnswerNotTaken()
{
    QFETCH(int, cmd);
    QFETCH(int, lost);
    QFETCH(bool, failed);
    ProtocolFrame::setWaitScale(0.1);
    startProtocol();
    const bool isWrite = cmd == CommandCode::WriteProgBlock;
    // fill marks each write's data, 'a' for the first request and 'b' for the second, so the
    // stored block shows which write the unit took.
    auto request = [&](char fill) {
        if (cmd == CommandCode::GetState)
            return makeMessage(quint8(cmd), {}, 4, 100, 5);
        if (isWrite)
            return makeMessage(quint8(cmd), bytes({0, 2}) + QByteArray(16, fill), 2, 100, 5);
        return makeMessage(quint8(cmd), bytes({0, 2}), 18, 100, 5);
    };
    // The state request is matched by command alone; block requests are matched by command plus
    // program 0, block 2.
    const CUnitEmulator::Match same = cmd == CommandCode::GetState
                                          ? CUnitEmulator::command(quint8(cmd))
                                          : CUnitEmulator::commandWithData(quint8(cmd), bytes({0, 2}));
    // Every try of the first is taken but answered only later.
    m_emu->injectFault(Fault::Held, 5, same);
    m_protocol->sendMessage(request('a'));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 1, Timeout);
    QVERIFY(m_rec->all().first().failed);
    // All five tries of the first request were taken and held, with none answered.
    QCOMPARE(m_emu->heldReplies(), 5);

    // What the unit holds changes before the second request.
    ProgramRecord now = m_emu->program(0);
    std::memset(now.blocks[2].bytes, 'z', Limits::BlockSize);
    if (!isWrite)
        m_emu->setProgram(0, now);
    // The state reply's first byte follows the lock type (3 from init gives {3, 1, 0, 0}), so 4
    // marks the unit's present state.
    m_emu->setLockType(4);
    // The second message's first matching request releases the five held answers ahead of its own.
    m_emu->setReleaseOn(same);
    // The first `lost` tries of the second message vanish on the line.
    if (lost)
        m_emu->injectFault(Fault::Lost, lost, same);
    m_protocol->sendMessage(request('b'));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 2, Timeout);
    QVERIFY(m_protocol->wait(Timeout));
    // Every held answer was released during the second message.
    QCOMPARE(m_emu->heldReplies(), 0);

    const Recorder::Report second = m_rec->all().at(1);
    QCOMPARE(second.failed, failed);
    QVERIFY(!second.unconfirmed);
    if (cmd == CommandCode::GetState) {
        QCOMPARE(int(quint8(second.reply.at(0))), 4);
    } else if (!isWrite) {
        QCOMPARE(second.reply.mid(2, 16), QByteArray(16, 'z'));
    } else {
        // The first write reached the unit; the second only when it says so.
        const QByteArray held(reinterpret_cast<const char *>(m_emu->program(0).blocks[2].bytes), 16);
        // 'a' means the first write stands and the second was never confirmed; 'b' means the
        // second write reached the unit.
        QCOMPARE(held, QByteArray(16, failed ? 'a' : 'b'));
    }
}

void TestProtocol::noAnswerUsesEveryAttempt()
{
    startProtocol();
    m_emu->setAnswering(false);
    const int tries = 3;
    // Whether every attempt had gone out when the message was reported: the
    // report holds the worker, so no attempt can follow it meanwhile.
    std::atomic<bool> allSentAtReport {false};
    CUnitEmulator *emu = m_emu.get();
    // Runs on the worker inside the report, so waiting here shows what had been sent by the moment
    // the failure was reported.
    m_rec->hook = [&, emu](ProtocolMessage *) {
        allSentAtReport = emu->waitForRequests(tries, Timeout);
    };
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 100, tries));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 1, Timeout);
    QVERIFY(m_protocol->wait(Timeout));

    QVERIFY(m_rec->all().first().failed);
    // Every attempt went out as the same whole frame, one after another,
    // and the failure was reported only after the last of them.
    const QByteArray frame = bytes({0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7});
    QVERIFY(allSentAtReport.load());
    // Three identical probe frames back to back, with no partial frame between them.
    QCOMPARE(m_emu->received(), frame + frame + frame);
    QCOMPARE(m_emu->badFrames(), 0);
    QCOMPARE(m_emu->requestCount(), tries);
}

void TestProtocol::staleReplyDrainedBeforeSending_data()
{
    QTest::addColumn<bool>("answering");
    QTest::addColumn<bool>("failed");
    QTest::newRow("no unit: the stale frame is no answer") << false << true;
    QTest::newRow("the unit's own answer is taken") << true << false;
}

// A complete reply that was already waiting on the line before the request
// went out (a late answer to something earlier) is dropped, not taken as
// the answer to the request.
void TestProtocol::staleReplyDrainedBeforeSending()
{
    QFETCH(bool, answering);
    QFETCH(bool, failed);
    startProtocol();
    m_emu->setAnswering(answering);
    const QByteArray staleState = bytes({4, 0, 0, 0});
    const QByteArray stale = CUnitEmulator::replyFrame(1, CommandCode::GetState, staleState);
    // A complete state reply with different data is put on the line before any request.
    m_emu->sendRaw(stale);
    // Waiting until every stale byte has arrived at the port, so the protocol is bound to find
    // them before it sends.
    QTRY_COMPARE_WITH_TIMEOUT(m_port->bytesWaiting(), int(stale.size()), Timeout);

    m_protocol->sendMessage(makeMessage(CommandCode::GetState, {}, 4, 100, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 1, Timeout);
    const auto r = m_rec->all().first();
    QCOMPARE(r.failed, failed);
    QCOMPARE(m_emu->requestCount(CommandCode::GetState), 1);
    if (!failed)
        QCOMPARE(r.reply, bytes({3, 1, 0, 0}));
}

void TestProtocol::closedPortFailsAtOnce_data()
{
    QTest::addColumn<bool>("withPort");
    QTest::newRow("closed port") << true;
    QTest::newRow("no port") << false;
}

void TestProtocol::closedPortFailsAtOnce()
{
    QFETCH(bool, withPort);
    startProtocol();
    m_port->close();
    // Covers the case of no port at all, in addition to a closed one.
    if (!withPort)
        m_protocol->setSerialPort(nullptr);
    // A minute's wait per attempt would be slept only if a frame went out.
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 60000, 5));
    // The 10 s bound is well under a single 60 s attempt, so passing shows no wait was slept.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 1, 10000);
    QVERIFY(m_rec->all().first().failed);
    QVERIFY(m_emu->received().isEmpty());
}

void TestProtocol::zeroTriesSendsNothing()
{
    startProtocol();
    // With zero tries the message is reported without any attempt.
    m_protocol->sendMessage(makeMessage(CommandCode::GetState, {}, 4, 100, 0));
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 100, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 2, Timeout);
    const auto reports = m_rec->all();
    QCOMPARE(reports[0].cmd, quint8(CommandCode::GetState));
    // The test expects no failure mark for it, even though nothing was asked.
    QVERIFY(!reports[0].failed);
    QVERIFY(!reports[1].failed);
    // Only the following probe's frame reached the line, and the two messages were reported in
    // order.
    QCOMPARE(m_emu->received(), bytes({0xF1, 0x21, 0x4A, 0x01, 0x01, 0x00, 0x6D, 0xF7}));
}

void TestProtocol::chainWithoutRestart()
{
    startProtocol();
    m_emu->setAnswering(false);
    ProtocolFrame::setWaitScale(0.2);
    // Two runs, but restart is off, and the unit answers nothing.
    m_protocol->sendMessage(makeJob(CommandCode::JobRefreshProgList, 2, false,
                                    {readBlock(24, 2), readBlock(25, 2), readBlock(24, 2)}));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 4, Timeout);
    const auto reports = m_rec->all();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(reports[i].cmd, quint8(CommandCode::ReadProgBlock));
        QVERIFY(reports[i].failed);
    }
    // Every member failed, yet the job counts as done.
    QCOMPARE(reports[3].cmd, quint8(CommandCode::JobRefreshProgList));
    QVERIFY(!reports[3].failed);
    // Three members × 2 tries each; no second run followed.
    QCOMPARE(m_emu->requestCount(CommandCode::ReadProgBlock), 6);
}

void TestProtocol::chainRuns_data()
{
    QTest::addColumn<bool>("withState");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("memberTries");
    QTest::addColumn<int>("failBlock");
    QTest::addColumn<int>("drops");
    QTest::addColumn<bool>("headFailed");
    QTest::addColumn<QString>("sequence");

    // withState puts a GetState member ahead of the block reads; "0-25" covers all 26 blocks of
    // the program.
    QTest::newRow("connect job, all answered") << true << 1 << 5 << -1 << 0 << false << "s 0-25";
    // Five tries against 5 drops on block 4 fail every attempt; the single run ends there and the
    // head fails.
    QTest::newRow("connect job ends at its first failed member")
        << true << 1 << 5 << 4 << 5 << true << "s 0-3 4x";
    QTest::newRow("connect job, a block answered at its last attempt")
        << true << 1 << 5 << 4 << 4 << false << "s 0-25";
    // Two tries per member against 4 drops fail block 9 in both runs; with no runs left, the head
    // fails.
    QTest::newRow("two runs, tenth member fails in both")
        << false << 2 << 2 << 9 << 4 << true << "0-8 9x 0-8 9x";
    // The 2 drops are spent in the first run, and the second run completes.
    QTest::newRow("two runs, tenth member fails in the first")
        << false << 2 << 2 << 9 << 2 << false << "0-8 9x 0-25";
    // With one try per member, 3 drops fail the first three runs, the fourth completes, and the
    // fifth run is not needed.
    QTest::newRow("five runs, last member fails three times")
        << false << 5 << 1 << 25 << 3 << false << "0-24 25x 0-24 25x 0-24 25x 0-25";
}

void TestProtocol::chainRuns()
{
    QFETCH(bool, withState);
    QFETCH(int, runs);
    QFETCH(int, memberTries);
    QFETCH(int, failBlock);
    QFETCH(int, drops);
    QFETCH(bool, headFailed);
    QFETCH(QString, sequence);
    startProtocol();
    ProtocolFrame::setWaitScale(0.2);
    if (drops)
        m_emu->injectFault(Fault::Drop, drops,
                           CUnitEmulator::commandWithData(CommandCode::ReadProgBlock, bytes({0, failBlock})));

    QList<ProtocolMessage *> members;
    if (withState)
        members << makeMessage(CommandCode::GetState, {}, 4, 100, 2, false);
    for (int b = 0; b < Limits::BlocksPerProgram; ++b)
        members << readBlock(b, quint8(memberTries));
    // With restart on, a failed member ends the current run and the next run starts over from the
    // first member.
    m_protocol->sendMessage(makeJob(CommandCode::JobConnect, quint8(runs), true, members));

    const QStringList expected = expandSequence(sequence);
    // One report more than the sequence: the head's, which comes last.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), expected.size() + 1, Timeout);
    // Once the worker is finished, the size check below shows no extra report followed.
    QTRY_VERIFY_WITH_TIMEOUT(m_protocol->isFinished(), Timeout);
    const auto reports = m_rec->all();
    QCOMPARE(reports.size(), expected.size() + 1);

    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        const auto &r = reports[i];
        if (r.cmd == CommandCode::GetState) {
            seen << (r.failed ? "sx" : "s");
            continue;
        }
        QCOMPARE(r.cmd, quint8(CommandCode::ReadProgBlock));
        // The block number is taken from the request data, since one member is reported again in
        // each run.
        const int block = quint8(r.data.at(1));
        seen << QString::number(block) + (r.failed ? "x" : "");
        if (!r.failed) {
            // The block the unit holds, under its program and block number.
            QCOMPARE(r.reply.size(), 18);
            QCOMPARE(int(r.reply.at(0)), 0);
            QCOMPARE(int(r.reply.at(1)), block);
            for (int i2 = 0; i2 < Limits::BlockSize; ++i2)
                QCOMPARE(quint8(r.reply.at(2 + i2)), pattern(block, i2));
        }
    }
    QCOMPARE(seen, expected);
    QCOMPARE(reports.last().cmd, quint8(CommandCode::JobConnect));
    QCOMPARE(reports.last().failed, headFailed);
}

void TestProtocol::headWithZeroRunsFails()
{
    startProtocol();
    // The probe behind it shows that the worker went on after the failed head.
    m_protocol->sendMessage(makeJob(CommandCode::JobWriteProgToFile, 0, true, {readBlock(0, 2), readBlock(1, 2)}));
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 100, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 2, Timeout);
    const auto reports = m_rec->all();
    QCOMPARE(reports[0].cmd, quint8(CommandCode::JobWriteProgToFile));
    QVERIFY(reports[0].failed);
    // With zero runs, no member was sent.
    QCOMPARE(m_emu->requestCount(CommandCode::ReadProgBlock), 0);
}

void TestProtocol::queuedWhileWorkerEnds()
{
    startProtocol();
    std::atomic<int> seen {0};
    // The hook runs before count() goes up, so it signals the report slightly earlier than count()
    // would.
    m_rec->hook = [&](ProtocolMessage *) { ++seen; };
    const int rounds = 40;
    for (int i = 0; i < rounds; ++i) {
        const int before = seen.load();
        // A 5 ms wait keeps each round short.
        m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 5, 1));
        // Queue the next one the moment the worker has reported its last
        // message and is on its way out.
        QElapsedTimer t;
        t.start();
        // Spins until this round's report, then loops straight on to queue the next message while
        // the worker, having emptied its queue, may be on its way out.
        while (seen.load() == before && t.elapsed() < Timeout)
            std::this_thread::yield();
        QVERIFY(seen.load() > before);
    }
    // A different command marks the last message, so the check at the end shows that the final
    // queued message was not lost.
    m_protocol->sendMessage(makeMessage(CommandCode::GetLevels, {}, 8, 5, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), rounds + 1, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_emu->requestCount(), rounds + 1, Timeout);
    QCOMPARE(m_rec->all().last().cmd, quint8(CommandCode::GetLevels));
}

void TestProtocol::queuedFromHandler()
{
    startProtocol();
    CProtocol *protocol = m_protocol.get();
    std::atomic<bool> queued {false};
    m_rec->hook = [&](ProtocolMessage *m) {
        // exchange queues exactly once, even if the hook ran again for another probe. The call
        // comes from the worker thread, inside its own report.
        if (m->cmd == CommandCode::Probe && !queued.exchange(true))
            protocol->sendMessage(makeMessage(CommandCode::GetState, {}, 4, 100, 1));
    };
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 100, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 2, Timeout);
    const auto reports = m_rec->all();
    QCOMPARE(reports[1].cmd, quint8(CommandCode::GetState));
    QVERIFY(!reports[1].failed);
}

void TestProtocol::queuedDuringJobSentAfterHead()
{
    startProtocol();
    ProtocolFrame::setWaitScale(0.2);
    std::atomic<bool> firstMember {false};
    m_rec->hook = [&](ProtocolMessage *m) {
        // Set at the first member's report, so the levels requests are queued while the job is
        // still under way.
        if (m->cmd == CommandCode::ReadProgBlock)
            firstMember = true;
    };
    QList<ProtocolMessage *> members;
    for (int b = 0; b < 10; ++b)
        members << readBlock(b, 2);
    m_protocol->sendMessage(makeJob(CommandCode::JobWriteProgToFile, 1, true, members));
    QTRY_VERIFY_WITH_TIMEOUT(firstMember.load(), Timeout);
    for (int i = 0; i < 3; ++i)
        m_protocol->sendMessage(makeMessage(CommandCode::GetLevels, bytes({}), 8, 100, 1));
    // 10 members, the head, and 3 levels messages.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 14, Timeout);

    const auto reports = m_rec->all();
    for (int i = 0; i < 10; ++i)
        QCOMPARE(reports[i].cmd, quint8(CommandCode::ReadProgBlock));
    QCOMPARE(reports[10].cmd, quint8(CommandCode::JobWriteProgToFile));
    for (int i = 11; i < 14; ++i)
        QCOMPARE(reports[i].cmd, quint8(CommandCode::GetLevels));
    const auto reqs = m_emu->requests();
    // The head sends no frame, so only 13 requests reach the unit.
    QCOMPARE(reqs.size(), 13);
    for (int i = 0; i < 13; ++i)
        QCOMPARE(reqs[i].cmd, quint8(i < 10 ? CommandCode::ReadProgBlock : CommandCode::GetLevels));
}

void TestProtocol::handlerTwiceReleasedOnce()
{
    startProtocol();
    // A second registration of the same Recorder.
    m_protocol->addEventHandler(m_rec.get());
    ProtocolFrame::setWaitScale(0.2);
    const int before = liveProtocolMessages();
    m_protocol->sendMessage(makeMessage(CommandCode::GetState, {}, 4, 100, 2));
    m_protocol->sendMessage(makeJob(CommandCode::JobWriteProgToFile, 1, true, {readBlock(0, 2), readBlock(1, 2)}));
    // The state message, the head and two members: 4 messages alive.
    QCOMPARE(liveProtocolMessages(), before + 4);
    // 4 messages × 2 registrations = 8 reports.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 8, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_protocol->isFinished(), Timeout);

    // Both registrations saw every report intact; each message went once.
    const auto reports = m_rec->all();
    const quint8 order[] = {CommandCode::GetState, CommandCode::ReadProgBlock, CommandCode::ReadProgBlock,
                            CommandCode::JobWriteProgToFile};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(reports[2 * i].cmd, order[i]);
        QCOMPARE(reports[2 * i + 1].cmd, order[i]);
        // Each consecutive pair comes from one message: both handlers run before the next message.
        // The equal reply in the second copy shows the message was not released between the two
        // calls.
        QCOMPARE(reports[2 * i].msg, reports[2 * i + 1].msg);
        QVERIFY(!reports[2 * i + 1].failed);
        QCOMPARE(reports[2 * i].reply, reports[2 * i + 1].reply);
    }
    QCOMPARE(liveProtocolMessages(), before);
}

void TestProtocol::ownedMessageNotReleased()
{
    startProtocol();
    const int before = liveProtocolMessages();
    ProtocolMessage *m = makeMessage(CommandCode::GetState, {}, 4, 100, 2, false);
    m_protocol->sendMessage(m);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_protocol->isFinished(), Timeout);
    // The sender kept it: still there, with the outcome of its last attempt.
    QCOMPARE(liveProtocolMessages(), before + 1);
    QVERIFY(!m->failed);
    QCOMPARE(int(m->reply[0]), 3);
    freeMessageChain(m);
}

void TestProtocol::ownedMessageFreedInReport()
{
    startProtocol();
    const int before = liveProtocolMessages();
    // The sender takes its message back inside the report; the protocol
    // must not look at it afterwards (the address sanitizer build shows it).
    m_rec->hook = [](ProtocolMessage *m) {
        // Only messages the sender owns are freed here; the Recorder has already copied what it
        // needs.
        if (!m->releaseWhenDone)
            freeMessageChain(m);
    };
    m_protocol->sendMessage(makeMessage(CommandCode::GetState, {}, 4, 100, 2, false));
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 100, 1, false));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), 2, Timeout);
    QVERIFY(m_protocol->wait(Timeout));
    // Both owned messages were freed inside their reports, and nothing else was left alive.
    QCOMPARE(liveProtocolMessages(), before);
}

void TestProtocol::removeHandlerRemovesEveryRegistration()
{
    startProtocol();
    // other is registered once and m_rec twice.
    Recorder other;
    m_protocol->addEventHandler(m_rec.get());
    m_protocol->addEventHandler(&other);
    // A single call drops both registrations of m_rec.
    m_protocol->removeEventHandler(m_rec.get());
    // Removing null must leave the other registrations in place.
    m_protocol->removeEventHandler(nullptr);
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 100, 1));
    QTRY_COMPARE_WITH_TIMEOUT(other.count(), 1, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_protocol->isFinished(), Timeout);
    QCOMPARE(m_rec->count(), 0);
}

void TestProtocol::destructorWaitsForWorker()
{
    startProtocol();
    const int before = liveProtocolMessages();
    m_protocol->sendMessage(makeJob(CommandCode::JobWriteProgToFile, 1, true,
                                    {readBlock(0, 2), readBlock(1, 2), readBlock(2, 2)}));
    m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 100, 1));
    // Destroyed while the job and the probe are still queued.
    m_protocol.reset();
    // Everything queued was sent and reported before the destructor returned.
    QCOMPARE(m_rec->count(), 5);
    // The head sends no frame, so only the three reads and the probe reach the unit.
    QCOMPARE(m_emu->requestCount(), 4);
    QCOMPARE(liveProtocolMessages(), before);
}

void TestProtocol::portClosedAndRenumberedWhileSending()
{
    startProtocol();
    // 30 probes with 3 tries of 2 ms each, sent while the main thread keeps switching the port.
    const int count = 30;
    std::atomic<int> flips {0};
    // The number of flips made by the time of each report.
    std::mutex flipsMutex;
    QList<int> flipsAtReport;
    m_rec->hook = [&](ProtocolMessage *) {
        const int seen = flips.load();
        {
            std::lock_guard<std::mutex> lock(flipsMutex);
            flipsAtReport.append(seen);
        }
        // Half way through, hold the worker until the port has changed
        // hands twice more, so that flips fall between reports.
        if (m_rec->count() == count / 2) {
            // count() goes up only after the hook, so this hold runs inside the 16th report, when
            // 15 are counted.
            QElapsedTimer t;
            t.start();
            // Bounded by Timeout, so a port loop that has already stopped cannot hang the worker.
            while (flips.load() < seen + 2 && t.elapsed() < Timeout)
                std::this_thread::yield();
        }
    };
    for (int i = 0; i < count; ++i)
        m_protocol->sendMessage(makeMessage(CommandCode::Probe, {}, 0, 2, 3));
    // Runs until every probe is reported, with a cap on the number of flips.
    while (m_rec->count() < count && flips.load() < 100000) {
        m_port->close();
        // The first flip (flips 0, even) goes to Port + 1, the next back to Port, so the two
        // emulators alternate.
        m_port->setPort(flips.load() % 2 ? Port : Port + 1);
        m_port->open();
        ++flips;
        // Lets queued Qt events run between flips, since the loop itself blocks the test thread.
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->count(), count, Timeout);
    QVERIFY(m_protocol->wait(Timeout));
    // Cleared because m_rec lives on until cleanup, while the lambda refers to locals of this
    // function.
    m_rec->hook = nullptr;

    // Every message was reported once, and the port was closed and
    // renumbered between the first report and the last.
    std::lock_guard<std::mutex> lock(flipsMutex);
    QCOMPARE(flipsAtReport.size(), count);
    // The hold at the 16th report waits for two more flips, so the last report sees more flips
    // than the first.
    QVERIFY2(flipsAtReport.last() > flipsAtReport.first(),
             qPrintable(QStringLiteral("flips at the reports: %1 .. %2")
                            .arg(flipsAtReport.first())
                            .arg(flipsAtReport.last())));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
