#include "CWidgetDevice.h"

#include "CVR730K.h"
#include "IDEVICE.h"

#include <QKeyEvent>

#include <cstring>

CWidgetDevice::CWidgetDevice(QWidget *parent) : QWidget(parent), m_keyBuffer{}, m_keyPos(-1)
{
    setupUi(this);
    widgetInGain1->m_input = 0;
    widgetInGain2->m_input = 1;
    m_keyPos = -1;
    // Nothing waiting for the tick may follow a connect or a disconnect.
    widgetButtons->setBeforeConnectionChange([this]() { writeAllWaiting(); });
    g_pSystem->m_pDevice->addDispWidget(this);
}

CWidgetDevice::~CWidgetDevice()
{
    g_pSystem->m_pDevice->removeDispWidget(this);
    if (m_inputBlocked)
        notifyEnable(1);
}

void CWidgetDevice::notifyRefresh(int, int, int) {}
void CWidgetDevice::notifyTimeOut() {}

void CWidgetDevice::notifyEnable(int enable)
{
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (enable == 0)
            w->installEventFilter(&m_inputFilter);
        else
            w->removeEventFilter(&m_inputFilter);
    }
    m_inputBlocked = enable == 0;
}

bool CWidgetDevice::isInputBlocked() const { return m_inputBlocked; }

// In the tick's order of the panels.
void CWidgetDevice::writeAllWaiting()
{
    QTypedValueFilter::confirmTyped(this);
    widgetGraph->writeAllWaiting();
    widgetOut1->writeAllWaiting();
    widgetOut2->writeAllWaiting();
    widgetInGain2->writeAllWaiting();
    widgetInGain1->writeAllWaiting();
}

void CWidgetDevice::setLogoDialogRunner(LogoDialogRunner runner) { m_logoDialog = std::move(runner); }

// Ctrl pressed, then P V K E typed with Ctrl held. Only a connected and
// unlocked unit may have its texts changed.
void CWidgetDevice::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Control) {
        m_keyPos = 0;
        return;
    }
    if (event->modifiers() != Qt::ControlModifier)
        return;
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        if (m_keyPos >= 0 && m_keyPos <= 5)
            m_keyBuffer[m_keyPos] = char(key);
        // Past the buffer the position only has to stay away from 4.
        if (m_keyPos < 6)
            ++m_keyPos;
    }
    if (m_keyPos == 4 && std::memcmp(m_keyBuffer, "PVKE", 4) == 0) {
        m_keyPos = 0;
        IDEVICE *dev = g_pSystem->m_pDevice;
        if (dev->isConnected() > 0 && dev->lockType() == 0 && m_logoDialog)
            m_logoDialog(this);
    }
}
