/*
 * Declares the unit's in-memory image: input and output channel records, global settings, the
 * program records and an optional program file. CRemoteDevice keeps one image as its model,
 * forwards every getter to it and, after each setter, sends the value the image kept to the unit.
 * It moves programs block by block through progBlock and setProgBlock, both for uploads and for
 * blocks read back from the unit. It also builds short-lived images from read-back blocks to
 * replay a preset or compare channels. liveState and setLiveState let it hold the offline settings
 * across a connection and put them back afterwards.
 */
#pragma once

#include "IDEVICE.h"
#include "ProgramRecord.h"
#include "ValueSets.h"

#include <QList>

#include <memory>
#include <optional>

class QFileDevice;

struct InChannelRecord
{
    quint8 level;
    quint8 gain;
};

// The EQ arrays are indexed by band, from 0 to Limits::NumEqBands - 1, as copiedSettings walks
// them.
struct OutChannelRecord
{
    quint8 level;
    quint8 gain;
    quint8 mute;
    quint8 phase;
    qint32 delay;
    qint32 hpfFreq;
    quint8 hpfSlope;
    qint32 lpfFreq;
    quint8 lpfSlope;
    qint32 eqFreq[Limits::NumEqBands];
    quint8 eqGain[Limits::NumEqBands];
    quint8 eqQ[Limits::NumEqBands];
    quint8 eqType[Limits::NumEqBands];
    quint8 eqBypass[Limits::NumEqBands];
    quint8 limitThr;
    quint8 limitAtt;
    quint8 limitHold;
    quint8 limitRel;
    quint8 chName;
    quint8 source;
};

// The in-memory image of every parameter of the unit, with its sixteen
// programs and the program file. Local and synchronous; GUI thread only.
class CLocalDevice : public IDEVICE
{
public:
    CLocalDevice();
    ~CLocalDevice() override;

    // Copies are refused; CRemoteDevice holds each image through std::unique_ptr instead.
    CLocalDevice(const CLocalDevice &) = delete;
    CLocalDevice &operator=(const CLocalDevice &) = delete;

    void addDispWidget(IDISPWIDGET *w) override;
    void removeDispWidget(IDISPWIDGET *w) override;
    void notifyRefresh(int cmd, int arg1, int arg2) override;
    void notifyTimeOut() override;
    void notifyEnable(int enable) override;
    void setCommStatus(ICommStatus *status) override;

    void setInGain(int in, int gain) override;
    void setInLink(int on) override;
    void setInLevel(int in, int level) override;
    int inGain(int in) override;
    int inLink() override;
    int inLevel(int in) override;

    void setOutChName(int ch, int nameIndex) override;
    void setOutSource(int ch, int source) override;
    void setOutGain(int ch, int gain) override;
    void setOutMute(int ch, int mute) override;
    void setOutPhase(int ch, int invert) override;
    // CRemoteDevice sends the stored delay as v / 128 and v % 128, so 300 samples go out as 2 and
    // 44.
    void setOutDelay(int ch, int samples) override;
    void setOutLevel(int ch, int level) override;
    int outChName(int ch) override;
    int outSource(int ch) override;
    int outGain(int ch) override;
    int outMute(int ch) override;
    int outPhase(int ch) override;
    int outDelay(int ch) override;
    int outLevel(int ch) override;

    // The index reaches the unit in the same two 7-bit bytes as the delay.
    void setOutHPFFreq(int ch, int freqIndex) override;
    void setOutHPFSlope(int ch, int slope) override;
    void setOutLPFFreq(int ch, int freqIndex) override;
    void setOutLPFSlope(int ch, int slope) override;
    int outHPFFreq(int ch) override;
    int outHPFSlope(int ch) override;
    int outLPFFreq(int ch) override;
    int outLPFSlope(int ch) override;

    void setOutEQFreq(int ch, int band, int freqIndex) override;
    void setOutEQGain(int ch, int band, int gain) override;
    void setOutEQQ(int ch, int band, int q) override;
    void setOutEQType(int ch, int band, int type) override;
    void setOutEQBypass(int ch, int band, int bypass) override;
    void setOutEQPoint(int ch, int band, int freqIndex, int gain, int q) override;
    int outEQFreq(int ch, int band) override;
    int outEQGain(int ch, int band) override;
    int outEQQ(int ch, int band) override;
    int outEQType(int ch, int band) override;
    int outEQBypass(int ch, int band) override;

    void setOutLimitThr(int ch, int value) override;
    void setOutLimitAtt(int ch, int value) override;
    void setOutLimitHold(int ch, int value) override;
    void setOutLimitRel(int ch, int value) override;
    int outLimitThr(int ch) override;
    int outLimitAtt(int ch) override;
    int outLimitHold(int ch) override;
    int outLimitRel(int ch) override;

    void setConnected(int on) override;
    // CRemoteDevice passes nullptr as the password when it only takes a lock type the unit
    // reported.
    void setLockType(int type, const char *password) override;
    void setDeviceAddress(int address) override;
    void setShowOutput(int on) override;
    void setCurrentOutCh(int ch) override;
    void setCurrentEQBand(int band) override;
    void setOutLink(int on) override;
    void setDelayUnit(int unit) override;
    int isConnected() override;
    int lockType() override;
    int deviceAddress() override;
    int showOutput() override;
    int currentOutCh() override;
    int currentEQBand() override;
    int outLink() override;
    int delayUnit() override;

    void setProgName(int prog, const char *name) override;
    void progName(int prog, char *out) override;
    void currentName(char *out) override;
    bool isProgUsed(int prog) override;
    // CRemoteDevice always hands in exactly Limits::NameLength bytes, padded with spaces, and
    // replaces an all-space name with "Untitled" first.
    void storeProg(int prog, const char *name) override;
    // Makes the stored program the live settings. The remote side writes read-back blocks into
    // program 0 and then calls recallProg(0) to turn them into live values.
    void recallProg(int prog) override;
    void deleteProg(int prog) override;
    void refreshProgList() override;
    // presetShownDone replays this on an image loaded from the read-back and counts the preset
    // done when nothing changes. Applying a preset twice must therefore give the same settings as
    // applying it once.
    void recallPreset(int preset, int link, int monoSum) override;

    bool openProgFile(const wchar_t *path, int write) override;
    void closeProgFile() override;
    bool readProgFromFile(int prog) override;
    bool writeProgToFile(int prog) override;
    bool readAllProgsFromFile() override;
    bool writeAllProgsToFile() override;
    // Copies one block of Limits::BlockSize bytes; program 0 is the live program. The remote side
    // uses it to snapshot blocks into queued uploads and to check read-backs against the image.
    void progBlock(int prog, int block, unsigned char *out) override;
    void setProgBlock(int prog, int block, const unsigned char *in) override;

    void setLogoText(const char *text) override;
    void setProductName(const char *text) override;
    void resetDevice() override;
    // copyShownDone treats a copy as done when every value listed by copiedSettings matches
    // between source and target.
    void copyOutChannel(int src, int dst) override;
    void requestLevels() override;
    void setLevelPollEnabled(int on) override;
    bool isLevelPollEnabled() override;
    int linkedChannel(int ch) override;
    void disconnectOnExit() override;

    // The image's own operations.
    virtual void resetInput(int in);
    virtual void resetOutput(int ch);
    // The reset helpers are virtual like the interface methods, so a subclass can change a single
    // step.
    virtual void resetGlobals();
    virtual void saveNameToProg(int prog);
    virtual void loadNameFromProg(int prog);
    virtual void setProgUsed(int prog, int used);
    virtual void packInput(int prog, int in);
    virtual void unpackInput(int prog, int in);
    virtual void packOutCh(int prog, int ch);
    virtual void unpackOutCh(int prog, int ch);
    virtual bool writeBlockToFile(int prog, int block);
    virtual bool readBlockFromFile(int prog, int block);

    // True while a program file is open for writing, so that a transfer
    // that would end in writing it can be refused before it starts.
    bool isProgFileOpenForWriting() const;

    // The live settings with their name, the lock type and the live
    // program's record, as a value that can be put back as it was.
    struct LiveState
    {
        InChannelRecord in[Limits::NumInputs];
        OutChannelRecord out[Limits::NumOutputs];
        quint8 inLink;
        quint8 outLink;
        quint8 linkMode;
        quint8 lockType;
        char name[Limits::NameLength];
        ProgramRecord live;
    };
    LiveState liveState() const;
    // Puts everything back but the meter levels and the lock, without a
    // notification; the lock goes back through setLockType.
    void setLiveState(const LiveState &state);

    // The byte at Limits::InUseByte of a program's input block holds this when the program is in
    // use. readInUse compares a read-back block against it, and recallShownDone zeroes that byte
    // before comparing.
    static constexpr unsigned char InUseMark = 0x5A;

private:
    std::optional<ProgramBlock> readRawBlock();
    bool writeRawBlock(const unsigned char *in);
    bool readProgsFromFile(int first, int last);
    void clampProgram(int prog);
    bool writeProgsToFile(int first, int last);
    bool commitProgFile();
    // forPartner runs fn for the channel linked to ch, and broadcast runs fn for each display
    // widget.
    template <typename Fn> void forPartner(int ch, Fn fn);
    template <typename Fn> void broadcast(Fn fn);

    QList<IDISPWIDGET *> m_dispWidgets;
    InChannelRecord m_in[Limits::NumInputs];
    OutChannelRecord m_out[Limits::NumOutputs];
    quint8 m_connected;
    quint8 m_lockType;
    quint8 m_deviceAddress;
    quint8 m_showOutput;
    quint8 m_currentOutCh;
    quint8 m_currentEQBand;
    quint8 m_outLink;
    quint8 m_linkMode;
    quint8 m_delayUnit;
    quint8 m_inLink;
    char m_currentName[Limits::NameLength];
    // Indexed by program number. Entry 0 is the live program, and the user programs run from
    // Limits::FirstUserProgram to Limits::LastUserProgram.
    ProgramRecord m_progs[Limits::NumPrograms];
    std::unique_ptr<QFileDevice> m_progFile;
    quint8 m_levelPollEnabled;
    bool m_progFileWrite;
};
