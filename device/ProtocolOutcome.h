#pragma once

#include "CommandCode.h"
#include "ProtocolMessage.h"
#include "ValueSets.h"

#include <cstring>

// What the reply handling needs of a finished message, copied on the
// protocol thread and applied later on the GUI thread. A lock request's
// password is not copied: nothing after the request needs it.
struct ProtocolOutcome
{
    quint8 cmd = 0;
    quint8 len = 0;
    quint8 data[ProtocolMessage::MaxData] = {};
    quint8 replyLen = 0;
    quint8 reply[ProtocolMessage::MaxReply] = {};
    bool failed = false;
    bool unconfirmed = false;

    static ProtocolOutcome from(const ProtocolMessage &msg)
    {
        ProtocolOutcome o;
        o.cmd = msg.cmd;
        o.len = msg.len;
        std::memcpy(o.data, msg.data, sizeof o.data);
        if (msg.cmd == CommandCode::Lock)
            std::memset(o.data + 1, 0, Limits::PasswordLength);
        o.replyLen = msg.replyLen;
        std::memcpy(o.reply, msg.reply, sizeof o.reply);
        o.failed = msg.failed;
        o.unconfirmed = msg.unconfirmed;
        return o;
    }
};
