#include "CMainWindow.h"

#include "CDeviceSearcher.h"
#include "CDialogLogo.h"
#include "CVR730K.h"
#include "CWidgetDevice.h"
#include "IDEVICE.h"

#include <QApplication>
#include <QCloseEvent>

CMainWindow::CMainWindow() : QMainWindow(nullptr)
{
    setupUi(this);
    widget->setLogoDialogRunner([](QWidget *parent) {
        CDialogLogo dialog(parent);
        dialog.exec();
    });
    // A coarse timer may fire up to 5 % early or late; the tick paces the
    // edits sent to the unit, so it keeps its period.
    startTimer(TickMs, Qt::PreciseTimer);
}

CMainWindow::~CMainWindow() = default;

bool CMainWindow::isBusy() const
{
    return widget->isInputBlocked() || g_pSystem->m_pSearcher->isSearching()
           || widget->widgetButtons->isStepQueued();
}

void CMainWindow::stop()
{
    m_stopping = true;
    dismissDialogs();
    close();
}

// Nobody may be there to answer a dialog (after a logout nobody is): each
// one would hold the close up.
void CMainWindow::dismissDialogs()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w != this && w->isModal() && w->isVisible())
            w->close();
    }
}

void CMainWindow::timerEvent(QTimerEvent *)
{
    g_pSystem->m_pDevice->notifyTimeOut();
    // A job's end may open a message (the connect result), and a program
    // manager with a file open stays until its operation has ended.
    if (m_stopping)
        dismissDialogs();
    if (m_closeDeferred && !isBusy()) {
        m_closeDeferred = false;
        close();
    }
}

// Online the unit gets what still waits for the tick and is disconnected;
// the toolbar quits when that has run. While a search or job runs the close
// waits for it to end, so the process never ends under a protocol thread at
// work.
void CMainWindow::closeEvent(QCloseEvent *event)
{
    if (isBusy()) {
        m_closeDeferred = true;
        event->ignore();
        return;
    }
    IDEVICE *dev = g_pSystem->m_pDevice;
    if (dev->isConnected() > 0) {
        // The unit takes nothing after the Disconnect.
        widget->writeAllWaiting();
        dev->disconnectOnExit();
        event->ignore();
        return;
    }
    event->accept();
}
