#pragma once

#include "IDISPWIDGET.h"
#include "PendingValue.h"
#include "ui_WidgetInGain.h"

#include <QWidget>

// The gain strip of one input: a spin box in dB over a vertical slider,
// both on the gain index 0..92. Either control records its latest value;
// the UI tick writes it to the device once when the image differs, and
// both controls follow the image on its notifications.
class CWidgetInGain : public QWidget, public Ui::WidgetInGain, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CWidgetInGain(QWidget *parent = nullptr);
    ~CWidgetInGain() override;

    CWidgetInGain(const CWidgetInGain &) = delete;
    CWidgetInGain &operator=(const CWidgetInGain &) = delete;

    // The spin box's own sheets: the value readable, or drawn in the
    // box's background colour (lock types 2 and 4).
    static const char *const ShownStyle;
    static const char *const HiddenStyle;

    // The input shown, 0 or 1; set by the device page before the first refresh.
    int m_input;

    // Changes not yet serviced by a tick, and the latest value.
    const PendingValue &pendingGain() const { return m_gain; }

    // Writes a gain still waiting for the tick at once.
    void writeAllWaiting();

signals:
    // The observer's operations: emitted, and handled by onRefresh / onTimeOut.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onGainChanged(int value);
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();

private:
    PendingValue m_gain;
};
