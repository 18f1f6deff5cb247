/*
 * Test double for the display-widget interface that keeps every notification it gets. Each refresh
 * is stored as a (cmd, arg1, arg2) tuple and then passed to onRefresh if one is set. Timeouts are
 * counted, enable values are listed, and codes() returns the refresh commands in the order they
 * came.
 */
#pragma once

#include "IDEVICE.h"
#include "IDISPWIDGET.h"

#include <QList>

#include <functional>
#include <tuple>

// Observer that records every notification it receives.
struct RecordingObserver : IDISPWIDGET
{
    using Call = std::tuple<int, int, int>;

    QList<Call> calls;
    int ticks = 0;
    QList<int> enables;
    std::function<void(int, int, int)> onRefresh;

    void notifyRefresh(int cmd, int arg1, int arg2) override
    {
        calls.append(Call(cmd, arg1, arg2));
        if (onRefresh)
            onRefresh(cmd, arg1, arg2);
    }
    void notifyTimeOut() override { ++ticks; }
    void notifyEnable(int enable) override { enables.append(enable); }

    QList<int> codes() const
    {
        QList<int> out;
        for (const Call &c : calls)
            out.append(std::get<0>(c));
        return out;
    }
};
