#pragma once

#include "CLocalDevice.h"
#include "IDEVICE.h"
#include "IProtocolEvent.h"
#include "ProgramRecord.h"
#include "ProtocolOutcome.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <initializer_list>
#include <memory>

class ICommStatus;
class IPROTOCOL;

// The device the application uses: the parameter image, mirrored to the
// unit while it is online. Parameter setters change the image at once and
// queue a message; program, file, preset, copy and lock operations run as
// commands or jobs whose replies the image follows.
class CRemoteDevice : public IDEVICE, public IProtocolEvent
{
public:
    CRemoteDevice();
    ~CRemoteDevice() override;

    CRemoteDevice(const CRemoteDevice &) = delete;
    CRemoteDevice &operator=(const CRemoteDevice &) = delete;

    // Set once by the root object.
    void setProtocol(IPROTOCOL *protocol);
    IPROTOCOL *protocol() const;

    void addDispWidget(IDISPWIDGET *w) override;
    void removeDispWidget(IDISPWIDGET *w) override;
    void notifyRefresh(int cmd, int arg1, int arg2) override;
    void notifyTimeOut() override;
    void notifyEnable(int enable) override;
    void setCommStatus(ICommStatus *status) override;
    void showStatus(const char *text) override;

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
    void setOutDelay(int ch, int samples) override;
    void setOutLevel(int ch, int level) override;
    int outChName(int ch) override;
    int outSource(int ch) override;
    int outGain(int ch) override;
    int outMute(int ch) override;
    int outPhase(int ch) override;
    int outDelay(int ch) override;
    int outLevel(int ch) override;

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
    void storeProg(int prog, const char *name) override;
    void recallProg(int prog) override;
    void deleteProg(int prog) override;
    void refreshProgList() override;
    bool isProgListRead() override;
    bool isProgKnown(int prog) override;
    void recallPreset(int preset, int link, int monoSum) override;

    bool openProgFile(const wchar_t *path, int write) override;
    void closeProgFile() override;
    bool readProgFromFile(int prog) override;
    bool writeProgToFile(int prog) override;
    bool readAllProgsFromFile() override;
    bool writeAllProgsToFile() override;
    void progBlock(int prog, int block, unsigned char *out) override;
    void setProgBlock(int prog, int block, const unsigned char *in) override;

    void setLogoText(const char *text) override;
    void setProductName(const char *text) override;
    void resetDevice() override;
    void copyOutChannel(int src, int dst) override;
    void requestLevels() override;
    void setLevelPollEnabled(int on) override;
    bool isLevelPollEnabled() override;
    int linkedChannel(int ch) override;
    void disconnectOnExit() override;

    // The response graph's own operations.
    virtual void setOutHPFFreqLocal(int ch, int freqIndex);
    virtual void sendOutHPFFreq(int ch, int freqIndex);
    virtual void setOutLPFFreqLocal(int ch, int freqIndex);
    virtual void sendOutLPFFreq(int ch, int freqIndex);
    virtual void sendOutEQFreq(int ch, int band, int freqIndex);
    virtual void sendOutEQGain(int ch, int band, int gain);
    virtual void sendOutEQPoint(int ch, int band, int freqIndex, int gain, int q);

    // Protocol thread: copies the outcome and hands it to the GUI thread.
    void onProtocolEvent(ProtocolMessage *msg) override;
    // GUI thread: applies one finished message to the image and observers.
    void applyOutcome(const ProtocolOutcome &outcome);

    CLocalDevice *model() const;

    // Level requests and parameter messages in a row without an answer
    // after which the unit counts as lost: with a level request every
    // 750 ms it is shown within about 2.3 s. One failed message alone
    // stays silent.
    static constexpr int LostAfterUnanswered = 3;

private:
    ProtocolMessage *build(quint8 cmd, std::initializer_list<int> data, quint8 replyLen,
                           quint32 waitMs, quint8 tries, bool release) const;
    ProtocolMessage *buildWithBytes(quint8 cmd, int lead, const unsigned char *bytes, int count,
                                    quint8 replyLen, quint32 waitMs, quint8 tries,
                                    bool release) const;
    ProtocolMessage *uploadMember(int prog, int block) const;
    void send(ProtocolMessage *msg);
    void sendIfOnline(quint8 cmd, std::initializer_list<int> data, quint8 replyLen,
                      quint32 waitMs, quint8 tries);
    void sendJob(ProtocolMessage *head);
    void startLongOperation();
    void endLongOperation();
    void status(const QString &text);
    void statusForProg(const char *text, int prog);
    void fileStatus(const char *userText, const char *liveText, int prog);

    // How a job ended, as far as the unit has shown.
    enum class Ended {
        Answered,     // the unit answered this request
        ShownDone,    // no answer to go by; what was read back shows it done
        ShownNotDone, // no answer to go by; what was read back shows it not done
        NoAnswer      // no answer, and nothing read back
    };
    // What is read back of a job whose answer is missing or in doubt.
    enum class ReadBack {
        None,
        State,           // the unit's state (its lock type)
        NameAndMark,     // the program's name and in-use mark
        Live,            // the live program
        LiveAndProgram,  // the live program and the program recalled
        LiveOfLiveUpload // the live program, after an upload of it
    };
    using EndFn = void (CRemoteDevice::*)(const ProtocolOutcome &o, Ended how);
    using ShownDoneFn = bool (CRemoteDevice::*)(const ProtocolOutcome &o) const;
    struct Ending
    {
        quint8 cmd;
        EndFn ended;
        ReadBack readBack;
        // Whether what was read back shows the job done; null: it does
        // whenever it all arrived.
        ShownDoneFn shownDone;
    };
    static const Ending *endingOf(int cmd);
    bool readBack(const ProtocolOutcome &o, const Ending &ending);
    int frontJob() const;

    void stateEnded(const ProtocolOutcome &o, Ended how);
    void connectEnded(const ProtocolOutcome &o, Ended how);
    void disconnectEnded(const ProtocolOutcome &o, Ended how);
    void lockEnded(const ProtocolOutcome &o, Ended how);
    void renameEnded(const ProtocolOutcome &o, Ended how);
    void storeEnded(const ProtocolOutcome &o, Ended how);
    void recallEnded(const ProtocolOutcome &o, Ended how);
    void deleteEnded(const ProtocolOutcome &o, Ended how);
    void blockReadEnded(const ProtocolOutcome &o, Ended how);
    void listEnded(const ProtocolOutcome &o, Ended how);
    void presetEnded(const ProtocolOutcome &o, Ended how);
    void blockWrittenEnded(const ProtocolOutcome &o, Ended how);
    void uploadEnded(const ProtocolOutcome &o, Ended how);
    void downloadEnded(const ProtocolOutcome &o, Ended how);
    void uploadAllEnded(const ProtocolOutcome &o, Ended how);
    void downloadAllEnded(const ProtocolOutcome &o, Ended how);
    void copyEnded(const ProtocolOutcome &o, Ended how);
    void levelsEnded(const ProtocolOutcome &o, Ended how);
    void exitEnded(const ProtocolOutcome &o, Ended how);
    void readBackEnded(const ProtocolOutcome &o, Ended how);

    bool renameShownDone(const ProtocolOutcome &o) const;
    bool storeShownDone(const ProtocolOutcome &o) const;
    bool recallShownDone(const ProtocolOutcome &o) const;
    bool deleteShownDone(const ProtocolOutcome &o) const;
    bool presetShownDone(const ProtocolOutcome &o) const;
    bool uploadShownDone(const ProtocolOutcome &o) const;
    bool copyShownDone(const ProtocolOutcome &o) const;

    // Blocks read back (all zero when one did not arrive).
    const ProgramBlock *readBlock(int prog, int block) const;
    bool readNameIs(int prog, const unsigned char *name) const;
    bool readInUse(int prog) const;
    void programNotChanged(int cmd, int prog, Ended how, const char *failedText);
    void loadLiveRead(CLocalDevice &image, int prog = 0) const;
    void takeLive();
    std::unique_ptr<CLocalDevice> liveReadBack(int prog = 0) const;
    static QList<int> copiedSettings(IDEVICE &d, int ch);
    static QList<int> liveSettings(IDEVICE &d);

    void commitPendingBlocks();
    void markKnown(int first, int last, bool known);
    void holdOffline();
    void markWhole(int first, int last, bool whole);
    bool restoreOffline(int unitLock, bool unitLive);
    void noteAnswer(const ProtocolOutcome &o, bool isJobHead);
    void unitLost();

    ICommStatus *m_pCommStatus;
    std::unique_ptr<CLocalDevice> m_pModel;
    IPROTOCOL *m_pProtocol;

    // Carries outcomes to the GUI thread in report order.
    QObject m_guiContext;
    // Job codes queued and not yet reported, oldest first; jobs run one at a
    // time in queueing order, so the front one owns the members reported.
    QList<int> m_jobs;
    // Blocks read by the running job, kept aside until its head succeeds.
    QMap<int, ProgramBlock> m_pendingBlocks;
    // Input link state before a connect applied the unit's state.
    bool m_haveInputBefore = false;
    // Which user programs' name and in-use mark in the image are the
    // unit's since the last connect; and, while a list read runs, which of
    // the two blocks it has brought of each (1 name, 2 mark).
    bool m_known[Limits::LastUserProgram + 1] {};
    int m_listParts[Limits::LastUserProgram + 1] {};
    // Jobs whose answer is missing or in doubt, oldest first, while what
    // they touched is read back; and the lock type read back, -1 when it
    // did not arrive.
    struct PendingReadBack
    {
        ProtocolOutcome job;
        const Ending *ending;
    };
    QList<PendingReadBack> m_readBacks;
    int m_lockRead = -1;
    int m_inLinkBefore = 0;
    int m_inGainBBefore = 0;
    // The user programs as the offline session left them, held from a
    // connect until the unit is offline again, and which of them the
    // connection brought in whole (from the unit, or sent to it whole).
    bool m_holdingOffline = false;
    // The disconnect on exit is queued: parameter changes stay in the image.
    bool m_endingSession = false;
    ProgramRecord m_offlineProgs[Limits::LastUserProgram + 1] {};
    bool m_whole[Limits::LastUserProgram + 1] {};
    // The live settings and the lock, held with the programs.
    CLocalDevice::LiveState m_offlineLive {};
    // Renames sent and not yet reported, oldest first, with the name each
    // program had before.
    struct PendingRename
    {
        int prog;
        ProgramBlock oldName;
    };
    QList<PendingRename> m_renames;
    // Level requests and parameter messages unanswered since the unit last
    // answered anything.
    int m_unanswered = 0;
};
