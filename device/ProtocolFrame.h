#pragma once

#include <QtGlobal>

class ISerialPort;
struct ProtocolMessage;

// Request and reply frames. A request is F1 21 4A addr cmd len data.. sum F7,
// a reply the same with start and end swapped. Every byte between start and
// end is below 0x80; sum is the total of 21, 4A, addr, cmd, len and data,
// modulo 128.
namespace ProtocolFrame {

constexpr quint8 RequestStart = 0xF1;
constexpr quint8 ReplyStart = 0xF7;
constexpr quint8 Fixed1 = 0x21;
constexpr quint8 Fixed2 = 0x4A;
constexpr quint32 ParseDone = 9;

quint8 checksum(quint8 addr, quint8 cmd, quint8 len, const quint8 *data);

// Writes msg's request frame. Fails, writing nothing, when there is no open
// port or the message would break the frame (len above 32, replyLen above
// 33, a byte of 0x80 or more between start and end). Also fails when the
// port refuses a byte.
bool writeFrame(ISerialPort *port, ProtocolMessage *msg);

// Feeds one received byte to the reply parser held in msg.
void parseReplyByte(ProtocolMessage *msg, quint8 byte);

// Sleeps the message's wait, parses what has arrived, then drops the rest.
// True when a complete reply was taken; otherwise msg->failed is set.
bool readReply(ISerialPort *port, ProtocolMessage *msg);

// False when a complete reply cannot belong to msg's request: the reply to
// a program block read or write must name the program and block that were
// asked for, so a late answer to an earlier request is not taken for this
// one (the attempt fails and is made again).
bool replyMatchesRequest(const ProtocolMessage *msg);

// True when the reply to msg names the request it answers (a program
// block read or write); every other reply could be any request's of the
// same command.
bool replyNamesRequest(const ProtocolMessage *msg);

// Scale applied to every wait of readReply: 1 in the program; tests lower it
// so that long jobs run quickly.
void setWaitScale(double scale);
double waitScale();

// Called by readReply on the protocol thread after the wait, before the
// first byte is taken (BeforeRead), and once the rest has been dropped
// (AfterRead). Unset in the program; a test's unit emulator sets it so that
// its answers stand on the line when they are read.
enum class ReadPhase { BeforeRead, AfterRead };
using ReadHook = void (*)(ReadPhase phase);
void setReadHook(ReadHook hook);

} // namespace ProtocolFrame
