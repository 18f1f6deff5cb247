#pragma once

class ISerialPort;
class IProtocolEvent;
struct ProtocolMessage;

// Queue of messages for one serial line, sent one at a time in queueing
// order by a thread of the protocol's own.
class IPROTOCOL
{
public:
    virtual void setSerialPort(ISerialPort *port) = 0;
    virtual ISerialPort *serialPort() = 0;
    // A handler added twice is called twice per report.
    virtual void addEventHandler(IProtocolEvent *handler) = 0;
    // Removes every registration of handler.
    virtual void removeEventHandler(IProtocolEvent *handler) = 0;
    // Safe from any thread. The protocol owns msg until it has reported it.
    virtual void sendMessage(ProtocolMessage *msg) = 0;

protected:
    ~IPROTOCOL() = default;
};
