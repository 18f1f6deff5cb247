#pragma once

#include "IDISPWIDGET.h"
#include "PendingValue.h"
#include "ui_WidgetOutChannel.h"

#include <QWidget>

class IDEVICE;

// The panel of one output channel: name, source, gain, mute, phase, delay,
// crossover, limiter, the five EQ bands and the output meter. It always
// shows the image's current output and, for the band controls, its current
// EQ band. Combo boxes and buttons write at once; knobs, the gain slider
// and the spin boxes only record their latest value, which the UI tick
// writes once when it differs from the image.
class CWidgetOutChannel : public QWidget, public Ui::WidgetOutChannel, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CWidgetOutChannel(QWidget *parent = nullptr);
    ~CWidgetOutChannel() override;

    CWidgetOutChannel(const CWidgetOutChannel &) = delete;
    CWidgetOutChannel &operator=(const CWidgetOutChannel &) = delete;

    static constexpr int NumBands = 5;

    // Writes every value still waiting for the tick at once, each once.
    void writeAllWaiting();

signals:
    // The observer's operations: emitted, and handled by onRefresh / onTimeOut.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onOutSource_changed(int value);
    void onOutGain_changed(int value);
    void onOutMute_clicked(bool checked);
    void onOutPhase_clicked(bool checked);
    void onOutDelay_changed(int value);
    void onOutDelayUnit_changed(int value);
    void onOutHPFFreq_changed(int value);
    void onOutHPFSlope_changed(int value);
    void onOutLPFFreq_changed(int value);
    void onOutLPFSlope_changed(int value);
    void onOutEQFreq_changed(int value);
    void onOutEQGain_changed(int value);
    void onOutEQQ_changed(int value);
    void onOutEQType_changed(int value);
    void onOutEQBypass_changed(bool bypass);
    void onLimitThr_changed(int value);
    void onLimitAtt_changed(int value);
    void onLimitHold_changed(int value);
    void onLimitRel_changed(int value);
    void onOutChName_changed(int value);
    void onOutEQIndex_changed(int row, int column);
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();

private:
    static IDEVICE *device();
    void restyle(bool valuesShown, int type);
    void refreshBandTable(bool valuesShown);
    void refreshBandControls(int band, int type, bool valuesShown, int cmd, bool replaced);
    void serviceValues(int firstBand, int lastBand, bool wholeOutput, bool leaving);
    void writeWaiting(bool wholeOutput);
    void enableByLock(int lock, int type);
    void enableEQType(int lock);
    void showPair(QSpinBox *box, QAbstractSlider *knob, int value, PendingValue &pending, bool replaces);

    int m_channel = 0;
    // The EQ band shown; with m_channel, what an edit still waiting is for.
    int m_band = 0;
    PendingValue m_pendingGain{80};
    PendingValue m_pendingEQGain[NumBands];
    PendingValue m_pendingEQFreq[NumBands];
    PendingValue m_pendingEQQ[NumBands];
    PendingValue m_pendingDelay{0};
    PendingValue m_pendingHPFFreq{0};
    PendingValue m_pendingLPFFreq{394};
    PendingValue m_pendingLimitThr{30};
    PendingValue m_pendingLimitAtt{11};
    PendingValue m_pendingLimitHold{0};
    PendingValue m_pendingLimitRel{11};
    // True while the edits for an output or band being left are written.
    bool m_writingWaiting = false;
};
