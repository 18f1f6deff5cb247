#include "CWidgetOutChannel.h"

#include "CVR730K.h"
#include "CommandCode.h"
#include "FrequencyTable.h"
#include "IDEVICE.h"
#include "QFactorTable.h"
#include "QRowKeyFilter.h"
#include "ValueSets.h"

#include <QColor>
#include <QHeaderView>
#include <QSignalBlocker>

#include <algorithm>

namespace CC = CommandCode;

namespace {

constexpr int RowHeight = 15;
constexpr int ColumnWidths[5] = {15, 70, 55, 55, 25};
constexpr int EqGainZero = 120;
constexpr int EqTypePeq = 2;
constexpr int MeterMax = 7;

QString spinStyle(const QWidget *w, bool bright)
{
    return QStringLiteral(" QSpinBox#%1{ color:rgb(%2); } ")
        .arg(w->objectName(), bright ? QStringLiteral("208,208,208") : QStringLiteral("90,90,90"));
}

QString comboStyle(const QWidget *w, bool shown)
{
    const QString n = w->objectName();
    if (shown)
        return QStringLiteral("QComboBox#%1{color:rgb(208,208,208);}"
                              "QComboBox#%1:disabled{color:rgb(104,104,104);}")
            .arg(n);
    return QStringLiteral("QComboBox#%1,QComboBox#%1:disabled{color:rgb(24,42,67);}").arg(n);
}

// Setting a style sheet repolishes the widget; skip it when nothing changes.
void setSheet(QWidget *w, const QString &sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

void setText(QTableWidgetItem *item, const QString &text)
{
    if (item && item->text() != text)
        item->setText(text);
}

bool inList(const QComboBox *box, int index) { return index >= 0 && index < box->count(); }

} // namespace

CWidgetOutChannel::CWidgetOutChannel(QWidget *parent) : QWidget(parent)
{
    setupUi(this);

    EQTable->verticalHeader()->hide();
    EQTable->horizontalHeader()->hide();
    // The style's minimum section size would widen the narrow number column.
    EQTable->horizontalHeader()->setMinimumSectionSize(0);
    EQTable->verticalHeader()->setMinimumSectionSize(0);
    for (int r = 0; r < NumBands; ++r)
        EQTable->setRowHeight(r, RowHeight);
    for (int c = 0; c < 5; ++c)
        EQTable->setColumnWidth(c, ColumnWidths[c]);
    for (int r = 0; r < NumBands; ++r) {
        EQTable->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        for (int c = 1; c < 5; ++c)
            EQTable->setItem(r, c, new QTableWidgetItem);
        // A Q of three digits takes the whole of its narrow cell.
        EQTable->item(r, 4)->setTextAlignment(Qt::AlignCenter);
    }
    EQTable->setTextElideMode(Qt::ElideNone);
    // A band is chosen with the keys as with a click; Tab leaves the table.
    new QRowKeyFilter(EQTable);
    connect(EQTable, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { onOutEQIndex_changed(row, column); });

    // Ranges and start values, which equal the image's reset values. The
    // controls are quiet meanwhile, so whatever the image holds nothing is
    // written; every PendingValue starts idle at its start value.
    auto pair = [](QAbstractSlider *knob, QSpinBox *box, int lo, int hi, int start,
                   PendingValue *pending) {
        const QSignalBlocker bk(knob);
        const QSignalBlocker bb(box);
        knob->setRange(lo, hi);
        box->setRange(lo, hi);
        knob->setValue(start);
        box->setValue(start);
        if (pending)
            pending->reset(start);
    };
    pair(sldrOutGain, spbxOutGain, 0, 92, 80, &m_pendingGain);
    pair(sldrOutDelay, spbxOutDelay, 0, 336, 0, &m_pendingDelay);
    pair(sldrOutHPFFreq, spbxOutHPFFreq, 0, Limits::MaxHpfFreqIndex, 0, &m_pendingHPFFreq);
    pair(sldrOutLPFFreq, spbxOutLPFFreq, Limits::MinLpfFreqIndex, Limits::MaxFreqIndex, Limits::MaxFreqIndex,
         &m_pendingLPFFreq);
    {
        const QSignalBlocker bh(cbxHPFSlope);
        const QSignalBlocker bl(cbxLPFSlope);
        cbxHPFSlope->setCurrentIndex(7);
        cbxLPFSlope->setCurrentIndex(7);
    }
    pair(sldrOutEQFreq, spbxOutEQFreq, Limits::MinEqFreqIndex, Limits::MaxFreqIndex, Limits::FreqIndex1kHz, nullptr);
    pair(sldrOutEQGain, spbxOutEQGain, 0, 240, EqGainZero, nullptr);
    pair(sldrOutEQQ, spbxOutEQQ, 0, 100, QFactorDefaultIndex, nullptr);
    for (int b = 0; b < NumBands; ++b) {
        m_pendingEQFreq[b].reset(238);
        m_pendingEQGain[b].reset(EqGainZero);
        m_pendingEQQ[b].reset(QFactorDefaultIndex);
    }
    pair(sldrOutLimitThr, spbxOutLimitThr, 0, 35, 30, &m_pendingLimitThr);
    pair(sldrOutLimitAtt, spbxOutLimitAtt, 0, 99, 11, &m_pendingLimitAtt);
    pair(sldrOutLimitHold, spbxOutLimitHold, 0, 100, 0, &m_pendingLimitHold);
    pair(sldrOutLimitRel, spbxOutLimitRel, 0, 99, 11, &m_pendingLimitRel);

    widgetOutLevel->m_min = 0;
    widgetOutLevel->m_max = MeterMax;
    widgetOutLevel->m_value = 0;
    widgetOutLevel->addColorStop(3, QColor(Qt::green));
    widgetOutLevel->addColorStop(6, QColor(Qt::yellow));
    widgetOutLevel->addColorStop(7, QColor(Qt::red));

    device()->addDispWidget(this);
    connect(this, &CWidgetOutChannel::notifyRefresh, this, &CWidgetOutChannel::onRefresh);
    connect(this, &CWidgetOutChannel::notifyTimeOut, this, &CWidgetOutChannel::onTimeOut);
}

CWidgetOutChannel::~CWidgetOutChannel() { device()->removeDispWidget(this); }

IDEVICE *CWidgetOutChannel::device() { return g_pSystem->m_pDevice; }

// ---- discrete controls: write at once, and only a real change ----------
// A combo box set from a value outside its list shows nothing and reports
// index -1; that is no choice of the user's and is not written.

void CWidgetOutChannel::onOutSource_changed(int value)
{
    if (inList(cbxOutSource, value) && value != device()->outSource(m_channel))
        device()->setOutSource(m_channel, value);
}

void CWidgetOutChannel::onOutMute_clicked(bool checked) { device()->setOutMute(m_channel, checked ? 1 : 0); }

void CWidgetOutChannel::onOutPhase_clicked(bool checked) { device()->setOutPhase(m_channel, checked ? 1 : 0); }

void CWidgetOutChannel::onOutDelayUnit_changed(int value)
{
    if (inList(cbxOutDelayUnit, value))
        device()->setDelayUnit(value);
}

void CWidgetOutChannel::onOutHPFSlope_changed(int value)
{
    if (inList(cbxHPFSlope, value) && value != device()->outHPFSlope(m_channel))
        device()->setOutHPFSlope(m_channel, value);
}

void CWidgetOutChannel::onOutLPFSlope_changed(int value)
{
    if (inList(cbxLPFSlope, value) && value != device()->outLPFSlope(m_channel))
        device()->setOutLPFSlope(m_channel, value);
}

void CWidgetOutChannel::onOutEQType_changed(int value)
{
    const int band = device()->currentEQBand();
    if (inList(cbxOutEQType, value) && value != device()->outEQType(m_channel, band))
        device()->setOutEQType(m_channel, band, value);
}

void CWidgetOutChannel::onOutEQBypass_changed(bool bypass)
{
    device()->setOutEQBypass(m_channel, device()->currentEQBand(), bypass ? 1 : 0);
}

void CWidgetOutChannel::onOutChName_changed(int value)
{
    if (inList(cbxChannelName, value) && value != device()->outChName(m_channel))
        device()->setOutChName(m_channel, value);
}

// The refresh of the new band writes what still waits for the band left.
void CWidgetOutChannel::onOutEQIndex_changed(int row, int)
{
    if (row >= 0 && row < NumBands && row != device()->currentEQBand())
        device()->setCurrentEQBand(row);
}

// ---- continuous controls: record only; the tick writes ------------------

void CWidgetOutChannel::onOutGain_changed(int value) { m_pendingGain.mark(value); }
void CWidgetOutChannel::onOutDelay_changed(int value) { m_pendingDelay.mark(value); }
void CWidgetOutChannel::onOutHPFFreq_changed(int value) { m_pendingHPFFreq.mark(value); }
void CWidgetOutChannel::onOutLPFFreq_changed(int value) { m_pendingLPFFreq.mark(value); }
void CWidgetOutChannel::onLimitThr_changed(int value) { m_pendingLimitThr.mark(value); }
void CWidgetOutChannel::onLimitAtt_changed(int value) { m_pendingLimitAtt.mark(value); }
void CWidgetOutChannel::onLimitHold_changed(int value) { m_pendingLimitHold.mark(value); }
void CWidgetOutChannel::onLimitRel_changed(int value) { m_pendingLimitRel.mark(value); }

void CWidgetOutChannel::onOutEQFreq_changed(int value)
{
    const int band = device()->currentEQBand();
    if (band >= 0 && band < NumBands)
        m_pendingEQFreq[band].mark(value);
}

void CWidgetOutChannel::onOutEQGain_changed(int value)
{
    const int band = device()->currentEQBand();
    if (band >= 0 && band < NumBands)
        m_pendingEQGain[band].mark(value);
    enableEQType(device()->lockType());
}

void CWidgetOutChannel::onOutEQQ_changed(int value)
{
    const int band = device()->currentEQBand();
    if (band >= 0 && band < NumBands)
        m_pendingEQQ[band].mark(value);
}

// ---- tick ----------------------------------------------------------------

// Services the continuous values of m_channel in the tick's order: gain,
// the bands firstBand to lastBand (frequency, gain, Q each), delay, the two
// crossover frequencies, the limiter; only the bands unless wholeOutput.
// Leaving, a value still waiting is written at once and is done with.
void CWidgetOutChannel::serviceValues(int firstBand, int lastBand, bool wholeOutput, bool leaving)
{
    IDEVICE *d = device();
    auto one = [&](PendingValue &pending, auto get, auto set) {
        if (leaving)
            pending.dueNow();
        pending.service(get, set);
    };
    if (wholeOutput)
        one(m_pendingGain, [&] { return d->outGain(m_channel); }, [&](int v) { d->setOutGain(m_channel, v); });
    for (int band = std::max(firstBand, 0); band <= std::min(lastBand, NumBands - 1); ++band) {
        one(m_pendingEQFreq[band], [&] { return d->outEQFreq(m_channel, band); },
            [&](int v) { d->setOutEQFreq(m_channel, band, v); });
        one(m_pendingEQGain[band], [&] { return d->outEQGain(m_channel, band); },
            [&](int v) { d->setOutEQGain(m_channel, band, v); });
        one(m_pendingEQQ[band], [&] { return d->outEQQ(m_channel, band); },
            [&](int v) { d->setOutEQQ(m_channel, band, v); });
    }
    if (!wholeOutput)
        return;
    one(m_pendingDelay, [&] { return d->outDelay(m_channel); }, [&](int v) { d->setOutDelay(m_channel, v); });
    one(m_pendingHPFFreq, [&] { return d->outHPFFreq(m_channel); },
        [&](int v) { d->setOutHPFFreq(m_channel, v); });
    one(m_pendingLPFFreq, [&] { return d->outLPFFreq(m_channel); },
        [&](int v) { d->setOutLPFFreq(m_channel, v); });
    one(m_pendingLimitThr, [&] { return d->outLimitThr(m_channel); },
        [&](int v) { d->setOutLimitThr(m_channel, v); });
    one(m_pendingLimitAtt, [&] { return d->outLimitAtt(m_channel); },
        [&](int v) { d->setOutLimitAtt(m_channel, v); });
    one(m_pendingLimitHold, [&] { return d->outLimitHold(m_channel); },
        [&](int v) { d->setOutLimitHold(m_channel, v); });
    one(m_pendingLimitRel, [&] { return d->outLimitRel(m_channel); },
        [&](int v) { d->setOutLimitRel(m_channel, v); });
}

// Before another output or band is shown, what still waits for the one
// left is written to it, so that no edit is lost or reaches another one.
// The writes notify; their refreshes wait for the one showing the new
// output or band.
void CWidgetOutChannel::writeWaiting(bool wholeOutput)
{
    m_writingWaiting = true;
    serviceValues(0, NumBands - 1, wholeOutput, true);
    m_writingWaiting = false;
}

// The writes' own refreshes are held back; then the panel shows the image.
void CWidgetOutChannel::writeAllWaiting()
{
    writeWaiting(true);
    onRefresh(CC::CurrentOutCh, m_channel, 0);
}

void CWidgetOutChannel::onTimeOut()
{
    const int band = device()->currentEQBand();
    serviceValues(band, band, true, false);
}

// ---- refresh -------------------------------------------------------------

// Shows an image value in both controls of a pair. The pair's PendingValue
// takes the image's value, and the controls' own change signals are not
// counted as edits, so what the refresh shows (a value of another channel
// or band, or a range end the controls brought an image value to) is never
// written back as if it were an edit.
// An edit still waiting for the tick stays, shown as it is, unless the
// notification replaces this value: a write of this very parameter (the
// tick's own, with the image's clamps, or a drag on the graph) or values
// replaced wholesale. Another control's change leaves it to the tick.
void CWidgetOutChannel::showPair(QSpinBox *box, QAbstractSlider *knob, int value, PendingValue &pending,
                                 bool replaces)
{
    if (!replaces && pending.waiting(value))
        return;
    const int edits = pending.count;
    box->setValue(value);
    knob->setValue(value);
    pending.count = edits;
    pending.value = value;
    pending.edited = false;
}

void CWidgetOutChannel::onRefresh(int cmd, int, int)
{
    // The writes for an output or band being left notify as well; the
    // refresh that follows them shows the new one.
    if (m_writingWaiting)
        return;
    IDEVICE *d = device();
    const int band = d->currentEQBand();
    if (d->currentOutCh() != m_channel || band != m_band)
        writeWaiting(d->currentOutCh() != m_channel);
    m_channel = d->currentOutCh();
    m_band = band;
    const int type = d->outEQType(m_channel, band);
    const int lock = d->lockType();
    const bool shown = !LockType::hidesValues(lock);

    if (cmd == CC::Lock || cmd == CC::JobConnect)
        restyle(shown, type);

    refreshBandTable(shown);
    EQTable->selectRow(band);

    cbxOutEQType->setCurrentIndex(type);

    if (cmd == CC::Disconnect || cmd == CC::GetLevels) {
        const int level = cmd == CC::GetLevels ? d->outLevel(m_channel) : 0;
        widgetOutLevel->m_value = std::clamp(level, widgetOutLevel->m_min, widgetOutLevel->m_max);
        widgetOutLevel->update();
    }

    // Recalls (a connect's and a file's included), presets and channel
    // copies replace the values wholesale: what waited for the tick goes.
    const bool replaced = cmd == CC::RecallPreset || cmd == CC::CopyOutChannel || cmd == CC::JobRecallProg;
    const bool all = replaced || cmd == CC::CurrentOutCh;
    auto own = [replaced, cmd](int code) { return replaced || cmd == code; };
    if (all || cmd == CC::OutSource)
        cbxOutSource->setCurrentIndex(d->outSource(m_channel));
    if (all || cmd == CC::OutGain)
        showPair(spbxOutGain, sldrOutGain, d->outGain(m_channel), m_pendingGain, own(CC::OutGain));
    if (all || cmd == CC::OutMute)
        btnOutMute->setChecked(d->outMute(m_channel) > 0);
    if (all || cmd == CC::OutPhase)
        btnOutPhase->setChecked(d->outPhase(m_channel) > 0);
    if (all || (cmd >= CC::OutEQFreq && cmd <= CC::OutEQType) || cmd == CC::OutEQPoint
        || cmd == CC::CurrentEQBand)
        refreshBandControls(band, type, shown, cmd, replaced);
    if (all || cmd == CC::OutDelay)
        showPair(spbxOutDelay, sldrOutDelay, d->outDelay(m_channel), m_pendingDelay, own(CC::OutDelay));
    if (all || cmd == CC::OutHPFFreq || cmd == CC::OutHPFSlope) {
        showPair(spbxOutHPFFreq, sldrOutHPFFreq, d->outHPFFreq(m_channel), m_pendingHPFFreq, own(CC::OutHPFFreq));
        cbxHPFSlope->setCurrentIndex(d->outHPFSlope(m_channel));
    }
    if (all || cmd == CC::OutLPFFreq || cmd == CC::OutLPFSlope) {
        showPair(spbxOutLPFFreq, sldrOutLPFFreq, d->outLPFFreq(m_channel), m_pendingLPFFreq, own(CC::OutLPFFreq));
        cbxLPFSlope->setCurrentIndex(d->outLPFSlope(m_channel));
    }
    if (all || cmd == CC::OutLimitThr)
        showPair(spbxOutLimitThr, sldrOutLimitThr, d->outLimitThr(m_channel), m_pendingLimitThr,
                 own(CC::OutLimitThr));
    if (all || cmd == CC::OutLimitAtt)
        showPair(spbxOutLimitAtt, sldrOutLimitAtt, d->outLimitAtt(m_channel), m_pendingLimitAtt,
                 own(CC::OutLimitAtt));
    if (all || cmd == CC::OutLimitHold)
        showPair(spbxOutLimitHold, sldrOutLimitHold, d->outLimitHold(m_channel), m_pendingLimitHold,
                 own(CC::OutLimitHold));
    if (all || cmd == CC::OutLimitRel)
        showPair(spbxOutLimitRel, sldrOutLimitRel, d->outLimitRel(m_channel), m_pendingLimitRel,
                 own(CC::OutLimitRel));
    if (cmd == CC::RecallPreset || cmd == CC::CurrentOutCh || cmd == CC::JobRecallProg)
        cbxChannelName->setCurrentIndex(d->outChName(m_channel));

    // After the band controls, which may have dropped a gain that waited.
    enableEQType(lock);
    if (cmd == CC::DelayUnit) {
        spbxOutDelay->setUnit(d->delayUnit());
        return;
    }
    if (cmd == CC::Lock)
        enableByLock(lock, type);
}

// A band's type can be changed only while its gain is 0 dB, the gain still
// waiting for the tick included.
void CWidgetOutChannel::enableEQType(int lock)
{
    IDEVICE *d = device();
    const int band = d->currentEQBand();
    int gain = d->outEQGain(m_channel, band);
    if (band >= 0 && band < NumBands && m_pendingEQGain[band].waiting(gain))
        gain = m_pendingEQGain[band].value;
    cbxOutEQType->setEnabled(lock == 0 && gain == EqGainZero);
}

void CWidgetOutChannel::refreshBandControls(int band, int type, bool shown, int cmd, bool replaced)
{
    if (band < 0 || band >= NumBands)
        return;
    IDEVICE *d = device();
    if (shown)
        setSheet(spbxOutEQQ, spinStyle(spbxOutEQQ, type == EqTypePeq));
    // A point dragged on the graph writes the band's frequency and gain.
    const bool point = replaced || cmd == CC::OutEQPoint;
    showPair(spbxOutEQFreq, sldrOutEQFreq, d->outEQFreq(m_channel, band), m_pendingEQFreq[band],
             point || cmd == CC::OutEQFreq);
    showPair(spbxOutEQGain, sldrOutEQGain, d->outEQGain(m_channel, band), m_pendingEQGain[band],
             point || cmd == CC::OutEQGain);
    showPair(spbxOutEQQ, sldrOutEQQ, d->outEQQ(m_channel, band), m_pendingEQQ[band],
             replaced || cmd == CC::OutEQQ);
    btnOutEQBypass->setChecked(d->outEQBypass(m_channel, band) > 0);
    const bool q = type == EqTypePeq && d->lockType() == 0;
    sldrOutEQQ->setEnabled(q);
    spbxOutEQQ->setEnabled(q);
}

void CWidgetOutChannel::refreshBandTable(bool shown)
{
    static const QString typeNames[3] = {QStringLiteral("High-Shelf"), QStringLiteral("Low-Shelf"),
                                         QStringLiteral("PEQ")};
    static const QString dash = QStringLiteral("-");
    IDEVICE *d = device();
    for (int i = 0; i < NumBands; ++i) {
        QTableWidgetItem *typeItem = EQTable->item(i, 1);
        if (!shown) {
            for (int c = 1; c < 5; ++c)
                setText(EQTable->item(i, c), dash);
            continue;
        }
        const int type = d->outEQType(m_channel, i);
        if (d->outEQBypass(m_channel, i) != 0)
            setText(typeItem, QStringLiteral("BYPASS"));
        else if (type >= 0 && type < 3)
            setText(typeItem, typeNames[type]);

        // The image keeps whatever a file or the unit sent; the tables
        // are read only inside their bounds.
        const double hz = frequencyOfIndex(d->outEQFreq(m_channel, i));
        setText(EQTable->item(i, 2), QString::number(hz, 'g', 6) + QStringLiteral(" Hz"));

        const double db = (d->outEQGain(m_channel, i) - EqGainZero) / 10.0;
        setText(EQTable->item(i, 3), QString::number(db, 'g', 6) + QStringLiteral(" dB"));

        if (type == EqTypePeq) {
            const int q = std::clamp(d->outEQQ(m_channel, i), 0, QFactorTableSize - 1);
            setText(EQTable->item(i, 4), QString::number(QFactorTable[q], 'g', 6));
        } else {
            setText(EQTable->item(i, 4), dash);
        }
    }
}

void CWidgetOutChannel::restyle(bool shown, int type)
{
    setSheet(spbxOutGain, spinStyle(spbxOutGain, shown));
    setSheet(spbxOutDelay, spinStyle(spbxOutDelay, shown));
    setSheet(spbxOutEQFreq, spinStyle(spbxOutEQFreq, shown));
    setSheet(spbxOutEQGain, spinStyle(spbxOutEQGain, shown));
    setSheet(spbxOutEQQ, spinStyle(spbxOutEQQ, shown && type == EqTypePeq));
    setSheet(spbxOutLimitThr, spinStyle(spbxOutLimitThr, shown));
    setSheet(spbxOutLimitAtt, spinStyle(spbxOutLimitAtt, shown));
    setSheet(spbxOutLimitHold, spinStyle(spbxOutLimitHold, shown));
    setSheet(spbxOutLimitRel, spinStyle(spbxOutLimitRel, shown));
    setSheet(spbxOutHPFFreq, spinStyle(spbxOutHPFFreq, shown));
    setSheet(spbxOutLPFFreq, spinStyle(spbxOutLPFFreq, shown));
    setSheet(cbxHPFSlope, comboStyle(cbxHPFSlope, shown));
    setSheet(cbxLPFSlope, comboStyle(cbxLPFSlope, shown));
    setSheet(cbxOutEQType, comboStyle(cbxOutEQType, shown));
    setSheet(cbxOutSource, comboStyle(cbxOutSource, shown));
}

void CWidgetOutChannel::enableByLock(int lock, int type)
{
    const bool open = lock == 0;
    cbxChannelName->setEnabled(open);
    cbxOutSource->setEnabled(open);
    sldrOutGain->setEnabled(open);
    spbxOutGain->setEnabled(open);
    btnOutMute->setEnabled(lock <= 2);
    btnOutPhase->setEnabled(open);
    spbxOutEQFreq->setEnabled(open);
    sldrOutEQFreq->setEnabled(open);
    spbxOutEQGain->setEnabled(open);
    sldrOutEQGain->setEnabled(open);
    sldrOutEQQ->setEnabled(open && type == EqTypePeq);
    spbxOutEQQ->setEnabled(open && type == EqTypePeq);
    btnOutEQBypass->setEnabled(open);
    enableEQType(lock);
    spbxOutDelay->setEnabled(open);
    sldrOutDelay->setEnabled(open);
    cbxOutDelayUnit->setEnabled(open);
    spbxOutHPFFreq->setEnabled(open);
    sldrOutHPFFreq->setEnabled(open);
    cbxHPFSlope->setEnabled(open);
    spbxOutLPFFreq->setEnabled(open);
    sldrOutLPFFreq->setEnabled(open);
    cbxLPFSlope->setEnabled(open);
    spbxOutLimitThr->setEnabled(open);
    sldrOutLimitThr->setEnabled(open);
    spbxOutLimitAtt->setEnabled(open);
    sldrOutLimitAtt->setEnabled(open);
    spbxOutLimitHold->setEnabled(open);
    sldrOutLimitHold->setEnabled(open);
    spbxOutLimitRel->setEnabled(open);
    sldrOutLimitRel->setEnabled(open);
}
