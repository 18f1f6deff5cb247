#pragma once

#include <cstddef>

class IDISPWIDGET;
class ICommStatus;

// The device as the user interface sees it. Implemented by CLocalDevice
// (the parameter image alone) and CRemoteDevice (the image mirrored to the
// unit). Arguments are outputs 0..5, inputs 0..1, bands 0..4, programs
// 0..17 and blocks 0..25; callers keep them in range.
class IDEVICE
{
public:
    // Observers
    virtual void addDispWidget(IDISPWIDGET *w) = 0;
    virtual void removeDispWidget(IDISPWIDGET *w) = 0;
    virtual void notifyRefresh(int cmd, int arg1, int arg2) = 0;
    virtual void notifyTimeOut() = 0;
    virtual void notifyEnable(int enable) = 0;
    virtual void setCommStatus(ICommStatus *status) = 0;
    // A Latin-1 text for the status line, through the status sink; the
    // image alone has none.
    virtual void showStatus(const char *text) { (void)text; }

    // Inputs
    virtual void setInGain(int in, int gain) = 0;
    virtual void setInLink(int on) = 0;
    virtual void setInLevel(int in, int level) = 0;
    virtual int inGain(int in) = 0;
    virtual int inLink() = 0;
    virtual int inLevel(int in) = 0;

    // Outputs
    virtual void setOutChName(int ch, int nameIndex) = 0;
    virtual void setOutSource(int ch, int source) = 0;
    virtual void setOutGain(int ch, int gain) = 0;
    virtual void setOutMute(int ch, int mute) = 0;
    virtual void setOutPhase(int ch, int invert) = 0;
    virtual void setOutDelay(int ch, int samples) = 0;
    virtual void setOutLevel(int ch, int level) = 0;
    virtual int outChName(int ch) = 0;
    virtual int outSource(int ch) = 0;
    virtual int outGain(int ch) = 0;
    virtual int outMute(int ch) = 0;
    virtual int outPhase(int ch) = 0;
    virtual int outDelay(int ch) = 0;
    virtual int outLevel(int ch) = 0;

    // Crossover
    virtual void setOutHPFFreq(int ch, int freqIndex) = 0;
    virtual void setOutHPFSlope(int ch, int slope) = 0;
    virtual void setOutLPFFreq(int ch, int freqIndex) = 0;
    virtual void setOutLPFSlope(int ch, int slope) = 0;
    virtual int outHPFFreq(int ch) = 0;
    virtual int outHPFSlope(int ch) = 0;
    virtual int outLPFFreq(int ch) = 0;
    virtual int outLPFSlope(int ch) = 0;

    // EQ bands
    virtual void setOutEQFreq(int ch, int band, int freqIndex) = 0;
    virtual void setOutEQGain(int ch, int band, int gain) = 0;
    virtual void setOutEQQ(int ch, int band, int q) = 0;
    virtual void setOutEQType(int ch, int band, int type) = 0;
    virtual void setOutEQBypass(int ch, int band, int bypass) = 0;
    virtual void setOutEQPoint(int ch, int band, int freqIndex, int gain, int q) = 0;
    virtual int outEQFreq(int ch, int band) = 0;
    virtual int outEQGain(int ch, int band) = 0;
    virtual int outEQQ(int ch, int band) = 0;
    virtual int outEQType(int ch, int band) = 0;
    virtual int outEQBypass(int ch, int band) = 0;

    // Limiter
    virtual void setOutLimitThr(int ch, int value) = 0;
    virtual void setOutLimitAtt(int ch, int value) = 0;
    virtual void setOutLimitHold(int ch, int value) = 0;
    virtual void setOutLimitRel(int ch, int value) = 0;
    virtual int outLimitThr(int ch) = 0;
    virtual int outLimitAtt(int ch) = 0;
    virtual int outLimitHold(int ch) = 0;
    virtual int outLimitRel(int ch) = 0;

    // Globals
    virtual void setConnected(int on) = 0;
    virtual void setLockType(int type, const char *password) = 0;
    virtual void setDeviceAddress(int address) = 0;
    virtual void setShowOutput(int on) = 0;
    virtual void setCurrentOutCh(int ch) = 0;
    virtual void setCurrentEQBand(int band) = 0;
    virtual void setOutLink(int on) = 0;
    virtual void setDelayUnit(int unit) = 0;
    virtual int isConnected() = 0;
    virtual int lockType() = 0;
    virtual int deviceAddress() = 0;
    virtual int showOutput() = 0;
    virtual int currentOutCh() = 0;
    virtual int currentEQBand() = 0;
    virtual int outLink() = 0;
    virtual int delayUnit() = 0;

    // Programs
    virtual void setProgName(int prog, const char *name) = 0;
    virtual void progName(int prog, char *out) = 0;
    // The name of the live settings: that of the program last stored or
    // recalled, or of the file last opened.
    virtual void currentName(char *out) = 0;
    virtual bool isProgUsed(int prog) = 0;
    virtual void storeProg(int prog, const char *name) = 0;
    virtual void recallProg(int prog) = 0;
    virtual void deleteProg(int prog) = 0;
    virtual void refreshProgList() = 0;
    // Whether the program list shown is the unit's: read from it since the
    // last connect. The image's own list always is.
    virtual bool isProgListRead() { return true; }
    // Whether the name and in-use mark the image holds for a user program
    // are the unit's: read from it, or made by a command it confirmed,
    // since the connect. The image's own always are.
    virtual bool isProgKnown(int prog) { (void)prog; return true; }
    virtual void recallPreset(int preset, int link, int monoSum) = 0;

    // Program files
    virtual bool openProgFile(const wchar_t *path, int write) = 0;
    virtual void closeProgFile() = 0;
    virtual bool readProgFromFile(int prog) = 0;
    virtual bool writeProgToFile(int prog) = 0;
    virtual bool readAllProgsFromFile() = 0;
    virtual bool writeAllProgsToFile() = 0;
    virtual void progBlock(int prog, int block, unsigned char *out) = 0;
    virtual void setProgBlock(int prog, int block, const unsigned char *in) = 0;

    // Unit texts, reset, copy, levels
    virtual void setLogoText(const char *text) = 0;
    virtual void setProductName(const char *text) = 0;
    virtual void resetDevice() = 0;
    virtual void copyOutChannel(int src, int dst) = 0;
    virtual void requestLevels() = 0;
    virtual void setLevelPollEnabled(int on) = 0;
    virtual bool isLevelPollEnabled() = 0;
    virtual int linkedChannel(int ch) = 0;
    virtual void disconnectOnExit() = 0;

    virtual ~IDEVICE() = default;
};
