/*
 * Six segmented bars on the range 0 to MeterMax show levels from the device. The widget registers
 * with the device as a display widget and overrides notifyTimeOut to divide the UI tick. Every
 * TicksPerRequest ticks it emits notifyLevelsDue, which the constructor connects to onTimeOut to
 * request levels. A GetLevels refresh copies input and output levels into the bars, and a
 * disconnection zeroes them.
 */
#include "CWidgetLevelBars.h"

#include "CVR730K.h"
#include "CommandCode.h"
#include "IDEVICE.h"
#include "QSegmentedLevelBar.h"

#include <algorithm>

namespace CC = CommandCode;

namespace {

IDEVICE *device() { return g_pSystem->m_pDevice; }

} // namespace

CWidgetLevelBars::CWidgetLevelBars(QWidget *parent) : QWidget(parent), m_tickCount(0)
{
    setupUi(this);
    for (int i = 0; i < MeterCount; ++i) {
        QSegmentedLevelBar *bar = meter(i);
        bar->m_min = 0;
        bar->m_max = MeterMax;
        bar->addColorStop(5, Qt::green);
        bar->addColorStop(6, Qt::yellow);
        bar->addColorStop(7, Qt::red);
    }
    connect(this, &CWidgetLevelBars::notifyRefresh, this, &CWidgetLevelBars::onRefresh);
    connect(this, &CWidgetLevelBars::notifyLevelsDue, this, &CWidgetLevelBars::onTimeOut);
    // Paired with removeDispWidget in the destructor.
    device()->addDispWidget(this);
}

CWidgetLevelBars::~CWidgetLevelBars()
{
    device()->removeDispWidget(this);
}

QSegmentedLevelBar *CWidgetLevelBars::meter(int index) const
{
    QSegmentedLevelBar *const bars[MeterCount] = {levelBar_in1,  levelBar_in2,  levelBar_out1,
                                                  levelBar_out2, levelBar_out3, levelBar_out4};
    // An index outside 0 to MeterCount-1 gives nullptr, which setMeter would dereference, so
    // callers pass only valid indices.
    return index >= 0 && index < MeterCount ? bars[index] : nullptr;
}

void CWidgetLevelBars::notifyTimeOut()
{
    // Counts 1, 2, 3, 4, 0, so the emit happens on the fifth call and on every fifth after it.
    m_tickCount = (m_tickCount + 1) % TicksPerRequest;
    if (m_tickCount == 0)
        emit notifyLevelsDue();
}

// The device sends the request only while connected and polling.
void CWidgetLevelBars::onTimeOut()
{
    device()->requestLevels();
}

void CWidgetLevelBars::onRefresh(int cmd, int, int)
{
    if (cmd == CC::Disconnect) {
        for (int i = 0; i < MeterCount; ++i)
            setMeter(meter(i), 0);
    } else if (cmd == CC::GetLevels) {
        IDEVICE *dev = device();
        setMeter(levelBar_in1, dev->inLevel(0));
        setMeter(levelBar_in2, dev->inLevel(1));
        setMeter(levelBar_out1, dev->outLevel(0));
        setMeter(levelBar_out2, dev->outLevel(1));
        setMeter(levelBar_out3, dev->outLevel(2));
        setMeter(levelBar_out4, dev->outLevel(3));
    }
}

// Level bytes may be anything up to 127; the meter shows at most its range.
void CWidgetLevelBars::setMeter(QSegmentedLevelBar *bar, int level)
{
    // Clamps a level of 100 to 7 and a negative level to 0.
    bar->m_value = std::max(std::min(level, bar->m_max), bar->m_min);
    bar->update();
}
