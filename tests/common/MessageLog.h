/*
 * Collects copies of reported protocol messages behind a mutex, so appends and reads from
 * different threads never interleave.
 */
#pragma once

#include "IProtocolEvent.h"
#include "ProtocolMessage.h"

#include <QList>

#include <mutex>

// Keeps a copy of every message the protocol reports.
struct MessageLog : IProtocolEvent
{
    mutable std::mutex mutex;
    QList<ProtocolMessage> messages;

    void onProtocolEvent(ProtocolMessage *msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ProtocolMessage copy = *msg;
        // Clearing next keeps the stored copy from pointing at the reporter's following message.
        copy.next = nullptr;
        messages.append(copy);
    }
    QList<ProtocolMessage> all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(messages.size());
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
    }
};
