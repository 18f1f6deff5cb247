#include "CRemoteDevice.h"

#include "CommandCode.h"
#include "ICommStatus.h"
#include "IPROTOCOL.h"
#include "SecureWipe.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <cstring>

namespace CC = CommandCode;

namespace {

constexpr int kHi(int v) { return v / 128; }
constexpr int kLo(int v) { return v % 128; }

constexpr int kProgressBlocks = Limits::BlocksPerProgram;

int progress(int block) { return (block + 1) * 100 / kProgressBlocks; }

// The lock type a state or lock reply reports, within the known types.
int reportedLock(const ProtocolOutcome &o) { return std::min<int>(o.reply[0], LockType::Everything); }

} // namespace

CRemoteDevice::CRemoteDevice()
    : m_pCommStatus(nullptr), m_pModel(std::make_unique<CLocalDevice>()), m_pProtocol(nullptr)
{
}

CRemoteDevice::~CRemoteDevice() = default;

void CRemoteDevice::setProtocol(IPROTOCOL *protocol) { m_pProtocol = protocol; }
IPROTOCOL *CRemoteDevice::protocol() const { return m_pProtocol; }
CLocalDevice *CRemoteDevice::model() const { return m_pModel.get(); }

// ---- message building ----

ProtocolMessage *CRemoteDevice::build(quint8 cmd, std::initializer_list<int> data,
                                      quint8 replyLen, quint32 waitMs, quint8 tries,
                                      bool release) const
{
    ProtocolMessage *msg = newProtocolMessage();
    msg->cmd = cmd;
    msg->addr = quint8(m_pModel->deviceAddress());
    int i = 0;
    for (int v : data)
        msg->data[i++] = quint8(v);
    msg->len = quint8(i);
    msg->replyLen = replyLen;
    msg->waitMs = waitMs;
    msg->tries = tries;
    msg->releaseWhenDone = release;
    msg->next = nullptr;
    return msg;
}

ProtocolMessage *CRemoteDevice::buildWithBytes(quint8 cmd, int lead, const unsigned char *bytes,
                                               int count, quint8 replyLen, quint32 waitMs,
                                               quint8 tries, bool release) const
{
    ProtocolMessage *msg = build(cmd, {}, replyLen, waitMs, tries, release);
    int i = 0;
    if (lead >= 0)
        msg->data[i++] = quint8(lead);
    std::memcpy(msg->data + i, bytes, size_t(count));
    msg->len = quint8(i + count);
    return msg;
}

// One block of the image as it is now, so later edits do not alter a
// queued upload.
ProtocolMessage *CRemoteDevice::uploadMember(int prog, int block) const
{
    const quint32 waitMs = block == Limits::BlocksPerProgram - 1 ? 500 : 200;
    ProtocolMessage *msg = build(CC::WriteProgBlock, {prog, block}, 2, waitMs, 5, false);
    m_pModel->progBlock(prog, block, msg->data + 2);
    msg->len = 2 + Limits::BlockSize;
    return msg;
}

// Without a protocol nothing can be sent, and once the session's Disconnect
// is queued nothing more goes to the unit: the message is reported as
// failed at once, so a long operation that waits for it still ends.
void CRemoteDevice::send(ProtocolMessage *msg)
{
    if (!m_pProtocol || m_endingSession) {
        msg->failed = true;
        onProtocolEvent(msg);
        freeMessageChain(msg);
        return;
    }
    m_pProtocol->sendMessage(msg);
}

void CRemoteDevice::sendIfOnline(quint8 cmd, std::initializer_list<int> data, quint8 replyLen,
                                 quint32 waitMs, quint8 tries)
{
    if (!isConnected() || !m_pProtocol || m_endingSession)
        return;
    send(build(cmd, data, replyLen, waitMs, tries, true));
}

void CRemoteDevice::sendJob(ProtocolMessage *head)
{
    m_jobs.append(head->cmd);
    send(head);
}

namespace {

// Appends members behind a job head.
struct ChainBuilder
{
    ProtocolMessage *head;
    ProtocolMessage *tail;
    explicit ChainBuilder(ProtocolMessage *h) : head(h), tail(h) {}
    void add(ProtocolMessage *member)
    {
        tail->next = member;
        tail = member;
    }
};

} // namespace

void CRemoteDevice::startLongOperation()
{
    setLevelPollEnabled(0);
    notifyEnable(0);
}

void CRemoteDevice::endLongOperation()
{
    setLevelPollEnabled(1);
    notifyEnable(1);
}

void CRemoteDevice::status(const QString &text)
{
    if (m_pCommStatus)
        m_pCommStatus->notifyTextChanged(text);
}

void CRemoteDevice::statusForProg(const char *text, int prog)
{
    if (prog > 0)
        status(QString::fromLatin1(text).arg(prog));
}

// A program file transfer always ends with a text: the live program's
// (the toolbar's File menu) names no number.
void CRemoteDevice::fileStatus(const char *userText, const char *liveText, int prog)
{
    status(prog > 0 ? QString::fromLatin1(userText).arg(prog) : QString::fromLatin1(liveText));
}

// ---- forwarding ----

void CRemoteDevice::addDispWidget(IDISPWIDGET *w) { m_pModel->addDispWidget(w); }
void CRemoteDevice::removeDispWidget(IDISPWIDGET *w) { m_pModel->removeDispWidget(w); }
void CRemoteDevice::notifyRefresh(int cmd, int a1, int a2) { m_pModel->notifyRefresh(cmd, a1, a2); }
void CRemoteDevice::notifyTimeOut() { m_pModel->notifyTimeOut(); }
void CRemoteDevice::notifyEnable(int enable) { m_pModel->notifyEnable(enable); }
void CRemoteDevice::setCommStatus(ICommStatus *status) { m_pCommStatus = status; }
void CRemoteDevice::showStatus(const char *text) { status(QString::fromLatin1(text)); }

void CRemoteDevice::setInLevel(int in, int level) { m_pModel->setInLevel(in, level); }
int CRemoteDevice::inGain(int in) { return m_pModel->inGain(in); }
int CRemoteDevice::inLink() { return m_pModel->inLink(); }
int CRemoteDevice::inLevel(int in) { return m_pModel->inLevel(in); }
void CRemoteDevice::setOutLevel(int ch, int level) { m_pModel->setOutLevel(ch, level); }
int CRemoteDevice::outChName(int ch) { return m_pModel->outChName(ch); }
int CRemoteDevice::outSource(int ch) { return m_pModel->outSource(ch); }
int CRemoteDevice::outGain(int ch) { return m_pModel->outGain(ch); }
int CRemoteDevice::outMute(int ch) { return m_pModel->outMute(ch); }
int CRemoteDevice::outPhase(int ch) { return m_pModel->outPhase(ch); }
int CRemoteDevice::outDelay(int ch) { return m_pModel->outDelay(ch); }
int CRemoteDevice::outLevel(int ch) { return m_pModel->outLevel(ch); }
int CRemoteDevice::outHPFFreq(int ch) { return m_pModel->outHPFFreq(ch); }
int CRemoteDevice::outHPFSlope(int ch) { return m_pModel->outHPFSlope(ch); }
int CRemoteDevice::outLPFFreq(int ch) { return m_pModel->outLPFFreq(ch); }
int CRemoteDevice::outLPFSlope(int ch) { return m_pModel->outLPFSlope(ch); }
void CRemoteDevice::setOutEQPoint(int ch, int band, int f, int gain, int q)
{
    m_pModel->setOutEQPoint(ch, band, f, gain, q);
}
int CRemoteDevice::outEQFreq(int ch, int band) { return m_pModel->outEQFreq(ch, band); }
int CRemoteDevice::outEQGain(int ch, int band) { return m_pModel->outEQGain(ch, band); }
int CRemoteDevice::outEQQ(int ch, int band) { return m_pModel->outEQQ(ch, band); }
int CRemoteDevice::outEQType(int ch, int band) { return m_pModel->outEQType(ch, band); }
int CRemoteDevice::outEQBypass(int ch, int band) { return m_pModel->outEQBypass(ch, band); }
int CRemoteDevice::outLimitThr(int ch) { return m_pModel->outLimitThr(ch); }
int CRemoteDevice::outLimitAtt(int ch) { return m_pModel->outLimitAtt(ch); }
int CRemoteDevice::outLimitHold(int ch) { return m_pModel->outLimitHold(ch); }
int CRemoteDevice::outLimitRel(int ch) { return m_pModel->outLimitRel(ch); }
void CRemoteDevice::setDeviceAddress(int address) { m_pModel->setDeviceAddress(address); }
void CRemoteDevice::setShowOutput(int on) { m_pModel->setShowOutput(on); }
void CRemoteDevice::setCurrentOutCh(int ch) { m_pModel->setCurrentOutCh(ch); }
void CRemoteDevice::setCurrentEQBand(int band) { m_pModel->setCurrentEQBand(band); }
void CRemoteDevice::setOutLink(int on) { m_pModel->setOutLink(on); }
void CRemoteDevice::setDelayUnit(int unit) { m_pModel->setDelayUnit(unit); }
int CRemoteDevice::isConnected() { return m_pModel->isConnected(); }
int CRemoteDevice::lockType() { return m_pModel->lockType(); }
int CRemoteDevice::deviceAddress() { return m_pModel->deviceAddress(); }
int CRemoteDevice::showOutput() { return m_pModel->showOutput(); }
int CRemoteDevice::currentOutCh() { return m_pModel->currentOutCh(); }
int CRemoteDevice::currentEQBand() { return m_pModel->currentEQBand(); }
int CRemoteDevice::outLink() { return m_pModel->outLink(); }
int CRemoteDevice::delayUnit() { return m_pModel->delayUnit(); }
void CRemoteDevice::progName(int prog, char *out) { m_pModel->progName(prog, out); }
void CRemoteDevice::currentName(char *out) { m_pModel->currentName(out); }
bool CRemoteDevice::isProgUsed(int prog) { return m_pModel->isProgUsed(prog); }
bool CRemoteDevice::openProgFile(const wchar_t *path, int write)
{
    return m_pModel->openProgFile(path, write);
}
void CRemoteDevice::closeProgFile() { m_pModel->closeProgFile(); }
void CRemoteDevice::progBlock(int prog, int block, unsigned char *out)
{
    m_pModel->progBlock(prog, block, out);
}
void CRemoteDevice::setProgBlock(int prog, int block, const unsigned char *in)
{
    m_pModel->setProgBlock(prog, block, in);
}
void CRemoteDevice::setLevelPollEnabled(int on) { m_pModel->setLevelPollEnabled(on); }
bool CRemoteDevice::isLevelPollEnabled() { return m_pModel->isLevelPollEnabled(); }
int CRemoteDevice::linkedChannel(int ch) { return m_pModel->linkedChannel(ch); }

// ---- parameter setters ----
// Each sends the value the image stored after its clamps, so the unit and
// the image never disagree.

void CRemoteDevice::setInGain(int in, int gain)
{
    m_pModel->setInGain(in, gain);
    sendIfOnline(CC::InGain, {in, inGain(in)}, 0, 100, 2);
}

void CRemoteDevice::setInLink(int on)
{
    m_pModel->setInLink(on);
    sendIfOnline(CC::InLink, {inLink()}, 1, 50, 2);
}

void CRemoteDevice::setOutChName(int ch, int nameIndex)
{
    m_pModel->setOutChName(ch, nameIndex);
    sendIfOnline(CC::OutChName, {ch, outChName(ch)}, 0, 50, 2);
}

void CRemoteDevice::setOutSource(int ch, int source)
{
    m_pModel->setOutSource(ch, source);
    sendIfOnline(CC::OutSource, {ch, outSource(ch)}, 0, 100, 2);
}

void CRemoteDevice::setOutGain(int ch, int gain)
{
    m_pModel->setOutGain(ch, gain);
    sendIfOnline(CC::OutGain, {ch, outGain(ch)}, 0, 100, 2);
}

void CRemoteDevice::setOutMute(int ch, int mute)
{
    m_pModel->setOutMute(ch, mute);
    sendIfOnline(CC::OutMute, {ch, mute > 0 ? 1 : 0}, 0, 100, 5);
}

void CRemoteDevice::setOutPhase(int ch, int invert)
{
    m_pModel->setOutPhase(ch, invert);
    sendIfOnline(CC::OutPhase, {ch, outPhase(ch)}, 0, 100, 5);
}

void CRemoteDevice::setOutDelay(int ch, int samples)
{
    m_pModel->setOutDelay(ch, samples);
    const int v = outDelay(ch);
    sendIfOnline(CC::OutDelay, {ch, kHi(v), kLo(v)}, 0, 100, 5);
}

void CRemoteDevice::setOutHPFFreq(int ch, int freqIndex)
{
    m_pModel->setOutHPFFreq(ch, freqIndex);
    const int v = outHPFFreq(ch);
    sendIfOnline(CC::OutHPFFreq, {ch, kHi(v), kLo(v)}, 0, 100, 2);
}

void CRemoteDevice::setOutHPFSlope(int ch, int slope)
{
    m_pModel->setOutHPFSlope(ch, slope);
    sendIfOnline(CC::OutHPFSlope, {ch, outHPFSlope(ch)}, 0, 100, 2);
}

void CRemoteDevice::setOutLPFFreq(int ch, int freqIndex)
{
    m_pModel->setOutLPFFreq(ch, freqIndex);
    const int v = outLPFFreq(ch);
    sendIfOnline(CC::OutLPFFreq, {ch, kHi(v), kLo(v)}, 0, 100, 2);
}

void CRemoteDevice::setOutLPFSlope(int ch, int slope)
{
    m_pModel->setOutLPFSlope(ch, slope);
    sendIfOnline(CC::OutLPFSlope, {ch, outLPFSlope(ch)}, 0, 100, 2);
}

void CRemoteDevice::setOutEQFreq(int ch, int band, int freqIndex)
{
    m_pModel->setOutEQFreq(ch, band, freqIndex);
    const int v = outEQFreq(ch, band);
    sendIfOnline(CC::OutEQFreq, {ch, band, kHi(v), kLo(v)}, 0, 100, 2);
}

void CRemoteDevice::setOutEQGain(int ch, int band, int gain)
{
    m_pModel->setOutEQGain(ch, band, gain);
    const int v = outEQGain(ch, band);
    sendIfOnline(CC::OutEQGain, {ch, band, kHi(v), kLo(v)}, 0, 100, 5);
}

void CRemoteDevice::setOutEQQ(int ch, int band, int q)
{
    m_pModel->setOutEQQ(ch, band, q);
    sendIfOnline(CC::OutEQQ, {ch, band, outEQQ(ch, band)}, 0, 100, 5);
}

void CRemoteDevice::setOutEQType(int ch, int band, int type)
{
    m_pModel->setOutEQType(ch, band, type);
    sendIfOnline(CC::OutEQType, {ch, band, outEQType(ch, band)}, 0, 100, 5);
}

void CRemoteDevice::setOutEQBypass(int ch, int band, int bypass)
{
    m_pModel->setOutEQBypass(ch, band, bypass);
    sendIfOnline(CC::OutEQBypass, {ch, band, outEQBypass(ch, band)}, 0, 100, 5);
}

void CRemoteDevice::setOutLimitThr(int ch, int value)
{
    m_pModel->setOutLimitThr(ch, value);
    sendIfOnline(CC::OutLimitThr, {ch, outLimitThr(ch)}, 0, 100, 5);
}

void CRemoteDevice::setOutLimitAtt(int ch, int value)
{
    m_pModel->setOutLimitAtt(ch, value);
    sendIfOnline(CC::OutLimitAtt, {ch, outLimitAtt(ch)}, 0, 100, 5);
}

void CRemoteDevice::setOutLimitHold(int ch, int value)
{
    m_pModel->setOutLimitHold(ch, value);
    sendIfOnline(CC::OutLimitHold, {ch, outLimitHold(ch)}, 0, 100, 5);
}

void CRemoteDevice::setOutLimitRel(int ch, int value)
{
    m_pModel->setOutLimitRel(ch, value);
    sendIfOnline(CC::OutLimitRel, {ch, outLimitRel(ch)}, 0, 100, 5);
}

// ---- the graph's own operations ----

void CRemoteDevice::setOutHPFFreqLocal(int ch, int f) { m_pModel->setOutHPFFreq(ch, f); }
void CRemoteDevice::setOutLPFFreqLocal(int ch, int f) { m_pModel->setOutLPFFreq(ch, f); }

void CRemoteDevice::sendOutHPFFreq(int ch, int f)
{
    sendIfOnline(CC::OutHPFFreq, {ch, kHi(f), kLo(f)}, 0, 100, 2);
}

void CRemoteDevice::sendOutLPFFreq(int ch, int f)
{
    sendIfOnline(CC::OutLPFFreq, {ch, kHi(f), kLo(f)}, 0, 100, 2);
}

void CRemoteDevice::sendOutEQFreq(int ch, int band, int f)
{
    sendIfOnline(CC::OutEQFreq, {ch, band, kHi(f), kLo(f)}, 0, 100, 2);
}

void CRemoteDevice::sendOutEQGain(int ch, int band, int gain)
{
    sendIfOnline(CC::OutEQGain, {ch, band, kHi(gain), kLo(gain)}, 0, 100, 5);
}

void CRemoteDevice::sendOutEQPoint(int ch, int band, int f, int gain, int)
{
    sendIfOnline(CC::OutEQPoint, {ch, band, kHi(f), kLo(f), kHi(gain), kLo(gain)}, 0, 100, 2);
}

// ---- connection and lock ----

void CRemoteDevice::setConnected(int on)
{
    // A new connect, or none: the list in the image is not the unit's.
    markKnown(Limits::FirstUserProgram, Limits::LastUserProgram, false);
    if (on > 0 && !m_pModel->isConnected())
        holdOffline();
    if (on > 0)
        m_endingSession = false;
    setLevelPollEnabled(0);
    notifyEnable(0);
    if (on > 0) {
        ProtocolMessage *head = build(CC::JobConnect, {}, 0, 1000, 1, true);
        head->restartOnFail = true;
        ChainBuilder chain(head);
        chain.add(build(CC::GetState, {}, 4, 100, 2, false));
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            chain.add(build(CC::ReadProgBlock, {0, block}, 18, 100, 5, false));
        sendJob(head);
    } else {
        send(build(CC::Disconnect, {}, 1, 100, 5, true));
        m_endingSession = true;
    }
}

// The unit's state: the connect's first step, or the lock read back.
void CRemoteDevice::stateEnded(const ProtocolOutcome &o, Ended how)
{
    if (frontJob() == CC::JobReadBack) {
        m_lockRead = how == Ended::Answered ? reportedLock(o) : -1;
        return;
    }
    if (how != Ended::Answered)
        return;
    m_inLinkBefore = m_pModel->inLink();
    m_inGainBBefore = m_pModel->inGain(1);
    m_haveInputBefore = true;
    m_pModel->setConnected(1);
    m_pModel->setLockType(reportedLock(o), nullptr);
    m_pModel->setInLink(o.reply[1] ? 1 : 0);
}

void CRemoteDevice::connectEnded(const ProtocolOutcome &, Ended how)
{
    if (how != Ended::Answered) {
        m_pendingBlocks.clear();
        // The image is online once the unit has given its state.
        const int unitLock = isConnected() ? lockType() : -1;
        // Undo what the unit's state did to the live settings.
        if (m_haveInputBefore && m_pModel->isConnected()) {
            m_pModel->setInLink(m_inLinkBefore);
            if (!m_inLinkBefore)
                m_pModel->setInGain(1, m_inGainBBefore);
        }
        status(QStringLiteral("Device Connect Failed!"));
        m_pModel->setConnected(0);
        // Nothing of the unit's live program was taken.
        if (!restoreOffline(unitLock, false))
            m_pModel->setLockType(0, nullptr);
        notifyRefresh(CC::JobConnect, 0, 0);
    } else {
        commitPendingBlocks();
        status(QStringLiteral("Device Connected!"));
        m_pModel->recallProg(0);
        notifyRefresh(CC::JobConnect, 1, 0);
    }
    m_haveInputBefore = false;
    endLongOperation();
}

// Answered or not, and also when the image was offline already.
void CRemoteDevice::disconnectEnded(const ProtocolOutcome &, Ended)
{
    const int unitLock = isConnected() ? lockType() : -1;
    m_pModel->setConnected(0);
    // The Disconnect has run: the session it ended is over.
    m_endingSession = false;
    restoreOffline(unitLock, true);
    notifyRefresh(CC::Disconnect, 0, 0);
    notifyEnable(1);
    status(QStringLiteral("Disconnected!"));
}

void CRemoteDevice::setLockType(int type, const char *password)
{
    if (!isConnected()) {
        m_pModel->setLockType(type, password);
        return;
    }
    startLongOperation();
    unsigned char pw[Limits::PasswordLength] = {};
    if (password)
        std::memcpy(pw, password, sizeof pw);
    ProtocolMessage *msg = buildWithBytes(CC::Lock, type, pw, Limits::PasswordLength, 1, 100, 5,
                                          true);
    secureWipe(pw, sizeof pw);
    send(msg);
}

// The lock type the unit reports, or, when its answer did not come, the
// one read back: the image takes it, and the text says whether the
// request came through.
void CRemoteDevice::lockEnded(const ProtocolOutcome &o, Ended how)
{
    const int requested = o.data[0];
    if (how == Ended::NoAnswer) {
        // Nothing heard of the unit's lock type: the image keeps its own.
        notifyRefresh(CC::Lock, 0, 0);
        status(requested != 0 ? QStringLiteral("Lock Device Failed!")
                              : QStringLiteral("Unlock Device Failed!"));
        endLongOperation();
        return;
    }
    const int type = how == Ended::Answered ? reportedLock(o) : m_lockRead;
    m_pModel->setLockType(type, nullptr);
    if (requested != 0)
        status(type != 0 ? QStringLiteral("Lock Device Successful!")
                         : QStringLiteral("Lock Device Failed!"));
    else
        status(type == 0 ? QStringLiteral("Unlock Device Successful!")
                         : QStringLiteral("Unlock Device Failed!"));
    endLongOperation();
}

// ---- programs ----

void CRemoteDevice::setProgName(int prog, const char *name)
{
    PendingRename rename {prog, {}};
    m_pModel->progBlock(prog, Limits::NameBlock, rename.oldName.bytes);
    m_pModel->setProgName(prog, name);
    if (!isConnected())
        return;
    m_renames.append(rename);
    statusForProg("Set Program %1 Name. Please wait......", prog);
    unsigned char bytes[Limits::NameLength];
    m_pModel->progBlock(prog, Limits::NameBlock, bytes);
    send(buildWithBytes(CC::SetProgName, prog, bytes, Limits::NameLength, 0, 100, 2, true));
}

bool CRemoteDevice::renameShownDone(const ProtocolOutcome &o) const
{
    return readNameIs(o.data[0], o.data + 1);
}

// A rename the unit did not take gives the program the name the unit
// holds; one whose answer never came, and could not be read back, the
// name it had before. A later rename of the same program, still on its
// way, then replaces that name instead.
void CRemoteDevice::renameEnded(const ProtocolOutcome &o, Ended how)
{
    const int prog = o.data[0];
    const bool done = how == Ended::Answered || how == Ended::ShownDone;
    auto sameProg = [prog](const PendingRename &r) { return r.prog == prog; };
    auto it = std::find_if(m_renames.begin(), m_renames.end(), sameProg);
    if (it != m_renames.end()) {
        PendingRename ended = *it;
        it = m_renames.erase(it);
        if (how == Ended::ShownNotDone)
            std::memcpy(ended.oldName.bytes, readBlock(prog, Limits::NameBlock)->bytes,
                        Limits::BlockSize);
        if (!done) {
            auto later = std::find_if(it, m_renames.end(), sameProg);
            if (later != m_renames.end()) {
                later->oldName = ended.oldName;
            } else {
                if (how == Ended::ShownNotDone)
                    m_pModel->setProgBlock(prog, Limits::InputBlock,
                                           readBlock(prog, Limits::InputBlock)->bytes);
                m_pModel->setProgName(prog, reinterpret_cast<const char *>(ended.oldName.bytes));
            }
        }
    }
    if (how == Ended::ShownNotDone)
        markKnown(prog, prog, true);
    else if (how == Ended::NoAnswer)
        markKnown(prog, prog, false);   // the unit may have taken the name all the same
    if (done)
        statusForProg("Set Program %1 Name Finished", prog);
    else
        statusForProg("Set Program %1 Name Failed!", prog);
}

void CRemoteDevice::storeProg(int prog, const char *name)
{
    char stored[Limits::NameLength];
    std::memset(stored, ' ', sizeof stored);
    if (name)
        std::memcpy(stored, name, sizeof stored);
    if (std::all_of(stored, stored + Limits::NameLength, [](char c) { return c == ' '; }))
        std::memcpy(stored, "    Untitled    ", Limits::NameLength);

    if (!isConnected()) {
        m_pModel->storeProg(prog, stored);
        return;
    }
    startLongOperation();
    statusForProg("Store Program %1. Please wait......", prog);
    send(buildWithBytes(CC::StoreProg, prog, reinterpret_cast<const unsigned char *>(stored),
                        Limits::NameLength, 0, 500, 5, true));
}

// Stored: the program holds the unit's live settings, goes by the name
// sent and is in use. Its name and mark alone cannot tell a store over a
// program of the same name from the program as it was.
bool CRemoteDevice::storeShownDone(const ProtocolOutcome &o) const
{
    const int prog = o.data[0];
    if (!readNameIs(prog, o.data + 1) || !readInUse(prog))
        return false;
    return liveSettings(*liveReadBack(prog)) == liveSettings(*liveReadBack());
}

void CRemoteDevice::storeEnded(const ProtocolOutcome &o, Ended how)
{
    const int prog = o.data[0];
    if (how == Ended::Answered || how == Ended::ShownDone) {
        m_pModel->storeProg(prog, reinterpret_cast<const char *>(o.data + 1));
        markWhole(prog, prog, true);
        markKnown(prog, prog, true);
        statusForProg("Store Program %1 Finished", prog);
    } else {
        programNotChanged(CC::StoreProg, prog, how, "Store Program %1 Failed!");
    }
    endLongOperation();
}

void CRemoteDevice::recallProg(int prog)
{
    if (!isConnected()) {
        m_pModel->recallProg(prog);
        return;
    }
    startLongOperation();
    statusForProg("Recall Program %1.Please wait......", prog);
    ProtocolMessage *head = build(CC::JobRecallProg, {prog}, 0, 0, 2, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    chain.add(build(CC::RecallProg, {prog}, 0, 10000, 2, false));
    for (int block = 0; block < Limits::BlocksPerProgram; ++block)
        chain.add(build(CC::ReadProgBlock, {0, block}, 18, 100, 5, false));
    sendJob(head);
}

// Recalled: the live program is the program, whose in-use mark aside.
bool CRemoteDevice::recallShownDone(const ProtocolOutcome &o) const
{
    const int prog = o.data[0];
    if (prog == 0)
        return true;
    for (int block = 0; block < Limits::BlocksPerProgram; ++block) {
        ProgramBlock live = *readBlock(0, block), recalled = *readBlock(prog, block);
        if (block == Limits::InputBlock)
            live.bytes[Limits::InUseByte] = recalled.bytes[Limits::InUseByte] = 0;
        if (std::memcmp(live.bytes, recalled.bytes, Limits::BlockSize) != 0)
            return false;
    }
    return true;
}

void CRemoteDevice::recallEnded(const ProtocolOutcome &o, Ended how)
{
    const int prog = o.data[0];
    if (how == Ended::NoAnswer) {
        m_pendingBlocks.clear();
        notifyRefresh(CC::JobRecallProg, prog, 0);
        statusForProg("Recall Program %1 Failed!", prog);
    } else {
        takeLive();
        if (how == Ended::ShownNotDone) {
            notifyRefresh(CC::JobRecallProg, prog, 0);
            statusForProg("Recall Program %1 Failed!", prog);
        } else {
            statusForProg("Recall Program %1 Finished", prog);
        }
    }
    endLongOperation();
}

void CRemoteDevice::deleteProg(int prog)
{
    if (!isConnected()) {
        m_pModel->deleteProg(prog);
        return;
    }
    startLongOperation();
    statusForProg("Delete Program %1. Please wait......", prog);
    send(build(CC::DeleteProg, {prog}, 0, 100, 2, true));
}

bool CRemoteDevice::deleteShownDone(const ProtocolOutcome &o) const
{
    return !readInUse(o.data[0]);
}

void CRemoteDevice::deleteEnded(const ProtocolOutcome &o, Ended how)
{
    const int prog = o.data[0];
    if (how == Ended::Answered || how == Ended::ShownDone) {
        m_pModel->deleteProg(prog);
        markKnown(prog, prog, true);
        statusForProg("Delete Program %1 Finished", prog);
    } else {
        programNotChanged(CC::DeleteProg, prog, how, "Delete Program %1 Failed!");
    }
    endLongOperation();
}

bool CRemoteDevice::isProgListRead()
{
    return std::all_of(std::begin(m_known) + Limits::FirstUserProgram, std::end(m_known),
                       [](bool known) { return known; });
}

bool CRemoteDevice::isProgKnown(int prog)
{
    if (!isConnected() || prog < Limits::FirstUserProgram || prog > Limits::LastUserProgram)
        return true;
    return m_known[prog];
}

void CRemoteDevice::refreshProgList()
{
    if (!isConnected()) {
        m_pModel->refreshProgList();
        return;
    }
    startLongOperation();
    std::fill(std::begin(m_listParts), std::end(m_listParts), 0);
    ProtocolMessage *head = build(CC::JobRefreshProgList, {}, 0, 0, 2, true);
    head->restartOnFail = false;
    ChainBuilder chain(head);
    for (int prog = Limits::FirstUserProgram; prog <= Limits::LastUserProgram; ++prog) {
        chain.add(build(CC::ReadProgBlock, {prog, Limits::NameBlock}, 18, 100, 2, false));
        chain.add(build(CC::ReadProgBlock, {prog, Limits::InputBlock}, 18, 100, 2, false));
    }
    sendJob(head);
}

// One block read by a job: the list's go into the image at once, every
// other job's are kept aside until the job has succeeded.
void CRemoteDevice::blockReadEnded(const ProtocolOutcome &o, Ended)
{
    const int job = frontJob();
    if (!o.failed) {
        const int prog = o.reply[0], block = o.reply[1];
        if (prog < Limits::NumPrograms && block < Limits::BlocksPerProgram) {
            if (job == CC::JobRefreshProgList) {
                m_pModel->setProgBlock(prog, block, o.reply + 2);
                // A program is the unit's once its name and its mark are in.
                if (prog >= Limits::FirstUserProgram && prog <= Limits::LastUserProgram) {
                    if (block == Limits::NameBlock)
                        m_listParts[prog] |= 1;
                    else if (block == Limits::InputBlock)
                        m_listParts[prog] |= 2;
                    if (m_listParts[prog] == 3)
                        m_known[prog] = true;
                }
            } else {
                ProgramBlock b;
                std::memcpy(b.bytes, o.reply + 2, Limits::BlockSize);
                m_pendingBlocks.insert(prog * Limits::BlocksPerProgram + block, b);
            }
        }
    }
    if (o.failed && job == CC::JobRefreshProgList)
        markKnown(o.data[0], o.data[0], false);
    const int d0 = o.data[0];
    int pct = progress(o.failed ? o.data[1] : o.reply[1]);
    // A read-back counts the blocks of the program that have arrived.
    if (job == CC::JobReadBack && !m_readBacks.isEmpty()) {
        const int asked =
            m_readBacks.first().ending->readBack == ReadBack::NameAndMark ? 2 : kProgressBlocks;
        const int arrived = int(std::count_if(
            m_pendingBlocks.keyBegin(), m_pendingBlocks.keyEnd(),
            [d0](int key) { return key / Limits::BlocksPerProgram == d0; }));
        pct = arrived * 100 / asked;
    }
    if (d0 > 0)
        status(QStringLiteral("Read Program %1 Data %2%").arg(d0).arg(pct));
    else
        status(QStringLiteral("Read Program Data %1%").arg(pct));
    notifyRefresh(CC::ReadProgBlock, d0, 0);
}

// A program whose name or mark did not arrive is not known, and leaves
// the list incomplete.
void CRemoteDevice::listEnded(const ProtocolOutcome &o, Ended)
{
    bool missed = false;
    for (int prog = Limits::FirstUserProgram; prog <= Limits::LastUserProgram; ++prog) {
        if (m_listParts[prog] != 3) {
            m_known[prog] = false;
            missed = true;
        }
    }
    status(o.failed || missed ? QStringLiteral("Refresh Program List Failed!")
                              : QStringLiteral("Refresh Program List Finished"));
    notifyRefresh(CC::JobRefreshProgList, 0, 0);
    endLongOperation();
}

void CRemoteDevice::recallPreset(int preset, int link, int monoSum)
{
    if (!isConnected()) {
        m_pModel->recallPreset(preset, link, monoSum);
        return;
    }
    startLongOperation();
    send(build(CC::RecallPreset, {preset, link, monoSum}, 0, 6000, 2, true));
}

// Laid out: recalling the preset again over what was read back would
// change nothing.
bool CRemoteDevice::presetShownDone(const ProtocolOutcome &o) const
{
    const std::unique_ptr<CLocalDevice> live = liveReadBack();
    const QList<int> before = liveSettings(*live);
    live->recallPreset(o.data[0], o.data[1], o.data[2]);
    return liveSettings(*live) == before;
}

void CRemoteDevice::presetEnded(const ProtocolOutcome &o, Ended how)
{
    const bool done = how == Ended::Answered || how == Ended::ShownDone;
    if (how == Ended::Answered)
        m_pModel->recallPreset(o.data[0], o.data[1], o.data[2]);
    else if (how != Ended::NoAnswer)
        takeLive();
    status(done ? QStringLiteral("Recall Preset Successful!") : QStringLiteral("Recall Preset Failed!"));
    endLongOperation();
}

// ---- program files ----

bool CRemoteDevice::readProgFromFile(int prog)
{
    if (!m_pModel->readProgFromFile(prog)) {
        if (isConnected())
            fileStatus("Read Program %1 From File Failed!", "Read Program From File Failed!", prog);
        return false;
    }
    if (!isConnected()) {
        if (prog == 0)
            notifyRefresh(CC::JobReadProgFromFile, 0, 1);
        return true;
    }
    startLongOperation();
    ProtocolMessage *head = build(CC::JobReadProgFromFile, {prog}, 0, 0, 2, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    for (int block = 0; block < Limits::BlocksPerProgram; ++block)
        chain.add(uploadMember(prog, block));
    sendJob(head);
    return true;
}

// The block the unit confirmed; the member's own when it failed.
void CRemoteDevice::blockWrittenEnded(const ProtocolOutcome &o, Ended)
{
    const int d0 = o.data[0];
    const int pct = progress(o.failed ? o.data[1] : o.reply[1]);
    if (d0 > 0)
        status(QStringLiteral("Write Program %1 Data %2%").arg(d0).arg(pct));
    else
        status(QStringLiteral("Write Program Data %1%").arg(pct));
    notifyRefresh(CC::WriteProgBlock, d0, 0);
}

// The live program as uploaded: the image's program 0 holds what was sent.
bool CRemoteDevice::uploadShownDone(const ProtocolOutcome &) const
{
    for (int block = 0; block < Limits::BlocksPerProgram; ++block) {
        unsigned char sent[Limits::BlockSize];
        m_pModel->progBlock(0, block, sent);
        if (std::memcmp(readBlock(0, block)->bytes, sent, Limits::BlockSize) != 0)
            return false;
    }
    return true;
}

void CRemoteDevice::uploadEnded(const ProtocolOutcome &o, Ended how)
{
    const int prog = o.data[0];
    const bool done = how == Ended::Answered || how == Ended::ShownDone;
    // An upload of the live program that stopped part way: the window
    // shows what the unit holds.
    if (how == Ended::ShownNotDone)
        takeLive();
    // The live program's Open goes on with its recall; its "Finished."
    // comes once the recall has put the file's values in place.
    markWhole(prog, prog, done);
    // Failed, the image holds the file's program, the unit part of it.
    markKnown(prog, prog, done);
    if (!done)
        fileStatus("Read Program %1 From File Failed!", "Read Program From File Failed!", prog);
    else
        statusForProg("Read Program %1 From File Finished.", prog);
    // The live program's transfer tells its end apart: 1 when it succeeded.
    notifyRefresh(CC::JobReadProgFromFile, prog, done && prog == 0 ? 1 : 0);
    endLongOperation();
}

bool CRemoteDevice::writeProgToFile(int prog)
{
    if (!isConnected()) {
        const bool ok = m_pModel->writeProgToFile(prog);
        if (ok && prog == 0)
            notifyRefresh(CC::JobWriteProgToFile, 0, 1);
        return ok;
    }
    // Nowhere to write what the unit would send: fail before asking it.
    if (!m_pModel->isProgFileOpenForWriting()) {
        notifyRefresh(CC::JobWriteProgToFile, 0, 0);
        fileStatus("Write Program %1 to File Failed!", "Write Program to File Failed!", prog);
        return false;
    }
    startLongOperation();
    ProtocolMessage *head = build(CC::JobWriteProgToFile, {prog}, 0, 0, 2, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    for (int block = 0; block < Limits::BlocksPerProgram; ++block)
        chain.add(build(CC::ReadProgBlock, {prog, block}, 18, 100, 2, false));
    sendJob(head);
    return true;
}

void CRemoteDevice::downloadEnded(const ProtocolOutcome &o, Ended how)
{
    const int prog = o.data[0];
    if (how != Ended::Answered) {
        // Nothing read is written: the file stays as it was.
        m_pendingBlocks.clear();
        notifyRefresh(CC::JobWriteProgToFile, 0, 0);
        fileStatus("Write Program %1 to File Failed!", "Write Program to File Failed!", prog);
    } else {
        commitPendingBlocks();
        markWhole(prog, prog, true);
        markKnown(prog, prog, true);
        const bool written = m_pModel->writeProgToFile(prog);
        if (written && prog == 0)
            notifyRefresh(CC::JobWriteProgToFile, 0, 1);
        if (written)
            fileStatus("Write Program %1 to File Finished.", "Write Program to File Finished.", prog);
        else
            fileStatus("Write Program %1 to File Failed!", "Write Program to File Failed!", prog);
    }
    endLongOperation();
}

bool CRemoteDevice::readAllProgsFromFile()
{
    const bool ok = m_pModel->readAllProgsFromFile();
    if (!isConnected())
        return ok;
    if (!ok) {
        status(QStringLiteral("Read All Programs From File Failed!"));
        return false;
    }
    startLongOperation();
    ProtocolMessage *head = build(CC::JobReadAllProgsFromFile, {}, 0, 0, 5, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    for (int prog = Limits::FirstUserProgram; prog <= Limits::LastUserProgram; ++prog)
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            chain.add(uploadMember(prog, block));
    sendJob(head);
    return true;
}

void CRemoteDevice::uploadAllEnded(const ProtocolOutcome &, Ended how)
{
    const bool done = how == Ended::Answered;
    markWhole(Limits::FirstUserProgram, Limits::LastUserProgram, done);
    markKnown(Limits::FirstUserProgram, Limits::LastUserProgram, done);
    status(done ? QStringLiteral("Read All Programs From File Finished.")
                : QStringLiteral("Read All Programs From File Failed!"));
    endLongOperation();
}

bool CRemoteDevice::writeAllProgsToFile()
{
    if (!isConnected())
        return m_pModel->writeAllProgsToFile();
    if (!m_pModel->isProgFileOpenForWriting()) {
        notifyRefresh(CC::JobWriteAllProgsToFile, 0, 0);
        status(QStringLiteral("Write All Programs to File Failed!"));
        return false;
    }
    startLongOperation();
    ProtocolMessage *head = build(CC::JobWriteAllProgsToFile, {}, 0, 0, 1, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    for (int prog = Limits::FirstUserProgram; prog <= Limits::LastUserProgram; ++prog)
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            chain.add(build(CC::ReadProgBlock, {prog, block}, 18, 100, 5, false));
    sendJob(head);
    return true;
}

void CRemoteDevice::downloadAllEnded(const ProtocolOutcome &, Ended how)
{
    if (how != Ended::Answered) {
        m_pendingBlocks.clear();
        notifyRefresh(CC::JobWriteAllProgsToFile, 0, 0);
        status(QStringLiteral("Write All Programs to File Failed!"));
    } else {
        commitPendingBlocks();
        markWhole(Limits::FirstUserProgram, Limits::LastUserProgram, true);
        markKnown(Limits::FirstUserProgram, Limits::LastUserProgram, true);
        const bool written = m_pModel->writeAllProgsToFile();
        status(written ? QStringLiteral("Write All Programs to File Finished.")
                       : QStringLiteral("Write All Programs to File Failed!"));
    }
    endLongOperation();
}

// ---- unit texts, reset, copy, levels, exit ----

void CRemoteDevice::setLogoText(const char *text)
{
    if (!isConnected() || !text)
        return;
    send(buildWithBytes(CC::SetLogoText, -1, reinterpret_cast<const unsigned char *>(text),
                        Limits::DeviceTextLength, 0, 100, 2, true));
}

void CRemoteDevice::setProductName(const char *text)
{
    if (!isConnected() || !text)
        return;
    send(buildWithBytes(CC::SetProductName, -1, reinterpret_cast<const unsigned char *>(text),
                        Limits::DeviceTextLength, 0, 100, 2, true));
}

void CRemoteDevice::resetDevice()
{
    if (!isConnected()) {
        m_pModel->resetDevice();
        return;
    }
    setLevelPollEnabled(0);
    send(build(CC::ResetDevice, {}, 0, 5000, 2, true));
}

void CRemoteDevice::copyOutChannel(int src, int dst)
{
    if (!isConnected()) {
        m_pModel->copyOutChannel(src, dst);
        return;
    }
    startLongOperation();
    status(QStringLiteral("Output Channel Copying......"));
    send(build(CC::CopyOutChannel, {src, dst}, 0, 2000, 2, true));
}

// Copied: the target's settings read back are its source's.
bool CRemoteDevice::copyShownDone(const ProtocolOutcome &o) const
{
    const std::unique_ptr<CLocalDevice> live = liveReadBack();
    return copiedSettings(*live, o.data[1]) == copiedSettings(*live, o.data[0]);
}

void CRemoteDevice::copyEnded(const ProtocolOutcome &o, Ended how)
{
    const int src = o.data[0], dst = o.data[1];
    const bool done = how == Ended::Answered || how == Ended::ShownDone;
    status(done ? QStringLiteral("Output Channel Copy Finished.")
                : QStringLiteral("Output Channel Copy Failed!"));
    if (how == Ended::Answered)
        m_pModel->copyOutChannel(src, dst);
    else if (how != Ended::NoAnswer)
        takeLive();
    if (!done)
        notifyRefresh(CC::CopyOutChannel, dst, 0);
    endLongOperation();
}

void CRemoteDevice::requestLevels()
{
    if (isLevelPollEnabled())
        sendIfOnline(CC::GetLevels, {}, 8, 50, 1);
}

void CRemoteDevice::levelsEnded(const ProtocolOutcome &o, Ended how)
{
    if (how != Ended::Answered)
        return;
    m_pModel->setInLevel(0, o.reply[0]);
    m_pModel->setInLevel(1, o.reply[1]);
    for (int ch = 0; ch < Limits::NumOutputs; ++ch)
        m_pModel->setOutLevel(ch, o.reply[2 + ch]);
    m_pModel->requestLevels();
}

void CRemoteDevice::disconnectOnExit()
{
    if (!isConnected())
        return;
    ProtocolMessage *head = build(CC::JobDisconnectOnExit, {}, 0, 0, 1, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    chain.add(build(CC::Disconnect, {}, 1, 100, 5, false));
    sendJob(head);
    // The application quits once it has run: nothing may follow the
    // Disconnect.
    m_endingSession = true;
}

void CRemoteDevice::exitEnded(const ProtocolOutcome &, Ended)
{
    notifyRefresh(CC::JobDisconnectOnExit, 0, 0);
}

// ---- reading back ----

// A job whose answer did not come, or may be another request's, has its
// outcome decided by what the unit holds: what the job touches is read
// back as the connect reads the live program, before the job ends. False
// when the job has nothing to read back, and once the session's
// Disconnect is queued: the job then ends as not known.
bool CRemoteDevice::readBack(const ProtocolOutcome &o, const Ending &ending)
{
    if (ending.readBack == ReadBack::None || !isConnected() || m_endingSession)
        return false;
    const int prog = o.data[0];
    QList<QPair<int, int>> blocks;
    auto program = [&blocks](int p) {
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            blocks.append({p, block});
    };
    switch (ending.readBack) {
    case ReadBack::None:
    case ReadBack::State:
        break;
    case ReadBack::NameAndMark:
        blocks = {{prog, Limits::NameBlock}, {prog, Limits::InputBlock}};
        break;
    case ReadBack::Live:
        program(0);
        break;
    case ReadBack::LiveAndProgram:
        program(0);
        if (prog > 0)
            program(prog);
        break;
    case ReadBack::LiveOfLiveUpload:
        if (prog != 0)
            return false;
        program(0);
        break;
    }

    m_pendingBlocks.clear();
    m_readBacks.append({o, &ending});
    ProtocolMessage *head = build(CC::JobReadBack, {}, 0, 0, 1, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    if (ending.readBack == ReadBack::State)
        chain.add(build(CC::GetState, {}, 4, 100, 5, false));
    for (const QPair<int, int> &b : blocks)
        chain.add(build(CC::ReadProgBlock, {b.first, b.second}, 18, 100, 5, false));
    sendJob(head);
    return true;
}

// Everything read back arrived, or a member did not: the job in doubt
// ends as what came back shows.
void CRemoteDevice::readBackEnded(const ProtocolOutcome &, Ended how)
{
    if (m_readBacks.isEmpty())
        return;
    const PendingReadBack rb = m_readBacks.takeFirst();
    Ended result = Ended::NoAnswer;
    if (how == Ended::Answered)
        result = !rb.ending->shownDone || (this->*rb.ending->shownDone)(rb.job) ? Ended::ShownDone
                                                                               : Ended::ShownNotDone;
    (this->*rb.ending->ended)(rb.job, result);
    m_pendingBlocks.clear();
    m_lockRead = -1;
}

const ProgramBlock *CRemoteDevice::readBlock(int prog, int block) const
{
    static const ProgramBlock none {};
    const auto it = m_pendingBlocks.constFind(prog * Limits::BlocksPerProgram + block);
    return it != m_pendingBlocks.cend() ? &it.value() : &none;
}

bool CRemoteDevice::readNameIs(int prog, const unsigned char *name) const
{
    return std::memcmp(readBlock(prog, Limits::NameBlock)->bytes, name, Limits::NameLength) == 0;
}

bool CRemoteDevice::readInUse(int prog) const
{
    return readBlock(prog, Limits::InputBlock)->bytes[Limits::InUseByte] == CLocalDevice::InUseMark;
}

// A store or delete the unit did not do: the program takes what was read
// back of it and its row is the unit's again. Nothing read back: the unit
// may have done it all the same, and the row is not known.
void CRemoteDevice::programNotChanged(int cmd, int prog, Ended how, const char *failedText)
{
    if (how == Ended::ShownNotDone) {
        for (auto it = m_pendingBlocks.cbegin(); it != m_pendingBlocks.cend(); ++it)
            if (it.key() / Limits::BlocksPerProgram == prog)
                m_pModel->setProgBlock(prog, it.key() % Limits::BlocksPerProgram, it.value().bytes);
        markKnown(prog, prog, true);
    } else {
        markKnown(prog, prog, false);
    }
    notifyRefresh(cmd, prog, 0);
    statusForProg(failedText, prog);
}

// Program `prog` read back (the live program by default) becomes the live
// settings of `image`, as on a connect.
void CRemoteDevice::loadLiveRead(CLocalDevice &image, int prog) const
{
    for (int block = 0; block < Limits::BlocksPerProgram; ++block)
        image.setProgBlock(prog, block, readBlock(prog, block)->bytes);
    image.recallProg(prog);
}

// The window shows what the unit holds.
void CRemoteDevice::takeLive()
{
    loadLiveRead(*m_pModel);
}

// Program `prog` read back as the live settings of an image of its own.
std::unique_ptr<CLocalDevice> CRemoteDevice::liveReadBack(int prog) const
{
    auto live = std::make_unique<CLocalDevice>();
    loadLiveRead(*live, prog);
    return live;
}

// What a channel copy takes from one output to another.
QList<int> CRemoteDevice::copiedSettings(IDEVICE &d, int ch)
{
    QList<int> v {d.outGain(ch),     d.outMute(ch),     d.outPhase(ch),     d.outDelay(ch),
                  d.outHPFFreq(ch),  d.outHPFSlope(ch), d.outLPFFreq(ch),   d.outLPFSlope(ch),
                  d.outLimitThr(ch), d.outLimitAtt(ch), d.outLimitHold(ch), d.outLimitRel(ch)};
    for (int band = 0; band < Limits::NumEqBands; ++band)
        v << d.outEQFreq(ch, band) << d.outEQGain(ch, band) << d.outEQQ(ch, band)
          << d.outEQType(ch, band) << d.outEQBypass(ch, band);
    return v;
}

// Every live setting a preset can reach.
QList<int> CRemoteDevice::liveSettings(IDEVICE &d)
{
    QList<int> v {d.inGain(0), d.inGain(1), d.inLink(), d.outLink()};
    for (int ch = 0; ch < Limits::NumOutputs; ++ch)
        v << d.outChName(ch) << d.outSource(ch) << copiedSettings(d, ch);
    return v;
}

// ---- reply handling ----

void CRemoteDevice::onProtocolEvent(ProtocolMessage *msg)
{
    ProtocolOutcome outcome = ProtocolOutcome::from(*msg);
    if (msg->cmd == CC::Lock) {
        // The password has done its work: keep it nowhere (the outcome
        // never took a copy).
        secureWipe(msg->data + 1, Limits::PasswordLength);
    }
    QMetaObject::invokeMethod(
        &m_guiContext, [this, outcome]() { applyOutcome(outcome); }, Qt::QueuedConnection);
}

int CRemoteDevice::frontJob() const
{
    return m_jobs.isEmpty() ? -1 : m_jobs.first();
}

// Where each finished message ends: what the unit's answer, or its
// absence, does, and what is read back when the answer cannot be trusted.
const CRemoteDevice::Ending *CRemoteDevice::endingOf(int cmd)
{
    using R = CRemoteDevice;
    static const Ending endings[] = {
        {CC::GetState, &R::stateEnded, ReadBack::None, nullptr},
        {CC::Disconnect, &R::disconnectEnded, ReadBack::None, nullptr},
        {CC::Lock, &R::lockEnded, ReadBack::State, nullptr},
        {CC::WriteProgBlock, &R::blockWrittenEnded, ReadBack::None, nullptr},
        {CC::ReadProgBlock, &R::blockReadEnded, ReadBack::None, nullptr},
        {CC::StoreProg, &R::storeEnded, ReadBack::LiveAndProgram, &R::storeShownDone},
        {CC::SetProgName, &R::renameEnded, ReadBack::NameAndMark, &R::renameShownDone},
        {CC::RecallPreset, &R::presetEnded, ReadBack::Live, &R::presetShownDone},
        {CC::DeleteProg, &R::deleteEnded, ReadBack::NameAndMark, &R::deleteShownDone},
        {CC::GetLevels, &R::levelsEnded, ReadBack::None, nullptr},
        {CC::CopyOutChannel, &R::copyEnded, ReadBack::Live, &R::copyShownDone},
        {CC::JobConnect, &R::connectEnded, ReadBack::None, nullptr},
        {CC::JobRecallProg, &R::recallEnded, ReadBack::LiveAndProgram, &R::recallShownDone},
        {CC::JobRefreshProgList, &R::listEnded, ReadBack::None, nullptr},
        {CC::JobReadProgFromFile, &R::uploadEnded, ReadBack::LiveOfLiveUpload, &R::uploadShownDone},
        {CC::JobWriteProgToFile, &R::downloadEnded, ReadBack::None, nullptr},
        {CC::JobReadAllProgsFromFile, &R::uploadAllEnded, ReadBack::None, nullptr},
        {CC::JobWriteAllProgsToFile, &R::downloadAllEnded, ReadBack::None, nullptr},
        {CC::JobDisconnectOnExit, &R::exitEnded, ReadBack::None, nullptr},
        {CC::JobReadBack, &R::readBackEnded, ReadBack::None, nullptr},
    };
    for (const Ending &e : endings) {
        if (e.cmd == cmd)
            return &e;
    }
    return nullptr;
}

// A reply that may be another request's counts as an answer only where
// nothing can be read back to confirm it.
void CRemoteDevice::applyOutcome(const ProtocolOutcome &o)
{
    const bool isJobHead = CC::isJob(o.cmd);
    if (isJobHead && !m_jobs.isEmpty())
        m_jobs.removeFirst();
    if (const Ending *e = endingOf(o.cmd)) {
        const bool answered = !o.failed && !(o.unconfirmed && e->readBack != ReadBack::None);
        if (answered)
            (this->*e->ended)(o, Ended::Answered);
        else if (!readBack(o, *e))
            (this->*e->ended)(o, Ended::NoAnswer);
    }
    noteAnswer(o, isJobHead);
}

// The user programs, the live settings and the lock as they are before a
// connect.
void CRemoteDevice::holdOffline()
{
    for (int prog = Limits::FirstUserProgram; prog <= Limits::LastUserProgram; ++prog)
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            m_pModel->progBlock(prog, block, m_offlineProgs[prog].blocks[block].bytes);
    std::fill(std::begin(m_whole), std::end(m_whole), false);
    m_offlineLive = m_pModel->liveState();
    m_holdingOffline = true;
}

void CRemoteDevice::markWhole(int first, int last, bool whole)
{
    for (int prog = std::max(first, Limits::FirstUserProgram);
         prog <= std::min(last, Limits::LastUserProgram); ++prog)
        m_whole[prog] = whole;
}

// Offline again. The list read put only the unit's name and input block
// into each program: a program the connection brought in whole keeps what
// it got, every other one is again as the offline session left it.
// `unitLock` is the lock the unit last reported, -1 when it never did. A
// unit whose lock hides its values leaves none of them behind: the live
// settings and the lock are again the offline session's, and the panels
// show them once the unit's live settings had replaced them. True when
// they came back.
bool CRemoteDevice::restoreOffline(int unitLock, bool unitLive)
{
    if (!m_holdingOffline)
        return false;
    m_holdingOffline = false;
    for (int prog = Limits::FirstUserProgram; prog <= Limits::LastUserProgram; ++prog) {
        if (m_whole[prog])
            continue;
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            m_pModel->setProgBlock(prog, block, m_offlineProgs[prog].blocks[block].bytes);
    }
    if (!LockType::hidesValues(unitLock))
        return false;
    m_pModel->setLiveState(m_offlineLive);
    m_pModel->setLockType(m_offlineLive.lockType, nullptr);
    if (unitLive)
        m_pModel->notifyRefresh(CC::JobRecallProg, 0, 1);
    return true;
}

void CRemoteDevice::markKnown(int first, int last, bool known)
{
    for (int prog = std::max(first, Limits::FirstUserProgram);
         prog <= std::min(last, Limits::LastUserProgram); ++prog)
        m_known[prog] = known;
}

void CRemoteDevice::commitPendingBlocks()
{
    for (auto it = m_pendingBlocks.cbegin(); it != m_pendingBlocks.cend(); ++it)
        m_pModel->setProgBlock(it.key() / Limits::BlocksPerProgram,
                               it.key() % Limits::BlocksPerProgram, it.value().bytes);
    m_pendingBlocks.clear();
}

namespace {

// Messages whose failure nobody is told of: the level request and the
// parameter messages.
bool failsSilently(int cmd)
{
    return cmd == CC::GetLevels || (cmd >= CC::InLink && cmd <= CC::OutSource)
           || cmd == CC::OutEQPoint;
}

} // namespace

// Any answer of the unit shows it is there. Silent failures in a row while
// online and idle mean it has gone (switched off, cable or adapter pulled);
// a job that fails reports that itself.
void CRemoteDevice::noteAnswer(const ProtocolOutcome &o, bool isJobHead)
{
    if (isJobHead)
        return;
    if (!o.failed) {
        m_unanswered = 0;
        return;
    }
    if (!failsSilently(o.cmd))
        return;
    ++m_unanswered;
    if (m_unanswered >= LostAfterUnanswered && isConnected() && isLevelPollEnabled())
        unitLost();
}

// Offline as after a disconnection, without a word to the unit: the
// toolbar closes the port, the meters drop, the image keeps every edit.
void CRemoteDevice::unitLost()
{
    m_unanswered = 0;
    markKnown(Limits::FirstUserProgram, Limits::LastUserProgram, false);
    const int unitLock = lockType();
    m_pModel->setConnected(0);
    restoreOffline(unitLock, true);
    setLevelPollEnabled(0);
    notifyRefresh(CC::Disconnect, 0, 0);
    status(QStringLiteral("Device Connection Lost!"));
}
