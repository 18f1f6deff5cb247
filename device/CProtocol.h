#pragma once

#include "IPROTOCOL.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

// Sends queued messages and job chains on a thread of its own and reports
// each finished message to the event handlers. The thread runs only while
// there is work. Destroying the protocol waits for the thread to finish.
class CProtocol : public QThread, public IPROTOCOL
{
public:
    explicit CProtocol(QObject *parent = nullptr);
    ~CProtocol() override;

    void setSerialPort(ISerialPort *port) override;
    ISerialPort *serialPort() override;
    void addEventHandler(IProtocolEvent *handler) override;
    void removeEventHandler(IProtocolEvent *handler) override;
    void sendMessage(ProtocolMessage *msg) override;

protected:
    void run() override;

private:
    bool sendOne(ProtocolMessage *msg);
    bool sendChain(ProtocolMessage *head);
    void report(ProtocolMessage *msg);

    // How a reply that may be a late answer is confirmed.
    enum class Confirm {
        None,    // not in doubt
        Device,  // not here: the reply is marked unconfirmed
        Repeat,  // the request sent again brings the same reply
        ReadBack // the block written reads back as sent
    };
    static Confirm confirmationOf(const ProtocolMessage *msg);
    quint64 doubtKey(const ProtocolMessage *msg) const;
    // The attempts of one request; true when a reply was taken.
    bool exchange(ProtocolMessage *msg);
    bool attempt(ProtocolMessage *msg, Confirm how);
    bool exchangeOnce(ProtocolMessage *msg);

    QMutex m_queueMutex;
    QList<ProtocolMessage *> m_queue;
    std::atomic<ISerialPort *> m_pSerialPort {nullptr};
    QList<IProtocolEvent *> m_handlers;
    bool m_workerActive = false;
    // Requests that went out and were not answered in time, by line,
    // command and (for block requests) program and block: their answers may
    // still come at any later time, also in a later session. Protocol
    // thread only.
    QSet<quint64> m_mayAnswerLate;
};
