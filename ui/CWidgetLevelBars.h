#pragma once

#include "IDISPWIDGET.h"
#include "ui_WidgetLevelBars.h"

#include <QWidget>

class QSegmentedLevelBar;

// The six level meters of the device page: inputs A and B and outputs 1
// to 4. Every fifth UI tick it asks the device for new levels; the meters
// follow when they have arrived and drop to zero on a disconnection.
class CWidgetLevelBars : public QWidget, public Ui::WidgetLevelBars, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CWidgetLevelBars(QWidget *parent = nullptr);
    ~CWidgetLevelBars() override;

    // The tick divider: emits notifyLevelsDue on every fifth tick.
    void notifyTimeOut() override;

    static constexpr int TicksPerRequest = 5;
    static constexpr int MeterMax = 7;

    // The meters in the order inputs 0, 1, outputs 0 to 3.
    QSegmentedLevelBar *meter(int index) const;
    static constexpr int MeterCount = 6;

signals:
    // The observer's notifyRefresh: emitted, and handled by onRefresh.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyLevelsDue();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();

private:
    void setMeter(QSegmentedLevelBar *bar, int level);

    int m_tickCount;
};
