#include "CProtocol.h"

#include "CommandCode.h"
#include "IProtocolEvent.h"
#include "ISerialPort.h"
#include "ProtocolFrame.h"
#include "ProtocolMessage.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>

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

bool CProtocol::sendOne(ProtocolMessage *msg)
{
    ISerialPort *port = m_pSerialPort;
    bool &lateAnswers = m_mayAnswerLate[msg->cmd & 0x7F];
    // A reply that names its request cannot be another request's; any
    // other may be a late answer to an earlier one of the same command.
    const bool named = ProtocolFrame::replyNamesRequest(msg);
    const bool inDoubt = !named && lateAnswers;
    msg->failed = false;
    msg->unconfirmed = false;
    for (int attempt = 0; attempt < msg->tries; ++attempt) {
        // Whatever is still on the line belongs to no request of ours.
        if (port)
            port->flush();
        const bool sent = ProtocolFrame::writeFrame(port, msg);
        if (sent && ProtocolFrame::readReply(port, msg) && ProtocolFrame::replyMatchesRequest(msg)) {
            msg->failed = false;
            break;
        }
        if (sent && !named)
            lateAnswers = true;
        msg->failed = true;
    }
    msg->unconfirmed = !msg->failed && inDoubt;
    const bool ok = !msg->failed;
    report(msg);
    return ok;
}

bool CProtocol::sendChain(ProtocolMessage *head)
{
    // A new session with the unit: no answer of an earlier one is awaited.
    if (head->cmd == CommandCode::JobConnect)
        std::fill(std::begin(m_mayAnswerLate), std::end(m_mayAnswerLate), false);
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
