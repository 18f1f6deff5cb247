#include "CProtocol.h"

#include "CommandCode.h"
#include "IProtocolEvent.h"
#include "ISerialPort.h"
#include "ProtocolFrame.h"
#include "ProtocolMessage.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

CProtocol::CProtocol(QObject *parent)
    : QThread(parent)
{
}

CProtocol::~CProtocol()
{
    wait();
    QList<ProtocolMessage *> left;
    {
        QMutexLocker lock(&m_queueMutex);
        left.swap(m_queue);
        m_handlers.clear();
    }
    for (ProtocolMessage *msg : left) {
        if (msg->releaseWhenDone)
            freeMessageChain(msg);
    }
}

void CProtocol::setSerialPort(ISerialPort *port)
{
    m_pSerialPort = port;
}

ISerialPort *CProtocol::serialPort()
{
    return m_pSerialPort;
}

void CProtocol::addEventHandler(IProtocolEvent *handler)
{
    QMutexLocker lock(&m_queueMutex);
    m_handlers.append(handler);
}

void CProtocol::removeEventHandler(IProtocolEvent *handler)
{
    QMutexLocker lock(&m_queueMutex);
    m_handlers.removeAll(handler);
}

void CProtocol::sendMessage(ProtocolMessage *msg)
{
    if (!msg)
        return;
    QMutexLocker lock(&m_queueMutex);
    m_queue.append(msg);
    if (!m_workerActive) {
        m_workerActive = true;
        // A previous run may still be leaving run(); start() would be a
        // no-op then. It never needs the lock again, so waiting is safe.
        if (QThread::currentThread() != this)
            wait();
        start(QThread::InheritPriority);
    }
}

void CProtocol::run()
{
    for (;;) {
        ProtocolMessage *entry;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_queue.isEmpty()) {
                m_workerActive = false;
                return;
            }
            entry = m_queue.takeFirst();
        }
        // Read before the report: afterwards a message its sender kept may
        // already be gone, and one the protocol owns is only released.
        const bool release = entry->releaseWhenDone;
        if (entry->next)
            sendChain(entry);
        else
            sendOne(entry);
        if (release)
            freeMessageChain(entry);
    }
}

// A reply that names its request's block can only be an earlier request's
// for the same block; any other reply, any earlier request's of the same
// command.
quint64 CProtocol::doubtKey(const ProtocolMessage *msg) const
{
    ISerialPort *port = m_pSerialPort;
    const quint64 line = port ? quint64(port->port()) & 0xFFFF : 0;
    const quint64 target = ProtocolFrame::replyNamesRequest(msg)
                               ? (quint64(msg->data[0]) << 8) | msg->data[1]
                               : 0xFFFF;
    return (line << 32) | (quint64(msg->cmd & 0x7F) << 16) | target;
}

// Reads give the same reply again; a block written can be read back. What
// any other reply confirms is for the device to find out.
CProtocol::Confirm CProtocol::confirmationOf(const ProtocolMessage *msg)
{
    switch (msg->cmd) {
    case CommandCode::GetState:
    case CommandCode::ReadProgBlock:
        return Confirm::Repeat;
    case CommandCode::WriteProgBlock:
        return msg->len >= 2 + 16 ? Confirm::ReadBack : Confirm::Device;
    default:
        return Confirm::Device;
    }
}

// One frame written and a reply to it read. A request that went out and
// got no answer in time may still get one later.
bool CProtocol::exchangeOnce(ProtocolMessage *msg)
{
    ISerialPort *port = m_pSerialPort;
    // Whatever is still on the line belongs to no request of ours.
    if (port)
        port->flush();
    const bool sent = ProtocolFrame::writeFrame(port, msg);
    if (sent && ProtocolFrame::readReply(port, msg) && ProtocolFrame::replyMatchesRequest(msg))
        return true;
    if (sent)
        m_mayAnswerLate.insert(doubtKey(msg));
    return false;
}

// One attempt. A reply that may be an earlier request's late answer is
// confirmed within it: a read by the same reply to the request sent again
// (a late answer is older than the one that follows it), a block written by
// reading it back as sent.
bool CProtocol::attempt(ProtocolMessage *msg, Confirm how)
{
    if (!exchangeOnce(msg))
        return false;
    switch (how) {
    case Confirm::None:
    case Confirm::Device:
        return true;
    case Confirm::Repeat: {
        quint8 last[ProtocolMessage::MaxReply];
        for (int i = 0; i < std::max<int>(msg->tries, 1); ++i) {
            std::memcpy(last, msg->reply, sizeof last);
            if (!exchangeOnce(msg))
                return false;
            if (std::memcmp(last, msg->reply, msg->replyLen) == 0)
                return true;
        }
        return false;
    }
    case Confirm::ReadBack: {
        ProtocolMessage check {};
        check.cmd = CommandCode::ReadProgBlock;
        check.addr = msg->addr;
        check.len = 2;
        check.data[0] = msg->data[0];
        check.data[1] = msg->data[1];
        check.replyLen = 2 + 16;
        check.waitMs = 100;
        check.tries = 2;
        return exchange(&check) && std::memcmp(check.reply + 2, msg->data + 2, 16) == 0;
    }
    }
    return false;
}

// The attempts of one request. Only a reply the protocol cannot confirm
// itself is left marked unconfirmed.
bool CProtocol::exchange(ProtocolMessage *msg)
{
    msg->unconfirmed = false;
    // Nothing to send counts as done.
    if (msg->tries == 0)
        return true;
    const bool inDoubt = m_mayAnswerLate.contains(doubtKey(msg));
    const Confirm how = inDoubt ? confirmationOf(msg) : Confirm::None;
    for (int i = 0; i < msg->tries; ++i) {
        if (attempt(msg, how)) {
            msg->unconfirmed = how == Confirm::Device;
            return true;
        }
    }
    return false;
}

bool CProtocol::sendOne(ProtocolMessage *msg)
{
    const bool ok = exchange(msg);
    msg->failed = !ok;
    report(msg);
    return ok;
}

bool CProtocol::sendChain(ProtocolMessage *head)
{
    head->failed = false;
    head->unconfirmed = false;
    int runs = 0;
    ProtocolMessage *member = head->next;
    while (member) {
        if (runs >= head->tries) {
            head->failed = true;
            report(head);
            return false;
        }
        const bool ok = sendOne(member);
        if (member->unconfirmed)
            head->unconfirmed = true;
        if (ok || !head->restartOnFail) {
            member = member->next;
        } else {
            member = head->next;
            ++runs;
        }
    }
    head->failed = false;
    report(head);
    return true;
}

void CProtocol::report(ProtocolMessage *msg)
{
    QList<IProtocolEvent *> handlers;
    {
        QMutexLocker lock(&m_queueMutex);
        handlers = m_handlers;
    }
    for (IProtocolEvent *handler : handlers)
        handler->onProtocolEvent(msg);
}
