#pragma once

#include "IDEVICE.h"
#include "ProgramRecord.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

// A program record as its 416 bytes: the layout of the image, the wire and
// the program files.
inline QByteArray recordBytes(const ProgramRecord &r)
{
    return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
}

// The record those bytes make; missing bytes are zero.
inline ProgramRecord recordFrom(const QByteArray &bytes)
{
    ProgramRecord r {};
    std::memcpy(&r, bytes.constData(), qMin(sizeof r, size_t(bytes.size())));
    return r;
}

// The 416 bytes of one program record in a device's image.
inline QByteArray imageRecord(IDEVICE &dev, int prog)
{
    QByteArray out;
    for (int b = 0; b < Limits::BlocksPerProgram; ++b) {
        unsigned char buf[Limits::BlockSize];
        dev.progBlock(prog, b, buf);
        out += QByteArray(reinterpret_cast<const char *>(buf), Limits::BlockSize);
    }
    return out;
}
