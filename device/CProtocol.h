#pragma once

#include "IPROTOCOL.h"

#include <QList>
#include <QMutex>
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

    QMutex m_queueMutex;
    QList<ProtocolMessage *> m_queue;
    std::atomic<ISerialPort *> m_pSerialPort {nullptr};
    QList<IProtocolEvent *> m_handlers;
    bool m_workerActive = false;
    // Commands a request of which went out since the last connect and was
    // not answered in time: its answer may still come. Protocol thread only.
    bool m_mayAnswerLate[128] = {};
};
