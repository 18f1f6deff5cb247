#pragma once

#include <QtGlobal>

// One request with its expected reply, its outcome and its chain link; also
// the head of a job (then `cmd` is the job code, `tries` the chain runs
// allowed and `next` the first member). Create with every field zero.
struct ProtocolMessage
{
    static constexpr int MaxData = 32;
    static constexpr int MaxReply = 33;

    quint8 cmd;
    quint8 addr;
    quint8 len;
    quint8 data[MaxData];
    quint8 checksum;
    quint8 tries;
    quint8 index;
    quint8 replyLen;
    quint8 reply[MaxReply];
    quint32 state;
    quint32 waitMs;
    bool failed;
    bool releaseWhenDone;
    bool restartOnFail;
    // Set by the protocol on a reply that names nothing of its request,
    // when an earlier request of the same command went unanswered: the
    // reply may be that one's late answer. On a job head: one of its
    // members' replies was.
    bool unconfirmed;
    ProtocolMessage *next;
};

// A new message with every field zero.
ProtocolMessage *newProtocolMessage();

// Releases msg and every message chained behind it. Null does nothing.
void freeMessageChain(ProtocolMessage *msg);

// Messages made by newProtocolMessage and not yet released.
int liveProtocolMessages();
