#pragma once

#include "CUnitEmulator.h"

#include <QByteArray>
#include <QList>
#include <QTest>

// Checks that the unit got a request of command cmd with exactly these
// data, and got it before its first request of command `before`.
inline void verifySentBefore(const QList<CUnitEmulator::Request> &got, int cmd, const QByteArray &data,
                             int before)
{
    int at = -1;
    int beforeAt = -1;
    for (int i = int(got.size()) - 1; i >= 0; --i) {
        if (got[i].cmd == cmd && got[i].data == data)
            at = i;
        if (got[i].cmd == before)
            beforeAt = i;
    }
    QVERIFY2(beforeAt >= 0, "the later request never came");
    QVERIFY2(at >= 0, "the edit never reached the unit");
    QVERIFY2(at < beforeAt, "the edit came after the later request");
}
