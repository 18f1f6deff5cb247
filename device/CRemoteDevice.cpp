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

// Without a protocol nothing can be sent: the message is reported as failed
// at once, so a long operation that waits for it still ends.
void CRemoteDevice::send(ProtocolMessage *msg)
{
    if (!m_pProtocol) {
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
    }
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

void CRemoteDevice::recallPreset(int preset, int link, int monoSum)
{
    if (!isConnected()) {
        m_pModel->recallPreset(preset, link, monoSum);
        return;
    }
    startLongOperation();
    send(build(CC::RecallPreset, {preset, link, monoSum}, 0, 6000, 2, true));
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

void CRemoteDevice::requestLevels()
{
    if (isLevelPollEnabled())
        sendIfOnline(CC::GetLevels, {}, 8, 50, 1);
}

void CRemoteDevice::disconnectOnExit()
{
    if (!isConnected())
        return;
    // The application quits once it has run: neither an edit nor a level
    // request may follow the Disconnect.
    m_endingSession = true;
    ProtocolMessage *head = build(CC::JobDisconnectOnExit, {}, 0, 0, 1, true);
    head->restartOnFail = true;
    ChainBuilder chain(head);
    chain.add(build(CC::Disconnect, {}, 1, 100, 5, false));
    sendJob(head);
}

// ---- reply handling ----

// The unit's lock type, from its lock reply or read back: the image takes
// it, and the text says whether the request came through.
void CRemoteDevice::applyLockType(int requested, int reported)
{
    const int type = std::min<int>(reported, LockType::Everything);
    m_pModel->setLockType(type, nullptr);
    if (requested != 0)
        status(type != 0 ? QStringLiteral("Lock Device Successful!")
                         : QStringLiteral("Lock Device Failed!"));
    else
        status(type == 0 ? QStringLiteral("Unlock Device Successful!")
                         : QStringLiteral("Unlock Device Failed!"));
    endLongOperation();
}

// Nothing heard of the unit's lock type: the image keeps its own.
void CRemoteDevice::lockFailed(int requested)
{
    notifyRefresh(CC::Lock, 0, 0);
    status(requested != 0 ? QStringLiteral("Lock Device Failed!")
                          : QStringLiteral("Unlock Device Failed!"));
    endLongOperation();
}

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

// A rename the unit did not confirm gives the program back the name it had
// before; a later rename of the same program, still on its way, then
// replaces that name instead.
void CRemoteDevice::applyRename(const ProtocolOutcome &o)
{
    const int prog = o.data[0];
    auto sameProg = [prog](const PendingRename &r) { return r.prog == prog; };
    auto it = std::find_if(m_renames.begin(), m_renames.end(), sameProg);
    if (it != m_renames.end()) {
        const PendingRename done = *it;
        it = m_renames.erase(it);
        if (o.failed) {
            auto later = std::find_if(it, m_renames.end(), sameProg);
            if (later != m_renames.end())
                later->oldName = done.oldName;
            else
                m_pModel->setProgName(prog, reinterpret_cast<const char *>(done.oldName.bytes));
        }
    }
    if (o.failed) {
        // The unit may have taken the name all the same.
        markKnown(prog, prog, false);
        statusForProg("Set Program %1 Name Failed!", prog);
    } else {
        statusForProg("Set Program %1 Name Finished", prog);
    }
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

void CRemoteDevice::applyProgBlockRead(const ProtocolOutcome &o)
{
    const int job = m_jobs.isEmpty() ? -1 : m_jobs.first();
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
                // Kept aside until the job that read it has succeeded.
                ProgramBlock b;
                std::memcpy(b.bytes, o.reply + 2, Limits::BlockSize);
                m_pendingBlocks.insert(prog * Limits::BlocksPerProgram + block, b);
            }
        }
    }
    if (o.failed && job == CC::JobRefreshProgList)
        markKnown(o.data[0], o.data[0], false);
    const int block = o.failed ? o.data[1] : o.reply[1];
    const int d0 = o.data[0];
    if (d0 > 0)
        status(QStringLiteral("Read Program %1 Data %2%").arg(d0).arg(progress(block)));
    else
        status(QStringLiteral("Read Program Data %1%").arg(progress(block)));
    notifyRefresh(CC::ReadProgBlock, d0, 0);
}

void CRemoteDevice::applyOutcome(const ProtocolOutcome &o)
{
    const int d0 = o.data[0];
    const bool isJobHead = o.cmd >= CC::JobConnect && o.cmd <= CC::JobDisconnectOnExit;
    if (isJobHead && !m_jobs.isEmpty())
        m_jobs.removeFirst();

    switch (o.cmd) {
    case CC::GetState:
        if (m_lockAsked >= 0) {
            const int asked = m_lockAsked;
            m_lockAsked = -1;
            if (o.failed)
                lockFailed(asked);
            else
                applyLockType(asked, o.reply[0]);
            break;
        }
        if (o.failed)
            break;
        m_inLinkBefore = m_pModel->inLink();
        m_inGainBBefore = m_pModel->inGain(1);
        m_haveInputBefore = true;
        m_pModel->setConnected(1);
        m_pModel->setLockType(std::min<int>(o.reply[0], LockType::Everything), nullptr);
        m_pModel->setInLink(o.reply[1] ? 1 : 0);
        break;

    case CC::Disconnect: {
        // Answered or not, and also when the image was offline already.
        const int unitLock = isConnected() ? lockType() : -1;
        m_pModel->setConnected(0);
        restoreOffline(unitLock, true);
        notifyRefresh(CC::Disconnect, 0, 0);
        notifyEnable(1);
        status(QStringLiteral("Disconnected!"));
        break;
    }

    case CC::Lock:
        if (!o.failed) {
            applyLockType(d0, o.reply[0]);
        } else if (isConnected()) {
            // The unit may have taken the request all the same: the lock
            // type it holds decides, read back before the operation ends.
            m_lockAsked = d0;
            send(build(CC::GetState, {}, 4, 100, 5, true));
        } else {
            lockFailed(d0);
        }
        break;

    case CC::WriteProgBlock: {
        // The block the unit confirmed; the member's own when it failed.
        const int pct = progress(o.failed ? o.data[1] : o.reply[1]);
        if (d0 > 0)
            status(QStringLiteral("Write Program %1 Data %2%").arg(d0).arg(pct));
        else
            status(QStringLiteral("Write Program Data %1%").arg(pct));
        notifyRefresh(CC::WriteProgBlock, d0, 0);
        break;
    }

    case CC::ReadProgBlock:
        applyProgBlockRead(o);
        break;

    case CC::StoreProg:
        if (o.failed) {
            // The unit may have stored it all the same.
            markKnown(d0, d0, false);
            notifyRefresh(CC::StoreProg, d0, 0);
            statusForProg("Store Program %1 Failed!", d0);
        } else {
            m_pModel->storeProg(d0, reinterpret_cast<const char *>(o.data + 1));
            markWhole(d0, d0, true);
            markKnown(d0, d0, true);
            statusForProg("Store Program %1 Finished", d0);
        }
        endLongOperation();
        break;

    case CC::SetProgName:
        applyRename(o);
        break;

    case CC::RecallPreset:
        if (o.failed) {
            status(QStringLiteral("Recall Preset Failed!"));
        } else {
            m_pModel->recallPreset(d0, o.data[1], o.data[2]);
            status(QStringLiteral("Recall Preset Successful!"));
        }
        endLongOperation();
        break;

    case CC::DeleteProg:
        if (o.failed) {
            markKnown(d0, d0, false);
            notifyRefresh(CC::DeleteProg, d0, 0);
            statusForProg("Delete Program %1 Failed!", d0);
        } else {
            m_pModel->deleteProg(d0);
            markKnown(d0, d0, true);
            statusForProg("Delete Program %1 Finished", d0);
        }
        endLongOperation();
        break;

    case CC::GetLevels:
        if (o.failed)
            break;
        m_pModel->setInLevel(0, o.reply[0]);
        m_pModel->setInLevel(1, o.reply[1]);
        for (int ch = 0; ch < Limits::NumOutputs; ++ch)
            m_pModel->setOutLevel(ch, o.reply[2 + ch]);
        m_pModel->requestLevels();
        break;

    case CC::CopyOutChannel:
        if (o.failed) {
            status(QStringLiteral("Output Channel Copy Failed!"));
            notifyRefresh(CC::CopyOutChannel, o.data[1], 0);
        } else {
            status(QStringLiteral("Output Channel Copy Finished."));
            m_pModel->copyOutChannel(d0, o.data[1]);
        }
        endLongOperation();
        break;

    case CC::JobConnect:
        if (o.failed) {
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
        break;

    case CC::JobRecallProg:
        if (o.failed) {
            m_pendingBlocks.clear();
            notifyRefresh(CC::JobRecallProg, d0, 0);
            statusForProg("Recall Program %1 Failed!", d0);
        } else {
            commitPendingBlocks();
            m_pModel->recallProg(0);
            statusForProg("Recall Program %1 Finished", d0);
        }
        endLongOperation();
        break;

    case CC::JobRefreshProgList: {
        // A program whose name or mark did not arrive is not known, and
        // leaves the list incomplete.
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
        break;
    }

    case CC::JobReadProgFromFile:
        // The live program's Open goes on with its recall; its "Finished."
        // comes once the recall has put the file's values in place.
        markWhole(d0, d0, !o.failed);
        // Failed, the image holds the file's program, the unit part of it.
        markKnown(d0, d0, !o.failed);
        if (o.failed) {
            fileStatus("Read Program %1 From File Failed!", "Read Program From File Failed!", d0);
        } else {
            statusForProg("Read Program %1 From File Finished.", d0);
        }
        // The live program's transfer tells its end apart: 1 when it succeeded.
        notifyRefresh(CC::JobReadProgFromFile, d0, !o.failed && d0 == 0 ? 1 : 0);
        endLongOperation();
        break;

    case CC::JobWriteProgToFile:
        if (o.failed) {
            // Nothing read is written: the file stays as it was.
            m_pendingBlocks.clear();
            notifyRefresh(CC::JobWriteProgToFile, 0, 0);
            fileStatus("Write Program %1 to File Failed!", "Write Program to File Failed!", d0);
        } else {
            commitPendingBlocks();
            markWhole(d0, d0, true);
            markKnown(d0, d0, true);
            const bool written = m_pModel->writeProgToFile(d0);
            if (written && d0 == 0)
                notifyRefresh(CC::JobWriteProgToFile, 0, 1);
            if (written)
                fileStatus("Write Program %1 to File Finished.", "Write Program to File Finished.", d0);
            else
                fileStatus("Write Program %1 to File Failed!", "Write Program to File Failed!", d0);
        }
        endLongOperation();
        break;

    case CC::JobReadAllProgsFromFile:
        markWhole(Limits::FirstUserProgram, Limits::LastUserProgram, !o.failed);
        markKnown(Limits::FirstUserProgram, Limits::LastUserProgram, !o.failed);
        status(o.failed ? QStringLiteral("Read All Programs From File Failed!")
                        : QStringLiteral("Read All Programs From File Finished."));
        endLongOperation();
        break;

    case CC::JobWriteAllProgsToFile:
        if (o.failed) {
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
        break;

    case CC::JobDisconnectOnExit:
        notifyRefresh(CC::JobDisconnectOnExit, 0, 0);
        break;

    default:
        break;
    }
    noteAnswer(o, isJobHead);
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
