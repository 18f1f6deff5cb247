#pragma once

struct ProtocolMessage;

// Receives every finished message on the protocol thread: a single message
// and a job head once, a chain member each time its attempts end. The
// handler copies what it needs before it returns and must neither keep nor
// release the message: the protocol releases it (with its chain, when
// releaseWhenDone is set) after the last handler has returned.
class IProtocolEvent
{
public:
    virtual void onProtocolEvent(ProtocolMessage *msg) = 0;

protected:
    ~IProtocolEvent() = default;
};
