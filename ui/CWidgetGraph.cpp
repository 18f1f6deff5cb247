/*
 * Draws one frequency-response curve per output from the device's parameter image and lets the
 * user drag the EQ band and crossover points on it. Each output has a channel calculator fed by
 * its band calculators and its high- and low-pass calculators, and a curve that draws from it; one
 * shared set of hover points is placed for whichever output is current. onRefresh reads the image,
 * rebuilds the affected calculators, marks curves due and renders them once at its end. A drag
 * writes the image at once but only counts a pending send, and onTimeOut or writeAllWaiting later
 * passes the values on to the unit. A linked partner output is redrawn by a queued call after the
 * refresh.
 */
#include "CWidgetGraph.h"

#include "CAudioCurve.h"
#include "CChannelCalculator.h"
#include "CCoordinateCalculator.h"
#include "CCoordinateCurve.h"
#include "CPEQCalculator.h"
#include "CRemoteDevice.h"
#include "CVR730K.h"
#include "CXoverCalculator.h"
#include "ChannelColours.h"
#include "CommandCode.h"
#include "FrequencyTable.h"
#include "IDEVICE.h"
#include "PixelClamp.h"
#include "QFactorTable.h"
#include "ValueSets.h"

#include <QMetaObject>
#include <QPushButton>

#include <algorithm>

namespace CC = CommandCode;

namespace {

// Gain indices run 0 to 240, with 120 at 0 dB, as hoverPointMoved builds them.
constexpr int MaxGainIndex = 240;
constexpr int LastFreq = FrequencyTableSize - 1;

IDEVICE *device() { return g_pSystem->m_pDevice; }
CRemoteDevice *remote() { return g_pSystem->remoteDevice(); }

// Indices read back from the image are held to their tables.
int freqIndex(int i) { return std::clamp(i, 0, LastFreq); }
// Raw image values may be out of range; each is held to its table before it is used as an index.
int gainIndex(int i) { return std::clamp(i, 0, MaxGainIndex); }
int qIndex(int i) { return std::clamp(i, 0, QFactorTableSize - 1); }

} // namespace

// Every calculator and curve is created here and owned by this widget. Registering with the device
// comes last, after the signal connections, so no notification arrives before the curves exist.
CWidgetGraph::CWidgetGraph(QWidget *parent) : QWidget(parent)
{
    setupUi(this);

    m_pGridCalc = new CCoordinateCalculator;
    m_pGridCurve = new CCoordinateCurve;
    for (int c = 0; c < Channels; ++c) {
        m_pCurves[c] = new CAudioCurve;
        m_curveVisible[c] = true;
        m_pChannelCalcs[c] = new CChannelCalculator;
    }
    for (int c = 0; c < Channels; ++c)
        for (int b = 0; b < Bands; ++b)
            m_pPEQCalcs[c][b] = new CPEQCalculator;
    for (int c = 0; c < Channels; ++c) {
        m_pHPFCalcs[c] = new CXoverCalculator;
        m_pLPFCalcs[c] = new CXoverCalculator;
    }

    // Grid, channel and band calculators share one level range, so a point's y and the curve's y
    // for the same level agree.
    m_pGridCalc->setLevelRange(-40.0, 20.0);
    for (int c = 0; c < Channels; ++c) {
        m_pChannelCalcs[c]->setLevelRange(-40.0, 20.0);
        for (int b = 0; b < Bands; ++b)
            m_pPEQCalcs[c][b]->setLevelRange(-40.0, 20.0);
    }

    m_pGridCurve->m_pCalculator = m_pGridCalc;
    m_pGridCurve->setLineColor(QColor(91, 103, 103, 255));

    // Each output's channel calculator gets its bands first, then the high-pass and the low-pass
    // filter.
    for (int c = 0; c < Channels; ++c) {
        for (int b = 0; b < Bands; ++b)
            m_pChannelCalcs[c]->addCalculator(m_pPEQCalcs[c][b]);
        m_pChannelCalcs[c]->addCalculator(m_pHPFCalcs[c]);
        m_pChannelCalcs[c]->addCalculator(m_pLPFCalcs[c]);
        CAudioCurve *curve = m_pCurves[c];
        curve->m_pCalculator = m_pChannelCalcs[c];
        curve->setLineColor(ChannelColours[c]);
        curve->setLineAlpha(0.15);
        curve->setLineWidth(2);
        curve->setFilled(true);
        curve->setFillColor(ChannelColours[c]);
        curve->setFillAlpha(0.1);
    }

    // The grid is first in the plot's list and the outputs follow in index order. Output 0's curve
    // starts active.
    widgetCurve->m_curves.append(m_pGridCurve);
    for (int c = 0; c < Channels; ++c)
        widgetCurve->m_curves.append(m_pCurves[c]);
    widgetCurve->setActiveCurve(m_pCurves[0]);

    // All hover points start inactive and are owned by this widget; the plot only keeps pointers
    // to them.
    auto setUpPoint = [this](CHoverPoint &p, const QString &label) {
        p.m_active = false;
        p.setActiveImage(QStringLiteral(":/graph/images/hoverPoint_active.png"));
        p.setInactiveImage(QStringLiteral(":/graph/images/hoverPoint_inactive.png"));
        p.m_label = label;
        p.m_labelColor = Qt::white;
        widgetCurve->m_hoverPoints.append(&p);
    };
    for (int b = 0; b < Bands; ++b)
        setUpPoint(m_bandPoints[b], QString::number(b + 1));
    setUpPoint(m_hpfPoint, QStringLiteral("H"));
    setUpPoint(m_lpfPoint, QStringLiteral("L"));

    for (int c = 0; c < Channels; ++c) {
        m_hpfPending[c] = 0;
        m_lpfPending[c] = 0;
    }

    // The observer's notifications are emitted as signals and handled by these slots.
    connect(this, &CWidgetGraph::notifyRefresh, this, &CWidgetGraph::onRefresh);
    connect(this, &CWidgetGraph::notifyTimeOut, this, &CWidgetGraph::onTimeOut);
    connect(widgetCurve, &CCurveWidget::hoverMoved, this, &CWidgetGraph::hoverPointMoved);
    connect(widgetCurve, &CCurveWidget::hoverActived, this, &CWidgetGraph::hoverPointActived);
    connect(widgetCurve, &CCurveWidget::hoverWheelUp, this, &CWidgetGraph::hoverWheelUp);
    connect(widgetCurve, &CCurveWidget::hoverWheelDown, this, &CWidgetGraph::hoverWheelDown);
    device()->addDispWidget(this);
}

CWidgetGraph::~CWidgetGraph()
{
    // Unregistered first, so no refresh reaches the curves while they are being deleted.
    device()->removeDispWidget(this);
    // The plot only refers to these; it goes with the form after this body.
    widgetCurve->m_curves.clear();
    widgetCurve->m_hoverPoints.clear();
    delete m_pGridCurve;
    for (int c = 0; c < Channels; ++c) {
        delete m_pCurves[c];
        delete m_pChannelCalcs[c];
        for (int b = 0; b < Bands; ++b)
            delete m_pPEQCalcs[c][b];
        delete m_pHPFCalcs[c];
        delete m_pLPFCalcs[c];
    }
    delete m_pGridCalc;
}

// ---- named steps ----

void CWidgetGraph::recomputeBand(int c, int b)
{
    // The band's type and bypass (any value above 0) are set before setParameters, which then
    // builds the band from them.
    IDEVICE *dev = device();
    CPEQCalculator *calc = m_pPEQCalcs[c][b];
    const double f = calc->freqOfIndex(freqIndex(dev->outEQFreq(c, b)));
    const double g = calc->gainOfIndex(gainIndex(dev->outEQGain(c, b)));
    const double q = QFactorTable[qIndex(dev->outEQQ(c, b))];
    calc->m_type = dev->outEQType(c, b);
    calc->m_bypass = dev->outEQBypass(c, b) > 0;
    calc->setParameters(f, g, q);
}

void CWidgetGraph::recomputeHighPass(int c)
{
    CXoverCalculator *calc = m_pHPFCalcs[c];
    calc->setHighPass(calc->freqOfIndex(freqIndex(device()->outHPFFreq(c))), device()->outHPFSlope(c));
}

void CWidgetGraph::recomputeLowPass(int c)
{
    CXoverCalculator *calc = m_pLPFCalcs[c];
    calc->setLowPass(calc->freqOfIndex(freqIndex(device()->outLPFFreq(c))), device()->outLPFSlope(c));
}

// Only marks the curve; renderDue then renders each marked curve once, however many steps of one
// refresh marked it.
void CWidgetGraph::render(int c) { m_renderDue[c] = true; }

void CWidgetGraph::renderDue()
{
    for (int c = 0; c < Channels; ++c) {
        if (!m_renderDue[c])
            continue;
        m_renderDue[c] = false;
        m_pCurves[c]->render();
    }
}

void CWidgetGraph::placeBandPoint(int b, int c)
{
    CPEQCalculator *calc = m_pPEQCalcs[c][b];
    m_bandPoints[b].m_x = calc->xOfFreq(calc->freqOfIndex(freqIndex(device()->outEQFreq(c, b))));
    m_bandPoints[b].m_y = calc->yOfLevel(calc->gainOfIndex(gainIndex(device()->outEQGain(c, b))));
}

void CWidgetGraph::placeHpfPoint(int c)
{
    CXoverCalculator *calc = m_pHPFCalcs[c];
    m_hpfPoint.m_x = calc->xOfFreq(calc->freqOfIndex(freqIndex(device()->outHPFFreq(c))));
    // Crossover points stay on the 0 dB line; only their x follows the frequency.
    m_hpfPoint.m_y = calc->yOfLevel(0.0);
}

void CWidgetGraph::placeLpfPoint(int c)
{
    CXoverCalculator *calc = m_pLPFCalcs[c];
    m_lpfPoint.m_x = calc->xOfFreq(calc->freqOfIndex(freqIndex(device()->outLPFFreq(c))));
    m_lpfPoint.m_y = calc->yOfLevel(0.0);
}

// One crossover filter's part of a refresh: its own messages move its point
// and redraw the current output (and, once written, a linked partner); a new
// current output, a recalled program and a copy redraw what they change.
void CWidgetGraph::refreshXover(bool highPass, int cmd, int arg1, int ch)
{
    CHoverPoint *point = highPass ? &m_hpfPoint : &m_lpfPoint;
    // Member pointers pick the high- or low-pass variant, so both passes share one body.
    void (CWidgetGraph::*recompute)(int) = highPass ? &CWidgetGraph::recomputeHighPass
                                                    : &CWidgetGraph::recomputeLowPass;
    void (CWidgetGraph::*place)(int) = highPass ? &CWidgetGraph::placeHpfPoint : &CWidgetGraph::placeLpfPoint;
    const bool own = highPass ? (cmd == CC::OutHPFFreq || cmd == CC::OutHPFSlope)
                              : (cmd == CC::OutLPFFreq || cmd == CC::OutLPFSlope);
    if (own || cmd == CC::CurrentOutCh) {
        activate(point);
        (this->*recompute)(ch);
        render(ch);
        (this->*place)(ch);
        // Only the filter's own messages reach a linked partner; a change of current output leaves
        // the partner alone.
        const int partner = own ? partnerOf(ch) : -1;
        // The queued call runs after the current handler has returned, so it reads the partner's
        // values as they stand then. The refresh's own renderDue has already run by that point, so
        // the call renders and repaints for itself.
        if (partner >= 0)
            afterWrite([this, recompute, partner] {
                (this->*recompute)(partner);
                render(partner);
                renderDue();
                update();
            });
        return;
    }
    switch (cmd) {
    case CC::RecallPreset:
    case CC::JobRecallProg:
        for (int c = 0; c < Channels; ++c) {
            (this->*recompute)(c);
            render(c);
        }
        (this->*place)(ch);
        break;
    case CC::CopyOutChannel:
        if (arg1 >= 0 && arg1 < Channels) {
            (this->*recompute)(arg1);
            render(arg1);
        }
        break;
    default:
        break;
    }
}

void CWidgetGraph::activate(CHoverPoint *p) { widgetCurve->setActiveHoverPoint(p); }

// The image's partner may be an output the graph does not draw (5 or 6).
int CWidgetGraph::partnerOf(int ch)
{
    // -1 both when linking is off and when the partner is not one of the drawn outputs.
    if (device()->outLink() == 0)
        return -1;
    const int partner = device()->linkedChannel(ch);
    return partner >= 0 && partner < Channels ? partner : -1;
}

template <typename Fn>
void CWidgetGraph::afterWrite(Fn fn)
{
    // Invoked through the event loop, never inside the caller.
    QMetaObject::invokeMethod(this, fn, Qt::QueuedConnection);
}

void CWidgetGraph::forgetSent(int c, int b)
{
    // With the last pair at -1, the next pending drag of this band differs from it in sendDrags
    // and is sent, unless the image itself holds -1.
    m_bandSend[c][b].lastFreq = -1;
    m_bandSend[c][b].lastGain = -1;
}

void CWidgetGraph::applyLock()
{
    const int lock = device()->lockType();
    // Any lock above 0 disables the whole graph. Hidden values hide every curve and point, and the
    // buttons show as unchecked, while m_curveVisible keeps the user's choice for when values show
    // again.
    setEnabled(lock <= 0);
    const bool show = !LockType::hidesValues(lock);
    QPushButton *buttons[Channels] = {btnCh1, btnCh2, btnCh3, btnCh4};
    for (int c = 0; c < Channels; ++c) {
        const bool visible = show && m_curveVisible[c];
        m_pCurves[c]->setVisible(visible);
        buttons[c]->setChecked(visible);
    }
    for (CHoverPoint &p : m_bandPoints)
        p.m_visible = show;
    m_hpfPoint.m_visible = show;
    m_lpfPoint.m_visible = show;
}

// ---- refresh ----

void CWidgetGraph::onRefresh(int cmd, int arg1, int)
{
    IDEVICE *dev = device();
    // Held to the arrays' bounds, so a bad image value cannot index past them.
    const int ch = std::clamp(dev->currentOutCh(), 0, Channels - 1);
    const int band = std::clamp(dev->currentEQBand(), 0, Bands - 1);

    applyLock();

    // The unit may have been told a band's value other than by a drag:
    // the next drag of it is sent whatever the last pair was.
    switch (cmd) {
    case CC::OutEQFreq:
    case CC::OutEQGain:
    case CC::OutEQQ:
    case CC::OutEQBypass:
    case CC::OutEQType:
        // The message names only a band, so that band's last-sent pair is dropped on every output.
        for (int c = 0; c < Channels; ++c)
            forgetSent(c, std::clamp(arg1, 0, Bands - 1));
        break;
    case CC::RecallPreset:
    case CC::JobRecallProg:
        for (int c = 0; c < Channels; ++c)
            for (int b = 0; b < Bands; ++b)
                forgetSent(c, b);
        break;
    case CC::CopyOutChannel:
        if (arg1 >= 0 && arg1 < Channels)
            for (int b = 0; b < Bands; ++b)
                forgetSent(arg1, b);
        break;
    default:
        break;
    }

    // Pass 1: EQ bands.
    switch (cmd) {
    case CC::OutEQFreq:
    case CC::OutEQGain:
    case CC::OutEQQ:
    case CC::OutEQBypass:
    case CC::OutEQType:
    // OutEQPoint is not in the list above, so its refresh keeps the last-sent pair and a repeated
    // drag to the same place is not sent again.
    case CC::OutEQPoint: {
        recomputeBand(ch, band);
        render(ch);
        placeBandPoint(band, ch);
        const int partner = partnerOf(ch);
        if (partner >= 0)
            afterWrite([this, partner, band] {
                recomputeBand(partner, band);
                render(partner);
                renderDue();
                update();
            });
        // The edited band's point becomes the active one after it has been placed.
        activate(&m_bandPoints[band]);
        break;
    }
    case CC::CurrentEQBand:
        activate(&m_bandPoints[band]);
        break;
    case CC::CurrentOutCh:
        // The crossover filters of the new output first (passes 2 and 3
        // find them built), so that bringing its curve to the top draws
        // it as it will stay.
        recomputeHighPass(ch);
        recomputeLowPass(ch);
        widgetCurve->setActiveCurve(m_pCurves[ch]);
        for (int b = 0; b < Bands; ++b)
            placeBandPoint(b, ch);
        break;
    default:
        break;
    }

    // Passes 2 and 3: high-pass, then low-pass.
    refreshXover(true, cmd, arg1, ch);
    refreshXover(false, cmd, arg1, ch);

    // Pass 4: all bands, and the lock.
    switch (cmd) {
    case CC::RecallPreset:
    case CC::JobRecallProg:
        for (int c = 0; c < Channels; ++c) {
            for (int b = 0; b < Bands; ++b)
                recomputeBand(c, b);
            render(c);
        }
        for (int b = 0; b < Bands; ++b)
            placeBandPoint(b, ch);
        break;
    case CC::CopyOutChannel:
        if (arg1 >= 0 && arg1 < Channels) {
            for (int b = 0; b < Bands; ++b)
                recomputeBand(arg1, b);
            render(arg1);
            if (arg1 == ch) {
                for (int b = 0; b < Bands; ++b)
                    placeBandPoint(b, ch);
                placeHpfPoint(ch);
                placeLpfPoint(ch);
            }
        }
        break;
    case CC::Lock:
        // The plot's own enabled state follows the lock, in addition to applyLock's enabling of
        // the whole widget.
        widgetCurve->setEnabled(dev->lockType() <= 0);
        break;
    default:
        break;
    }

    // Renders each output marked by any pass, once.
    renderDue();
    update();
}

// ---- the plot's points ----

void CWidgetGraph::hoverPointActived(CHoverPoint *p)
{
    // Only band points change the current band; activating a crossover point changes nothing on
    // the device.
    for (int b = 0; b < Bands; ++b)
        if (p == &m_bandPoints[b])
            device()->setCurrentEQBand(b);
}

void CWidgetGraph::hoverPointMoved(CHoverPoint *p)
{
    if (!p)
        return;
    IDEVICE *dev = device();
    const int ch = std::clamp(dev->currentOutCh(), 0, Channels - 1);
    const int w = widgetCurve->width();
    const int h = widgetCurve->height();
    // x is scaled so that column 0 maps to index 0 and column w-1 to LastFreq. For example, with w
    // = 601, x = 300 gives LastFreq/2.
    const double across = w > 1 ? double(p->m_x) * LastFreq / (w - 1) : 0.0;

    for (int b = 0; b < Bands; ++b) {
        if (p != &m_bandPoints[b])
            continue;
        const int index = PixelClamp::truncated(across, Limits::MinEqFreqIndex, LastFreq);
        const int y0 = m_pGridCalc->yOfLevel(0.0);
        // The plot's h-1 pixels stand for 92 dB, measured from the grid's 0 dB line. For example,
        // with h = 461 (5 px per dB), a point 25 px above y0 gives 5 dB, which is then held to
        // ±12.
        double dB = h > 1 ? (double(y0) - p->m_y) * 92.0 / (h - 1) : 0.0;
        dB = std::clamp(dB, -12.0, 12.0);
        // int() truncates toward zero, so 5 dB gives 120 - (-50) = 170 and 3.47 dB gives 120 -
        // (-34) = 154, while -12 and 12 dB give 0 and 240.
        const int gain = 120 - int(dB * -10.0);
        // A drag never changes Q; the image's value is passed through.
        const int q = dev->outEQQ(ch, b);
        // The image changes now; the unit hears of it only on a later tick, or through
        // writeAllWaiting.
        ++m_bandSend[ch][b].pending;
        dev->setOutEQPoint(ch, b, index, gain, q);
        return;
    }
    if (p == &m_hpfPoint) {
        // Crossover drags only set the frequency locally and raise a count; the send happens on
        // the tick.
        ++m_hpfPending[ch];
        remote()->setOutHPFFreqLocal(ch,
                                     PixelClamp::truncated(across, 0, Limits::MaxHpfFreqIndex));
    } else if (p == &m_lpfPoint) {
        ++m_lpfPending[ch];
        remote()->setOutLPFFreqLocal(
            ch, PixelClamp::truncated(across, Limits::MinLpfFreqIndex, LastFreq));
    }
}

void CWidgetGraph::hoverWheelUp(CHoverPoint *) {}
void CWidgetGraph::hoverWheelDown(CHoverPoint *) {}

// ---- curve buttons ----

void CWidgetGraph::showCurve(int c, bool checked)
{
    m_curveVisible[c] = checked;
    // A full refresh, so the new visibility goes through applyLock.
    onRefresh(CC::RefreshAll, 0, 0);
}

void CWidgetGraph::on_btnCh1_clicked(bool checked) { showCurve(0, checked); }
void CWidgetGraph::on_btnCh2_clicked(bool checked) { showCurve(1, checked); }
void CWidgetGraph::on_btnCh3_clicked(bool checked) { showCurve(2, checked); }
void CWidgetGraph::on_btnCh4_clicked(bool checked) { showCurve(3, checked); }

// ---- tick ----

void CWidgetGraph::onTimeOut() { sendDrags(false); }

// Sends everything owed and clears every count in one call, for use before a connection change.
void CWidgetGraph::writeAllWaiting() { sendDrags(true); }

// Every channel with a drag still owed is served, not only the current one,
// so a drag just before a change of output still reaches the unit.
void CWidgetGraph::sendDrags(bool all)
{
    IDEVICE *dev = device();
    CRemoteDevice *unit = remote();
    for (int c = 0; c < Channels; ++c) {
        for (int b = 0; b < Bands; ++b) {
            BandSend &s = m_bandSend[c][b];
            if (s.pending <= 0)
                continue;
            const int f = dev->outEQFreq(c, b);
            const int g = dev->outEQGain(c, b);
            // Only a changed pair is sent, so a drag that comes back to the last sent place costs
            // nothing.
            if (f != s.lastFreq || g != s.lastGain) {
                s.lastFreq = f;
                s.lastGain = g;
                unit->sendOutEQPoint(c, b, f, g, 0);
                // The unit moves a linked partner with it, as the image did.
                const int partner = partnerOf(c);
                if (partner >= 0) {
                    m_bandSend[partner][b].lastFreq = dev->outEQFreq(partner, b);
                    m_bandSend[partner][b].lastGain = dev->outEQGain(partner, b);
                }
            }
            // The tick takes one off the count, so a band dragged several times is checked again
            // on later ticks; all clears the count at once.
            s.pending = all ? 0 : s.pending - 1;
        }
    }
    for (int c = 0; c < Channels; ++c) {
        // However many drags were counted, one send carries the image's current frequency. The
        // low-pass goes before the high-pass.
        if (m_lpfPending[c] > 0) {
            unit->sendOutLPFFreq(c, dev->outLPFFreq(c));
            m_lpfPending[c] = 0;
        }
        if (m_hpfPending[c] > 0) {
            unit->sendOutHPFFreq(c, dev->outHPFFreq(c));
            m_hpfPending[c] = 0;
        }
    }
}

// ---- size ----

void CWidgetGraph::resizeEvent(QResizeEvent *)
{
    // Calculators get one pixel less than the plot, matching the w-1 and h-1 divisors used when a
    // drag is turned into values.
    const int w = widgetCurve->width() - 1;
    const int h = widgetCurve->height() - 1;
    m_pGridCalc->setSize(w, h);
    for (int c = 0; c < Channels; ++c)
        m_pChannelCalcs[c]->setSize(w, h);
    for (int c = 0; c < Channels; ++c)
        for (int b = 0; b < Bands; ++b)
            m_pPEQCalcs[c][b]->setSize(w, h);
    for (int c = 0; c < Channels; ++c) {
        m_pHPFCalcs[c]->setSize(w, h);
        m_pLPFCalcs[c]->setSize(w, h);
    }
    // Every curve is redrawn for the new size, but points and crossover filters are rebuilt for
    // the current output only.
    for (int c = 0; c < Channels; ++c)
        render(c);
    const int ch = std::clamp(device()->currentOutCh(), 0, Channels - 1);
    for (int b = 0; b < Bands; ++b)
        placeBandPoint(b, ch);
    recomputeHighPass(ch);
    render(ch);
    placeHpfPoint(ch);
    recomputeLowPass(ch);
    render(ch);
    placeLpfPoint(ch);
    // A single render per output follows, although the current output was marked several times
    // above.
    renderDue();
}
