/*
 * Encodes request frames and parses replies for the protocol thread. writeFrame sends the frame
 * and keeps the running sum in msg->checksum. readReply sleeps the scaled wait, feeds each waiting
 * byte to parseReplyByte until it reaches Done, then flushes the line. The parser's state, index
 * and checksum live in the message, so each message carries its own parse. An atomic wait scale
 * and an atomic read hook are shared by the whole process.
 */
#include "ProtocolFrame.h"

#include "CommandCode.h"

#include "ISerialPort.h"
#include "ProtocolMessage.h"

#include <QThread>

#include <atomic>
#include <cmath>

namespace ProtocolFrame {

namespace {

std::atomic<double> g_waitScale {1.0};
std::atomic<ReadHook> g_readHook {nullptr};

void runReadHook(ReadPhase phase)
{
    if (const ReadHook hook = g_readHook.load())
        hook(phase);
}

// An unexpected byte leaves the state unchanged, so stray bytes before the expected one are
// skipped instead of failing the parse.
enum State : quint32 {
    WaitStart = 0,
    WaitFixed1,
    WaitFixed2,
    WaitAddr,
    WaitCmd,
    WaitLen,
    InData,
    WaitSum,
    WaitEnd,
    Done
};

static_assert(Done == ParseDone, "finished state is 9");

bool fitsFrame(const ProtocolMessage &m)
{
    // Every byte from the fixed pair through the data must stay below 0x80 so that none can be
    // read as a start or end byte.
    if (m.len > ProtocolMessage::MaxData || m.replyLen > ProtocolMessage::MaxReply)
        return false;
    if (m.addr >= 0x80 || m.cmd >= 0x80)
        return false;
    for (int i = 0; i < m.len; ++i) {
        if (m.data[i] >= 0x80)
            return false;
    }
    return true;
}

} // namespace

quint8 checksum(quint8 addr, quint8 cmd, quint8 len, const quint8 *data)
{
    unsigned sum = Fixed1 + Fixed2 + addr + cmd + len;
    for (int i = 0; i < len; ++i)
        sum += data[i];
    // Example: addr 1, cmd 2, len 0 gives 0x21+0x4A+1+2 = 0x6E, which passes the 7-bit mask
    // unchanged.
    return quint8((sum & 0xFF) & 0x7F);
}

bool writeFrame(ISerialPort *port, ProtocolMessage *msg)
{
    if (!msg || !port || !port->isOpen() || !fitsFrame(*msg))
        return false;

    auto put = [port, msg](quint8 b, bool sum) {
        if (sum)
            msg->checksum = quint8(msg->checksum + b);
        return port->putChar(char(b));
    };

    msg->checksum = 0;
    if (!put(RequestStart, false) || !put(Fixed1, true) || !put(Fixed2, true)
        || !put(msg->addr, true) || !put(msg->cmd, true) || !put(msg->len, true))
        return false;
    for (msg->index = 0; msg->index < msg->len; ++msg->index) {
        if (!put(msg->data[msg->index], true))
            return false;
    }
    // Only the low 7 bits are sent, so the sum byte also stays below 0x80.
    msg->checksum &= 0x7F;
    return put(msg->checksum, false) && put(ReplyStart, false);
}

void parseReplyByte(ProtocolMessage *msg, quint8 byte)
{
    if (!msg)
        return;
    ProtocolMessage &m = *msg;
    // A reply start byte restarts the parse from any state and drops a partial reply.
    if (byte == ReplyStart)
        m.state = WaitStart;

    switch (m.state) {
    case WaitStart:
        if (byte == ReplyStart) {
            m.index = 0;
            m.checksum = 0;
            m.state = WaitFixed1;
        }
        break;
    case WaitFixed1:
        if (byte == Fixed1) {
            m.checksum = quint8(m.checksum + byte);
            m.state = WaitFixed2;
        }
        break;
    case WaitFixed2:
        if (byte == Fixed2) {
            m.checksum = quint8(m.checksum + byte);
            m.state = WaitAddr;
        }
        break;
    case WaitAddr:
        if (byte == m.addr) {
            m.checksum = quint8(m.checksum + byte);
            m.state = WaitCmd;
        }
        break;
    case WaitCmd:
        if (byte == m.cmd) {
            m.checksum = quint8(m.checksum + byte);
            m.state = WaitLen;
        }
        break;
    case WaitLen:
        // A length that does not fit the reply buffer never matches.
        if (byte == m.replyLen && m.replyLen <= ProtocolMessage::MaxReply) {
            m.checksum = quint8(m.checksum + byte);
            m.state = byte > 0 ? InData : WaitSum;
        }
        break;
    case InData:
        // Data bytes of 0x80 or more are skipped and not counted; index stops at replyLen, which
        // WaitLen has already bounded by MaxReply.
        if (byte < 0x80) {
            m.checksum = quint8(m.checksum + byte);
            m.reply[m.index++] = byte;
            if (m.index >= m.replyLen)
                m.state = WaitSum;
        }
        break;
    case WaitSum:
        // A byte that differs from the masked sum leaves the parser in WaitSum.
        m.checksum &= 0x7F;
        if (byte == m.checksum)
            m.state = WaitEnd;
        break;
    case WaitEnd:
        if (byte == RequestStart)
            m.state = Done;
        break;
    default:
        break;
    }
}

bool readReply(ISerialPort *port, ProtocolMessage *msg)
{
    if (!msg)
        return false;
    // Example: waitMs 200 at scale 0.5 sleeps 100 ms; a scale of 0 skips the sleep.
    const double ms = std::llround(double(msg->waitMs) * g_waitScale.load());
    if (ms > 0)
        QThread::msleep((unsigned long)ms);

    runReadHook(ReadPhase::BeforeRead);
    msg->state = WaitStart;
    msg->failed = false;
    if (port) {
        char c;
        // Reading stops at Done or when getChar returns false; flush then drops whatever follows
        // the reply.
        while (msg->state != Done && port->getChar(&c))
            parseReplyByte(msg, quint8(c));
        port->flush();
    }
    runReadHook(ReadPhase::AfterRead);
    // An unfinished parse, or no port at all, is marked failed and still forced to Done, so every
    // message leaves here in the finished state.
    if (msg->state != Done) {
        msg->failed = true;
        msg->state = Done;
    }
    return !msg->failed;
}

bool replyNamesRequest(const ProtocolMessage *msg)
{
    const bool namesBlock =
        msg->cmd == CommandCode::ReadProgBlock || msg->cmd == CommandCode::WriteProgBlock;
    return namesBlock && msg->len >= 2 && msg->replyLen >= 2;
}

bool replyMatchesRequest(const ProtocolMessage *msg)
{
    if (replyNamesRequest(msg))
        return msg->reply[0] == msg->data[0] && msg->reply[1] == msg->data[1];
    return true;
}

void setWaitScale(double scale)
{
    g_waitScale.store(scale >= 0 ? scale : 1.0);
}

double waitScale()
{
    return g_waitScale.load();
}

void setReadHook(ReadHook hook)
{
    g_readHook.store(hook);
}

} // namespace ProtocolFrame
