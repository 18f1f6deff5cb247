/*
 * Allocates zero-filled protocol messages and frees whole chains by following next; an atomic
 * counter tracks how many remain live.
 */
#include "ProtocolMessage.h"

#include <atomic>

namespace {
std::atomic<int> g_live {0};
}

ProtocolMessage *newProtocolMessage()
{
    ++g_live;
    return new ProtocolMessage {};
}

void freeMessageChain(ProtocolMessage *msg)
{
    while (msg) {
        ProtocolMessage *next = msg->next;
        delete msg;
        --g_live;
        msg = next;
    }
}

int liveProtocolMessages()
{
    return g_live.load();
}
