// The application shell, offscreen, with a unit emulator on a
// pseudo-terminal as COM3: start-up, the device page, the toolbar with its
// status line, the message dialog, and quitting.
#include "CCoordinateCalculator.h"
#include "CCurveWidget.h"
#include "CDeviceSearcher.h"
#include "CDialogMessage.h"
#include "CMainWindow.h"
#include "CRemoteDevice.h"
#include "CStartUp.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetGraph.h"
#include "CWidgetInGain.h"
#include "CWidgetOutChannel.h"
#include "CWidgetStatus.h"
#include "ChannelColours.h"
#include "FrequencyTable.h"
#include "CommandCode.h"
#include "ISerialPort.h"
#include "LiveSettings.h"
#include "LiveSystem.h"
#include "ScopedWaitScale.h"
#include "ModalWatcher.h"
#include "ProgramBytes.h"
#include "QUserEventFilter.h"
#include "RequestOrder.h"
#include "Resources.h"
#include "TestFiles.h"

#include <QAbstractEventDispatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

namespace CC = CommandCode;

namespace {

constexpr int UnitPort = 3;
constexpr int Timeout = LiveSystem::Timeout;

IDEVICE *device() { return LiveSystem::device(); }
CLocalDevice *image() { return LiveSystem::image(); }

// ORs in a full alpha byte so that two pixels compare by colour alone, whatever alpha each image
// stored.
QRgb pixelOf(const QImage &img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

// A source pixel of an image, laid over the opaque colour under it.
QRgb over(QRgb top, QRgb under)
{
    // Blends one channel of the top colour over the colour under it, rounding to nearest. For a =
    // 128, t = 255 and u = 0 this gives (32640 + 127) / 255 = 128. With a = 255 the result is the
    // top colour; with a = 0 it is the colour under it.
    const int a = qAlpha(top);
    auto mix = [a](int t, int u) { return (t * a + u * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)),
                mix(qBlue(top), qBlue(under)));
}

// Every channel must lie within the tolerance. The default of 3 absorbs the rounding of scaling
// and blending.
bool closeTo(QRgb a, QRgb b, int tol = 3)
{
    return qAbs(qRed(a) - qRed(b)) <= tol && qAbs(qGreen(a) - qGreen(b)) <= tol
           && qAbs(qBlue(a) - qBlue(b)) <= tol;
}

// Formats a colour for the failure messages only.
QString rgb(QRgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// An observer that also looks at the window whenever it is told something.
struct Probe : RecordingObserver
{
    // Runs after the recording, so the callback can read the window's state at the moment this
    // observer hears of the change, with the call already listed.
    std::function<void(int)> onEnable;
    void notifyEnable(int enable) override
    {
        RecordingObserver::notifyEnable(enable);
        if (onEnable)
            onEnable(enable);
    }
};

// Hands a URL opened through QDesktopServices to the test.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Filled through QDesktopServices. setUrlHandler is given this object and the slot name
    // "open", so that slot must stay a slot with this signature.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// The 26 blocks of a program in the image.
QByteArray programBytes(int prog)
{
    // 26 blocks of 16 bytes make the 416 bytes a program file holds, so the result compares byte
    // for byte with a saved file.
    QByteArray bytes;
    for (int block = 0; block < 26; ++block) {
        unsigned char buf[16];
        // Read block by block from the model behind the remote device, into a fixed 16-byte
        // buffer.
        g_pSystem->remoteDevice()->model()->progBlock(prog, block, buf);
        bytes.append(reinterpret_cast<const char *>(buf), 16);
    }
    return bytes;
}


// The shared file helpers under the names the toolbar tests use.
bool writeBytes(const QString &path, const QByteArray &bytes) { return writeFile(path, bytes); }
// Passes the device along, so call sites need only a scratch path to probe with.
bool noProgramFileOpen(const QString &probePath) { return ::noProgramFileOpen(device(), probePath); }

} // namespace

// initTestCase builds the live system once. init and cleanup reset the emulator, the image and the
// window around every test, and each test opens its own window.
class TestUi : public QObject
{
    Q_OBJECT

private:
    // Owns the emulator and the system for the whole run; it is reset only in cleanupTestCase.
    std::unique_ptr<LiveSystem> m_sys;
    // Points into m_sys, so it is valid from initTestCase until cleanupTestCase.
    CUnitEmulator *m_emu = nullptr;
    // Built per test by openWindow (or directly in startUpOrder). cleanup destroys it after the
    // work it started has ended.
    std::unique_ptr<CMainWindow> m_window;
    // Made anew by init, so its message and title lists start empty in every test.
    std::unique_ptr<ModalWatcher> m_modals;
    // Scratch folder for program files. initTestCase checks that it is valid, and it is removed
    // with the test object.
    QTemporaryDir m_dir;

    CWidgetDevice *page() const { return m_window->widget; }
    CWidgetButtons *toolbar() const { return page()->widgetButtons; }
    QString statusText() const { return toolbar()->widgetStatus->text(); }
    // Menu actions are found by position: Search is the device menu's first, Open and Save the
    // file menu's first and second. value() gives null if a menu is shorter.
    QAction *searchAction() const { return toolbar()->deviceMenu()->actions().value(0); }
    QAction *openAction() const { return toolbar()->fileMenu()->actions().value(0); }
    QAction *saveAction() const { return toolbar()->fileMenu()->actions().value(1); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The output-channel panel on screen.
    CWidgetOutChannel *shownPanel() const
    {
        // The output panels share one stack, and the visible one is returned. It is null when none
        // is visible, so callers check the result.
        for (CWidgetOutChannel *p : page()->findChildren<CWidgetOutChannel *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }

    void openWindow()
    {
        // A QVERIFY inside a void helper returns only from the helper, so the calling test goes on
        // after a failure here.
        m_window = LiveSystem::shownMainWindow();
        QVERIFY(m_window);
    }

    void search(bool unitAnswers)
    {
        // The answering switch decides which status text the search ends with. It is set back to
        // answering afterwards, so a later connect is not left without replies.
        m_emu->setAnswering(unitAnswers);
        searchAction()->trigger();
        const QString expected = unitAnswers
                                     ? QStringLiteral("Device Searched on Port %1").arg(UnitPort)
                                     : QStringLiteral("No Device had been searched!");
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), expected, Timeout);
        // The status text can change before the search's work has ended. Waiting for the window to
        // be idle keeps the next step from starting in the middle of the job.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        m_emu->setAnswering(true);
    }

    void connectUnit()
    {
        search(true);
        // The ModalWatcher closes the connect message from inside the message's own loop, so this
        // click returns.
        QTest::mouseClick(toolbar()->btnConnect, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Device Connected!"), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        QVERIFY(device()->isConnected() > 0);
    }

    // The unit's live program holds the window's start values, and keeps
    // the edits it is sent.
    ProgramRecord unitHoldsStartValues()
    {
        // Stores the image's current settings as program 0 under a 16-character padded name. The
        // same bytes become the emulator's live program, and the record is returned for later
        // comparison.
        image()->storeProg(0, "    Unit Live   ");
        ProgramRecord unitLive {};
        std::memcpy(&unitLive, programBytes(0).constData(), sizeof unitLive);
        m_emu->setProgram(0, unitLive);
        // With keepLive on, the emulator applies edits it is sent to its live program, so later
        // checks can read them back from it.
        m_emu->setKeepLive(true);
        return unitLive;
    }

    // Runs the application's event loop until it quits (the toolbar quits
    // once the disconnect on exit has run); 99 when it hangs.
    static int runUntilQuit()
    {
        // Ends a hung event loop; dies with this call, early return or not.
        QTimer hung;
        // Single-shot, so it fires at most once. exit(99) makes exec return 99, which callers
        // compare against 0.
        hung.setSingleShot(true);
        QObject::connect(&hung, &QTimer::timeout, qApp, []() { QCoreApplication::exit(99); });
        hung.start(Timeout);
        // Returns the code given to exit or quit. The guard timer is a local, so it stops with
        // this call.
        return QCoreApplication::exec();
    }

    // What an edit still waiting for the tick is to send, and what the
    // window shows of it afterwards.
    struct WaitingEdit
    {
        // The command the tick should send. 0 means the edit name matched no branch, which the
        // tests check.
        int cmd = 0;
        // The payload expected after the command; verifySentBefore matches it against the
        // emulator's log.
        QByteArray data;
        // Run after the connection change, to check that the panel, the graph and the device still
        // hold the edit.
        std::function<void()> checkShown;
    };

    // The plot's row of a level, as the graph maps it.
    int graphRowOf(double dB) const
    {
        // Builds its own calculator from the plot's size less one in each direction and a -40 to
        // 20 dB range, rather than asking the graph. A change in the graph's mapping therefore
        // shows up as a mismatch.
        const CCurveWidget *plot = page()->widgetGraph->widgetCurve;
        CCoordinateCalculator calc;
        calc.setSize(plot->width() - 1, plot->height() - 1);
        calc.setLevelRange(-40.0, 20.0);
        return calc.yOfLevel(dB);
    }

    // Presses the graph's point where it sits, moves it to `to` in `moves`
    // even steps and lets go.
    void dragPoint(CHoverPoint *p, const QPoint &to, int moves = 1)
    {
        CCurveWidget *plot = page()->widgetGraph->widgetCurve;
        // Made the active point before the press, so that the press takes hold of it.
        plot->setActiveHoverPoint(p);
        const QPoint start(p->m_x, p->m_y);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, start);
        // The in-between positions are start + delta × i / moves. A 40-pixel move in 4 steps gives
        // 10, 20, 30 and 40 pixels along, the last exactly at `to`.
        for (int i = 1; i <= moves; ++i)
            QTest::mouseMove(plot, start + (to - start) * i / moves);
        // Released at `to`, so the drag ends where the last move went.
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    }

    // Types text into a box as a user does, confirmed with Enter or not.
    // The focus is given, not clicked: this window is not the active one,
    // so a click would not give it (typeIntoBox needs that).
    static void typeInto(QSpinBox *box, const QString &text, bool enter)
    {
        // Selecting all before typing makes the typed text replace the old value instead of adding
        // to it.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        // Without Enter the value stays typed but unconfirmed; the "no Enter" edit relies on this.
        if (enter)
            QTest::keyClick(box, Qt::Key_Return);
    }

    // One edit of output 1 or input A that the next tick would send:
    // "output gain" (-3 dB), "input gain" (-3.5 dB), "band drag" (point 1
    // down to -12 dB), "H drag" (the high-pass point to the right), "L
    // drag" (the low-pass point to the left), each typed with Enter, or
    // with ", no Enter" typed only. A drag takes `moves` mouse moves.
    WaitingEdit makeEdit(const QString &edit, int moves = 1)
    {
        WaitingEdit e;
        // Only the output gain branch uses startsWith, so ", no Enter" is honoured for it alone.
        // "input gain, no Enter" would match no branch and return cmd 0.
        const bool enter = !edit.endsWith(QLatin1String(", no Enter"));
        // Taken before the edit; the output-gain and drag checks read this panel afterwards.
        CWidgetOutChannel *panel = shownPanel();
        if (edit.startsWith(QLatin1String("output gain"))) {
            typeInto(panel->spbxOutGain, QStringLiteral("-3"), enter);
            e.cmd = CC::OutGain;
            // 0x4a is 74, the value the checks expect in the box's slider and in the device after
            // "-3" is typed.
            e.data = QByteArray::fromHex("00 4a");
            e.checkShown = [panel]() {
                QCOMPARE(panel->spbxOutGain->text(), QStringLiteral("-3.0 dB"));
                QCOMPARE(panel->sldrOutGain->value(), 74);
                QCOMPARE(device()->outGain(0), 74);
            };
        } else if (edit == QLatin1String("input gain")) {
            CWidgetInGain *strip = page()->widgetInGain1;
            typeInto(strip->spbxInGain, QStringLiteral("-3.5"), enter);
            e.cmd = CC::InGain;
            // 0x49 is 73, the value "-3.5" leaves in the input box, its slider and the device.
            e.data = QByteArray::fromHex("00 49");
            e.checkShown = [strip]() {
                QCOMPARE(strip->spbxInGain->value(), 73);
                QCOMPARE(strip->sldrInGain->value(), 73);
                QCOMPARE(device()->inGain(0), 73);
            };
        } else if (edit == QLatin1String("band drag")) {
            CWidgetGraph *graph = page()->widgetGraph;
            CHoverPoint *p = graph->bandPoint(0);
            // The bottom row: held to -12 dB (index 0).
            dragPoint(p, QPoint(p->m_x, graph->widgetCurve->height() - 1), moves);
            // Read after the drag. The payload carries the band's frequency as the drag left it,
            // and the check expects it unchanged.
            const int f = device()->outEQFreq(0, 0);
            e.cmd = CC::OutEQPoint;
            // The frequency is split into two 7-bit bytes, high first. For f = 300 they are 300 >>
            // 7 = 2 and 300 & 0x7F = 44, and 2 × 128 + 44 = 300. The two gain bytes are zero.
            e.data = QByteArray::fromHex("00 00") + char(f >> 7) + char(f & 0x7F) + QByteArray(2, 0);
            // The mouse went to the plot's bottom row, but the point is expected to sit on the row
            // the graph maps -12 dB to.
            const int row = graphRowOf(-12.0);
            e.checkShown = [panel, p, f, row]() {
                // Gain index 0 is the -12 dB end, per the comment on the drag.
                QCOMPARE(device()->outEQGain(0, 0), 0);
                QCOMPARE(device()->outEQFreq(0, 0), f);
                QCOMPARE(panel->spbxOutEQGain->value(), 0);
                QCOMPARE(p->m_y, row);
            };
        } else if (edit == QLatin1String("H drag")) {
            // The high-pass point is moved 40 pixels right, and its new frequency is read back
            // from the device.
            CHoverPoint *p = page()->widgetGraph->hpfPoint();
            dragPoint(p, QPoint(p->m_x + 40, p->m_y), moves);
            const int f = device()->outHPFFreq(0);
            e.cmd = CC::OutHPFFreq;
            e.data = QByteArray(1, 0) + char(f >> 7) + char(f & 0x7F);
            e.checkShown = [panel, f]() {
                // f is read after the drag. A value of 0 is taken as a drag that moved nothing.
                QVERIFY2(f > 0, "the drag moved nothing");
                QCOMPARE(device()->outHPFFreq(0), f);
                QCOMPARE(panel->spbxOutHPFFreq->value(), f);
            };
        } else if (edit == QLatin1String("L drag")) {
            CHoverPoint *p = page()->widgetGraph->lpfPoint();
            // Captured before the point is dragged 40 pixels left, so the check can demand a lower
            // frequency afterwards.
            const int before = device()->outLPFFreq(0);
            dragPoint(p, QPoint(p->m_x - 40, p->m_y), moves);
            const int f = device()->outLPFFreq(0);
            e.cmd = CC::OutLPFFreq;
            e.data = QByteArray(1, 0) + char(f >> 7) + char(f & 0x7F);
            e.checkShown = [panel, before, f]() {
                QVERIFY2(f < before, "the drag moved nothing");
                QCOMPARE(device()->outLPFFreq(0), f);
                QCOMPARE(panel->spbxOutLPFFreq->value(), f);
            };
        }
        // With no matching branch, e comes back with cmd 0 and no check.
        return e;
    }

    // Sends the key events a keyboard sends: "Ctrl" is a press of the Ctrl
    // key itself; "C+P" is P pressed and released with Ctrl held, "SC+P"
    // with Shift and Ctrl, "P" without modifiers. (QTest's key clicks press
    // and release the modifier keys around every key, which a keyboard
    // does not.)
    void typeKeys(QWidget *target, const QString &keys)
    {
        // Sent straight to the target with sendEvent, bypassing focus and the platform's input.
        auto send = [target](QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
            QKeyEvent event(type, key, mods);
            QCoreApplication::sendEvent(target, &event);
        };
        // SkipEmptyParts lets extra spaces between tokens pass.
        for (const QString &token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token == QLatin1String("Ctrl")) {
                // A lone Ctrl press with no release, as holding Ctrl down produces.
                send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
                continue;
            }
            Qt::KeyboardModifiers mods = Qt::NoModifier;
            QString key = token;
            if (token.contains(QLatin1Char('+'))) {
                // The text before the first '+' is the modifier prefix and the rest is the key.
                // "SC+P" gives prefix "SC" (Shift and Ctrl) and key "P".
                const QString prefix = token.section(QLatin1Char('+'), 0, 0);
                key = token.section(QLatin1Char('+'), 1);
                if (prefix.contains(QLatin1Char('C')))
                    mods |= Qt::ControlModifier;
                if (prefix.contains(QLatin1Char('S')))
                    mods |= Qt::ShiftModifier;
            }
            // Only the key's first character counts. For capital letters and digits its Unicode
            // value is the Qt key code, so 'P' is Qt::Key_P.
            const int code = key.at(0).unicode();
            send(QEvent::KeyPress, code, mods);
            // Press then release, both with the modifiers, as a keyboard sends while the modifier
            // stays held.
            send(QEvent::KeyRelease, code, mods);
        }
    }

private slots:
    void initTestCase()
    {
        // Resources and the application setup run once, before the live system starts.
        initResources();
        CStartUp::setUpApplication();
        QVERIFY(m_dir.isValid());
        // One live system for the whole run, with its emulated unit on UnitPort.
        m_sys = std::make_unique<LiveSystem>(UnitPort);
        m_emu = &m_sys->emu;
        QVERIFY(m_emu->isValid());
        // The port list must name only the unit's port, so searches find the unit there alone.
        QCOMPARE(g_serialPortList, QList<int>{UnitPort});
    }

    // Destroys the system after the last test, taking the emulator with it.
    void cleanupTestCase() { m_sys.reset(); }

    void init()
    {
        // Puts the emulator back to answering, unlocked, without faults or a release rule, not
        // keeping edits and with an empty log, whatever the last test left.
        m_emu->setAnswering(true);
        m_emu->setLockType(0);
        m_emu->clearFaults();
        m_emu->setReleaseOn(CUnitEmulator::Match());
        m_emu->setKeepLive(false);
        m_emu->clearLog();
        // A new watcher per test. Its timer starts polling for modal dialogs at once.
        m_modals = std::make_unique<ModalWatcher>();
    }

    void cleanup()
    {
        if (m_window) {
            // Running jobs are waited for before disconnecting and again after, so the
            // disconnect's own job has ended before the window goes.
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
            if (device()->isConnected() > 0) {
                device()->setConnected(0);
                QTRY_VERIFY_WITH_TIMEOUT(device()->isConnected() == 0, Timeout);
                QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
            }
        }
        // Lets the system's remaining work end and delivers what it queued while the window still
        // exists. Only then are the window and the watcher destroyed.
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        m_window.reset();
        m_modals.reset();
        // The port and the image are reset last, so the next test starts offline, unlocked and
        // unlinked, on the first output.
        g_pSystem->m_pSerialPort->close();
        image()->resetDevice();
        image()->setConnected(0);
        image()->setLockType(0, nullptr);
        image()->setInLink(0);
        image()->setCurrentOutCh(0);
    }

    // ---- start-up --------------------------------------------------------

    void startUpOrder()
    {
        // Registered before the window is built, so it comes ahead of the window's own observers.
        Probe before;
        const Registered registered_before(&before);
        m_window = std::make_unique<CMainWindow>();
        Probe after;
        // Registered after the window is built, so it comes behind them.
        const Registered registered_after(&after);

        // Building the window notifies nobody; the full refresh reaches
        // every observer once, before the window is shown.
        QVERIFY(before.calls.isEmpty());
        QList<bool> shownAtRefresh;
        // Records whether the window is visible when the refresh arrives. A single false shows
        // that prepare refreshes before anything is shown.
        after.onRefresh = [&](int, int, int) { shownAtRefresh.append(m_window->isVisible()); };
        CStartUp::prepare(*m_window);
        // Each probe got exactly one call, the full refresh Call(0, 0, 0).
        QCOMPARE(before.calls, QList<RecordingObserver::Call>{RecordingObserver::Call(0, 0, 0)});
        QCOMPARE(after.calls, QList<RecordingObserver::Call>{RecordingObserver::Call(0, 0, 0)});
        QCOMPARE(shownAtRefresh, QList<bool>{false});
        const QSize screen = m_window->screen()->geometry().size();
        // The window is 800 by 600, at the position centredPosition computes for this screen.
        QCOMPARE(m_window->geometry(),
                 QRect(CStartUp::centredPosition(screen, QSize(800, 600)), QSize(800, 600)));
        QVERIFY(!m_window->styleSheet().isEmpty());

        // The toolbar shows the image after that refresh.
        CWidgetButtons *bar = toolbar();
        QVERIFY(!bar->btnConnect->isChecked());
        QVERIFY(bar->btnOut1->isChecked());
        QVERIFY(!bar->btnOut2->isChecked());
        QVERIFY(bar->btnProg->isEnabled() && bar->btnChCopy->isEnabled() && bar->btnInLink->isEnabled());
        QVERIFY(openAction()->isEnabled() && saveAction()->isEnabled() && searchAction()->isEnabled());

        // No tick before the event loop runs.
        m_window->show();
        // show alone does not tick: the timer fires only from the event loop, which
        // qWaitForWindowExposed then runs.
        QCOMPARE(after.ticks, 0);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(after.ticks > 0);
        // The probe registered first ticks too, so ticks reach observers in any order.
        QVERIFY(before.ticks > 0);

    }

    void observersInCreationOrder()
    {
        Probe before;
        const Registered registered_before(&before);
        openWindow();
        Probe after;
        const Registered registered_after(&after);

        // The toolbar hears of a change between the two probes ...
        QList<bool> out3Checked;
        // Records the third output button's state when a CurrentOutCh refresh arrives.
        auto look = [&](int cmd, int, int) {
            if (cmd == CC::CurrentOutCh)
                out3Checked.append(toolbar()->btnOut3->isChecked());
        };
        before.onRefresh = look;
        after.onRefresh = look;
        device()->setCurrentOutCh(2);
        // The first probe hears before the toolbar has checked the button (false), the second
        // after it (true). Notification therefore follows registration order.
        QCOMPARE(out3Checked, (QList<bool>{false, true}));

        // ... and so does the page, when input is blocked.
        QList<bool> blocked;
        // Each probe records the page's block state when told of an enable change.
        auto seen = [&](int) { blocked.append(page()->isInputBlocked()); };
        before.onEnable = seen;
        after.onEnable = seen;
        device()->notifyEnable(0);
        device()->notifyEnable(1);
        // Traced: notifyEnable(0) gives false to the first probe (not yet blocked) and true to the
        // second. notifyEnable(1) gives true to the first (still blocked) and false to the second.
        QCOMPARE(blocked, (QList<bool>{false, true, true, false}));

    }

    void windowFrame()
    {
        openWindow();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Speaker Processor V1.1"));
        QCOMPARE(m_window->size(), QSize(800, 600));
        QCOMPARE(m_window->minimumSize(), QSize(800, 600));
        QCOMPARE(m_window->maximumSize(), QSize(800, 600));
        QVERIFY(!m_window->menuWidget());

        // The tick runs on one precise timer of 150 ms.
        const QList<QAbstractEventDispatcher::TimerInfo> timers =
            QAbstractEventDispatcher::instance()->registeredTimers(m_window.get());
        // registeredTimers lists the timers whose receiver is the window; there must be exactly
        // one, the tick's.
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.at(0).interval, 150);
        QCOMPARE(timers.at(0).timerType, Qt::PreciseTimer);
        QVERIFY(!m_window->windowIcon().isNull());
        // The window icon offers four sizes.
        QCOMPARE(m_window->windowIcon().availableSizes().size(), 4);

        // The page and its children, and which lies on top where they overlap.
        QCOMPARE(page()->size(), QSize(800, 580));
        QCOMPARE(toolbar()->geometry(), QRect(0, 0, 700, 310));
        QCOMPARE(toolbar()->widgetStatus->geometry(), QRect(310, 20, 251, 16));
        QCOMPARE(page()->stackedWidget->count(), 6);
        QCOMPARE(page()->stackedWidget->currentIndex(), 0);
        QCOMPARE(page()->label->text(), QStringLiteral("KALDOVINE  MV-5180       "));
        QCOMPARE(page()->label->font().pointSize(), 14);
        // childAt returns the topmost child at a point, so these lines check which widget lies on
        // top where widgets overlap.
        QCOMPARE(page()->childAt(520, 25), page()->label);
        QCOMPARE(page()->childAt(400, 290), toolbar()->btnLock);
        QWidget *under = page()->childAt(100, 400);
        // At (100, 400) the widget hit must lie inside the stacked pages.
        QVERIFY(under && page()->stackedWidget->isAncestorOf(under));
    }

    void centredPosition_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("expected");
        // Each row is (screen − window) / 2 in integer division: (1920 − 800) / 2 = 560 and (1080
        // − 600) / 2 = 240.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(560, 240);
        QTest::newRow("1024x768") << QSize(1024, 768) << QPoint(112, 84);
        QTest::newRow("same size") << QSize(800, 600) << QPoint(0, 0);
        // (799 − 800) / 2 is −0.5, truncated toward zero to 0. Three pixels smaller, (797 − 800) /
        // 2 = −1.5 becomes −1.
        QTest::newRow("one smaller, truncated to 0") << QSize(799, 599) << QPoint(0, 0);
        QTest::newRow("three smaller") << QSize(797, 597) << QPoint(-1, -1);
        // A screen smaller than the window gives a negative position: (640 − 800) / 2 = −80.
        QTest::newRow("640x480") << QSize(640, 480) << QPoint(-80, -60);
    }

    void centredPosition()
    {
        QFETCH(QSize, screen);
        QFETCH(QPoint, expected);
        // The window size is passed in, so only the formula is checked.
        QCOMPARE(CStartUp::centredPosition(screen, QSize(800, 600)), expected);
    }

    void missingStyleSheetIsSkipped()
    {
        QWidget w;
        // A missing resource returns false and leaves the widget's style sheet empty.
        QVERIFY(!CStartUp::loadStyleSheet(&w, QStringLiteral(":/stylesheet/none.txt")));
        QVERIFY(w.styleSheet().isEmpty());
        // Without a path the default style sheet is loaded, and it names background.png.
        QVERIFY(CStartUp::loadStyleSheet(&w));
        QVERIFY(w.styleSheet().contains(QStringLiteral("background.png")));
    }

    void channelColours()
    {
        // The six channel colours in order, indexed 0 to 5.
        const QList<QColor> expected{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(ChannelColours[i], expected.at(i));
    }

    // The background picture shows through the page; buttons wear their
    // images from the style sheet, by object name and check state.
    void paintsBackgroundAndStyleSheet()
    {
        openWindow();
        // Grabbed from the central widget at 800 by 600, the background image's size, so the same
        // coordinates apply to both.
        const QImage shot = m_window->centralWidget()->grab().toImage();
        const QImage bg(QStringLiteral(":/device/images/background.png"));
        QVERIFY(!bg.isNull());
        QCOMPARE(shot.size(), QSize(800, 600));

        // Four points where no widget paints are compared with the background within the default
        // tolerance.
        for (const QPoint &p : {QPoint(300, 300), QPoint(5, 150), QPoint(700, 560), QPoint(62 + 5, 24)})
            QVERIFY2(closeTo(pixelOf(shot, p.x(), p.y()), pixelOf(bg, p.x(), p.y())),
                     qPrintable(QStringLiteral("background at %1,%2: %3 vs %4").arg(p.x()).arg(p.y())
                                    .arg(rgb(shot.pixel(p))).arg(rgb(bg.pixel(p)))));

        struct ButtonCase
        {
            QPushButton *button;
            const char *image;
        };
        // The image the style sheet should give each button. The checked first output wears its
        // "on" image, the rest their "off" ones.
        const ButtonCase cases[] = {
            {toolbar()->btnOut1, ":/buttons/images/btn_ch1_on.png"},  // checked
            {toolbar()->btnOut2, ":/buttons/images/btn_ch_off.png"},
            {toolbar()->btnConnect, ":/buttons/images/btn_connect_off.png"},
            {toolbar()->btnLock, ":/buttons/images/btn_ops_off.png"},
        };
        for (const ButtonCase &c : cases) {
            const QImage art(QString::fromLatin1(c.image));
            QVERIFY(!art.isNull());
            // The button's top-left corner in the grab's coordinates, so the art and the
            // background are sampled at the same spot.
            const QPoint at = c.button->mapTo(m_window->centralWidget(), QPoint(0, 0));
            // A point of the picture away from the text: the upper left.
            const QPoint in(4, 4);
            // The expected pixel is the art's pixel laid over the background at that spot. A
            // tolerance of 6 leaves room for scaling and rounding.
            const QRgb expected = over(art.pixel(in), bg.pixel(at + in));
            const QRgb got = shot.pixel(at + in);
            QVERIFY2(closeTo(got, expected, 6),
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(c.button->objectName(), rgb(got), rgb(expected))));
        }
        // The checked and the unchecked output button differ.
        const QPoint p1 = toolbar()->btnOut1->mapTo(m_window->centralWidget(), QPoint(4, 4));
        const QPoint p2 = toolbar()->btnOut2->mapTo(m_window->centralWidget(), QPoint(4, 4));
        // With a tolerance of 20, the two buttons must differ by more than 20 in at least one
        // channel.
        QVERIFY(!closeTo(shot.pixel(p1), shot.pixel(p2), 20));
    }

    // ---- input blocking --------------------------------------------------

    void eventFilter_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("swallowed");
        // Swallowed: mouse presses, releases, double clicks and moves, key presses, wheel turns,
        // and non-client presses and releases. Passed on: key releases, non-client moves and
        // double clicks, paint, focus, enter, leave and timer events.
        QTest::newRow("press") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("release") << int(QEvent::MouseButtonRelease) << true;
        QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << true;
        QTest::newRow("move") << int(QEvent::MouseMove) << true;
        QTest::newRow("key press") << int(QEvent::KeyPress) << true;
        QTest::newRow("wheel") << int(QEvent::Wheel) << true;
        QTest::newRow("nc press") << int(QEvent::NonClientAreaMouseButtonPress) << true;
        QTest::newRow("nc release") << int(QEvent::NonClientAreaMouseButtonRelease) << true;
        QTest::newRow("key release") << int(QEvent::KeyRelease) << false;
        QTest::newRow("nc move") << int(QEvent::NonClientAreaMouseMove) << false;
        QTest::newRow("nc double click") << int(QEvent::NonClientAreaMouseButtonDblClick) << false;
        QTest::newRow("paint") << int(QEvent::Paint) << false;
        QTest::newRow("focus in") << int(QEvent::FocusIn) << false;
        QTest::newRow("enter") << int(QEvent::Enter) << false;
        QTest::newRow("leave") << int(QEvent::Leave) << false;
        QTest::newRow("timer") << int(QEvent::Timer) << false;
    }

    void eventFilter()
    {
        QFETCH(int, type);
        QFETCH(bool, swallowed);
        QUserEventFilter filter;
        QObject target;
        // A bare QEvent of each type is enough, sent for an unrelated target. The filter's answer
        // is checked by event type alone.
        QEvent event(static_cast<QEvent::Type>(type));
        QCOMPARE(filter.eventFilter(&target, &event), swallowed);
    }

    void inputBlockedWhileBusy_data()
    {
        // false runs a search the unit never answers; true runs the connect job after a successful
        // search.
        QTest::addColumn<bool>("job");
        QTest::newRow("search") << false;
        QTest::newRow("connect job") << true;
    }

    // While a search or a job runs, clicks and key presses on the page's
    // widgets do nothing; afterwards they work again.
    void inputBlockedWhileBusy()
    {
        QFETCH(bool, job);
        openWindow();
        if (job)
            search(true);
        CWidgetButtons *bar = toolbar();

        if (job) {
            QTest::mouseClick(bar->btnConnect, Qt::LeftButton);
        } else {
            // With no answer the search keeps running long enough for the checks below.
            m_emu->setAnswering(false);
            searchAction()->trigger();
        }
        // The end of the work is handed over through this thread's event
        // loop, so everything below happens while it runs.
        QVERIFY(page()->isInputBlocked());
        // While blocked, a click on output 3 leaves the current output at 0 and the button
        // unchecked.
        QTest::mouseClick(bar->btnOut3, Qt::LeftButton);
        QCOMPARE(device()->currentOutCh(), 0);
        QVERIFY(!bar->btnOut3->isChecked());
        bar->btnInLink->setFocus();
        // A Space press on the focused link button is swallowed too, so the link stays off.
        QTest::keyClick(bar->btnInLink, Qt::Key_Space);
        QCOMPARE(device()->inLink(), 0);
        // Updates still reach the widgets.
        image()->setInGain(0, 10);
        QVERIFY(!bar->btnInLink->isChecked());

        const QString done = job ? QStringLiteral("Device Connected!")
                                 : QStringLiteral("No Device had been searched!");
        // The end text and the unblocking are waited for separately.
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), done, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isInputBlocked(), Timeout);
        m_emu->setAnswering(true);

        // Unblocked, the same click selects output 3 (index 2), and Space links the inputs.
        QTest::mouseClick(bar->btnOut3, Qt::LeftButton);
        QCOMPARE(device()->currentOutCh(), 2);
        QVERIFY(bar->btnOut3->isChecked());
        bar->btnInLink->setFocus();
        QTest::keyClick(bar->btnInLink, Qt::Key_Space);
        QCOMPARE(device()->inLink(), 1);
        QVERIFY(bar->btnInLink->isChecked());
    }

    // A widget created after the block (a dialog opened later) is not blocked.
    void blockCoversOnlyExistingWidgets()
    {
        openWindow();
        // Blocks input directly, without a job.
        page()->notifyEnable(0);
        // Created after the block, so its click still checks it.
        auto *late = new QPushButton(page());
        late->setCheckable(true);
        late->show();
        QTest::mouseClick(late, Qt::LeftButton);
        QVERIFY(late->isChecked());
        // The toolbar existed before the block, so its clicks stay swallowed until
        // notifyEnable(1).
        QTest::mouseClick(toolbar()->btnOut2, Qt::LeftButton);
        QCOMPARE(device()->currentOutCh(), 0);
        page()->notifyEnable(1);
        QTest::mouseClick(toolbar()->btnOut2, Qt::LeftButton);
        QCOMPARE(device()->currentOutCh(), 1);
    }

    // ---- search and connection -------------------------------------------

    void searchFindsNothing()
    {
        openWindow();
        search(false);
        // A failed search leaves the searcher's port at 0.
        QCOMPARE(g_pSystem->m_pSearcher->currentPort(), 0);
        QVERIFY(!page()->isInputBlocked());
        // At least two probes reach the emulator during the search.
        QVERIFY(m_emu->requestCount(CC::Probe) >= 2);
    }

    void searchFindsUnit()
    {
        openWindow();
        search(true);
        QCOMPARE(g_pSystem->m_pSearcher->currentPort(), UnitPort);
        QVERIFY(!page()->isInputBlocked());
    }

    void connectWithoutFoundPortAsksToSearch()
    {
        openWindow();
        search(false);
        // Clears the search's requests, so the count below covers the connect attempt alone.
        m_emu->clearLog();
        QTest::mouseClick(toolbar()->btnConnect, Qt::LeftButton);
        // By the time the click returns, the watcher has recorded and closed the alert from inside
        // the dialog's own loop.
        QCOMPARE(m_modals->messages.size(), 1);
        QCOMPARE(m_modals->messages.at(0).type, int(MessageType::Alert));
        QCOMPARE(m_modals->messages.at(0).text,
                 QStringLiteral("NO device had been find.\nPlease Search device first."));
        QVERIFY(!toolbar()->btnConnect->isChecked());
        QVERIFY(!g_pSystem->m_pSerialPort->isOpen());
        QVERIFY(!page()->isInputBlocked());
        g_pSystem->waitIdle();
        // Nothing at all is sent when no port was found.
        QCOMPARE(m_emu->requestCount(), 0);
    }

    void connectAndDisconnect()
    {
        openWindow();
        connectUnit();
        CWidgetButtons *bar = toolbar();
        // The only message is the connect result. The disconnect adds none, as the last line
        // checks.
        QCOMPARE(m_modals->messages.size(), 1);
        QCOMPARE(m_modals->messages.at(0).type, int(MessageType::Ok));
        QCOMPARE(m_modals->messages.at(0).text, QStringLiteral("CONNECT SUCCESSFUL"));
        QVERIFY(bar->btnConnect->isChecked());
        // Search stays disabled while the unit is online.
        QVERIFY(!searchAction()->isEnabled());
        QVERIFY(m_emu->isConnected());
        QVERIFY(g_pSystem->m_pSerialPort->isOpen());

        QTest::mouseClick(bar->btnConnect, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Disconnected!"), Timeout);
        QCOMPARE(device()->isConnected(), 0);
        QVERIFY(!bar->btnConnect->isChecked());
        QVERIFY(searchAction()->isEnabled());
        QVERIFY(!g_pSystem->m_pSerialPort->isOpen());
        QVERIFY(!m_emu->isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isInputBlocked(), Timeout);
        QCOMPARE(m_modals->messages.size(), 1);
    }

    void connectFails()
    {
        openWindow();
        search(true);
        // The search found the unit, which then stops answering, so the connect fails.
        m_emu->setAnswering(false);
        QTest::mouseClick(toolbar()->btnConnect, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Device Connect Failed!"), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isInputBlocked(), Timeout);
        QCOMPARE(m_modals->messages.size(), 1);
        QCOMPARE(m_modals->messages.at(0).type, int(MessageType::Alert));
        QCOMPARE(m_modals->messages.at(0).text, QStringLiteral("CONNECT UNSUCCESSFUL"));
        QVERIFY(!toolbar()->btnConnect->isChecked());
        QVERIFY(!g_pSystem->m_pSerialPort->isOpen());
        QCOMPARE(device()->isConnected(), 0);
    }

    // ---- toolbar state ---------------------------------------------------

    void lockDisablesCommands_data()
    {
        QTest::addColumn<int>("lock");
        // Lock types 0 to 4. Only 0 leaves the program, copy and link buttons and File Open and
        // Save enabled; the lock button and Search stay enabled at every level.
        for (int t = 0; t <= 4; ++t)
            QTest::newRow(qPrintable(QStringLiteral("lock %1").arg(t))) << t;
    }

    void lockDisablesCommands()
    {
        QFETCH(int, lock);
        openWindow();
        // Set on the image, offline, with no unit.
        image()->setLockType(lock, nullptr);
        CWidgetButtons *bar = toolbar();
        const bool free = lock == 0;
        QVERIFY(bar->btnLock->isEnabled());
        QCOMPARE(bar->btnProg->isEnabled(), free);
        QCOMPARE(bar->btnChCopy->isEnabled(), free);
        QCOMPARE(bar->btnInLink->isEnabled(), free);
        QCOMPARE(openAction()->isEnabled(), free);
        QCOMPARE(saveAction()->isEnabled(), free);
        QVERIFY(searchAction()->isEnabled());
    }

    void outputButtonsSelectOneOutput()
    {
        openWindow();
        CWidgetButtons *bar = toolbar();
        QPushButton *buttons[] = {bar->btnOut1, bar->btnOut2, bar->btnOut3, bar->btnOut4};
        // Output 3 (index 2) is clicked twice: clicking the checked button keeps it checked rather
        // than toggling it off. Then outputs 4 and 1 follow.
        for (int pick : {2, 2, 3, 0}) {
            QTest::mouseClick(buttons[pick], Qt::LeftButton);
            QCOMPARE(device()->currentOutCh(), pick);
            // Every pick also sets showOutput to 1.
            QCOMPARE(device()->showOutput(), 1);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(buttons[i]->isChecked(), i == pick);
        }
    }

    void inputLinkButton()
    {
        openWindow();
        image()->setInGain(0, 30);
        image()->setInGain(1, 60);
        // Linking copies input A's gain, 30, onto input B, which was 60.
        QTest::mouseClick(toolbar()->btnInLink, Qt::LeftButton);
        QCOMPARE(device()->inLink(), 1);
        QCOMPARE(device()->inGain(1), 30);
        QVERIFY(toolbar()->btnInLink->isChecked());
        QTest::mouseClick(toolbar()->btnInLink, Qt::LeftButton);
        QCOMPARE(device()->inLink(), 0);
        // After unlinking, only the link flag and the button are checked, not the gains.
        QVERIFY(!toolbar()->btnInLink->isChecked());
    }

    void helpOpensManualBesideExecutable()
    {
        openWindow();
        UrlCatcher catcher;
        // While the handler is set, file URLs go to the catcher instead of the desktop. It is
        // removed right after the click.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QTest::mouseClick(toolbar()->btnHelp, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The manual is expected beside the executable.
        const QString expected = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("UserManual.chm");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(expected)});
    }

    // ---- program files ---------------------------------------------------

    void readProgramFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("recalled");
        // Only a good file is recalled. Short files, a file one byte short, random bytes of the
        // full length, an empty file and a missing one all fail.
        QTest::newRow("good file") << QStringLiteral("good") << true;
        QTest::newRow("short file") << QStringLiteral("short") << false;
        QTest::newRow("cut short by one byte") << QStringLiteral("cut") << false;
        QTest::newRow("random bytes") << QStringLiteral("random") << false;
        QTest::newRow("empty file") << QStringLiteral("empty") << false;
        QTest::newRow("missing file") << QStringLiteral("missing") << false;
    }

    // Offline: the program read becomes the live settings only when the
    // read succeeded; the file is closed whatever happened. A file that
    // cannot be read is reported in the message dialog, and changes nothing.
    void readProgramFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, recalled);
        openWindow();
        // One file per row, so rows never read each other's files.
        const QString file = path(QStringLiteral("read-%1.pro").arg(kind));
        if (kind == QLatin1String("good")) {
            device()->setOutGain(0, 40);
            toolbar()->writeProgramFile(file);
            // 416 bytes: 26 blocks of 16.
            QCOMPARE(QFileInfo(file).size(), 416);
        } else if (kind == QLatin1String("short")) {
            QVERIFY(writeBytes(file, QByteArray(100, 'x')));
        } else if (kind == QLatin1String("cut")) {
            device()->setOutGain(0, 40);
            toolbar()->writeProgramFile(file);
            // 415 bytes, one short of a full file.
            QVERIFY(QFile::resize(file, 415));
        } else if (kind == QLatin1String("random")) {
            // The full 416 bytes from a fixed linear congruential sequence, each byte from bits 23
            // to 30 of the state, so every run writes the same bytes.
            QByteArray bytes(416, 0);
            quint32 x = 12345;
            for (char &c : bytes) {
                x = x * 1103515245u + 12345u;
                c = char(x >> 23);
            }
            QVERIFY(writeBytes(file, bytes));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(writeBytes(file, QByteArray()));
        }
        // The live gain of 70 differs from the file's 40, so the gain after the read shows which
        // one won. The live bytes are kept to prove that a failure changes nothing.
        device()->setOutGain(0, 70);
        const QByteArray live = programBytes(0);

        RecordingObserver obs;
        const Registered registered_obs(&obs);
        // The checks follow at once: offline, the read and its notifications are complete when
        // this returns.
        toolbar()->readProgramFile(file);

        // The read's job is reported in every case; only a successful read is followed by a
        // recall.
        QVERIFY(obs.codes().contains(CC::JobReadProgFromFile));
        QCOMPARE(obs.codes().contains(CC::JobRecallProg), recalled);
        QCOMPARE(device()->outGain(0), recalled ? 40 : 70);
        // Whatever the outcome, no program file is left open; the probe path is only a scratch
        // file for the check.
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
        if (recalled) {
            QVERIFY(m_modals->messages.isEmpty());
        } else {
            QCOMPARE(programBytes(0), live);
            QCOMPARE(m_modals->messages.size(), 1);
            QCOMPARE(m_modals->messages.at(0).type, int(MessageType::Error));
            QCOMPARE(m_modals->messages.at(0).text, QStringLiteral("Read Program From File Failed!"));
        }
    }

    // Offline the file gets the live settings, also those never stored.
    void saveStoresLiveSettingsFirst()
    {
        openWindow();
        const QString file = path(QStringLiteral("live.pro"));
        // Gain and mute are set on the live settings and never stored to a program.
        device()->setOutGain(1, 33);
        device()->setOutMute(2, 1);
        toolbar()->writeProgramFile(file);
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
        // Changed after the save, so the read must bring back 33 and mute on.
        device()->setOutGain(1, 80);
        device()->setOutMute(2, 0);
        toolbar()->readProgramFile(file);
        QCOMPARE(device()->outGain(1), 33);
        QCOMPARE(device()->outMute(2), 1);
    }

    void saveWritesLiveName_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("prog");   // the program whose settings and name the file gets
        // Each step is a word ending in a program digit. storeN stores the live settings with gain
        // 40 + N under names[N]. recallN recalls N, online as a job. open reads File A; connect
        // and disconnect go online and off.
        QTest::newRow("program 2 stored") << "store2" << 2;
        QTest::newRow("program 2 recalled") << "store2 store4 recall2" << 2;
        QTest::newRow("a file opened, then program 3 recalled") << "store3 open recall3" << 3;
        // Traced: program 5 is stored offline (gain 45, "Online Five"), and recall1 online brings
        // the unit's "Hall A" (gain 21). After disconnecting, recall5 brings back gain 45, so the
        // file must carry program 5's settings and name.
        QTest::newRow("a connection, then program 5 recalled offline")
            << "store5 connect recall1 disconnect recall5" << 5;
    }

    // Offline File > Save names the file after the live settings: the
    // program last stored or recalled, not the name the live program had
    // when it was last read from a file or the unit.
    void saveWritesLiveName()
    {
        QFETCH(QString, steps);
        QFETCH(int, prog);
        openWindow();
        // Names indexed by program number; index 0 is not used.
        const QByteArray names[6] = {"", "Hall A", "Prog Two", "Prog Three", "Prog Four", "Online Five"};
        // "File A", with settings of its own.
        CLocalDevice other;
        // A separate device builds File A with gain 12, so an open shows up in the live gain.
        other.setOutGain(0, 12);
        other.storeProg(1, "File A          ");
        const QString fileA = path(QStringLiteral("file-a-%1.pro").arg(prog));
        QVERIFY(writeBytes(fileA, imageRecord(other, 1)));
        // The unit's program 1, "Hall A".
        {
            // The unit's program 1 gets gain 21 and the name "Hall A", unlike anything stored
            // locally.
            CLocalDevice unit;
            unit.setOutGain(0, 21);
            unit.storeProg(1, "Hall A          ");
            m_emu->setProgram(1, recordFrom(imageRecord(unit, 1)));
        }
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            // The last character as a number: "store2" gives 2. For "open", "connect" and
            // "disconnect" it gives 0, which those steps ignore.
            const int p = step.right(1).toInt();
            if (step.startsWith(QLatin1String("store"))) {
                device()->setOutGain(0, 40 + p);
                // Names are padded with spaces to the 16 bytes the file carries.
                device()->storeProg(p, names[p].leftJustified(16, ' ').constData());
            } else if (step.startsWith(QLatin1String("recall"))) {
                // Online, a recall is a job on the unit, run to its end; offline it changes the
                // image at once.
                if (device()->isConnected() > 0)
                    QVERIFY(LiveSystem::runToEnd([p] { device()->recallProg(p); }));
                else
                    device()->recallProg(p);
            } else if (step == QLatin1String("open")) {
                toolbar()->readProgramFile(fileA);
                QCOMPARE(device()->outGain(0), 12);
            } else if (step == QLatin1String("connect")) {
                connectUnit();
            } else if (step == QLatin1String("disconnect")) {
                QVERIFY(m_sys->disconnectUnit());
            }
        }
        // Whatever the steps, the live settings end as the expected program's.
        QCOMPARE(device()->outGain(0), 40 + prog);

        const QString file = path(QStringLiteral("live-name-%1.pro").arg(prog));
        toolbar()->writeProgramFile(file);
        const QByteArray bytes = readFile(file);
        QCOMPARE(bytes.size(), 416);
        // The name sits in the file's 25th block, bytes 384 to 399 (24 × 16), padded to 16.
        QCOMPARE(bytes.mid(24 * 16, 16), names[prog].leftJustified(16, ' '));
        // The whole file equals that program's bytes in the model.
        QCOMPARE(bytes, programBytes(prog));
    }

    void saveToUnwritablePlace()
    {
        openWindow();
        // The folder does not exist, so the file cannot be created.
        const QString file = path(QStringLiteral("no-such-dir/x.pro"));
        toolbar()->writeProgramFile(file);
        QVERIFY(!QFile::exists(file));
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    void fileDialogs()
    {
        openWindow();
        const QString file = path(QStringLiteral("dialog.pro"));
        // Output 4's gain of 21 is saved through the dialog, then changed to 60 and read back from
        // the file.
        device()->setOutGain(3, 21);
        // The watcher answers the next file dialog with this path.
        m_modals->fileAnswer = file;
        saveAction()->trigger();
        // The dialog was shown and answered inside trigger, so the file exists when it returns.
        QCOMPARE(m_modals->fileDialogTitles, QStringList{QStringLiteral("Save Program File")});
        QCOMPARE(QFileInfo(file).size(), 416);

        device()->setOutGain(3, 60);
        openAction()->trigger();
        QCOMPARE(m_modals->fileDialogTitles.value(1), QStringLiteral("Open Program File"));
        QCOMPARE(device()->outGain(3), 21);

        // Cancelled: nothing happens.
        m_modals->fileAnswer.clear();
        device()->setOutGain(3, 60);
        // With an empty answer the watcher rejects the dialog, but still records its title as the
        // third.
        openAction()->trigger();
        QCOMPARE(m_modals->fileDialogTitles.size(), 3);
        // The cancelled open leaves gain 60.
        QCOMPARE(device()->outGain(3), 60);
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    void readProgramFileOnline_data()
    {
        QTest::addColumn<bool>("good");
        QTest::addColumn<bool>("damaged");
        // The third row writes a good file, then sets three of its fields out of range.
        QTest::newRow("good file") << true << false;
        QTest::newRow("short file") << false << false;
        QTest::newRow("file with fields out of range") << true << true;
    }

    // Online a good file is written to the unit and then recalled; a file
    // that cannot be read sends nothing and recalls nothing. Fields out of
    // range reach the unit as the window shows them, within range.
    void readProgramFileOnline()
    {
        QFETCH(bool, good);
        QFETCH(bool, damaged);
        openWindow();
        const QString file = path(QStringLiteral("online-%1-%2.pro").arg(good).arg(damaged));
        QByteArray held;
        if (good) {
            device()->setOutGain(0, 44);
            toolbar()->writeProgramFile(file);
            held = readFile(file);
            QCOMPARE(held.size(), 416);
        } else {
            // 20 zero bytes, far short of a program file.
            QVERIFY(writeBytes(file, QByteArray(20, 0)));
        }
        if (damaged) {
            // Output 1's gain, band 1's type and bypass, and its Q.
            QByteArray bytes = held;
            // The three fields named above are set to 0x7F in the file. held keeps the values the
            // unit is expected to get instead: 92, 0x12 and 100.
            bytes[32] = bytes[5] = bytes[4] = char(0x7F);
            QVERIFY(writeBytes(file, bytes));
            held[32] = char(92);
            held[5] = char(0x12);
            held[4] = char(100);
        }
        connectUnit();
        // The connect's requests are cleared, so the counts below cover the open alone.
        m_emu->clearLog();
        RecordingObserver obs;
        QList<bool> blockedDuringJobs;
        // Records whether the page is blocked at every block write and block read notification of
        // the upload and the recall.
        obs.onRefresh = [&](int cmd, int, int) {
            if (cmd == CC::WriteProgBlock || cmd == CC::ReadProgBlock)
                blockedDuringJobs.append(page()->isInputBlocked());
        };
        const Registered registered_obs(&obs);
        toolbar()->readProgramFile(file);
        // The read's job is noticed first, then the window's idle state, each within the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(obs.codes().contains(CC::JobReadProgFromFile), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        if (good) {
            // Waits for the recall's end call, Call(JobRecallProg, 0, 1), then for the window to
            // be idle again.
            QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(RecordingObserver::Call(CC::JobRecallProg, 0, 1)), Timeout);
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
            QCOMPARE(m_emu->requestCount(CC::RecallProg), 1);
            // One recall and 26 block writes, the whole file.
            QCOMPARE(m_emu->requestCount(CC::WriteProgBlock), 26);
            const QList<CUnitEmulator::Request> reqs = m_emu->requests();
            // Indexes of the last block write and of the recall in the emulator's log; −1 if one
            // is missing.
            int lastWrite = -1, recall = -1;
            for (int i = 0; i < reqs.size(); ++i) {
                if (reqs.at(i).cmd == CC::WriteProgBlock)
                    lastWrite = i;
                if (reqs.at(i).cmd == CC::RecallProg)
                    recall = i;
            }
            // The recall must come after every write.
            QVERIFY(lastWrite < recall);
            // The unit's program 0 equals held: the file as written, with the three fields in
            // range when damaged.
            QCOMPARE(recordBytes(m_emu->program(0)), held);
            // The live gain is the file's 44, or 92 when damaged.
            QCOMPARE(device()->outGain(0), damaged ? 92 : 44);
            if (damaged) {
                // Shorthands for the live system's device interface and its local image. Tests go
                // through these except where the remote model, searcher or serial port is needed.
                QCOMPARE(device()->outEQType(0, 0), int(EqType::PEQ));
                QCOMPARE(device()->outEQBypass(0, 0), 1);
                QCOMPARE(device()->outEQQ(0, 0), 100);
                CWidgetOutChannel *panel = shownPanel();
                QVERIFY(panel);
                // Gain 92 shows as "6.0 dB".
                QCOMPARE(panel->spbxOutGain->text(), QStringLiteral("6.0 dB"));
                QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Read Program From File Finished."),
                                          Timeout);
            }
            // Upload and recall both run with input blocked throughout.
            QCOMPARE(blockedDuringJobs.size(), 26 + 26);
            // 26 upload writes and 26 recall reads were seen, none with input free.
            QVERIFY(!blockedDuringJobs.contains(false));
        } else {
            // For a bad file the system goes idle before counting, so a late request would still
            // be seen.
            g_pSystem->waitIdle();
            QCOMPARE(m_emu->requestCount(CC::WriteProgBlock), 0);
            QCOMPARE(m_emu->requestCount(CC::RecallProg), 0);
            QVERIFY(!obs.codes().contains(CC::JobRecallProg));
        }
        // Besides the connect result, only a file that could not be read
        // gives a message.
        QCOMPARE(m_modals->messages.size(), good ? 1 : 2);
        // The second message is the read failure, after the connect result.
        if (!good) {
            QCOMPARE(m_modals->messages.at(1).type, int(MessageType::Error));
            QCOMPARE(m_modals->messages.at(1).text, QStringLiteral("Read Program From File Failed!"));
        }
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    void fileFrequenciesWithinPanel_data()
    {
        // Output 1's high-pass, its band 1 and output 2's low-pass.
        QTest::addColumn<bool>("online");
        QTest::addColumn<QList<int>>("inFile");
        QTest::addColumn<QList<int>>("held");
        // Each of three rows runs offline and online: beyond the ranges, at their ends and within
        // them. Values beyond are expected at the nearest end: 394 to 382, 0 to 35, 30 to 65.
        for (bool online : {false, true}) {
            const char *where = online ? "online" : "offline";
            QTest::addRow("%s, beyond the boxes", where)
                << online << QList<int>{394, 0, 30} << QList<int>{382, 35, 65};
            QTest::addRow("%s, at the boxes' ends", where)
                << online << QList<int>{382, 35, 65} << QList<int>{382, 35, 65};
            QTest::addRow("%s, within the boxes", where)
                << online << QList<int>{200, 36, 300} << QList<int>{200, 36, 300};
        }
    }

    // A file's crossover and band frequencies come in within the ranges of
    // the panel's boxes and knobs: the image, the panel, the band table and,
    // online, the unit hold one value.
    void fileFrequenciesWithinPanel()
    {
        QFETCH(bool, online);
        QFETCH(QList<int>, inFile);
        QFETCH(QList<int>, held);
        openWindow();
        // The file name comes from the row, so the six rows never share a file.
        const QString file = path(QStringLiteral("frequencies-%1-%2.pro").arg(online).arg(inFile.at(0)));
        toolbar()->writeProgramFile(file);
        QByteArray bytes = readFile(file);
        QCOMPARE(bytes.size(), 416);
        // Split values: high byte, then low byte.
        const int at[3] = {2 * 16 + 4, 0, 6 * 16 + 7};
        // Each value is written as two 7-bit bytes, high first: 394 becomes 3 and 10, since 3 ×
        // 128 + 10 = 394. The offsets are 2 × 16 + 4 = 36, 0, and 6 × 16 + 7 = 103.
        for (int i = 0; i < 3; ++i) {
            bytes[at[i]] = char(inFile.at(i) >> 7);
            bytes[at[i] + 1] = char(inFile.at(i) & 0x7F);
        }
        QVERIFY(writeBytes(file, bytes));
        // Online, the connect comes after the file is written. The log is then cleared, so only
        // the open's requests count.
        if (online) {
            connectUnit();
            m_emu->clearLog();
        }
        RecordingObserver obs;
        const Registered registered_obs(&obs);
        toolbar()->readProgramFile(file);
        // Offline and online alike, the read ends with the recall's call.
        QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(RecordingObserver::Call(CC::JobRecallProg, 0, 1)), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);

        QCOMPARE(device()->outHPFFreq(0), held.at(0));
        QCOMPARE(device()->outEQFreq(0, 0), held.at(1));
        QCOMPARE(device()->outLPFFreq(1), held.at(2));
        if (online) {
            QCOMPARE(m_emu->requestCount(CC::WriteProgBlock), 26);
            const QByteArray unit = recordBytes(m_emu->program(0));
            // The unit's bytes, recombined as high × 128 + low, must equal the held values.
            for (int i = 0; i < 3; ++i)
                QCOMPARE(quint8(unit.at(at[i])) * 128 + quint8(unit.at(at[i] + 1)), held.at(i));
        }

        CWidgetOutChannel *panel = shownPanel();
        QVERIFY(panel);
        // Band 1 is made current, so the panel's band boxes show it.
        device()->setCurrentEQBand(0);
        QCOMPARE(panel->spbxOutHPFFreq->value(), held.at(0));
        QCOMPARE(panel->sldrOutHPFFreq->value(), held.at(0));
        QCOMPARE(panel->spbxOutEQFreq->value(), held.at(1));
        QCOMPARE(panel->sldrOutEQFreq->value(), held.at(1));
        // Row 0, column 2 of the band table shows the frequency of the held index to 6 significant
        // digits, followed by " Hz".
        QCOMPARE(panel->EQTable->item(0, 2)->text(),
                 QString::number(frequencyOfIndex(held.at(1)), 'g', 6) + QStringLiteral(" Hz"));
        // Once output 2 is current, its low-pass appears in the same panel.
        device()->setCurrentOutCh(1);
        QCOMPARE(panel->spbxOutLPFFreq->value(), held.at(2));
        QCOMPARE(panel->sldrOutLPFFreq->value(), held.at(2));
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    void saveAddsProgramSuffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // Only an exact ".pro" suffix is kept. Any other name, ".pros" included, gets ".pro"
        // appended.
        QTest::newRow("with suffix") << QStringLiteral("a.pro") << QStringLiteral("a.pro");
        QTest::newRow("without suffix") << QStringLiteral("b") << QStringLiteral("b.pro");
        QTest::newRow("other suffix") << QStringLiteral("c.txt") << QStringLiteral("c.txt.pro");
        QTest::newRow("collection suffix") << QStringLiteral("d.pros") << QStringLiteral("d.pros.pro");
    }

    // Open lists "*.pro" only, so Save always writes a name ending in it,
    // through the dialog and without.
    void saveAddsProgramSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        openWindow();
        // A folder per row, named after the data tag, so entryList sees only this row's file.
        QDir dir(path(QStringLiteral("suffix-%1").arg(QTest::currentDataTag())));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        toolbar()->writeProgramFile(dir.filePath(chosen));
        // Exactly one file, under the expected name.
        QCOMPARE(dir.entryList(QDir::Files), QStringList{written});
        QCOMPARE(QFileInfo(dir.filePath(written)).size(), 416);

        // Removed, so the save through the dialog must create it again under the same name.
        QVERIFY(QFile::remove(dir.filePath(written)));
        m_modals->fileAnswer = dir.filePath(chosen);
        saveAction()->trigger();
        // A name chosen in the file dialog gets the same suffix rule.
        QCOMPARE(dir.entryList(QDir::Files), QStringList{written});
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    // A save that cannot be written says so, leaves no file behind and
    // keeps File Save usable.
    void saveThatCannotBeWrittenIsReported()
    {
        openWindow();
        const QString missing = path(QStringLiteral("no-such-folder/x.pro"));
        toolbar()->writeProgramFile(missing);
        QVERIFY(!QFileInfo::exists(missing));
        // The failure gives one error message.
        QCOMPARE(m_modals->messages.size(), 1);
        QCOMPARE(m_modals->messages.at(0).type, int(MessageType::Error));
        QCOMPARE(m_modals->messages.at(0).text, QStringLiteral("Write Program to File Failed!"));

        const QString good = path(QStringLiteral("after-failure.pro"));
        toolbar()->writeProgramFile(good);
        // A good save afterwards writes 416 bytes and adds no message.
        QCOMPARE(QFileInfo(good).size(), 416);
        QCOMPARE(m_modals->messages.size(), 1);
    }

    void transferMarkClearedByConnectionChange_data()
    {
        // false: the disconnection clears the mark. true: the disconnection goes unheard too, and
        // the next connect's end must clear it.
        QTest::addColumn<bool>("byConnect");
        QTest::newRow("disconnection") << false;
        QTest::newRow("end of a connect") << true;
    }

    // The end of a save is never heard (the toolbar is deaf while it ends):
    // a disconnection or the end of the next connect still frees File Open
    // and Save, and the file left open is closed.
    void transferMarkClearedByConnectionChange()
    {
        QFETCH(bool, byConnect);
        openWindow();
        connectUnit();
        // Online, the save runs as a job, so the window is busy right after the call.
        toolbar()->writeProgramFile(path(QStringLiteral("unheard.pro")));
        QVERIFY(m_window->isBusy());
        // The toolbar is taken off the observers before the job ends, so it never hears the end.
        // It is added back once the system is idle and level polling is on again.
        device()->removeDispWidget(toolbar());
        g_pSystem->waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(image()->isLevelPollEnabled(), Timeout);
        device()->addDispWidget(toolbar());

        // Still marked: a save is refused.
        const QString before = path(QStringLiteral("refused-%1.pro").arg(byConnect));
        // While the mark is still set, a new save writes nothing.
        toolbar()->writeProgramFile(before);
        QVERIFY(!QFile::exists(before));

        // With byConnect the disconnection goes unheard as well.
        if (byConnect)
            device()->removeDispWidget(toolbar());
        // Disconnects through the device directly, not through the button.
        device()->setConnected(0);
        QTRY_VERIFY_WITH_TIMEOUT(device()->isConnected() == 0, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        if (byConnect) {
            device()->addDispWidget(toolbar());
            // The toolbar missed the disconnection, so the port is closed and a full refresh sent
            // by hand.
            g_pSystem->m_pSerialPort->close();
            device()->notifyRefresh(0, 0, 0);   // the buttons show offline again
            // The mark survives the unheard disconnection, so the save is refused again.
            toolbar()->writeProgramFile(before);
            QVERIFY(!QFile::exists(before));
            // A real connect through the button, whose end must clear the mark.
            QTest::mouseClick(toolbar()->btnConnect, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Device Connected!"), Timeout);
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        }
        // Either way, the file the unheard save left open has been closed.
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
        const QString after = path(QStringLiteral("freed-%1.pro").arg(byConnect));
        // A save now works. Waiting for the window to be idle covers both the online job and the
        // offline write.
        toolbar()->writeProgramFile(after);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        QCOMPARE(QFileInfo(after).size(), 416);
    }

    void saveOnline()
    {
        openWindow();
        connectUnit();
        const QString file = path(QStringLiteral("from-unit.pro"));
        toolbar()->writeProgramFile(file);
        // Online, the save still runs as a job after the call returns.
        QVERIFY(m_window->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        QCOMPARE(QFileInfo(file).size(), 416);
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    // The window goes while the save job still runs: the file is not left open.
    void windowGoneWhileSaveRuns()
    {
        openWindow();
        connectUnit();
        toolbar()->writeProgramFile(path(QStringLiteral("orphan.pro")));
        QVERIFY(m_window->isBusy());
        // Destroying the window mid-job must close the file at once, before the job ends.
        m_window.reset();
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
        // Let the job end, then take the unit offline without the window.
        g_pSystem->waitIdle();
        // Waits for level polling to be on again, then takes the unit offline and closes the port
        // without a window, so cleanup has nothing to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(image()->isLevelPollEnabled(), Timeout);
        device()->setConnected(0);
        QTRY_VERIFY_WITH_TIMEOUT(device()->isConnected() == 0, Timeout);
        g_pSystem->m_pSerialPort->close();
    }

    void onlineTransferEnds_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("target");     // file chosen in the dialog
        QTest::addColumn<bool>("unitAnswers");   // during the transfer
        QTest::addColumn<bool>("recallAnswered"); // the live program's reads after an Open
        QTest::addColumn<int>("lastCode");       // the notification that ends it
        QTest::addColumn<QString>("status");     // the text it ends with
        QTest::addColumn<QString>("message");    // empty: none
        QTest::addColumn<int>("recalls");        // recall requests the unit gets
        const QString saveFailed = QStringLiteral("Write Program to File Failed!");
        const QString openFailed = QStringLiteral("Read Program From File Failed!");
        // Two saves fail before the unit is read: a missing folder, and a plain file where a
        // folder should be. A third save works. For Open, a silent unit fails the upload, a unit
        // that drops the recall's reads fails after it, and one Open works.
        QTest::newRow("save into a missing folder")
            << false << "no-such-folder/x.pro" << true << true << int(CC::JobWriteProgToFile) << saveFailed
            << saveFailed << 0;
        QTest::newRow("save below a plain file")
            << false << "plain-file/x.pro" << true << true << int(CC::JobWriteProgToFile) << saveFailed
            << saveFailed << 0;
        QTest::newRow("save that works") << false << "saved.pro" << true << true << int(CC::JobWriteProgToFile)
                                         << "Write Program to File Finished." << QString() << 0;
        QTest::newRow("open, unit stops answering")
            << true << "good.pro" << false << true << int(CC::JobReadProgFromFile) << openFailed << openFailed
            << 0;
        // The upload goes through; the recall's job runs twice, then fails.
        QTest::newRow("open, unit stops answering during the recall")
            << true << "good.pro" << true << false << int(CC::JobRecallProg) << openFailed << openFailed << 2;
        QTest::newRow("open that works") << true << "good.pro" << true << true << int(CC::JobRecallProg)
                                         << "Read Program From File Finished." << QString() << 1;
    }

    // Connected, File Open and Save end as offline does: a failure shows the
    // error message, and the status line says how the transfer ended. A
    // save target that cannot be written is found before the unit is read.
    void onlineTransferEnds()
    {
        QFETCH(bool, open);
        QFETCH(QString, target);
        QFETCH(bool, unitAnswers);
        QFETCH(bool, recallAnswered);
        QFETCH(int, lastCode);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(int, recalls);
        // Waits that leave the unit time to answer on a busy machine.
        const ScopedWaitScale scale(0.5);
        openWindow();
        // A folder per row. Each holds a plain file named "plain-file", so "plain-file/x.pro" has
        // a file where a folder is needed.
        QDir dir(path(QStringLiteral("online-%1").arg(QTest::currentDataTag())));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("plain-file")), QByteArray("not a folder")));
        const QString file = dir.filePath(target);
        // For Open, the file is first written offline with gain 44.
        if (open) {
            device()->setOutGain(0, 44);
            toolbar()->writeProgramFile(file);
            QCOMPARE(QFileInfo(file).size(), 416);
        }
        // The unit's live program differs from the file's.
        device()->setOutGain(0, 60);
        // The unit's live program carries gain 60 under its own name, so the live gain shows
        // whether the file won: 44 or 60.
        image()->storeProg(0, "    Unit Live   ");
        ProgramRecord unitLive {};
        std::memcpy(&unitLive, programBytes(0).constData(), sizeof unitLive);
        m_emu->setProgram(0, unitLive);
        connectUnit();
        QCOMPARE(device()->outGain(0), 60);
        // Drops the connect message, so only the transfer's messages count.
        m_modals->messages.clear();
        m_emu->clearLog();
        // In the "unit stops answering" row the unit is silent from the transfer's start.
        m_emu->setAnswering(unitAnswers);

        RecordingObserver obs;
        // Once the upload has ended, the unit answers no read of the live
        // program: the recall's. (An upload may read its blocks back too,
        // after an earlier one went unanswered.)
        if (!recallAnswered)
            obs.onRefresh = [this](int cmd, int arg1, int) {
                // Once the upload's end arrives (arg1 0), up to 1000 requests of ReadProgBlock
                // whose data starts with byte 0 go unanswered. The recall's reads therefore get no
                // reply.
                if (cmd == CC::JobReadProgFromFile && arg1 == 0)
                    m_emu->injectFault(CUnitEmulator::Fault::Drop, 1000,
                                       CUnitEmulator::commandWithData(CC::ReadProgBlock, QByteArray(1, 0)));
            };
        const Registered registered_obs(&obs);
        // What output 1's panel shows at each status text.
        QList<QPair<QString, int>> shownAtText;
        // Records each status text with output 1's slider value at that moment; disconnected after
        // the checks.
        const QMetaObject::Connection texts = connect(
            toolbar()->widgetStatus, &CWidgetStatus::notifyTextChanged, this,
            [&](const QString &text) { shownAtText.append({text, page()->widgetOut1->sldrOutGain->value()}); });
        m_modals->fileAnswer = file;
        (open ? openAction() : saveAction())->trigger();
        // True once obs holds a call with the ending code and arg1 0.
        auto ended = [&]() {
            for (const RecordingObserver::Call &c : obs.calls)
                if (std::get<0>(c) == lastCode && std::get<1>(c) == 0)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended() && !m_window->isBusy(), Timeout);
        // Lets what is still queued run before the emulator answers again and its faults are
        // cleared.
        LiveSystem::settle();
        m_emu->setAnswering(true);
        m_emu->clearFaults();

        QCOMPARE(statusText(), status);
        if (message.isEmpty()) {
            QVERIFY(m_modals->messages.isEmpty());
        } else {
            // The message can come after the status text, hence the wait.
            QTRY_COMPARE_WITH_TIMEOUT(m_modals->messages.size(), 1, Timeout);
            QCOMPARE(m_modals->messages.at(0).type, int(MessageType::Error));
            QCOMPARE(m_modals->messages.at(0).text, message);
        }
        disconnect(texts);
        if (open) {
            // Recall requests: 0 when the upload failed, 2 when the recall ran twice unanswered, 1
            // when it worked.
            QCOMPARE(m_emu->requestCount(CC::RecallProg), recalls);
            if (!recallAnswered)
                QCOMPARE(m_emu->requestCount(CC::WriteProgBlock), 26);
            // Gain 44 means the file's settings became live, which must hold exactly when no error
            // was shown.
            QCOMPARE(device()->outGain(0) == 44, message.isEmpty());
            // "Finished." comes once, when the panel shows the file's value.
            QList<int> shownAtFinished;
            for (const auto &t : shownAtText)
                if (t.first == QLatin1String("Read Program From File Finished."))
                    shownAtFinished.append(t.second);
            // "Finished." comes once, with the slider already at 44, or never on failure.
            QCOMPARE(shownAtFinished, message.isEmpty() ? QList<int>{44} : QList<int>{});
        } else if (message.isEmpty()) {
            // A good save writes exactly the unit's program 0.
            QCOMPARE(readFile(file), recordBytes(m_emu->program(0)));
        } else {
            // A failed save never read a block from the unit.
            QCOMPARE(m_emu->requestCount(CC::ReadProgBlock), 0);
            QVERIFY(!QFileInfo::exists(file));
        }
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    void openUploadUnanswered_data()
    {
        QTest::addColumn<int>("fault");       // every write of block 12
        QTest::addColumn<int>("unitBlocks");  // the file's first blocks the unit ends with
        // Drop: the unit takes block 12 but its answer is lost, so it holds 13 of the file's
        // blocks (0 to 12). Lost: the request itself is lost, leaving 12 (0 to 11).
        QTest::newRow("block 12's answer lost") << int(CUnitEmulator::Fault::Drop) << 13;
        QTest::newRow("block 12's request lost") << int(CUnitEmulator::Fault::Lost) << 12;
    }

    // Connected, File Open whose upload stops part way: the window shows
    // the live settings the unit holds, the file's first blocks and its own
    // after them, and the Open fails without a recall.
    void openUploadUnanswered()
    {
        QFETCH(int, fault);
        QFETCH(int, unitBlocks);
        const ScopedWaitScale scale(0.1);
        openWindow();
        const QString file = path(QStringLiteral("partly-%1.pro").arg(unitBlocks));
        // The file has output 1 at 44 and output 4 at 30; the unit then starts from 60 and 70.
        device()->setOutGain(0, 44);
        device()->setOutGain(3, 30);
        toolbar()->writeProgramFile(file);
        const QByteArray sent = readFile(file);
        QCOMPARE(sent.size(), 416);
        device()->setOutGain(0, 60);
        device()->setOutGain(3, 70);
        // The unit's live program before the open, kept to compare the blocks it never got.
        const QByteArray before = recordBytes(unitHoldsStartValues());
        connectUnit();
        m_modals->messages.clear();
        m_emu->clearLog();
        // The fault matches WriteProgBlock requests whose data begins 00 0c (block 12), up to 1000
        // times, so every retry of that block fails the same way.
        m_emu->injectFault(CUnitEmulator::Fault(fault), 1000,
                           CUnitEmulator::commandWithData(CC::WriteProgBlock, QByteArray("\x00\x0c", 2)));
        RecordingObserver obs;
        const Registered registered_obs(&obs);
        m_modals->fileAnswer = file;
        openAction()->trigger();
        // Call(JobReadProgFromFile, 0, 0) ends the failed upload; the form with 1 is checked to be
        // absent below.
        QTRY_VERIFY_WITH_TIMEOUT(obs.calls.contains(RecordingObserver::Call(CC::JobReadProgFromFile, 0, 0))
                                     && !m_window->isBusy(),
                                 Timeout);
        LiveSystem::settle();

        const QByteArray held = recordBytes(m_emu->program(0));
        // The unit's first unitBlocks blocks come from the file, the rest are its own.
        QCOMPARE(held.left(unitBlocks * 16), sent.left(unitBlocks * 16));
        QCOMPARE(held.mid(unitBlocks * 16), before.mid(unitBlocks * 16));
        const std::unique_ptr<CLocalDevice> unit = liveOf(m_emu->program(0));
        // Output 1's gain of 44 lies in the blocks the file gave, output 4's 70 in the blocks the
        // unit kept.
        QCOMPARE(unit->outGain(0), 44);
        QCOMPARE(unit->outGain(3), 70);
        // The window shows, field by field, what the unit holds.
        QCOMPARE(shownSettings(*device()), shownSettings(*unit));
        QCOMPARE(shownPanel()->sldrOutGain->value(), 44);
        // Slider value 44 shows as "-18.0 dB", and after output 4 is selected 70 shows as "-5.0
        // dB".
        QCOMPARE(shownPanel()->spbxOutGain->text(), QStringLiteral("-18.0 dB"));
        QTest::mouseClick(toolbar()->btnOut4, Qt::LeftButton);
        QCOMPARE(shownPanel()->sldrOutGain->value(), 70);
        QCOMPARE(shownPanel()->spbxOutGain->text(), QStringLiteral("-5.0 dB"));
        QCOMPARE(statusText(), QStringLiteral("Read Program From File Failed!"));
        QTRY_COMPARE_WITH_TIMEOUT(m_modals->messages.size(), 1, Timeout);
        QCOMPARE(m_modals->messages.at(0).type, int(MessageType::Error));
        QCOMPARE(m_modals->messages.at(0).text, QStringLiteral("Read Program From File Failed!"));
        QVERIFY(!obs.calls.contains(RecordingObserver::Call(CC::JobReadProgFromFile, 0, 1)));
        // No recall follows the failed upload.
        QCOMPARE(m_emu->requestCount(CC::RecallProg), 0);
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    void transferAfterHeldBlockAnswers_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("lost");   // the second Open's block 2 writes lost on the line
        QTest::addColumn<bool>("done");  // the second transfer succeeds
        // A save with no lost writes; an Open whose second block 2 write is lost once, then goes
        // through; and one where every such write is lost, so it fails.
        QTest::newRow("save") << false << 0 << true;
        QTest::newRow("open, block 2's write lost once") << true << 1 << true;
        QTest::newRow("open, block 2's write lost every time") << true << 100000 << false;
    }

    // Connected, a File Save or Open whose every answer for block 2 is held
    // back fails. The next one of the same kind gets those answers, the
    // unit's old ones, on the line ahead of its own: the save's file gets
    // what the unit holds now, and an Open ends as what the unit took of
    // the second file, the window showing the unit's values.
    void transferAfterHeldBlockAnswers()
    {
        QFETCH(bool, open);
        QFETCH(int, lost);
        QFETCH(bool, done);
        openWindow();
        // The data tag goes into the file names, so rows never share files.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Two files apart in output 1's gain (block 2), -18 dB and -25 dB,
        // and in output 4's, which comes later.
        const QString first = path(QStringLiteral("held-first %1.pro").arg(tag));
        const QString second = path(QStringLiteral("held-second %1.pro").arg(tag));
        // The first file has output 1 at 44 and output 4 at 30, the second 30 and 36. They differ
        // in block 2 (byte 32) and later.
        device()->setOutGain(0, 44);
        device()->setOutGain(3, 30);
        toolbar()->writeProgramFile(first);
        device()->setOutGain(0, 30);
        device()->setOutGain(3, 36);
        toolbar()->writeProgramFile(second);
        const QByteArray firstBytes = readFile(first);
        const QByteArray secondBytes = readFile(second);
        QCOMPARE(firstBytes.size(), 416);
        QCOMPARE(secondBytes.size(), 416);
        // The unit's live program: outputs 1 and 4 at -5 dB.
        device()->setOutGain(0, 70);
        device()->setOutGain(3, 70);
        // The unit's live program has both gains at 70, and keepLive is on.
        unitHoldsStartValues();
        connectUnit();
        QCOMPARE(device()->outGain(0), 70);
        m_modals->messages.clear();

        // Matches requests for block 2, data 00 02: writes for an Open, reads for a save.
        const CUnitEmulator::Match block2 = CUnitEmulator::commandWithData(
            open ? CC::WriteProgBlock : CC::ReadProgBlock, QByteArray("\x00\x02", 2));
        // Counts the block 2 requests in the emulator's log.
        auto block2Requests = [&]() {
            int n = 0;
            for (const CUnitEmulator::Request &r : m_emu->requests())
                n += block2(r) ? 1 : 0;
            return n;
        };
        const QString failed = open ? QStringLiteral("Read Program From File Failed!")
                                    : QStringLiteral("Write Program to File Failed!");
        // As File > Open and Save run once the file is chosen (the save's
        // file exists, which the dialog would ask about).
        auto transfer = [&](const QString &file) {
            // Runs the transfer directly, then waits until the window is idle and settled. Busy
            // right after the call shows it ran as a job.
            if (open)
                toolbar()->readProgramFile(file);
            else
                toolbar()->writeProgramFile(file);
            QVERIFY(m_window->isBusy());
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
            LiveSystem::settle();
        };

        // Every answer for block 2 held back, none released.
        const auto holding = std::make_shared<std::atomic<bool>>(true);
        // Holds every answer to a block 2 request while the flag is set. The flag is shared by
        // pointer with the emulator's rule, and it is atomic since the rule reads it as requests
        // arrive; clearing it stops further holds.
        m_emu->injectFault(CUnitEmulator::Fault::Held, 100000,
                           [holding, block2](const CUnitEmulator::Request &r) { return *holding && block2(r); });
        m_emu->clearLog();
        transfer(first);
        // A QVERIFY in transfer leaves only the lambda, so a failure there is caught here and the
        // test stops.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(statusText(), failed);
        QTRY_COMPARE_WITH_TIMEOUT(m_modals->messages.size(), 1, Timeout);
        QCOMPARE(m_modals->messages.at(0).text, failed);
        // Block 2 was asked for more than once, and every one of those requests has its answer
        // held.
        QVERIFY(block2Requests() > 1);
        QCOMPARE(m_emu->heldReplies(), block2Requests());
        // The first file is unchanged: the failed save did not overwrite it.
        QCOMPARE(readFile(first), firstBytes);
        // The unit took the first file's block 2 all the same.
        if (open)
            QCOMPARE(recordBytes(m_emu->program(0)).mid(32, 16), firstBytes.mid(32, 16));
        *holding = false;

        if (open) {
            // For the second Open, writes of block 2 are lost `lost` times: once and then through,
            // or always.
            m_emu->injectFault(CUnitEmulator::Fault::Lost, lost, block2);
        } else {
            // The unit's output 1 to -17 dB: its old answers hold -5 dB.
            device()->setOutGain(0, 46);
            // Waits until the unit holds 46, so its held old answers no longer match its program.
            QTRY_COMPARE_WITH_TIMEOUT(liveOf(m_emu->program(0))->outGain(0), 46, Timeout);
        }
        // The held answers go out with the next request for block 2.
        m_emu->setReleaseOn(block2);
        // The log is cleared, so the second transfer's counts stand alone.
        m_emu->clearLog();
        // The save writes to the first file again; the Open reads the second.
        transfer(open ? second : first);
        if (QTest::currentTestFailed())
            return;
        // Every held answer went out, and at least one reply was sent.
        QCOMPARE(m_emu->heldReplies(), 0);
        QVERIFY(m_emu->repliesSent() > 0);

        const QByteArray unit = recordBytes(m_emu->program(0));
        if (!open) {
            QCOMPARE(statusText(), QStringLiteral("Write Program to File Finished."));
            const QByteArray saved = readFile(first);
            // Byte 32 is output 1's gain: 46, the unit's current value, not the 70 in the held
            // answers.
            QCOMPARE(int(quint8(saved.at(32))), 46);
            QCOMPARE(saved, unit);
        } else if (done) {
            QCOMPARE(statusText(), QStringLiteral("Read Program From File Finished."));
            QCOMPARE(unit.mid(32, 16), secondBytes.mid(32, 16));
            // A successful Open leaves the unit holding the whole second file, with live gain 30
            // and one recall.
            QCOMPARE(unit, secondBytes);
            QCOMPARE(device()->outGain(0), 30);
            QCOMPARE(m_emu->requestCount(CC::RecallProg), 1);
        } else {
            QCOMPARE(statusText(), failed);
            // The unit kept the first file's block 2, which came with the
            // held answers.
            QCOMPARE(unit.mid(32, 16), firstBytes.mid(32, 16));
            // No recall follows the failed second Open.
            QCOMPARE(m_emu->requestCount(CC::RecallProg), 0);
        }
        if (open) {
            // However the Open ended, the window shows the unit's live settings.
            const std::unique_ptr<CLocalDevice> live = liveOf(m_emu->program(0));
            QCOMPARE(shownSettings(*device()), shownSettings(*live));
            QCOMPARE(shownPanel()->sldrOutGain->value(), live->outGain(0));
        }
        // One message, from the first failure, when the second transfer worked; two when it failed
        // too. The last is the failure text either way.
        QTRY_COMPARE_WITH_TIMEOUT(m_modals->messages.size(), done ? 1 : 2, Timeout);
        QCOMPARE(m_modals->messages.last().text, failed);
        QVERIFY(noProgramFileOpen(path(QStringLiteral("probe.pro"))));
    }

    // ---- closing ---------------------------------------------------------

    void closeOfflineClosesAtOnce()
    {
        openWindow();
        // Offline, close is accepted at once and the window hides.
        QVERIFY(m_window->close());
        QVERIFY(!m_window->isVisible());
    }

    void closeOnlineDisconnectsThenQuits()
    {
        openWindow();
        connectUnit();
        m_emu->clearLog();
        // Online, close is refused while the disconnect runs, and the window stays visible.
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());

        // Quitting ends the application's event loop; run it here.
        bool disconnectedAtQuit = false;
        // Notes at quit whether a Disconnect request had already reached the emulator.
        connect(qApp, &QCoreApplication::aboutToQuit, this,
                [&]() { disconnectedAtQuit = m_emu->requestCount(CC::Disconnect) > 0; });
        const int code = runUntilQuit();
        // The quit connection is removed, so later quits never touch this test's local.
        disconnect(qApp, &QCoreApplication::aboutToQuit, this, nullptr);
        // 0 is the normal quit; 99 would mean the guard timer fired.
        QCOMPARE(code, 0);
        QVERIFY(disconnectedAtQuit);
        QVERIFY(!m_emu->isConnected());
        QCOMPARE(device()->isConnected(), 0);
        QCOMPARE(statusText(), QStringLiteral("Disconnected!"));
    }

    // A close while the search runs waits for it, then closes the window.
    void closeWhileSearchingWaits()
    {
        openWindow();
        // A silent unit keeps the search running while close is tried.
        m_emu->setAnswering(false);
        searchAction()->trigger();
        QVERIFY(m_window->isBusy());
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());
        // The window hides by itself once the search ends.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), Timeout);
        QVERIFY(!g_pSystem->m_pSearcher->isSearching());
        QCOMPARE(statusText(), QStringLiteral("No Device had been searched!"));
    }

    // A close during the connect job waits for it; the unit is then online,
    // so it is disconnected before the application quits.
    void closeWhileConnectingDisconnectsAfterwards()
    {
        openWindow();
        search(true);
        QTest::mouseClick(toolbar()->btnConnect, Qt::LeftButton);
        // The connect runs as a job, so close is refused while the window is busy.
        QVERIFY(m_window->isBusy());
        QVERIFY(!m_window->close());
        const int code = runUntilQuit();
        QCOMPARE(code, 0);
        // GetState requests show that the connect job ran, and Disconnect requests that the quit
        // disconnected afterwards.
        QVERIFY(m_emu->requestCount(CC::GetState) > 0);
        QVERIFY(m_emu->requestCount(CC::Disconnect) > 0);
        QCOMPARE(device()->isConnected(), 0);
    }

    // ---- what still waits for the tick when the connection changes -------

    // An edit the tick has not sent yet (typed with Enter or only typed, a
    // drag) reaches the unit before the Disconnect of the connect button or
    // of the window's close, and the window keeps showing it.
    void waitingEditBeforeDisconnect_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("close");
        // Five edits typed with Enter or dragged, plus the output gain typed without Enter. Each
        // runs once with the connect button and once with a close: 12 rows.
        const char *edits[] = {"output gain", "input gain", "band drag", "H drag", "L drag",
                               "output gain, no Enter"};
        for (const bool close : {false, true})
            for (const char *edit : edits)
                QTest::addRow("%s, %s", edit, close ? "close" : "connect button") << QString::fromLatin1(edit)
                                                                               << close;
    }

    void waitingEditBeforeDisconnect()
    {
        QFETCH(QString, edit);
        QFETCH(bool, close);
        openWindow();
        unitHoldsStartValues();
        connectUnit();
        m_emu->clearLog();
        // The edit is made just before the connection change, before any tick has sent it.
        const WaitingEdit e = makeEdit(edit);
        QVERIFY(e.cmd != 0);
        if (close) {
            QVERIFY(!m_window->close());
            // Online, the close is refused; the event loop then runs until the disconnect has run
            // and the application quits.
            QCOMPARE(runUntilQuit(), 0);
        } else {
            toolbar()->btnConnect->click();
            QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Disconnected!"), Timeout);
        }
        QVERIFY(!m_emu->isConnected());
        // The edit's command with its data must appear in the log before Disconnect.
        verifySentBefore(m_emu->requests(), e.cmd, e.data, CC::Disconnect);
        if (QTest::currentTestFailed())
            return;
        // The window is checked only when the order held.
        e.checkShown();
    }

    // Offline, a drag the tick has not looked at yet when connect is pressed
    // is not sent after the connect's reads: the unit keeps its values and
    // the window shows them, as for an offline gain typed then. Several
    // moves within one tick leave nothing owed either.
    void waitingDragBeforeConnectIsNotSent_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("moves");
        QTest::newRow("band drag") << QStringLiteral("band drag") << 1;
        QTest::newRow("H drag") << QStringLiteral("H drag") << 1;
        QTest::newRow("band drag, 4 moves") << QStringLiteral("band drag") << 4;
        QTest::newRow("H drag, 4 moves") << QStringLiteral("H drag") << 4;
        QTest::newRow("L drag, 4 moves") << QStringLiteral("L drag") << 4;
    }

    void waitingDragBeforeConnectIsNotSent()
    {
        QFETCH(QString, edit);
        QFETCH(int, moves);
        openWindow();
        search(true);
        // The unit's program 0 holds the image's start values, which the edited fields must come
        // back to.
        const ProgramRecord unitLive = unitHoldsStartValues();
        // Start values read before the drag, for comparing after the connect.
        const int eqGain = device()->outEQGain(0, 0);
        const int eqFreq = device()->outEQFreq(0, 0);
        const int hpf = device()->outHPFFreq(0);
        const int lpf = device()->outLPFFreq(0);

        // Right after a tick, as a quick hand does.
        RecordingObserver ticks;
        const Registered registered(&ticks);
        const int before = ticks.ticks;
        // Waits for a new tick, so the edit is made right after one and the connect click comes
        // before the next.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.ticks > before, Timeout);
        m_emu->clearLog();
        // The drag changes only the offline image.
        const WaitingEdit e = makeEdit(edit, moves);
        QVERIFY(e.cmd != 0);
        toolbar()->btnConnect->click();
        QTRY_COMPARE_WITH_TIMEOUT(statusText(), QStringLiteral("Device Connected!"), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        // The ticks after the connect find nothing owed from before it.
        const int connected = ticks.ticks;
        // Two more ticks after the connect, enough for any owed edit to be sent.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.ticks >= connected + 2, Timeout);
        LiveSystem::settle();

        // No request with the edit's command appears after the connect.
        for (const CUnitEmulator::Request &r : m_emu->requests())
            QVERIFY2(r.cmd != e.cmd, "sent after the connect");
        // The unit's program is byte for byte what it started with.
        QCOMPARE(recordBytes(m_emu->program(0)), recordBytes(unitLive));
        CWidgetOutChannel *panel = shownPanel();
        QCOMPARE(device()->outEQGain(0, 0), eqGain);
        QCOMPARE(device()->outEQFreq(0, 0), eqFreq);
        QCOMPARE(device()->outHPFFreq(0), hpf);
        QCOMPARE(device()->outLPFFreq(0), lpf);
        QCOMPARE(panel->spbxOutEQGain->value(), eqGain);
        QCOMPARE(panel->spbxOutHPFFreq->value(), hpf);
        QCOMPARE(panel->spbxOutLPFFreq->value(), lpf);
        // The band point is back on the row for 0 dB.
        QCOMPARE(page()->widgetGraph->bandPoint(0)->m_y, graphRowOf(0.0));
    }

    // ---- the hidden key sequence -----------------------------------------

    void keySequence_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("lock");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("opened");
        // Ctrl pressed, then Ctrl+P, V, K and E with Ctrl still held.
        const QString pvke = QStringLiteral("Ctrl C+P C+V C+K C+E");
        // The dialog opens only online with lock 0. A lock, offline, Shift added, letters without
        // Ctrl, no first Ctrl press, or an extra key inside the sequence all open nothing.
        QTest::newRow("connected, unlocked") << true << 0 << pvke << 1;
        QTest::newRow("connected, lock 1") << true << 1 << pvke << 0;
        QTest::newRow("connected, lock 4") << true << 4 << pvke << 0;
        QTest::newRow("offline") << false << 0 << pvke << 0;
        QTest::newRow("shift and ctrl") << true << 0 << QStringLiteral("Ctrl SC+P SC+V SC+K SC+E") << 0;
        QTest::newRow("without ctrl held") << true << 0 << QStringLiteral("Ctrl P V K E") << 0;
        QTest::newRow("no ctrl press first") << true << 0 << QStringLiteral("C+P C+V C+K C+E") << 0;
        QTest::newRow("extra letter") << true << 0 << QStringLiteral("Ctrl C+X C+P C+V C+K C+E") << 0;
        QTest::newRow("extra digit") << true << 0 << QStringLiteral("Ctrl C+1 C+P C+V C+K C+E") << 0;
        // After a miss, a fresh Ctrl press starts the sequence over, and it opens once.
        QTest::newRow("fresh ctrl after a miss")
            << true << 0 << QStringLiteral("Ctrl C+X C+P C+V C+K C+E Ctrl C+P C+V C+K C+E") << 1;
        // With Ctrl still held, a second full run of the letters opens it again.
        QTest::newRow("twice with ctrl held")
            << true << 0 << QStringLiteral("Ctrl C+P C+V C+K C+E C+P C+V C+K C+E") << 2;
    }

    void keySequence()
    {
        QFETCH(bool, online);
        QFETCH(int, lock);
        QFETCH(QString, keys);
        QFETCH(int, opened);
        openWindow();
        if (online) {
            // The lock type is set on the unit, and the connect reads it into the device.
            m_emu->setLockType(quint8(lock));
            connectUnit();
            QCOMPARE(device()->lockType(), lock);
        }
        int runs = 0;
        // Replaces the dialog with a counter; the page must pass itself as the parent.
        page()->setLogoDialogRunner([&](QWidget *parent) {
            QCOMPARE(parent, static_cast<QWidget *>(page()));
            ++runs;
        });
        // The events go to the page directly, not through focus.
        typeKeys(page(), keys);
        QCOMPARE(runs, opened);
    }

    // ---- message dialog --------------------------------------------------

    void messageDialogIcons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("icon");
        // Types 0 to 3 have icons; 4 and −1 have none.
        QTest::newRow("info") << 0 << QStringLiteral(":/forms/images/msgInfo.png");
        QTest::newRow("ok") << 1 << QStringLiteral(":/forms/images/msgOK.png");
        QTest::newRow("alert") << 2 << QStringLiteral(":/forms/images/msgAlert.png");
        QTest::newRow("error") << 3 << QStringLiteral(":/forms/images/msgError.png");
        QTest::newRow("out of range") << 4 << QString();
        QTest::newRow("negative") << -1 << QString();
    }

    // Each type paints its icon at (10, 30) over the dialog's background.
    void messageDialogIcons()
    {
        QFETCH(int, type);
        QFETCH(QString, icon);
        QWidget host;
        QVERIFY(CStartUp::loadStyleSheet(&host));

        // A dialog of type 99, out of range, paints the background with no icon and serves as the
        // base.
        CDialogMessage plain(&host);
        plain.setType(99);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        // Converted to RGB32, so pixels compare without alpha.
        const QImage base = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);

        CDialogMessage dialog(&host);
        dialog.setType(type);
        dialog.setText(QStringLiteral("Text"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // 400 by 200, the dialog's fixed size.
        QCOMPARE(shot.size(), QSize(400, 200));

        const QRect iconRect(CDialogMessage::IconX, CDialogMessage::IconY, 100, 100);
        // The expected icon area is the base's, with the icon drawn over it at (0, 0) so the
        // icon's alpha blends onto the background.
        QImage expected = base.copy(iconRect);
        if (!icon.isEmpty()) {
            const QImage art(icon);
            QCOMPARE(art.size(), QSize(100, 100));
            QPainter p(&expected);
            p.drawImage(0, 0, art);
        }
        const QImage got = shot.copy(iconRect);
        // Counts pixels off by more than 3 in any channel; there must be none.
        int mismatches = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (!closeTo(got.pixel(x, y), expected.pixel(x, y)))
                    ++mismatches;
        QCOMPARE(mismatches, 0);
        // An exact match with the base occurs only when no icon is drawn.
        QCOMPARE(got == base.copy(iconRect), icon.isEmpty());
    }

    void messageDialogForm()
    {
        QWidget host;
        CStartUp::loadStyleSheet(&host);
        CDialogMessage dialog(&host);
        // A new dialog starts as the Info type at the fixed 400 by 200.
        QCOMPARE(dialog.type(), int(MessageType::Info));
        QCOMPARE(dialog.size(), QSize(400, 200));
        QCOMPARE(dialog.minimumSize(), QSize(400, 200));
        QCOMPARE(dialog.maximumSize(), QSize(400, 200));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOk"));
        auto *close = dialog.findChild<QPushButton *>(QStringLiteral("btnClose"));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("lblText"));
        // The form's children are found by object name.
        QVERIFY(ok && close && label);
        QCOMPARE(close->text(), QStringLiteral("Close"));
        QCOMPARE(label->geometry(), QRect(140, 30, 191, 111));
        // No word wrap and top alignment, so the two-line text keeps its break.
        QVERIFY(!label->wordWrap());
        QVERIFY(label->alignment() & Qt::AlignTop);
        dialog.setText(QStringLiteral("two\nlines"));
        QCOMPARE(label->text(), QStringLiteral("two\nlines"));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The Ok button stays hidden; only Close shows.
        QVERIFY(!ok->isVisible());
        QVERIFY(close->isVisible());
        dialog.hide();
    }

    void messageDialogEnds_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close button") << false;
        QTest::newRow("escape") << true;
    }

    void messageDialogEnds()
    {
        QFETCH(bool, escape);
        QWidget host;
        CDialogMessage dialog(&host);
        auto *close = dialog.findChild<QPushButton *>(QStringLiteral("btnClose"));
        QVERIFY(close);
        // Queued to run inside exec's loop: Escape, or a click on Close.
        QTimer::singleShot(0, &dialog, [&]() {
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(close, Qt::LeftButton);
        });
        // Ends exec with 42 after the timeout. exec must return Rejected instead, so Escape or
        // Close has to end it first.
        QTimer::singleShot(Timeout, &dialog, [&]() { dialog.done(42); });
        // 42 here would mean neither Escape nor Close ended the dialog.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN creates the application object and runs each private slot of TestUi in turn.
QTEST_MAIN(TestUi)
#include "tst_ui.moc"
