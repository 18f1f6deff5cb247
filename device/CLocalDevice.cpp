/*
 * Keeps a local image of the unit's live input and output settings and of its stored programs, and
 * tells registered display widgets of each change through notifyRefresh. Setters change the live
 * records, copy most changes onto a linked partner output, and broadcast to a copy of the widget
 * list. A program is an array of fixed-size blocks: packOutCh and packInput encode the live
 * records into one, and the unpack methods decode them, clamping each field to its range. Program
 * 0 holds the live settings: copyOutChannel packs into it, liveState snapshots it, and resetDevice
 * leaves it in use. Program files go through one open file at a time; a write is committed as a
 * whole through QSaveFile, and reads are staged and clamped before the image changes.
 */
#include "CLocalDevice.h"

#include "CommandCode.h"
#include "IDISPWIDGET.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Pulls value into [lo, hi]. For example, clampTo(-3, 0, 10) gives 0 and clampTo(12, 0, 10) gives
// 10.
int clampTo(int value, int lo, int hi)
{
    return std::min(std::max(value, lo), hi);
}

// Any nonzero value becomes 1. For example, 0x40 gives 1.
quint8 flag(int value)
{
    return value ? 1 : 0;
}

// Program bytes are 7-bit; a value is split into v >> 7 and v & 0x7F.
quint8 hi7(int value, int max) { return quint8(clampTo(value, 0, max) >> 7); }
// For example, 300 with a large enough max gives hi7 = 2 and lo7 = 44, since 300 = 2 * 128 + 44.
quint8 lo7(int value, int max) { return quint8(clampTo(value, 0, max) & 0x7F); }
// Keeps the whole clamped value in one byte, so the byte is 7-bit only where max is at most 127.
quint8 byte7(int value, int max) { return quint8(clampTo(value, 0, max)); }

// A high shelf is kept at or above the 1 kHz index and a low shelf at or below it. Other types
// pass freq unchanged. For example, a HighShelf asked for an index below FreqIndex1kHz gets
// FreqIndex1kHz.
int shelfClamp(int type, int freq)
{
    if (type == EqType::HighShelf && freq < Limits::FreqIndex1kHz)
        return Limits::FreqIndex1kHz;
    if (type == EqType::LowShelf && freq > Limits::FreqIndex1kHz)
        return Limits::FreqIndex1kHz;
    return freq;
}

// Byte i of the 32-byte EQ area of output ch (blocks 4ch and 4ch+1).
unsigned char &areaByte(ProgramRecord &rec, int ch, int i)
{
    // Band k uses bytes 6k..6k+5, so with 16-byte blocks band 2 (bytes 12..17) spans bytes 12..15
    // of block 4ch and bytes 0..1 of block 4ch+1.
    return rec.blocks[4 * ch + i / Limits::BlockSize].bytes[i % Limits::BlockSize];
}

unsigned char areaByte(const ProgramRecord &rec, int ch, int i)
{
    return rec.blocks[4 * ch + i / Limits::BlockSize].bytes[i % Limits::BlockSize];
}

// Reverses hi7/lo7: split(2, 44) is 300. Callers clamp the result, because a byte with its top bit
// set would give a value above the 14-bit range.
int split(unsigned char hi, unsigned char lo)
{
    return hi * 128 + lo;
}

// Input gain bytes are capped at MaxGain only, since the byte is unsigned and cannot go below
// zero.
quint8 inGainField(unsigned char byte)
{
    return quint8(std::min<int>(byte, Limits::MaxGain));
}

// Output ch's fields as a program holds them, each kept within its range;
// the meter level is 0. Returns the record rather than filling the
// caller's: GCC 12 (-O2 -fno-tree-loop-vectorize, -O1 -ftree-pre) forms the
// band stores so that its mod-ref summary of this function drops them, and
// a caller's record set up before the call kept its old bands. A returned
// record is wholly the call's result.
OutChannelRecord readOutChFields(const ProgramRecord &rec, int ch)
{
    // Value-initialised, so level and any field not read below start at 0.
    OutChannelRecord o {};
    for (int k = 0; k < Limits::NumEqBands; ++k) {
        auto at = [&](int i) { return areaByte(rec, ch, 6 * k + i); };
        o.eqFreq[k] = clampTo(split(at(0), at(1)), 0, Limits::MaxFreqIndex);
        o.eqGain[k] = quint8(clampTo(split(at(2), at(3)), 0, Limits::MaxEqGain));
        o.eqQ[k] = quint8(std::min<int>(at(4), Limits::MaxEqQ));
        // The low nibble of the band's sixth byte is the type, capped at MaxEqType.
        o.eqType[k] = quint8(std::min<int>(at(5) & 0x0F, Limits::MaxEqType));
        // Bits 4..7 hold bypass; any nonzero value there reads as bypassed.
        o.eqBypass[k] = flag(at(5) >> 4);
    }

    // Block 4ch+2 holds the non-EQ fields at fixed offsets 0..15. Two-byte values use hi/lo 7-bit
    // pairs, as in the EQ area.
    const unsigned char *b = rec.blocks[4 * ch + 2].bytes;
    o.gain = quint8(std::min<int>(b[0], Limits::MaxGain));
    o.phase = flag(b[1]);
    o.delay = clampTo(split(b[2], b[3]), 0, Limits::MaxDelay);
    o.hpfFreq = clampTo(split(b[4], b[5]), 0, Limits::MaxFreqIndex);
    o.hpfSlope = quint8(std::min<int>(b[6], Limits::MaxSlope));
    o.lpfFreq = clampTo(split(b[7], b[8]), 0, Limits::MaxFreqIndex);
    o.lpfSlope = quint8(std::min<int>(b[9], Limits::MaxSlope));
    o.limitThr = quint8(std::min<int>(b[10], Limits::MaxLimitThr));
    o.limitAtt = quint8(std::min<int>(b[11], Limits::MaxLimitAtt));
    o.limitHold = quint8(std::min<int>(b[12], Limits::MaxLimitHold));
    o.limitRel = quint8(std::min<int>(b[13], Limits::MaxLimitRel));
    o.chName = quint8(std::min<int>(b[14], Limits::MaxChName));
    o.source = quint8(std::min<int>(b[15], Limits::MaxSource));

    // Only byte 0 of block 4ch+3 is read; the rest of that block holds no field.
    o.mute = flag(rec.blocks[4 * ch + 3].bytes[0]);
    return o;
}

// Writes output ch's fields into its four blocks, each kept within its
// range, so every byte is 7-bit; bytes that hold no field are not touched.
void writeOutChFields(const OutChannelRecord &o, ProgramRecord &rec, int ch)
{
    for (int k = 0; k < Limits::NumEqBands; ++k) {
        auto at = [&](int i) -> unsigned char & { return areaByte(rec, ch, 6 * k + i); };
        at(0) = hi7(o.eqFreq[k], Limits::MaxFreqIndex);
        at(1) = lo7(o.eqFreq[k], Limits::MaxFreqIndex);
        at(2) = hi7(o.eqGain[k], Limits::MaxEqGain);
        at(3) = lo7(o.eqGain[k], Limits::MaxEqGain);
        at(4) = byte7(o.eqQ[k], Limits::MaxEqQ);
        // Packs the type into the low bits and the bypass flag into bit 4, matching the decode in
        // readOutChFields.
        at(5) = quint8(byte7(o.eqType[k], Limits::MaxEqType) | (flag(o.eqBypass[k]) << 4));
    }

    unsigned char *b = rec.blocks[4 * ch + 2].bytes;
    b[0] = byte7(o.gain, Limits::MaxGain);
    b[1] = flag(o.phase);
    b[2] = hi7(o.delay, Limits::MaxDelay);
    b[3] = lo7(o.delay, Limits::MaxDelay);
    b[4] = hi7(o.hpfFreq, Limits::MaxFreqIndex);
    b[5] = lo7(o.hpfFreq, Limits::MaxFreqIndex);
    b[6] = byte7(o.hpfSlope, Limits::MaxSlope);
    b[7] = hi7(o.lpfFreq, Limits::MaxFreqIndex);
    b[8] = lo7(o.lpfFreq, Limits::MaxFreqIndex);
    b[9] = byte7(o.lpfSlope, Limits::MaxSlope);
    b[10] = byte7(o.limitThr, Limits::MaxLimitThr);
    b[11] = byte7(o.limitAtt, Limits::MaxLimitAtt);
    b[12] = byte7(o.limitHold, Limits::MaxLimitHold);
    b[13] = byte7(o.limitRel, Limits::MaxLimitRel);
    b[14] = byte7(o.chName, Limits::MaxChName);
    b[15] = byte7(o.source, Limits::MaxSource);

    // Only the mute byte of block 4ch+3 is written, so its other bytes keep whatever the caller
    // left there.
    rec.blocks[4 * ch + 3].bytes[0] = flag(o.mute);
}

// Fails on the first byte with bit 7 set. Program data must be 7-bit throughout.
bool isSevenBit(const unsigned char *bytes, int n)
{
    for (int i = 0; i < n; ++i)
        if (bytes[i] & 0x80)
            return false;
    return true;
}

// One shown output's part of a preset. recallPreset copies these values over the defaults from
// resetOutput.
struct PresetChannel
{
    int name;
    int source;
    int hpf;
    int lpf;
    int eq[Limits::NumEqBands];
};

// Indexed by preset (0..3, the range recallPreset accepts) and then by shown output.
const PresetChannel kPresets[4][Limits::NumShownOutputs] = {
    {   // 2x2 WAY
        {10, 0, 129, 269, {155, 178, 202, 227, 238}},
        {12, 0, 269, 394, {286, 310, 334, 358, 369}},
        {18, 1, 129, 269, {155, 178, 202, 227, 238}},
        {20, 1, 269, 394, {286, 310, 334, 358, 369}},
    },
    {   // 3 WAY + 1 AUX
        {2, 0, 47, 129, {60, 72, 84, 96, 108}},
        {3, 0, 129, 269, {155, 178, 202, 227, 238}},
        {6, 0, 269, 394, {286, 310, 334, 358, 369}},
        {8, 1, 47, 129, {60, 72, 84, 96, 108}},
    },
    {   // 4 WAY
        {2, 0, 21, 138, {47, 72, 84, 108, 119}},
        {4, 0, 138, 252, {155, 178, 191, 214, 227}},
        {5, 0, 252, 346, {263, 286, 298, 310, 322}},
        {6, 0, 346, 394, {346, 358, 369, 382, 394}},
    },
    {   // 2 WAY MONO SUB
        {7, 2, 21, 138, {47, 72, 84, 108, 119}},
        {12, 0, 138, 394, {178, 227, 263, 310, 346}},
        {7, 2, 21, 138, {47, 72, 84, 108, 119}},
        {20, 0, 138, 394, {178, 227, 263, 310, 346}},
    },
};

// Channel names that presets 0 and 3 use in place of the table's names when recalled linked.
const int kLowHighNames[Limits::NumShownOutputs] = {2, 6, 2, 6};

} // namespace

CLocalDevice::CLocalDevice()
    : m_in{}, m_out{}, m_connected(0), m_lockType(0), m_deviceAddress(0), m_showOutput(0),
      m_currentOutCh(0), m_currentEQBand(0), m_outLink(0), m_linkMode(0), m_delayUnit(0),
      m_inLink(0), m_progs{}, m_levelPollEnabled(0), m_progFileWrite(false)
{
    // Blank-filled before resetDevice, which saves and restores this name around storing the reset
    // programs.
    std::memset(m_currentName, ' ', sizeof m_currentName);
    // Builds the default live state and stores it into every program slot, marking every slot but
    // 0 unused.
    resetDevice();
}

CLocalDevice::~CLocalDevice()
{
    // A write file that was never committed is discarded here, so the target file stays as it was.
    closeProgFile();
}

// ---- observers ----

void CLocalDevice::addDispWidget(IDISPWIDGET *w)
{
    // A null widget is ignored. The same widget added twice is called twice per broadcast until
    // removeAll drops both entries.
    if (w)
        m_dispWidgets.append(w);
}

void CLocalDevice::removeDispWidget(IDISPWIDGET *w)
{
    m_dispWidgets.removeAll(w);
}

// Broadcasts walk a copy, so an observer may unregister itself (or another
// one) while being called; an observer removed meanwhile is skipped.
template <typename Fn> void CLocalDevice::broadcast(Fn fn)
{
    // The copy is taken once; widgets added during the walk are not called until the next
    // broadcast.
    const QList<IDISPWIDGET *> widgets = m_dispWidgets;
    for (IDISPWIDGET *w : widgets)
        if (m_dispWidgets.contains(w))
            fn(w);
}

void CLocalDevice::notifyRefresh(int cmd, int arg1, int arg2)
{
    broadcast([&](IDISPWIDGET *w) { w->notifyRefresh(cmd, arg1, arg2); });
}

void CLocalDevice::notifyTimeOut()
{
    broadcast([](IDISPWIDGET *w) { w->notifyTimeOut(); });
}

void CLocalDevice::notifyEnable(int enable)
{
    broadcast([&](IDISPWIDGET *w) { w->notifyEnable(enable); });
}

// The local device ignores the comm status object.
void CLocalDevice::setCommStatus(ICommStatus *)
{
}

// ---- inputs ----

void CLocalDevice::setInGain(int in, int gain)
{
    // Only the upper bound is enforced before the value is narrowed to a byte.
    if (gain > Limits::MaxGain)
        gain = Limits::MaxGain;
    m_in[in].gain = quint8(gain);
    notifyRefresh(CommandCode::InGain, in, 0);
    // When inputs are linked, the other input takes the stored (capped) gain and gets its own
    // refresh.
    if (m_inLink) {
        const int other = in == 0 ? 1 : 0;
        m_in[other].gain = m_in[in].gain;
        notifyRefresh(CommandCode::InGain, other, 0);
    }
}

void CLocalDevice::setInLink(int on)
{
    // Any positive value links. Linking and unlinking both copy input 0's gain onto input 1 and
    // refresh input 1.
    m_inLink = on > 0 ? 1 : 0;
    m_in[1].gain = m_in[0].gain;
    notifyRefresh(CommandCode::InGain, 1, 0);
}

void CLocalDevice::setInLevel(int in, int level) { m_in[in].level = quint8(level); }
int CLocalDevice::inGain(int in) { return m_in[in].gain; }
int CLocalDevice::inLink() { return m_inLink; }
int CLocalDevice::inLevel(int in) { return m_in[in].level; }

// ---- outputs ----

template <typename Fn> void CLocalDevice::forPartner(int ch, Fn fn)
{
    // Does nothing unless outputs are linked or the channel has no partner. The partner record is
    // written directly and gets no refresh of its own.
    if (!m_outLink)
        return;
    const int partner = linkedChannel(ch);
    if (partner >= 0)
        fn(m_out[partner]);
}

// The partner takes the same name index, unlike source and mute, which stay per channel.
void CLocalDevice::setOutChName(int ch, int nameIndex)
{
    m_out[ch].chName = quint8(nameIndex);
    notifyRefresh(CommandCode::OutChName, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.chName = quint8(nameIndex); });
}

// Source is not mirrored to a linked partner.
void CLocalDevice::setOutSource(int ch, int source)
{
    m_out[ch].source = quint8(source);
    notifyRefresh(CommandCode::OutSource, ch, 0);
}

void CLocalDevice::setOutGain(int ch, int gain)
{
    m_out[ch].gain = quint8(gain);
    notifyRefresh(CommandCode::OutGain, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.gain = quint8(gain); });
}

// Mute is not mirrored to a linked partner.
void CLocalDevice::setOutMute(int ch, int mute)
{
    m_out[ch].mute = quint8(mute);
    notifyRefresh(CommandCode::OutMute, ch, 0);
}

void CLocalDevice::setOutPhase(int ch, int invert)
{
    m_out[ch].phase = quint8(invert);
    notifyRefresh(CommandCode::OutPhase, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.phase = quint8(invert); });
}

void CLocalDevice::setOutDelay(int ch, int samples)
{
    m_out[ch].delay = samples;
    notifyRefresh(CommandCode::OutDelay, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.delay = samples; });
}

void CLocalDevice::setOutLevel(int ch, int level) { m_out[ch].level = quint8(level); }
int CLocalDevice::outChName(int ch) { return m_out[ch].chName; }
int CLocalDevice::outSource(int ch) { return m_out[ch].source; }
int CLocalDevice::outGain(int ch) { return m_out[ch].gain; }
int CLocalDevice::outMute(int ch) { return m_out[ch].mute; }
int CLocalDevice::outPhase(int ch) { return m_out[ch].phase; }
int CLocalDevice::outDelay(int ch) { return m_out[ch].delay; }
int CLocalDevice::outLevel(int ch) { return m_out[ch].level; }

// ---- crossover ----

void CLocalDevice::setOutHPFFreq(int ch, int freqIndex)
{
    // Keeps the high-pass at or below this channel's low-pass. For example, with the LPF at 200 a
    // request of 250 stores 200. The partner gets the same clamped value.
    const int f = std::min(freqIndex, outLPFFreq(ch));
    m_out[ch].hpfFreq = f;
    notifyRefresh(CommandCode::OutHPFFreq, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.hpfFreq = f; });
}

void CLocalDevice::setOutHPFSlope(int ch, int slope)
{
    m_out[ch].hpfSlope = quint8(slope);
    notifyRefresh(CommandCode::OutHPFSlope, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.hpfSlope = quint8(slope); });
}

void CLocalDevice::setOutLPFFreq(int ch, int freqIndex)
{
    // Keeps the low-pass at or above this channel's high-pass, mirroring setOutHPFFreq.
    const int f = std::max(freqIndex, outHPFFreq(ch));
    m_out[ch].lpfFreq = f;
    notifyRefresh(CommandCode::OutLPFFreq, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.lpfFreq = f; });
}

void CLocalDevice::setOutLPFSlope(int ch, int slope)
{
    m_out[ch].lpfSlope = quint8(slope);
    notifyRefresh(CommandCode::OutLPFSlope, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.lpfSlope = quint8(slope); });
}

int CLocalDevice::outHPFFreq(int ch) { return m_out[ch].hpfFreq; }
int CLocalDevice::outHPFSlope(int ch) { return m_out[ch].hpfSlope; }
int CLocalDevice::outLPFFreq(int ch) { return m_out[ch].lpfFreq; }
int CLocalDevice::outLPFSlope(int ch) { return m_out[ch].lpfSlope; }

// ---- EQ bands ----

void CLocalDevice::setOutEQFreq(int ch, int band, int freqIndex)
{
    // The shelf rule uses this channel's band type, and the result is copied to the partner as is.
    const int f = shelfClamp(m_out[ch].eqType[band], freqIndex);
    m_out[ch].eqFreq[band] = f;
    // EQ refreshes carry the band, not the channel, as their first argument.
    notifyRefresh(CommandCode::OutEQFreq, band, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.eqFreq[band] = f; });
}

void CLocalDevice::setOutEQGain(int ch, int band, int gain)
{
    m_out[ch].eqGain[band] = quint8(gain);
    notifyRefresh(CommandCode::OutEQGain, band, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.eqGain[band] = quint8(gain); });
}

void CLocalDevice::setOutEQQ(int ch, int band, int q)
{
    m_out[ch].eqQ[band] = quint8(q);
    notifyRefresh(CommandCode::OutEQQ, band, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.eqQ[band] = quint8(q); });
}

void CLocalDevice::setOutEQType(int ch, int band, int type)
{
    OutChannelRecord &o = m_out[ch];
    o.eqType[band] = quint8(type);
    // A type change re-clamps the stored frequency. For example, switching a band above 1 kHz to
    // LowShelf pulls it down to FreqIndex1kHz.
    o.eqFreq[band] = shelfClamp(o.eqType[band], o.eqFreq[band]);
    notifyRefresh(CommandCode::OutEQType, band, 0);
    forPartner(ch, [&](OutChannelRecord &p) {
        p.eqType[band] = quint8(type);
        p.eqFreq[band] = shelfClamp(p.eqType[band], p.eqFreq[band]);
    });
}

void CLocalDevice::setOutEQBypass(int ch, int band, int bypass)
{
    m_out[ch].eqBypass[band] = quint8(bypass);
    notifyRefresh(CommandCode::OutEQBypass, band, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.eqBypass[band] = quint8(bypass); });
}

void CLocalDevice::setOutEQPoint(int ch, int band, int freqIndex, int gain, int q)
{
    const int f = shelfClamp(m_out[ch].eqType[band], freqIndex);
    auto store = [&](OutChannelRecord &o) {
        o.eqFreq[band] = f;
        o.eqGain[band] = quint8(gain);
        o.eqQ[band] = quint8(q);
    };
    // Both records are updated before the single refresh, so observers see the partner already
    // changed. The single-field setters notify before writing the partner.
    store(m_out[ch]);
    forPartner(ch, store);
    notifyRefresh(CommandCode::OutEQPoint, band, 0);
}

int CLocalDevice::outEQFreq(int ch, int band) { return m_out[ch].eqFreq[band]; }
int CLocalDevice::outEQGain(int ch, int band) { return m_out[ch].eqGain[band]; }
int CLocalDevice::outEQQ(int ch, int band) { return m_out[ch].eqQ[band]; }
int CLocalDevice::outEQType(int ch, int band) { return m_out[ch].eqType[band]; }
int CLocalDevice::outEQBypass(int ch, int band) { return m_out[ch].eqBypass[band]; }

// ---- limiter ----

void CLocalDevice::setOutLimitThr(int ch, int value)
{
    m_out[ch].limitThr = quint8(value);
    notifyRefresh(CommandCode::OutLimitThr, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.limitThr = quint8(value); });
}

void CLocalDevice::setOutLimitAtt(int ch, int value)
{
    m_out[ch].limitAtt = quint8(value);
    notifyRefresh(CommandCode::OutLimitAtt, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.limitAtt = quint8(value); });
}

void CLocalDevice::setOutLimitHold(int ch, int value)
{
    m_out[ch].limitHold = quint8(value);
    notifyRefresh(CommandCode::OutLimitHold, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.limitHold = quint8(value); });
}

void CLocalDevice::setOutLimitRel(int ch, int value)
{
    m_out[ch].limitRel = quint8(value);
    notifyRefresh(CommandCode::OutLimitRel, ch, 0);
    forPartner(ch, [&](OutChannelRecord &p) { p.limitRel = quint8(value); });
}

int CLocalDevice::outLimitThr(int ch) { return m_out[ch].limitThr; }
int CLocalDevice::outLimitAtt(int ch) { return m_out[ch].limitAtt; }
int CLocalDevice::outLimitHold(int ch) { return m_out[ch].limitHold; }
int CLocalDevice::outLimitRel(int ch) { return m_out[ch].limitRel; }

// ---- globals ----

void CLocalDevice::setConnected(int on) { m_connected = quint8(on); }

// The second argument is ignored.
void CLocalDevice::setLockType(int type, const char *)
{
    m_lockType = quint8(type);
    notifyRefresh(CommandCode::Lock, 0, 0);
}

void CLocalDevice::setDeviceAddress(int address) { m_deviceAddress = quint8(address); }
void CLocalDevice::setShowOutput(int on) { m_showOutput = quint8(on); }

void CLocalDevice::setCurrentOutCh(int ch)
{
    m_currentOutCh = quint8(ch);
    notifyRefresh(CommandCode::CurrentOutCh, 0, 0);
}

void CLocalDevice::setCurrentEQBand(int band)
{
    m_currentEQBand = quint8(band);
    notifyRefresh(CommandCode::CurrentEQBand, 0, 0);
}

// Changes the link flag without a refresh.
void CLocalDevice::setOutLink(int on) { m_outLink = quint8(on); }

void CLocalDevice::setDelayUnit(int unit)
{
    m_delayUnit = quint8(unit);
    notifyRefresh(CommandCode::DelayUnit, 0, 0);
}

int CLocalDevice::isConnected() { return m_connected; }
int CLocalDevice::lockType() { return m_lockType; }
int CLocalDevice::deviceAddress() { return m_deviceAddress; }
int CLocalDevice::showOutput() { return m_showOutput; }
int CLocalDevice::currentOutCh() { return m_currentOutCh; }
int CLocalDevice::currentEQBand() { return m_currentEQBand; }
int CLocalDevice::outLink() { return m_outLink; }
int CLocalDevice::delayUnit() { return m_delayUnit; }

int CLocalDevice::linkedChannel(int ch)
{
    // Partner per channel for link modes 0 and 1; -1 means none. For example, mode 0 pairs channel
    // 1 with 3, and mode 1 maps channel 1 to 4.
    static const int kPartners[2][Limits::NumOutputs] = {
        {2, 3, 0, 1, -1, -1},
        {3, 4, 5, 0, -1, -1},
    };
    // Unknown modes and out-of-range channels give no partner, so forPartner does nothing.
    if (m_linkMode > 1 || ch < 0 || ch >= Limits::NumOutputs)
        return -1;
    return kPartners[m_linkMode][ch];
}

// ---- programs ----

void CLocalDevice::setProgName(int prog, const char *name)
{
    unsigned char *dst = m_progs[prog].blocks[Limits::NameBlock].bytes;
    // Copies exactly NameLength bytes with no terminator expected, so a non-null name must supply
    // that many. A null name blanks the slot.
    if (name)
        std::memcpy(dst, name, Limits::NameLength);
    else
        std::memset(dst, ' ', Limits::NameLength);
    notifyRefresh(CommandCode::SetProgName, prog, 0);
}

void CLocalDevice::currentName(char *out)
{
    // Writes NameLength bytes with no terminator; out must hold that many.
    std::memcpy(out, m_currentName, Limits::NameLength);
}

void CLocalDevice::progName(int prog, char *out)
{
    // An unused slot reads as blanks whatever its name block holds.
    if (isProgUsed(prog))
        std::memcpy(out, m_progs[prog].blocks[Limits::NameBlock].bytes, Limits::NameLength);
    else
        std::memset(out, ' ', Limits::NameLength);
}

bool CLocalDevice::isProgUsed(int prog)
{
    // Only the exact InUseMark counts as used; setProgUsed writes either that mark or 0.
    return m_progs[prog].blocks[Limits::InputBlock].bytes[Limits::InUseByte] == InUseMark;
}

void CLocalDevice::storeProg(int prog, const char *name)
{
    // Packs every output, including any not shown, so the whole live state is captured.
    for (int ch = 0; ch < Limits::NumOutputs; ++ch)
        packOutCh(prog, ch);
    // Input 1's pack keeps input 0's gain byte. packInput zeroes the rest of the block, so the
    // link bytes and the in-use mark must be written after these two calls.
    packInput(prog, 0);
    packInput(prog, 1);
    setProgName(prog, name);
    // The live settings now go by the name they were stored under.
    loadNameFromProg(prog);
    unsigned char *b = m_progs[prog].blocks[Limits::InputBlock].bytes;
    // Byte 2 holds the output-link flag and byte 3 the link mode. clampProgram normalises byte 2
    // as a flag.
    b[2] = flag(m_outLink);
    b[3] = byte7(m_linkMode, Limits::MaxByte);
    setProgUsed(prog, 1);
    notifyRefresh(CommandCode::StoreProg, prog, 0);
}

void CLocalDevice::recallProg(int prog)
{
    // Unpacking clamps each field and keeps the live meter levels.
    for (int ch = 0; ch < Limits::NumOutputs; ++ch)
        unpackOutCh(prog, ch);
    unpackInput(prog, 0);
    unpackInput(prog, 1);
    loadNameFromProg(prog);
    const unsigned char *b = m_progs[prog].blocks[Limits::InputBlock].bytes;
    // The link bytes are taken as stored, without the flag normalisation used for input link.
    m_outLink = b[2];
    m_linkMode = b[3];
    notifyRefresh(CommandCode::JobRecallProg, prog, 1);
}

void CLocalDevice::deleteProg(int prog)
{
    // Only the in-use mark changes; the program's data stays in its blocks.
    setProgUsed(prog, 0);
    notifyRefresh(CommandCode::DeleteProg, prog, 0);
}

void CLocalDevice::refreshProgList()
{
    notifyRefresh(CommandCode::JobRefreshProgList, 0, 0);
}

void CLocalDevice::recallPreset(int preset, int link, int monoSum)
{
    // Only the shown outputs are reset. Any further outputs keep their current settings.
    resetInput(0);
    resetInput(1);
    for (int ch = 0; ch < Limits::NumShownOutputs; ++ch)
        resetOutput(ch);

    // An out-of-range preset leaves the reset defaults in place but still sends the refresh.
    if (preset >= 0 && preset < 4) {
        for (int ch = 0; ch < Limits::NumShownOutputs; ++ch) {
            const PresetChannel &p = kPresets[preset][ch];
            OutChannelRecord &o = m_out[ch];
            o.chName = quint8(p.name);
            o.source = quint8(p.source);
            o.hpfFreq = p.hpf;
            o.lpfFreq = p.lpf;
            for (int band = 0; band < Limits::NumEqBands; ++band)
                o.eqFreq[band] = p.eq[band];
        }
        switch (preset) {
        case 0:
            // Mono sum takes priority over link, so preset 0 with both set uses the mono-sum names
            // and sources.
            if (monoSum) {
                static const int names[4] = {2, 12, 18, 20};
                static const int sources[4] = {0, 0, 2, 2};
                for (int ch = 0; ch < 4; ++ch) {
                    m_out[ch].chName = quint8(names[ch]);
                    m_out[ch].source = quint8(sources[ch]);
                }
            } else if (link) {
                for (int ch = 0; ch < 4; ++ch)
                    m_out[ch].chName = quint8(kLowHighNames[ch]);
            }
            m_outLink = link ? 1 : 0;
            break;
        case 1:
            if (monoSum)
                m_out[3].source = OutSource::InputAB;
            m_outLink = link ? 1 : 0;
            break;
        case 2:
            if (monoSum)
                for (int ch = 0; ch < 4; ++ch)
                    m_out[ch].source = OutSource::InputAB;
            // Preset 2 always leaves outputs unlinked, whatever link asks.
            m_outLink = 0;
            break;
        case 3:
            if (link)
                for (int ch = 0; ch < 4; ++ch)
                    m_out[ch].chName = quint8(kLowHighNames[ch]);
            // Stores link as given rather than as a 0/1 flag.
            m_outLink = quint8(link);
            break;
        }
    }
    notifyRefresh(CommandCode::RecallPreset, preset, 0);
}

// ---- program files ----

bool CLocalDevice::openProgFile(const wchar_t *path, int write)
{
    // One file at a time: a second open is refused rather than silently
    // going on with the file already open.
    if (m_progFile || !path)
        return false;
    // An empty path is refused before any file object is made.
    const QString name = QString::fromWCharArray(path);
    if (name.isEmpty())
        return false;

    // Holds either kind of file behind QFileDevice. m_progFileWrite tells which concrete type it
    // is for the later casts.
    std::unique_ptr<QFileDevice> file;
    if (write) {
        // Written to a temporary file; the target is replaced only once
        // every block was written and the file committed. Unbuffered, so a
        // failed write shows at once instead of being lost in a late flush.
        auto save = std::make_unique<QSaveFile>(name);
        if (!save->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        file = std::move(save);
    } else {
        auto plain = std::make_unique<QFile>(name);
        if (!plain->open(QIODevice::ReadOnly))
            return false;
        file = std::move(plain);
    }
    m_progFile = std::move(file);
    m_progFileWrite = write != 0;
    return true;
}

void CLocalDevice::closeProgFile()
{
    if (!m_progFile)
        return;
    // A save file that was not committed is discarded with its temporary
    // file, leaving the target as it was.
    if (!m_progFileWrite)
        m_progFile->close();
    // Also clears the write flag, so the next open starts in a known state.
    m_progFile.reset();
    m_progFileWrite = false;
}

CLocalDevice::LiveState CLocalDevice::liveState() const
{
    // Includes meter levels and program 0, the packed copy of the live settings.
    LiveState s;
    std::copy(std::begin(m_in), std::end(m_in), std::begin(s.in));
    std::copy(std::begin(m_out), std::end(m_out), std::begin(s.out));
    s.inLink = m_inLink;
    s.outLink = m_outLink;
    s.linkMode = m_linkMode;
    s.lockType = m_lockType;
    std::memcpy(s.name, m_currentName, sizeof s.name);
    s.live = m_progs[0];
    return s;
}

void CLocalDevice::setLiveState(const LiveState &s)
{
    for (int in = 0; in < Limits::NumInputs; ++in) {
        // Restoring keeps the current meter levels, since those follow the unit rather than the
        // snapshot.
        const quint8 level = m_in[in].level;
        m_in[in] = s.in[in];
        m_in[in].level = level;
    }
    for (int ch = 0; ch < Limits::NumOutputs; ++ch) {
        const quint8 level = m_out[ch].level;
        m_out[ch] = s.out[ch];
        m_out[ch].level = level;
    }
    m_inLink = s.inLink;
    m_outLink = s.outLink;
    m_linkMode = s.linkMode;
    std::memcpy(m_currentName, s.name, sizeof m_currentName);
    m_progs[0] = s.live;
}

bool CLocalDevice::isProgFileOpenForWriting() const
{
    return m_progFile && m_progFileWrite && m_progFile->isOpen();
}

bool CLocalDevice::writeRawBlock(const unsigned char *in)
{
    if (!m_progFile || !m_progFileWrite || !m_progFile->isOpen())
        return false;
    // The position is remembered so that a short write can be undone. The seek puts the next write
    // back at the start of the block.
    const qint64 pos = m_progFile->pos();
    const qint64 n = m_progFile->write(reinterpret_cast<const char *>(in), Limits::BlockSize);
    if (n != Limits::BlockSize) {
        m_progFile->seek(pos);
        return false;
    }
    return true;
}

// Reads one block at the file's position; a short block or one that breaks
// the 7-bit rule fails and leaves the file at the start of the block.
// Returned by value, like the output record, so that no caller's block
// depends on a summary of this function's stores.
std::optional<ProgramBlock> CLocalDevice::readRawBlock()
{
    // Fails for a file opened for writing as well as for none.
    if (!m_progFile || m_progFileWrite || !m_progFile->isOpen())
        return std::nullopt;
    const qint64 pos = m_progFile->pos();
    ProgramBlock blk;
    const qint64 n = m_progFile->read(reinterpret_cast<char *>(blk.bytes), Limits::BlockSize);
    if (n != Limits::BlockSize || !isSevenBit(blk.bytes, Limits::BlockSize)) {
        m_progFile->seek(pos);
        return std::nullopt;
    }
    return blk;
}

bool CLocalDevice::writeBlockToFile(int prog, int block)
{
    // Copies the block out first, so writeRawBlock never reads the image directly.
    unsigned char buf[Limits::BlockSize];
    progBlock(prog, block, buf);
    return writeRawBlock(buf);
}

bool CLocalDevice::readBlockFromFile(int prog, int block)
{
    // A raw block is stored unclamped; readProgsFromFile is the path that clamps.
    const std::optional<ProgramBlock> blk = readRawBlock();
    if (!blk)
        return false;
    setProgBlock(prog, block, blk->bytes);
    return true;
}

// Reads programs first..last into scratch records; the image changes only
// when every block arrived.
bool CLocalDevice::readProgsFromFile(int first, int last)
{
    // One record per program. For example, first 1 and last 3 give three records, each with
    // BlocksPerProgram blocks.
    std::vector<ProgramRecord> scratch(size_t(last - first + 1));
    for (ProgramRecord &rec : scratch)
        for (ProgramBlock &blk : rec.blocks) {
            const std::optional<ProgramBlock> read = readRawBlock();
            // Any short or non-7-bit block stops the read with the image untouched, although the
            // blocks before it have been consumed from the file.
            if (!read)
                return false;
            blk = *read;
        }
    // Copied only after every block arrived, then clamped program by program.
    for (int prog = first; prog <= last; ++prog) {
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            setProgBlock(prog, block, scratch[size_t(prog - first)].blocks[block].bytes);
        clampProgram(prog);
    }
    return true;
}

// Keeps every field of a program read from a file within the range the
// recall gives it, and the crossover and band frequencies within the
// ranges of the panel's controls, so that an upload sends what the image
// recalls and the panel shows. Fields within range and bytes that hold no
// field stay as read.
void CLocalDevice::clampProgram(int prog)
{
    ProgramRecord &rec = m_progs[prog];
    for (int ch = 0; ch < Limits::NumOutputs; ++ch) {
        // Clamps the record the read returned, never one set up before it.
        OutChannelRecord o = readOutChFields(rec, ch);
        // Crossover and band frequencies are further held within the panel's ranges after the
        // per-field clamps in readOutChFields.
        o.hpfFreq = std::min<int>(o.hpfFreq, Limits::MaxHpfFreqIndex);
        o.lpfFreq = std::max<int>(o.lpfFreq, Limits::MinLpfFreqIndex);
        for (int k = 0; k < Limits::NumEqBands; ++k)
            o.eqFreq[k] = std::max<int>(o.eqFreq[k], Limits::MinEqFreqIndex);
        // Writes only field bytes, so bytes that hold no field keep the file's values.
        writeOutChFields(o, rec, ch);
    }
    unsigned char *b = rec.blocks[Limits::InputBlock].bytes;
    // Bytes 0 and 1 are the two input gains, and bytes 2 and 5 are the output and input link
    // flags.
    for (int in = 0; in < Limits::NumInputs; ++in)
        b[in] = inGainField(b[in]);
    b[2] = flag(b[2]);
    b[5] = flag(b[5]);
    // Rewrites the in-use byte as exactly InUseMark or 0. Any other value read from the file
    // becomes unused.
    setProgUsed(prog, isProgUsed(prog));
}

bool CLocalDevice::commitProgFile()
{
    if (!m_progFile || !m_progFileWrite)
        return false;
    // The cast is sound because write mode only ever opens a QSaveFile.
    auto *save = static_cast<QSaveFile *>(m_progFile.get());
    return save->isOpen() && save->commit();
}

bool CLocalDevice::writeProgsToFile(int first, int last)
{
    for (int prog = first; prog <= last; ++prog)
        for (int block = 0; block < Limits::BlocksPerProgram; ++block)
            if (!writeBlockToFile(prog, block)) {
                // Cancelling makes any later commit fail, so a partly written file never replaces
                // the target.
                if (m_progFile && m_progFileWrite)
                    static_cast<QSaveFile *>(m_progFile.get())->cancelWriting();
                return false;
            }
    // Committing replaces the target only after every block of every program was written.
    return commitProgFile();
}

bool CLocalDevice::readProgFromFile(int prog)
{
    if (!readProgsFromFile(prog, prog)) {
        notifyRefresh(CommandCode::JobReadProgFromFile, 0, 0);
        return false;
    }
    // Success on program 0 sends no refresh; failure always sends one with 0.
    if (prog > 0)
        notifyRefresh(CommandCode::JobReadProgFromFile, prog, 0);
    return true;
}

bool CLocalDevice::writeProgToFile(int prog)
{
    if (!writeProgsToFile(prog, prog)) {
        notifyRefresh(CommandCode::JobWriteProgToFile, 0, 0);
        return false;
    }
    if (prog > 0)
        notifyRefresh(CommandCode::JobWriteProgToFile, prog, 0);
    return true;
}

bool CLocalDevice::readAllProgsFromFile()
{
    // The refresh carries 1 on success and 0 on failure.
    const bool ok = readProgsFromFile(Limits::FirstUserProgram, Limits::LastUserProgram);
    notifyRefresh(CommandCode::JobReadAllProgsFromFile, ok ? 1 : 0, 0);
    return ok;
}

bool CLocalDevice::writeAllProgsToFile()
{
    const bool ok = writeProgsToFile(Limits::FirstUserProgram, Limits::LastUserProgram);
    notifyRefresh(CommandCode::JobWriteAllProgsToFile, ok ? 1 : 0, 0);
    return ok;
}

void CLocalDevice::progBlock(int prog, int block, unsigned char *out)
{
    // Raw copies with no range checks on prog, block or the bytes.
    std::memcpy(out, m_progs[prog].blocks[block].bytes, Limits::BlockSize);
}

void CLocalDevice::setProgBlock(int prog, int block, const unsigned char *in)
{
    std::memcpy(m_progs[prog].blocks[block].bytes, in, Limits::BlockSize);
}

// ---- texts, reset, copy, levels ----

void CLocalDevice::setLogoText(const char *) {}
void CLocalDevice::setProductName(const char *) {}
void CLocalDevice::disconnectOnExit() {}

void CLocalDevice::resetDevice()
{
    // Every output is reset here, not only the shown ones as in recallPreset.
    for (int ch = 0; ch < Limits::NumOutputs; ++ch)
        resetOutput(ch);
    resetInput(0);
    resetInput(1);
    resetGlobals();

    // The live settings keep their name.
    char name[Limits::NameLength];
    std::memcpy(name, m_currentName, sizeof name);
    char blanks[Limits::NameLength];
    std::memset(blanks, ' ', sizeof blanks);
    // Each slot gets the reset live state under a blank name. Slot 0 stays used because it holds
    // the live settings.
    for (int prog = 0; prog < Limits::NumPrograms; ++prog) {
        storeProg(prog, blanks);
        if (prog > 0)
            setProgUsed(prog, 0);
    }
    // Undoes the name change that storeProg made through loadNameFromProg.
    std::memcpy(m_currentName, name, sizeof name);
}

void CLocalDevice::copyOutChannel(int src, int dst)
{
    // Name and source stay with the destination, as does its meter level.
    const OutChannelRecord &s = m_out[src];
    OutChannelRecord &d = m_out[dst];
    d.gain = s.gain;
    d.mute = s.mute;
    d.phase = s.phase;
    d.delay = s.delay;
    d.hpfFreq = s.hpfFreq;
    d.hpfSlope = s.hpfSlope;
    d.lpfFreq = s.lpfFreq;
    d.lpfSlope = s.lpfSlope;
    for (int band = 0; band < Limits::NumEqBands; ++band) {
        d.eqFreq[band] = s.eqFreq[band];
        d.eqGain[band] = s.eqGain[band];
        d.eqQ[band] = s.eqQ[band];
        d.eqBypass[band] = s.eqBypass[band];
        d.eqType[band] = s.eqType[band];
    }
    d.limitThr = s.limitThr;
    d.limitAtt = s.limitAtt;
    d.limitHold = s.limitHold;
    d.limitRel = s.limitRel;
    // Packs the destination into program 0, so the live program image follows the copy. The
    // refresh's second argument is 1.
    packOutCh(0, dst);
    notifyRefresh(CommandCode::CopyOutChannel, dst, 1);
}

void CLocalDevice::requestLevels()
{
    notifyRefresh(CommandCode::GetLevels, 0, 0);
}

void CLocalDevice::setLevelPollEnabled(int on) { m_levelPollEnabled = quint8(on); }
bool CLocalDevice::isLevelPollEnabled() { return m_levelPollEnabled != 0; }

// ---- own operations ----

void CLocalDevice::resetInput(int in)
{
    // Inputs return to unity gain and a zero meter.
    m_in[in].gain = Limits::UnityGain;
    m_in[in].level = 0;
}

void CLocalDevice::resetOutput(int ch)
{
    // Source is not reset here; recallPreset and the constructor's zero-initialisation set it.
    OutChannelRecord &o = m_out[ch];
    o.level = 0;
    o.mute = 0;
    o.phase = 0;
    o.delay = 0;
    o.chName = 0;
    o.limitHold = 0;
    o.gain = Limits::UnityGain;
    o.hpfFreq = 0;
    o.hpfSlope = 7;
    o.lpfFreq = Limits::MaxFreqIndex;
    o.lpfSlope = 7;
    for (int band = 0; band < Limits::NumEqBands; ++band) {
        o.eqFreq[band] = Limits::FreqIndex1kHz;
        o.eqGain[band] = Limits::UnityEqGain;
        o.eqQ[band] = 16;
        o.eqType[band] = EqType::PEQ;
        o.eqBypass[band] = 0;
    }
    o.limitThr = 30;
    o.limitAtt = 11;
    o.limitRel = 11;
}

void CLocalDevice::resetGlobals()
{
    m_connected = 0;
    m_lockType = 0;
    m_currentOutCh = 0;
    m_currentEQBand = 0;
    m_outLink = 0;
    m_inLink = 0;
    // Defaults are address 1 and output shown. Link mode and delay unit keep their values.
    m_deviceAddress = 1;
    m_showOutput = 1;
}

void CLocalDevice::saveNameToProg(int prog)
{
    // Copies the live name into the program's name block, the reverse of loadNameFromProg.
    std::memcpy(m_progs[prog].blocks[Limits::NameBlock].bytes, m_currentName, Limits::NameLength);
}

void CLocalDevice::loadNameFromProg(int prog)
{
    std::memcpy(m_currentName, m_progs[prog].blocks[Limits::NameBlock].bytes, Limits::NameLength);
}

void CLocalDevice::setProgUsed(int prog, int used)
{
    // Only the low byte of used counts. For example, 256 marks the slot unused.
    m_progs[prog].blocks[Limits::InputBlock].bytes[Limits::InUseByte] = (used & 0xFF) ? InUseMark : 0;
}

void CLocalDevice::packInput(int prog, int in)
{
    unsigned char *b = m_progs[prog].blocks[Limits::InputBlock].bytes;
    const int other = in == 0 ? 1 : 0;
    // Clears the whole input block, keeping only the other input's gain byte. This drops the
    // in-use mark and the output-link bytes.
    const unsigned char otherGain = b[other];
    std::memset(b, 0, Limits::BlockSize);
    b[in] = byte7(m_in[in].gain, Limits::MaxGain);
    b[other] = otherGain;
    b[5] = flag(m_inLink);
}

// Values unpacked from a program (from a file or the unit) are kept within
// their ranges, so no later table lookup can go out of bounds.
void CLocalDevice::unpackInput(int prog, int in)
{
    const unsigned char *b = m_progs[prog].blocks[Limits::InputBlock].bytes;
    // Sets this input's gain and the input-link flag from byte 5. Unpacking both inputs reads the
    // same flag twice.
    m_in[in].gain = inGainField(b[in]);
    m_inLink = flag(b[5]);
}

// Packing keeps every field within its range, whatever a setter stored, so
// every byte written is 7-bit and the program reads back as written.

void CLocalDevice::packOutCh(int prog, int ch)
{
    ProgramRecord &rec = m_progs[prog];
    // Zeroes the channel's four blocks first, so every byte that holds no field reads back as 0.
    for (int b = 4 * ch; b < 4 * ch + 4; ++b)
        std::memset(rec.blocks[b].bytes, 0, Limits::BlockSize);
    writeOutChFields(m_out[ch], rec, ch);
}

void CLocalDevice::unpackOutCh(int prog, int ch)
{
    // The meter level is not part of a program, so the live level survives the recall.
    const quint8 level = m_out[ch].level;
    m_out[ch] = readOutChFields(m_progs[prog], ch);
    m_out[ch].level = level;
}
