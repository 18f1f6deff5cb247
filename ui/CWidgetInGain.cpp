#include "CWidgetInGain.h"

#include "CVR730K.h"
#include "CommandCode.h"
#include "IDEVICE.h"
#include "ValueSets.h"

namespace CC = CommandCode;

const char *const CWidgetInGain::ShownStyle = " QSpinBox#spbxInGain{ color:rgb(208,208,208); } ";
const char *const CWidgetInGain::HiddenStyle = " QSpinBox#spbxInGain{ color:rgb(90,90,90); } ";

namespace {

IDEVICE *device() { return g_pSystem->m_pDevice; }

} // namespace

CWidgetInGain::CWidgetInGain(QWidget *parent) : QWidget(parent), m_input(0), m_gain(Limits::UnityGain)
{
    setupUi(this);
    sldrInGain->setRange(0, Limits::MaxGain);
    spbxInGain->setRange(0, Limits::MaxGain);
    // Both changes from 0 reach onGainChanged: two counted changes of 80,
    // which the first ticks find equal to the image; no edit of the user's.
    sldrInGain->setValue(Limits::UnityGain);
    spbxInGain->setValue(Limits::UnityGain);
    m_gain.edited = false;
    connect(this, &CWidgetInGain::notifyRefresh, this, &CWidgetInGain::onRefresh);
    connect(this, &CWidgetInGain::notifyTimeOut, this, &CWidgetInGain::onTimeOut);
    device()->addDispWidget(this);
}

CWidgetInGain::~CWidgetInGain()
{
    device()->removeDispWidget(this);
}

void CWidgetInGain::onGainChanged(int value)
{
    m_gain.mark(value);
}

void CWidgetInGain::onRefresh(int cmd, int, int)
{
    IDEVICE *dev = device();
    if (cmd == CC::Lock || cmd == CC::JobConnect) {
        const int lock = dev->lockType();
        const bool hidden = LockType::hidesValues(lock);
        spbxInGain->setStyleSheet(QLatin1String(hidden ? HiddenStyle : ShownStyle));
    }
    const bool replaced = cmd == CC::RefreshAll || cmd == CC::RecallPreset || cmd == CC::JobRecallProg;
    // Whatever input the notification names: this strip shows its own. An
    // edit still waiting for the tick stays (the other strip's write, the
    // input link); only the values replaced wholesale drop it.
    const int g = dev->inGain(m_input);
    if (replaced || (cmd == CC::InGain && !m_gain.waiting(g))) {
        if (sldrInGain->value() != g)
            sldrInGain->setValue(g);
        if (spbxInGain->value() != g)
            spbxInGain->setValue(g);
        // Those changes came back counted; they show the image, no edit.
        m_gain.edited = false;
    }
    if (cmd == CC::Lock) {
        const bool unlocked = dev->lockType() == LockType::Unlocked;
        sldrInGain->setEnabled(unlocked);
        spbxInGain->setEnabled(unlocked);
    }
}

void CWidgetInGain::writeAllWaiting()
{
    m_gain.dueNow();
    onTimeOut();
}

// One change per tick: written when the image differs, then read back,
// since the image clamps.
void CWidgetInGain::onTimeOut()
{
    IDEVICE *dev = device();
    const int in = m_input;
    m_gain.service([dev, in]() { return dev->inGain(in); },
                   [dev, in](int v) { dev->setInGain(in, v); });
}
