#include "CWidgetButtons.h"

#include "CDeviceSearcher.h"
#include "CDialogChCopy.h"
#include "CDialogLock.h"
#include "CDialogMessage.h"
#include "CDialogProg.h"
#include "CFileDialogs.h"
#include "CVR730K.h"
#include "CommandCode.h"
#include "IDEVICE.h"
#include "ISerialPort.h"
#include "ValueSets.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include <string>

namespace CC = CommandCode;

const char *const CWidgetButtons::ManualName = "UserManual.chm";

namespace {

IDEVICE *device() { return g_pSystem->m_pDevice; }

const QString kProgramFilter = QStringLiteral("Program File (*.pro)");
const QString kProgramSuffix = QStringLiteral("pro");

} // namespace

CWidgetButtons::CWidgetButtons(QWidget *parent) : QWidget(parent)
{
    setupUi(this);

    // No parent: the application style sheet does not reach the menus.
    m_pFileMenu = new QMenu;
    m_pDeviceMenu = new QMenu;
    m_pActOpen = new QAction(QStringLiteral("Open"), this);
    m_pActSave = new QAction(QStringLiteral("Save"), this);
    m_pActSearch = new QAction(QStringLiteral("Search"), this);
    m_pFileMenu->addAction(m_pActOpen);
    m_pFileMenu->addAction(m_pActSave);
    m_pDeviceMenu->addAction(m_pActSearch);
    btnFile->setMenu(m_pFileMenu);
    btnDevice->setMenu(m_pDeviceMenu);

    connect(m_pActOpen, &QAction::triggered, this, &CWidgetButtons::openFile);
    connect(m_pActSave, &QAction::triggered, this, &CWidgetButtons::saveFile);
    connect(m_pActSearch, &QAction::triggered, this, &CWidgetButtons::searchDevice);
    connect(this, &CWidgetButtons::notifyRefresh, this, &CWidgetButtons::onRefresh);

    device()->addDispWidget(this);
    device()->setCommStatus(widgetStatus);
    g_pSystem->m_pSearcher->setCommStatus(widgetStatus);
}

CWidgetButtons::~CWidgetButtons()
{
    device()->removeDispWidget(this);
    // A transfer that has not ended does not keep its file open.
    if (m_transfer != Transfer::None)
        device()->closeProgFile();
    // The status line goes with the toolbar.
    device()->setCommStatus(nullptr);
    g_pSystem->m_pSearcher->setCommStatus(nullptr);
    delete m_pFileMenu;
    delete m_pDeviceMenu;
}

QMenu *CWidgetButtons::fileMenu() const { return m_pFileMenu; }
QMenu *CWidgetButtons::deviceMenu() const { return m_pDeviceMenu; }

void CWidgetButtons::onRefresh(int cmd, int arg1, int arg2)
{
    IDEVICE *dev = device();
    const int ch = dev->currentOutCh();
    const int lock = dev->lockType();
    const bool unlocked = lock == 0;

    btnLock->setEnabled(true);
    btnProg->setEnabled(unlocked);
    btnChCopy->setEnabled(unlocked);
    btnInLink->setEnabled(unlocked);
    m_pActOpen->setEnabled(unlocked);
    m_pActSave->setEnabled(unlocked);

    btnConnect->setChecked(dev->isConnected() > 0);
    btnOut1->setChecked(ch == 0);
    btnOut2->setChecked(ch == 1);
    btnOut3->setChecked(ch == 2);
    btnOut4->setChecked(ch == 3);
    btnInLink->setChecked(dev->inLink() > 0);
    m_pActSearch->setEnabled(dev->isConnected() == 0);

    // For the live program the third value tells a transfer that succeeded.
    if ((cmd == CC::JobReadProgFromFile || cmd == CC::JobWriteProgToFile) && arg1 == 0)
        transferEnded(cmd, arg2 == 1);
    if (cmd == CC::JobRecallProg && arg1 == 0)
        recallEnded(arg2 == 1);

    switch (cmd) {
    case CC::Disconnect:
        dropTransfer();
        g_pSystem->m_pSerialPort->close();
        break;
    case CC::JobConnect:
        dropTransfer();
        if (dev->isConnected() == 0) {
            g_pSystem->m_pSerialPort->close();
            showMessage(MessageType::Alert, QStringLiteral("CONNECT UNSUCCESSFUL"));
        } else {
            showMessage(MessageType::Ok, QStringLiteral("CONNECT SUCCESSFUL"));
        }
        break;
    case CC::JobDisconnectOnExit:
        QCoreApplication::quit();
        break;
    default:
        break;
    }
}

void CWidgetButtons::onTimeOut() {}

// Notification 48 or 49 for program 0: the transfer has ended, well or not.
// The file is closed at once; program 0 is recalled only after a read that
// succeeded. A read that ends inside the call (offline, or the file could
// not be read) is settled by the caller, which knows the result.
void CWidgetButtons::transferEnded(int cmd, bool ok)
{
    device()->closeProgFile();
    const Transfer expected = cmd == CC::JobReadProgFromFile ? Transfer::Reading : Transfer::Writing;
    if (m_transfer != expected)
        return;
    if (m_inTransferCall) {
        m_transferEnded = true;
        return;
    }
    // Online: the job has ended. The recall (or the message) follows once
    // the device has finished with this job's end, so that a recall's own
    // job blocks input from its start to its end.
    m_stepQueued = true;
    QMetaObject::invokeMethod(this, [this, ok]() { finishTransfer(ok); }, Qt::QueuedConnection);
}

void CWidgetButtons::finishTransfer(bool ok)
{
    m_stepQueued = false;
    const Transfer done = m_transfer;
    m_transfer = Transfer::None;
    m_transferEnded = false;
    device()->closeProgFile();
    if (!ok) {
        showMessage(MessageType::Error, done == Transfer::Reading
                                            ? QStringLiteral("Read Program From File Failed!")
                                            : QStringLiteral("Write Program to File Failed!"));
        return;
    }
    if (done == Transfer::Reading) {
        // Online the recall is a job of its own, the last step of the Open.
        m_recalling = device()->isConnected() > 0;
        device()->recallProg(0);
    }
}

// The recall that follows an online Open has ended: the status line says
// how the Open ended, after the recall's own progress texts and once every
// panel (notified after the toolbar) shows the recalled values.
void CWidgetButtons::recallEnded(bool ok)
{
    if (!m_recalling)
        return;
    m_recalling = false;
    QMetaObject::invokeMethod(
        this,
        [this, ok]() {
            widgetStatus->notifyTextChanged(ok ? QStringLiteral("Read Program From File Finished.")
                                               : QStringLiteral("Read Program From File Failed!"));
            if (!ok)
                showMessage(MessageType::Error, QStringLiteral("Read Program From File Failed!"));
        },
        Qt::QueuedConnection);
}

// No transfer of the toolbar's outlives a connect or a disconnection: were
// its end ever missed, File Open and Save would stay refused for good.
void CWidgetButtons::dropTransfer()
{
    m_recalling = false;
    if (m_transfer == Transfer::None || m_inTransferCall)
        return;
    m_transfer = Transfer::None;
    m_transferEnded = false;
    device()->closeProgFile();
}

void CWidgetButtons::readProgramFile(const QString &path)
{
    if (path.isEmpty() || m_transfer != Transfer::None)
        return;
    IDEVICE *dev = device();
    const std::wstring name = path.toStdWString();
    dev->openProgFile(name.c_str(), 0);
    m_transfer = Transfer::Reading;
    m_transferEnded = false;
    m_inTransferCall = true;
    const bool ok = dev->readProgFromFile(0);
    m_inTransferCall = false;
    // Online a read that succeeded runs a job; its notification ends it.
    if (!ok || m_transferEnded)
        finishTransfer(ok);
}

void CWidgetButtons::writeProgramFile(const QString &chosen)
{
    // Saved under the suffix that Open lists.
    const QString path = CFileDialogs::withSuffix(chosen, kProgramSuffix);
    if (path.isEmpty() || m_transfer != Transfer::None)
        return;
    IDEVICE *dev = device();
    const bool online = dev->isConnected() > 0;
    if (!online) {
        // Offline the file gets what the user sees, not the last stored
        // state, under the name of the live settings.
        char name[Limits::NameLength];
        dev->currentName(name);
        dev->storeProg(0, name);
    }
    const std::wstring name = path.toStdWString();
    dev->openProgFile(name.c_str(), 1);
    m_transfer = Transfer::Writing;
    m_transferEnded = false;
    m_inTransferCall = true;
    const bool ok = dev->writeProgToFile(0);
    m_inTransferCall = false;
    // Online a save that cannot be written fails before the job starts.
    if (!online || !ok || m_transferEnded)
        finishTransfer(ok);
}

void CWidgetButtons::openFile()
{
    const QString path = CFileDialogs::getOpenFileName(this, QStringLiteral("Open Program File"),
                                                       QString(), kProgramFilter);
    readProgramFile(path);
}

void CWidgetButtons::saveFile()
{
    writeProgramFile(CFileDialogs::getSaveFileName(this, QStringLiteral("Save Program File"), QString(),
                                                   kProgramFilter, kProgramSuffix));
}

void CWidgetButtons::searchDevice()
{
    g_pSystem->m_pSearcher->startSearch();
}

void CWidgetButtons::showMessage(int type, const QString &text)
{
    CDialogMessage::run(this, type, text);
}

void CWidgetButtons::on_btnConnect_clicked(bool checked)
{
    IDEVICE *dev = device();
    const int port = g_pSystem->m_pSearcher->currentPort();
    if (port == 0) {
        btnConnect->setChecked(dev->isConnected() > 0);
        showMessage(MessageType::Alert,
                    QStringLiteral("NO device had been find.\nPlease Search device first."));
        return;
    }
    ISerialPort *serial = g_pSystem->m_pSerialPort;
    serial->setPort(port);
    serial->open();
    // What still waits from before goes first: to the unit before the
    // Disconnect, and offline into the image the connect then replaces.
    if (m_beforeConnectionChange)
        m_beforeConnectionChange();
    dev->setConnected(checked ? 1 : 0);
}

// The lock, program-manager and channel-copy dialogs open here.
void CWidgetButtons::on_btnLock_clicked()
{
    CDialogLock dialog(this);
    dialog.exec();
}

void CWidgetButtons::on_btnProg_clicked()
{
    CDialogProg dialog(this);
    dialog.exec();
}

void CWidgetButtons::on_btnChCopy_clicked()
{
    CDialogChCopy dialog(this);
    dialog.exec();
}

void CWidgetButtons::on_btnInLink_clicked(bool checked)
{
    device()->setInLink(checked ? 1 : 0);
}

void CWidgetButtons::selectOutput(int ch)
{
    device()->setShowOutput(1);
    device()->setCurrentOutCh(ch);
}

void CWidgetButtons::on_btnOut1_clicked(bool) { selectOutput(0); }
void CWidgetButtons::on_btnOut2_clicked(bool) { selectOutput(1); }
void CWidgetButtons::on_btnOut3_clicked(bool) { selectOutput(2); }
void CWidgetButtons::on_btnOut4_clicked(bool) { selectOutput(3); }

void CWidgetButtons::on_btnHelp_clicked()
{
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                         + QLatin1String(ManualName);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
