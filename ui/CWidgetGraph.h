#pragma once

#include "CHoverPoint.h"
#include "IDISPWIDGET.h"
#include "ui_WidgetGraph.h"

#include <QWidget>

class CAudioCurve;
class CChannelCalculator;
class CCoordinateCalculator;
class CCoordinateCurve;
class CPEQCalculator;
class CXoverCalculator;

// The response graph: the combined EQ and crossover response of the four
// outputs over a frequency/level grid, and seven draggable points for the
// current output's EQ bands "1".."5" and its crossover frequencies "H" and
// "L". A drag writes the image at once; the UI tick sends each dragged
// value to the unit at most once per tick.
class CWidgetGraph : public QWidget, public Ui::WidgetGraph, public IDISPWIDGET
{
    Q_OBJECT

public:
    static constexpr int Channels = 4;
    static constexpr int Bands = 5;

    explicit CWidgetGraph(QWidget *parent = nullptr);
    ~CWidgetGraph() override;

    CWidgetGraph(const CWidgetGraph &) = delete;
    CWidgetGraph &operator=(const CWidgetGraph &) = delete;

    // Read access for tests and the benchmark.
    CAudioCurve *curve(int c) const { return m_pCurves[c]; }
    CHoverPoint *bandPoint(int b) { return &m_bandPoints[b]; }
    CHoverPoint *hpfPoint() { return &m_hpfPoint; }
    CHoverPoint *lpfPoint() { return &m_lpfPoint; }
    bool curveChoice(int c) const { return m_curveVisible[c]; }

    // Sends every drag still owed to the unit at once, as the tick would,
    // and owes nothing afterwards.
    void writeAllWaiting();

signals:
    // The observer's operations: emitted, and handled by onRefresh / onTimeOut.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void hoverPointActived(CHoverPoint *pHoverPoint);
    void hoverPointMoved(CHoverPoint *pHoverPoint);
    void hoverWheelUp(CHoverPoint *pHoverPoint);
    void hoverWheelDown(CHoverPoint *pHoverPoint);
    void on_btnCh1_clicked(bool checked);
    void on_btnCh2_clicked(bool checked);
    void on_btnCh3_clicked(bool checked);
    void on_btnCh4_clicked(bool checked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the tick owes the unit for one band of one channel: drag moves
    // not yet looked at, and the pair last sent (-1: none, or the unit may
    // have been told otherwise since).
    struct BandSend
    {
        int pending = 0;
        int lastFreq = -1;
        int lastGain = -1;
    };

    // The tick's sends; all: every drag owed is done with.
    void sendDrags(bool all);
    void recomputeBand(int c, int b);
    void recomputeHighPass(int c);
    void recomputeLowPass(int c);
    // Marks curve c for rendering; renderDue renders each marked curve
    // once, so a refresh that changes a channel in several steps draws its
    // curve once.
    void render(int c);
    void renderDue();
    void placeBandPoint(int b, int c);
    void placeHpfPoint(int c);
    void placeLpfPoint(int c);
    void activate(CHoverPoint *p);
    // The refresh pass of the high-pass (true) or low-pass filter.
    void refreshXover(bool highPass, int cmd, int arg1, int ch);
    // The linked partner of channel ch among the graph's channels, or -1.
    int partnerOf(int ch);
    // Runs fn once the image has finished the write being notified (the
    // image writes a linked partner only after its notification).
    template <typename Fn>
    void afterWrite(Fn fn);
    void forgetSent(int c, int b);
    void applyLock();
    // A curve button's click: curve c shown or hidden as the button says.
    void showCurve(int c, bool checked);

    CCoordinateCalculator *m_pGridCalc;
    CCoordinateCurve *m_pGridCurve;
    CAudioCurve *m_pCurves[Channels];
    bool m_curveVisible[Channels];
    CChannelCalculator *m_pChannelCalcs[Channels];
    CPEQCalculator *m_pPEQCalcs[Channels][Bands];
    CXoverCalculator *m_pHPFCalcs[Channels];
    CXoverCalculator *m_pLPFCalcs[Channels];
    CHoverPoint m_bandPoints[Bands];
    CHoverPoint m_hpfPoint;
    CHoverPoint m_lpfPoint;
    BandSend m_bandSend[Channels][Bands];
    int m_hpfPending[Channels];
    int m_lpfPending[Channels];
    bool m_renderDue[Channels] = {};
};
