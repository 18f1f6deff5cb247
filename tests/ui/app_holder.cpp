// The application as main starts it, with serial port 1 on the device
// given (a unit emulator's pseudo-terminal) and its lock files in the
// folder given, for the stop-signal tests:
//   app_holder <lock folder> <device> [--dismiss]
// It searches and connects as a user does and prints "connected" once the
// unit is online, with the connect message still open or, with --dismiss,
// closed; then it runs until it is ended.
#include "CMainWindow.h"
#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CStartUp.h"
#include "CStopSignals.h"
#include "CVR730K.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetStatus.h"
#include "Resources.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <cstring>

namespace {

void sayConnected()
{
    std::printf("connected\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const bool dismiss = argc > 3 && std::strcmp(argv[3], "--dismiss") == 0;
    CStopSignals::install();
    CSerialPortLock::setLockDir(QString::fromLocal8Bit(argv[1]));
    const QString device = QString::fromLocal8Bit(argv[2]);
    CSerialPortNames::setResolver([device](int n) { return n == 1 ? device : QString(); });
    initResources();
    g_pSystem = new CVR730K;

    QApplication app(argc, argv);
    CStartUp::setUpApplication();
    return CStartUp::runMainWindow([dismiss](CMainWindow &window) {
        CWidgetButtons *bar = window.widget->widgetButtons;
        QObject::connect(bar->widgetStatus, &CWidgetStatus::notifyTextChanged, bar,
                         [bar, dismiss](const QString &text) {
                             if (text == QLatin1String("Device Searched on Port 1")) {
                                 QMetaObject::invokeMethod(bar->btnConnect, "click",
                                                           Qt::QueuedConnection);
                             } else if (text == QLatin1String("Device Connected!")) {
                                 if (!dismiss) {
                                     sayConnected();
                                     return;
                                 }
                                 // Runs inside the connect message's own loop.
                                 QMetaObject::invokeMethod(
                                     bar,
                                     []() {
                                         if (QWidget *modal = QApplication::activeModalWidget())
                                             modal->close();
                                         sayConnected();
                                     },
                                     Qt::QueuedConnection);
                             }
                         });
        bar->searchDevice();
    });
}
