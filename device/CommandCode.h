#pragma once

#include <QtGlobal>

// One number space for the wire command byte and the first argument of
// every change notification. 1..41 travel on the wire, 45..53 are job
// numbers (never transmitted), 0 and 42..44 are notifications only. The
// read-back job (53) is the device's own and is never notified.
namespace CommandCode {
enum Code : quint8 {
    RefreshAll = 0,
    Probe = 1,
    GetState = 2,
    Disconnect = 3,
    Lock = 4,
    InLink = 5,
    OutMute = 6,
    InGain = 7,
    OutGain = 8,
    OutPhase = 9,
    OutDelay = 10,
    OutHPFFreq = 11,
    OutHPFSlope = 12,
    OutLPFFreq = 13,
    OutLPFSlope = 14,
    OutEQFreq = 15,
    OutEQGain = 16,
    OutEQQ = 17,
    OutEQBypass = 18,
    OutEQType = 19,
    OutLimitThr = 20,
    OutLimitAtt = 21,
    OutLimitHold = 22,
    OutLimitRel = 23,
    OutChName = 24,
    OutSource = 25,
    WriteProgBlock = 26,
    ReadProgBlock = 27,
    StoreProg = 28,
    RecallProg = 29,
    SetProgName = 30,
    RecallPreset = 31,
    DeleteProg = 33,
    GetLevels = 35,
    CopyOutChannel = 36,
    ResetDevice = 37,
    OutEQPoint = 39,
    SetLogoText = 40,
    SetProductName = 41,
    CurrentOutCh = 42,
    DelayUnit = 43,
    CurrentEQBand = 44,
    JobConnect = 45,
    JobRecallProg = 46,
    JobRefreshProgList = 47,
    JobReadProgFromFile = 48,
    JobWriteProgToFile = 49,
    JobReadAllProgsFromFile = 50,
    JobWriteAllProgsToFile = 51,
    JobDisconnectOnExit = 52,
    JobReadBack = 53
};

constexpr bool isJob(int cmd) { return cmd >= JobConnect && cmd <= JobReadBack; }
} // namespace CommandCode
