// The application as main starts it, with serial port 1 on the device
// given (a unit emulator's pseudo-terminal) and its lock files in the
// folder given, for the stop-signal tests:
//   app_holder <lock folder> <device> [--dismiss]
//   app_holder <lock folder> <device> --during <job> <signal> <file>
// It searches and connects as a user does and prints "connected" once the
// unit is online, with the connect message still open or, with --dismiss,
// closed; then it runs until it is ended.
// With --during it raises the signal itself as the job given starts (and
// prints "raised"): connect; refresh or writeprog (program 1 to a file) in
// the program manager; save, open or recall (the second step of an open)
// from the File menu; or queued: an open, with the signal raised and
// taken in once the upload has ended and before the recall queued after
// it has started. The file given is the one the file dialogs answer with.
//   app_holder <lock folder> <device> --edit <edit> <signal>
// connects, makes an edit that waits for the tick (an output gain of
// -3 dB or an input gain of -3.5 dB as Enter confirms it, or band point 1
// of output 1 dragged to -12 dB), raises the signal at once and takes it in
// before any tick; at the quit it prints what the window shows:
// "shown <output gain> <input A gain> <band 1 frequency> <band 1 gain>".
//   app_holder <lock folder> <device> --rename <end>
// connects, renames program 5 to "Renamed Five" (the device's
// setProgName, printing "renamed") and at once ends the session: end is
// button (the connect button pressed), close (the window closed) or a
// signal's number, raised and taken in at once. Every status text is
// printed as "status <text>"; after the connect button's "Disconnected!"
// it prints "settled" once whatever was left has run, and closes the
// window.
#include "CDialogProg.h"
#include "CFileDialogs.h"
#include "CMainWindow.h"
#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CStartUp.h"
#include "CStopSignals.h"
#include "CCurveWidget.h"
#include "CVR730K.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetGraph.h"
#include "CWidgetInGain.h"
#include "CWidgetOutChannel.h"
#include "CWidgetStatus.h"
#include "CommandCode.h"
#include "IDEVICE.h"
#include "IDISPWIDGET.h"
#include "Resources.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>

namespace CC = CommandCode;

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Raises the signal when the n-th job after arming starts.
struct JobStarts : IDISPWIDGET
{
    int signal = 0;
    int target = 0;   // 0: not armed
    int starts = 0;
    // Once, when an upload of the live program from a file ends; this
    // observer hears it before the toolbar.
    std::function<void()> onUploadEnd;
    // Once, when input is next given back (a job has ended); it runs after
    // every observer has heard of it.
    std::function<void()> onEnabled;

    void arm(int n)
    {
        target = n;
        starts = 0;
    }
    void notifyRefresh(int cmd, int arg1, int) override
    {
        if (cmd != CC::JobReadProgFromFile || arg1 != 0 || !onUploadEnd)
            return;
        std::function<void()> fn;
        fn.swap(onUploadEnd);
        fn();
    }
    void notifyTimeOut() override {}
    void notifyEnable(int enable) override
    {
        if (enable != 0 && onEnabled) {
            std::function<void()> fn;
            fn.swap(onEnabled);
            QMetaObject::invokeMethod(qApp, fn, Qt::QueuedConnection);
        }
        if (enable != 0 || target == 0 || ++starts != target)
            return;
        target = 0;
        say("raised");
        std::raise(signal);
    }
};

JobStarts starts;

// A watcher of the stop signals of its own, its notifier off: raiseNow
// takes the signal in through it at once, as the application's watcher
// does when the signal comes at that moment.
QSocketNotifier *ownWatcher(CMainWindow *win)
{
    auto *watcher = new CStopSignals([win](int) { win->stop(); }, win);
    auto *notifier = watcher->findChild<QSocketNotifier *>();
    if (notifier)
        notifier->setEnabled(false);
    return notifier;
}

void raiseNow(QSocketNotifier *notifier)
{
    say("raised");
    std::raise(starts.signal);
    QEvent activated(QEvent::SockAct);
    QCoreApplication::sendEvent(notifier, &activated);
}

void mouse(QWidget *w, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// An edit of output 1 or input A that the next tick would send.
void makeEdit(CWidgetDevice *page, const QString &edit)
{
    if (edit == QLatin1String("output gain")) {
        page->widgetOut1->spbxOutGain->setValue(74);
    } else if (edit == QLatin1String("input gain")) {
        page->widgetInGain1->spbxInGain->setValue(73);
    } else if (edit == QLatin1String("band drag")) {
        CCurveWidget *plot = page->widgetGraph->widgetCurve;
        CHoverPoint *p = page->widgetGraph->bandPoint(0);
        const QPoint start(p->m_x, p->m_y);
        const QPoint bottom(p->m_x, plot->height() - 1);
        mouse(plot, QEvent::MouseButtonPress, start);
        mouse(plot, QEvent::MouseMove, bottom);
        mouse(plot, QEvent::MouseButtonRelease, bottom);
    }
}

void sayShown(CWidgetDevice *page)
{
    const QByteArray line = QStringLiteral("shown %1 %2 %3 %4")
                                .arg(page->widgetOut1->spbxOutGain->value())
                                .arg(page->widgetInGain1->spbxInGain->value())
                                .arg(page->widgetOut1->spbxOutEQFreq->value())
                                .arg(page->widgetOut1->spbxOutEQGain->value())
                                .toLatin1();
    say(line.constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const bool dismiss = argc > 3 && std::strcmp(argv[3], "--dismiss") == 0;
    const bool during = argc > 6 && std::strcmp(argv[3], "--during") == 0;
    const bool editing = argc > 5 && std::strcmp(argv[3], "--edit") == 0;
    const bool renaming = argc > 4 && std::strcmp(argv[3], "--rename") == 0;
    const QString end = renaming ? QString::fromLatin1(argv[4]) : QString();
    const QString job = during ? QString::fromLatin1(argv[4])
                               : (renaming ? QStringLiteral("rename") : QString());
    const QString edit = editing ? QString::fromLatin1(argv[4]) : QString();
    const QString file = during ? QString::fromLocal8Bit(argv[6]) : QString();
    if (during || editing)
        starts.signal = std::atoi(argv[5]);
    if (renaming)
        starts.signal = end.toInt();

    CStopSignals::install();
    CSerialPortLock::setLockDir(QString::fromLocal8Bit(argv[1]));
    const QString device = QString::fromLocal8Bit(argv[2]);
    CSerialPortNames::setResolver([device](int n) { return n == 1 ? device : QString(); });
    initResources();
    g_pSystem = new CVR730K;
    g_pSystem->m_pDevice->addDispWidget(&starts);
    CFileDialogs::setAnswer([file](CFileDialogs::Kind, const QString &, const QString &) { return file; });

    QApplication app(argc, argv);
    CStartUp::setUpApplication();
    return CStartUp::runMainWindow([dismiss, during, job, file, edit, end](CMainWindow &window) {
        CWidgetButtons *bar = window.widget->widgetButtons;
        // The job that runs once connected, the connect message closed.
        CMainWindow *win = &window;
        // The rename's end of the session, by a signal: taken in at once.
        QSocketNotifier *stopNow = starts.signal != 0 && job == QLatin1String("rename") ? ownWatcher(win)
                                                                                       : nullptr;
        auto runJob = [bar, job, win, end, stopNow]() {
            QAction *open = bar->fileMenu()->actions().value(0);
            QAction *save = bar->fileMenu()->actions().value(1);
            if (job == QLatin1String("rename")) {
                // Before the rename's tries have ended.
                g_pSystem->m_pDevice->setProgName(5, "Renamed Five    ");
                say("renamed");
                if (end == QLatin1String("button"))
                    bar->btnConnect->click();
                else if (end == QLatin1String("close"))
                    win->close();
                else if (stopNow)
                    raiseNow(stopNow);
            } else if (job == QLatin1String("save")) {
                starts.arm(1);
                save->trigger();
            } else if (job == QLatin1String("queued")) {
                // Taken in while the step queued after the upload is still
                // waiting.
                QSocketNotifier *notifier = ownWatcher(win);
                starts.onUploadEnd = [bar, notifier]() {
                    QMetaObject::invokeMethod(
                        bar,
                        [bar, notifier]() {
                            if (notifier && bar->isStepQueued())
                                raiseNow(notifier);
                        },
                        Qt::QueuedConnection);
                };
                open->trigger();
            } else if (job == QLatin1String("open") || job == QLatin1String("recall")) {
                starts.arm(job == QLatin1String("open") ? 1 : 2);
                open->trigger();
            } else if (job == QLatin1String("refresh")) {
                // Inside the program manager's own loop.
                QTimer::singleShot(0, bar, [bar]() {
                    auto *prog = bar->findChild<CDialogProg *>();
                    if (!prog)
                        return;
                    starts.arm(1);
                    prog->btnRefresh->click();
                });
                bar->btnProg->click();
            } else {
                // Program 1 (the unit holds it) to a file, once the manager
                // has read the unit's list and given input back, as a user
                // can: after its end text, from the event loop.
                QObject::connect(bar->widgetStatus, &CWidgetStatus::notifyTextChanged, bar,
                                 [bar](const QString &text) {
                                     if (text != QLatin1String("Refresh Program List Finished"))
                                         return;
                                     QMetaObject::invokeMethod(
                                         bar,
                                         [bar]() {
                                             auto *prog = bar->findChild<CDialogProg *>();
                                             if (!prog)
                                                 return;
                                             starts.arm(1);
                                             prog->btnWrite->click();
                                         },
                                         Qt::QueuedConnection);
                                 });
                bar->btnProg->click();
            }
        };
        const bool editing = !edit.isEmpty();
        const bool renaming = job == QLatin1String("rename");
        const bool runsJob = during || renaming;
        const bool closeMessage = dismiss || editing || renaming || (during && job != QLatin1String("connect"));
        if (renaming) {
            QObject::connect(bar->widgetStatus, &CWidgetStatus::notifyTextChanged, bar,
                             [bar, win, end](const QString &text) {
                                 say(("status " + text).toUtf8().constData());
                                 if (end != QLatin1String("button") || text != QLatin1String("Disconnected!"))
                                     return;
                                 QMetaObject::invokeMethod(
                                     bar,
                                     [win]() {
                                         // What the session's end left queued has run and been
                                         // taken in.
                                         for (int i = 0; i < 3; ++i) {
                                             g_pSystem->waitIdle();
                                             QCoreApplication::processEvents();
                                         }
                                         say("settled");
                                         win->close();
                                     },
                                     Qt::QueuedConnection);
                             });
        }
        // The edit, and then the signal before any tick.
        QSocketNotifier *notifier = editing ? ownWatcher(win) : nullptr;
        CWidgetDevice *page = window.widget;
        auto editThenStop = [page, edit, notifier]() {
            makeEdit(page, edit);
            if (notifier)
                raiseNow(notifier);
        };
        if (editing)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, page, [page]() { sayShown(page); });
        // An Open reads a program file saved here beforehand.
        if (job == QLatin1String("open") || job == QLatin1String("recall")
            || job == QLatin1String("queued"))
            bar->writeProgramFile(file);
        QObject::connect(bar->widgetStatus, &CWidgetStatus::notifyTextChanged, bar,
                         [bar, closeMessage, during, job, runJob, runsJob, editing, editThenStop](const QString &text) {
                             if (text == QLatin1String("Device Searched on Port 1")) {
                                 if (during && job == QLatin1String("connect"))
                                     starts.arm(1);
                                 QMetaObject::invokeMethod(bar->btnConnect, "click",
                                                           Qt::QueuedConnection);
                             } else if (text == QLatin1String("Device Connected!")) {
                                 // Once the connect has ended.
                                 if (editing)
                                     starts.onEnabled = editThenStop;
                                 if (!closeMessage) {
                                     say("connected");
                                     return;
                                 }
                                 // Runs inside the connect message's own loop.
                                 QMetaObject::invokeMethod(
                                     bar,
                                     [runsJob, runJob]() {
                                         if (QWidget *modal = QApplication::activeModalWidget())
                                             modal->close();
                                         say("connected");
                                         if (runsJob)
                                             QMetaObject::invokeMethod(qApp, runJob, Qt::QueuedConnection);
                                     },
                                     Qt::QueuedConnection);
                             }
                         });
        bar->searchDevice();
    });
}
