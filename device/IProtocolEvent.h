#pragma once

struct ProtocolMessage;

// Receives every finished message on the protocol thread: a single message
// and a job head once, a chain member each time its attempts end. The
// handler copies what it needs before it returns. A message with
// releaseWhenDone set is released by the protocol, with its chain, after the
// last handler has returned: handlers neither keep nor release it. The
// protocol never touches a reported single message or head again, so one
// without the flag is its sender's from the report on.
class IProtocolEvent
{
public:
    virtual void onProtocolEvent(ProtocolMessage *msg) = 0;

protected:
    ~IProtocolEvent() = default;
};
