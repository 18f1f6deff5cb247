#pragma once

#include "CLocalDevice.h"
#include "IDEVICE.h"
#include "ProgramBytes.h"
#include "ProgramRecord.h"

#include <QStringList>

#include <memory>

// A program's 26 blocks as the live settings of an image of its own, as a
// connect takes the unit's live program.
inline std::unique_ptr<CLocalDevice> liveOf(const ProgramRecord &record)
{
    auto live = std::make_unique<CLocalDevice>();
    for (int block = 0; block < Limits::BlocksPerProgram; ++block)
        live->setProgBlock(0, block, record.blocks[block].bytes);
    live->recallProg(0);
    return live;
}

// The live settings of an image packed as a live program, under the name
// they go by.
inline ProgramRecord liveRecord(CLocalDevice &live)
{
    char name[Limits::NameLength];
    live.currentName(name);
    live.storeProg(0, name);
    return recordFrom(imageRecord(live, 0));
}

// Every live setting the panels show, each named, for comparisons that
// say where they differ.
inline QStringList shownSettings(IDEVICE &d)
{
    QStringList out;
    auto add = [&out](const QString &what, int value) {
        out.append(QStringLiteral("%1 = %2").arg(what).arg(value));
    };
    add(QStringLiteral("input A gain"), d.inGain(0));
    add(QStringLiteral("input B gain"), d.inGain(1));
    add(QStringLiteral("input link"), d.inLink());
    add(QStringLiteral("output link"), d.outLink());
    for (int ch = 0; ch < Limits::NumOutputs; ++ch) {
        const QString o = QStringLiteral("output %1 ").arg(ch + 1);
        add(o + QStringLiteral("name"), d.outChName(ch));
        add(o + QStringLiteral("source"), d.outSource(ch));
        add(o + QStringLiteral("gain"), d.outGain(ch));
        add(o + QStringLiteral("mute"), d.outMute(ch));
        add(o + QStringLiteral("phase"), d.outPhase(ch));
        add(o + QStringLiteral("delay"), d.outDelay(ch));
        add(o + QStringLiteral("high-pass"), d.outHPFFreq(ch));
        add(o + QStringLiteral("high-pass slope"), d.outHPFSlope(ch));
        add(o + QStringLiteral("low-pass"), d.outLPFFreq(ch));
        add(o + QStringLiteral("low-pass slope"), d.outLPFSlope(ch));
        add(o + QStringLiteral("limiter threshold"), d.outLimitThr(ch));
        add(o + QStringLiteral("limiter attack"), d.outLimitAtt(ch));
        add(o + QStringLiteral("limiter hold"), d.outLimitHold(ch));
        add(o + QStringLiteral("limiter release"), d.outLimitRel(ch));
        for (int band = 0; band < Limits::NumEqBands; ++band) {
            const QString b = o + QStringLiteral("band %1 ").arg(band + 1);
            add(b + QStringLiteral("frequency"), d.outEQFreq(ch, band));
            add(b + QStringLiteral("gain"), d.outEQGain(ch, band));
            add(b + QStringLiteral("Q"), d.outEQQ(ch, band));
            add(b + QStringLiteral("type"), d.outEQType(ch, band));
            add(b + QStringLiteral("bypass"), d.outEQBypass(ch, band));
        }
    }
    return out;
}
