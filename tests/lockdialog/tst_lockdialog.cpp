// The lock dialog: its form and states, the bytes it makes of the typed
// texts, what it sends and when, and that it leaves no password behind.
// Offscreen; the online cases run the application's main window against
// the unit emulator on a pseudo-terminal and open the dialog with LOCK.
//
// Nothing here prints a password: bytes are compared with QVERIFY2 and a
// message that names the case, never the bytes.
#include "CDialogLock.h"
#include "CLocalDevice.h"
#include "CMainWindow.h"
#include "CStartUp.h"
#include "CAudioCurve.h"
#include "CCoordinateCalculator.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetGraph.h"
#include "CWidgetOutChannel.h"
#include "CWidgetStatus.h"
#include "CommandCode.h"
#include "LiveSystem.h"
#include "ModalWatcher.h"
#include "ProgramBytes.h"
#include "Resources.h"
#include "TestFiles.h"
#include "TypedKeys.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace CC = CommandCode;

namespace {

constexpr int UnitPort = 4;
constexpr int Timeout = LiveSystem::Timeout;

IDEVICE *device() { return LiveSystem::device(); }
CLocalDevice *image() { return LiveSystem::image(); }

const char *const kRadios[5] = {nullptr, "rBtnChangesOnly", "rBtnChangesAndView",
                                "rBtnChangesAndMutes", "rBtnEverthing"};

template <typename T> T *part(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QLineEdit *field(QWidget *dialog, int n)
{
    return part<QLineEdit>(dialog, n == 1 ? "edtPasswd1" : "edtPasswd2");
}

QByteArray bytesOf(const char *four) { return QByteArray(four, 4); }

// The Lock request the unit received, as type byte and four password bytes.
QList<QByteArray> lockRequests(const CUnitEmulator &emu)
{
    QList<QByteArray> out;
    for (const CUnitEmulator::Request &r : emu.requests())
        if (r.cmd == CC::Lock)
            out.append(r.data);
    return out;
}

// Runs a script once on the lock dialog when it is the active modal window.
class LockScript : public QObject
{
public:
    std::function<void(CDialogLock *)> script;
    bool ran = false;

    LockScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() { poll(); });
        m_timer.start();
    }

private:
    void poll()
    {
        auto *dialog = dynamic_cast<CDialogLock *>(QApplication::activeModalWidget());
        if (ran || !dialog || !dialog->isVisible())
            return;
        ran = true;
        script(dialog);
    }

    QTimer m_timer;
};

// A parameter image that keeps what setLockType was handed.
struct WatchingDevice : CLocalDevice
{
    int calls = 0;
    int type = -1;
    const char *pointer = nullptr;
    char bytes[4] = {};

    void setLockType(int t, const char *password) override
    {
        ++calls;
        type = t;
        pointer = password;
        if (password)
            std::memcpy(bytes, password, 4);
        CLocalDevice::setLockType(t, password);
    }
};

// Key presses and releases as a keyboard sends them, one per character,
// so that also letters beyond ASCII arrive as typed text.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    for (const QChar c : text) {
        const int key = c.unicode() <= 0xFF ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
    }
}

// Clicks a radio button on its indicator, where a click counts.
void clickRadio(QWidget *dialog, const QString &name)
{
    QRadioButton *r = dialog->findChild<QRadioButton *>(name);
    QVERIFY(r);
    QTest::mouseClick(r, Qt::LeftButton, Qt::NoModifier, QPoint(8, r->height() / 2));
}

} // namespace

class TestLockDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveSystem> m_sys;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<ModalWatcher> m_modals;
    // A lock of an earlier row went unanswered: the protocol keeps that
    // for the process, so every lock reply since may be a late answer and
    // the unit's state is read back after it.
    bool m_lockUnanswered = false;

    CWidgetButtons *toolbar() const { return m_window->widget->widgetButtons; }
    QString statusText() const { return toolbar()->widgetStatus->text(); }
    QTemporaryDir m_dir;

    CWidgetOutChannel *shownPanel() const
    {
        for (CWidgetOutChannel *p : m_window->findChildren<CWidgetOutChannel *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }

    // Output 1's curve as the graph draws it, at a few frequencies.
    QList<double> curveLevels() const
    {
        auto *graph = m_window->findChild<CWidgetGraph *>();
        QList<double> out;
        for (double hz : {30.0, 100.0, 400.0, 1000.0, 3000.0, 12000.0})
            out.append(graph->curve(0)->m_pCalculator->responseAt(hz));
        return out;
    }

    bool curveShown() const { return m_window->findChild<CWidgetGraph *>()->curve(0)->isVisible(); }

    // Output 1's gain box and the band table, as the user reads them: the
    // text, and whether the box is drawn readable.
    QString gainBox() const
    {
        CWidgetOutChannel *panel = shownPanel();
        if (!panel)
            return QStringLiteral("no panel");
        const bool dim = panel->spbxOutGain->styleSheet().contains(QLatin1String("90,90,90"));
        return panel->spbxOutGain->text() + (dim ? QStringLiteral(" (hidden)") : QString());
    }
    QString bandGain() const { return shownPanel()->EQTable->item(0, 3)->text(); }

    void openWindowOnline()
    {
        m_window = LiveSystem::shownMainWindow();
        QVERIFY(m_window);
        QVERIFY(m_sys->connectUnit());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
    }

    // Clicks LOCK, lets the script work the dialog, and waits until the
    // dialog is gone and any lock job has ended.
    void runLockButton(const std::function<void(CDialogLock *)> &script)
    {
        LockScript runner;
        runner.script = script;
        QVERIFY(toolbar()->btnLock->isEnabled());
        QTest::mouseClick(toolbar()->btnLock, Qt::LeftButton);
        QVERIFY(runner.ran);
        QVERIFY(!m_window->findChild<CDialogLock *>());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        initResources();
        CStartUp::setUpApplication();
        m_sys = std::make_unique<LiveSystem>(UnitPort);
        QVERIFY(m_sys->emu.isValid());
    }

    void cleanupTestCase()
    {
        m_sys.reset();
    }

    void init()
    {
        m_modals = std::make_unique<ModalWatcher>();
    }

    void cleanup()
    {
        m_sys->emu.setReleaseOn(CUnitEmulator::Match());
        m_sys->reset();
        m_window.reset();
        m_modals.reset();
    }

    // ---- the mapping of typed text to the unit's four bytes -------------

    void passwordBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("four") << QStringLiteral("wXy9") << bytesOf("wXy9");
        QTest::newRow("short padded with blanks") << QStringLiteral("ab") << bytesOf("ab  ");
        QTest::newRow("empty is four blanks") << QString() << bytesOf("    ");
        QTest::newRow("only the first four") << QStringLiteral("abcdef") << bytesOf("abcd");
        QTest::newRow("0x7f stays") << QStringLiteral("a\x7f") << bytesOf("a\x7f  ");
        QTest::newRow("control character") << QStringLiteral("a\tb") << bytesOf("a b ");
        QTest::newRow("Latin-1 above 0x7f") << QString::fromUtf8("\xc3\xa9x") << bytesOf(" x  ");
        QTest::newRow("outside Latin-1") << QString::fromUtf8("\xe2\x82\xac") << bytesOf("?   ");
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xf0\x9f\x8e\xb5z") << bytesOf("?z  ");
    }

    void passwordBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        char out[4];
        std::memset(out, 0x55, sizeof out);
        CDialogLock::passwordBytes(text, out);
        QVERIFY2(QByteArray(out, 4) == bytes, "bytes differ from the mapping");
    }

    // ---- form and states -------------------------------------------------

    void form()
    {
        CDialogLock dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Lock/Unlock"));
        QWidget *root = part<QWidget>(&dialog, "WidgetLock");
        QVERIFY(root);
        QCOMPARE(root->parentWidget(), &dialog);
        QCOMPARE(root->size(), QSize(400, 300));
        QVERIFY(dialog.layout() && dialog.layout()->indexOf(root) == 0);
        QCOMPARE(part<QPushButton>(&dialog, "btnOk")->text(), QStringLiteral("Ok"));
        QCOMPARE(part<QPushButton>(&dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(part<QGroupBox>(&dialog, "gbxLockType")->title(), QStringLiteral("Lock Type"));
        const char *const labels[5] = {nullptr, "Changes Only", "Changes And View",
                                       "Changes And Mutes", "Everthing"};
        for (int t = 1; t <= 4; ++t) {
            QRadioButton *r = part<QRadioButton>(&dialog, kRadios[t]);
            QVERIFY(r);
            QCOMPARE(r->text(), QLatin1String(labels[t]));
            QCOMPARE(r->parentWidget(), part<QGroupBox>(&dialog, "gbxLockType"));
        }
        QCOMPARE(part<QLabel>(&dialog, "lblPasswd1")->text(), QStringLiteral("Enter Password:"));
        QCOMPARE(part<QLabel>(&dialog, "lblPasswd2")->text(), QStringLiteral("Enter Again:"));
        for (int n = 1; n <= 2; ++n) {
            QCOMPARE(field(&dialog, n)->maxLength(), 4);
            QCOMPARE(field(&dialog, n)->echoMode(), QLineEdit::Password);
            QVERIFY(field(&dialog, n)->text().isEmpty());
        }
        // A device observer while it lives: notifications reach it.
        QSignalSpy heard(&dialog, &CDialogLock::notifyRefresh);
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(heard.count(), 1);
    }

    void opening_data()
    {
        QTest::addColumn<int>("lock");
        QTest::addColumn<bool>("groupEnabled");
        QTest::addColumn<bool>("secondRow");
        QTest::addColumn<QString>("checked");

        QTest::newRow("unlocked") << 0 << true << true << "rBtnChangesOnly";
        QTest::newRow("changes only") << 1 << false << false << "rBtnChangesOnly";
        QTest::newRow("changes and view") << 2 << false << false << "rBtnChangesAndView";
        QTest::newRow("changes and mutes") << 3 << false << false << "rBtnChangesAndMutes";
        QTest::newRow("everything") << 4 << false << false << "rBtnEverthing";
    }

    void opening()
    {
        QFETCH(int, lock);
        QFETCH(bool, groupEnabled);
        QFETCH(bool, secondRow);
        QFETCH(QString, checked);

        image()->setLockType(lock, nullptr);
        CDialogLock dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(part<QGroupBox>(&dialog, "gbxLockType")->isEnabled(), groupEnabled);
        QCOMPARE(part<QLabel>(&dialog, "lblPasswd2")->isVisible(), secondRow);
        QCOMPARE(field(&dialog, 2)->isVisible(), secondRow);
        QVERIFY(part<QLabel>(&dialog, "lblPasswd1")->isVisible());
        QVERIFY(field(&dialog, 1)->isVisible());
        for (int t = 1; t <= 4; ++t)
            QCOMPARE(part<QRadioButton>(&dialog, kRadios[t])->isChecked(),
                     checked == QLatin1String(kRadios[t]));
        QCOMPARE(dialog.selectedType(), 1);
    }

    // A notification while the dialog is open: unlocked it keeps the
    // user's choice and texts; a lock that arrives shows the locked state.
    void notificationsWhileOpen()
    {
        CDialogLock dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickRadio(&dialog, QStringLiteral("rBtnEverthing"));
        type(field(&dialog, 1), QStringLiteral("ab"));
        type(field(&dialog, 2), QStringLiteral("a"));

        device()->setOutGain(0, 40);
        device()->notifyRefresh(CC::RefreshAll, 0, 0);
        QVERIFY(part<QRadioButton>(&dialog, "rBtnEverthing")->isChecked());
        QCOMPARE(dialog.selectedType(), 4);
        QVERIFY(field(&dialog, 1)->text() == QLatin1String("ab"));
        QVERIFY(field(&dialog, 2)->text() == QLatin1String("a"));
        QVERIFY(part<QGroupBox>(&dialog, "gbxLockType")->isEnabled());

        image()->setLockType(3, nullptr);
        QVERIFY(!part<QGroupBox>(&dialog, "gbxLockType")->isEnabled());
        QVERIFY(part<QRadioButton>(&dialog, "rBtnChangesAndMutes")->isChecked());
        QVERIFY(!field(&dialog, 2)->isVisible());
        QCOMPARE(dialog.selectedType(), 4);   // only a click chooses
    }

    void fifthCharacterIsRefused()
    {
        CDialogLock dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int n = 1; n <= 2; ++n) {
            QLineEdit *edit = field(&dialog, n);
            type(edit, QStringLiteral("abcde"));
            QCOMPARE(edit->text().size(), 4);
            QVERIFY(edit->text() == QLatin1String("abcd"));
            // Masked on screen.
            QVERIFY(!edit->displayText().contains(QLatin1Char('a')));
        }
    }

    // ---- closing ---------------------------------------------------------

    void closing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("staysOpen");

        QTest::newRow("ok") << "ok" << "k9" << true << false;
        QTest::newRow("ok with entries that differ") << "ok" << "k8" << false << true;
        QTest::newRow("cancel") << "cancel" << "k9" << false << false;
        QTest::newRow("escape") << "escape" << "k9" << false << false;
        QTest::newRow("close box") << "close" << "k9" << false << false;
    }

    // Online, so that anything sent reaches the unit. Whatever closes the
    // dialog empties both fields; entries that differ keep it open as typed.
    void closing()
    {
        QFETCH(QString, way);
        QFETCH(QString, second);
        QFETCH(bool, sends);
        QFETCH(bool, staysOpen);

        QVERIFY(m_sys->connectUnit());
        m_sys->emu.clearLog();
        CDialogLock dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        type(field(&dialog, 1), QStringLiteral("k9"));
        type(field(&dialog, 2), second);

        if (way == QLatin1String("ok"))
            QTest::mouseClick(part<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
        else if (way == QLatin1String("cancel"))
            QTest::mouseClick(part<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
        else if (way == QLatin1String("escape"))
            QTest::keyClick(field(&dialog, 2), Qt::Key_Escape);
        else
            dialog.close();

        QCOMPARE(dialog.isVisible(), staysOpen);
        if (staysOpen) {
            QVERIFY(finished.isEmpty());
            QVERIFY(field(&dialog, 1)->text() == QLatin1String("k9"));
            QVERIFY(field(&dialog, 2)->text() == second);
        } else {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
            QVERIFY(field(&dialog, 1)->text().isEmpty());
            QVERIFY(field(&dialog, 2)->text().isEmpty());
            QVERIFY(!field(&dialog, 1)->isUndoAvailable());
        }
        if (sends)
            QVERIFY(m_sys->emu.waitForRequests(1, Timeout, CC::Lock));
        QTRY_VERIFY_WITH_TIMEOUT(device()->isLevelPollEnabled(), Timeout);
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        QCOMPARE(int(lockRequests(m_sys->emu).size()), sends ? 1 : 0);
    }

    // The two byte arrays are gone once setLockType has returned.
    void bytesWipedAfterRequest_data()
    {
        QTest::addColumn<int>("lock");
        QTest::newRow("locking") << 0;
        QTest::newRow("unlocking") << 2;
    }

    void bytesWipedAfterRequest()
    {
        QFETCH(int, lock);
        WatchingDevice watching;
        watching.setLockType(lock, nullptr);
        watching.calls = 0;
        // In place of the application's device for this test, also when a
        // check fails early.
        struct Swap
        {
            IDEVICE *real;
            explicit Swap(IDEVICE *d) : real(g_pSystem->m_pDevice) { g_pSystem->m_pDevice = d; }
            ~Swap() { g_pSystem->m_pDevice = real; }
        } swap(&watching);
        {
            CDialogLock dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            type(field(&dialog, 1), QStringLiteral("Zq"));
            if (lock == 0)
                type(field(&dialog, 2), QStringLiteral("Zq"));
            QTest::mouseClick(part<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);

            QCOMPARE(watching.calls, 1);
            QCOMPARE(watching.type, lock == 0 ? 1 : 0);
            QVERIFY2(QByteArray(watching.bytes, 4) == bytesOf("Zq  "), "the request's bytes");
            // The buffer handed over belongs to the dialog, which still exists.
            QVERIFY(watching.pointer);
            QVERIFY2(QByteArray(watching.pointer, 4) == QByteArray(4, '\0'),
                     "the dialog kept the password bytes");
            QVERIFY(!dialog.isVisible());
        }
    }

    // ---- through LOCK, against the unit ----------------------------------

    void lockOnline_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("answerLost");   // every answer to the lock lost
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("stateLate");    // the connect's first state answer comes late

        const QString ok = QStringLiteral("Lock Device Successful!");
        const QString failed = QStringLiteral("Lock Device Failed!");
        QTest::newRow("changes only, two characters")
            << QStringList() << "ab" << "ab" << false << false << 1 << bytesOf("ab  ") << ok << false;
        QTest::newRow("everything, then changes and view")
            << QStringList{"rBtnEverthing", "rBtnChangesAndView"} << "wxyz" << "wxyz" << false
            << false << 2 << bytesOf("wxyz") << ok << false;
        QTest::newRow("typed blank against missing character")
            << QStringList{"rBtnChangesAndMutes"} << "a " << "a" << false << false << 3
            << bytesOf("a   ") << ok << false;
        QTest::newRow("accented letter against blank")
            << QStringList{"rBtnEverthing"} << QString::fromUtf8("\xc3\xa9") + "1" << " 1" << false
            << false << 4 << bytesOf(" 1  ") << ok << false;
        QTest::newRow("empty fields")
            << QStringList() << "" << "" << false << false << 1 << bytesOf("    ") << ok << false;
        QTest::newRow("refused by the unit")
            << QStringList{"rBtnChangesAndView"} << "ab" << "ab" << true << false << 2
            << bytesOf("ab  ") << failed << false;
        // The unit's lock type, read back, decides.
        QTest::newRow("everything, answer lost")
            << QStringList{"rBtnEverthing"} << "ab" << "ab" << false << true << 4
            << bytesOf("ab  ") << ok << false;
        QTest::newRow("refused by the unit, answer lost")
            << QStringList{"rBtnEverthing"} << "ab" << "ab" << true << true << 4
            << bytesOf("ab  ") << failed << false;
        // The connect's first state answer comes late, with the lock's
        // state read back: the unit's lock type before the lock.
        QTest::newRow("everything, answer lost, the connect's state answer late")
            << QStringList{"rBtnEverthing"} << "ab" << "ab" << false << true << 4
            << bytesOf("ab  ") << ok << true;
    }

    void lockOnline()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, refused);
        QFETCH(bool, answerLost);
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, status);
        QFETCH(bool, stateLate);

        if (stateLate)
            m_sys->emu.injectFault(CUnitEmulator::Fault::Held, 1, CUnitEmulator::command(CC::GetState));
        openWindowOnline();
        if (stateLate) {
            // The connect's first state answer, held back, goes out with
            // the next state request: the lock's read-back.
            QCOMPARE(m_sys->emu.heldReplies(), 1);
            m_sys->emu.setReleaseOn(CUnitEmulator::command(CC::GetState));
        }
        const bool lockInDoubt = m_lockUnanswered;
        m_lockUnanswered = m_lockUnanswered || answerLost;
        m_sys->emu.setRefuseLock(refused);
        if (answerLost)
            m_sys->emu.injectFault(CUnitEmulator::Fault::Drop, 100000, CUnitEmulator::command(CC::Lock));
        m_sys->emu.clearLog();
        bool typedAsMeant = false;
        runLockButton([&](CDialogLock *dialog) {
            for (const QString &name : clicks)
                clickRadio(dialog, name);
            ::type(field(dialog, 1), first);
            ::type(field(dialog, 2), second);
            typedAsMeant = field(dialog, 1)->text() == first && field(dialog, 2)->text() == second;
            QTest::mouseClick(part<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
        QVERIFY(typedAsMeant);

        const QList<QByteArray> sent = lockRequests(m_sys->emu);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.size() > 1, answerLost);   // tried again, always the same request
        QVERIFY(sent.count(sent.first()) == sent.size());
        QCOMPARE(int(quint8(sent.first().at(0))), type);
        QVERIFY2(sent.first().mid(1) == bytes, "the unit received other password bytes");
        QCOMPARE(m_sys->emu.heldReplies(), 0);
        QCOMPARE(statusText(), status);
        // Unanswered, or the reply perhaps an earlier lock's late answer:
        // the unit was asked for its lock type.
        QCOMPARE(m_sys->emu.requestCount(CC::GetState) > 0, answerLost || lockInDoubt);
        const int held = refused ? 0 : type;
        QCOMPARE(int(m_sys->emu.lockType()), held);
        // The window follows what the unit holds.
        QCOMPARE(device()->lockType(), held);
        QCOMPARE(toolbar()->btnProg->isEnabled(), held == 0);
        auto *panel = m_window->findChild<CWidgetOutChannel *>();
        QVERIFY(panel);
        QCOMPARE(panel->spbxOutGain->isEnabled(), held == 0);
        QCOMPARE(gainBox().endsWith(QLatin1String(" (hidden)")), LockType::hidesValues(held));
        QCOMPARE(curveShown(), !LockType::hidesValues(held));
    }

    void unlockOnline_data()
    {
        QTest::addColumn<int>("lock");
        QTest::addColumn<QByteArray>("unitPassword");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unlocks");
        QTest::addColumn<bool>("answerLost");   // every answer to the unlock lost

        QTest::newRow("right password") << 3 << bytesOf("pq7 ") << "pq7" << bytesOf("pq7 ") << true
                                        << false;
        QTest::newRow("wrong password") << 2 << bytesOf("pq7 ") << "pq8" << bytesOf("pq8 ") << false
                                        << false;
        QTest::newRow("empty field") << 4 << bytesOf("    ") << "" << bytesOf("    ") << true
                                     << false;
        QTest::newRow("empty field, wrong") << 1 << bytesOf("pq7 ") << "" << bytesOf("    ")
                                            << false << false;
        QTest::newRow("right password, answer lost") << 4 << bytesOf("pq7 ") << "pq7"
                                                     << bytesOf("pq7 ") << true << true;
        QTest::newRow("wrong password, answer lost") << 4 << bytesOf("pq7 ") << "pq8"
                                                     << bytesOf("pq8 ") << false << true;
    }

    // Locked: only the first row shows, and it alone is sent, with type 0.
    void unlockOnline()
    {
        QFETCH(int, lock);
        QFETCH(QByteArray, unitPassword);
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unlocks);
        QFETCH(bool, answerLost);

        m_sys->emu.setLock(quint8(lock), unitPassword);
        m_sys->emu.setCheckPassword(true);
        openWindowOnline();
        QCOMPARE(device()->lockType(), lock);
        const bool lockInDoubt = m_lockUnanswered;
        m_lockUnanswered = m_lockUnanswered || answerLost;
        if (answerLost)
            m_sys->emu.injectFault(CUnitEmulator::Fault::Drop, 100000, CUnitEmulator::command(CC::Lock));
        m_sys->emu.clearLog();

        bool lockedView = false;
        runLockButton([&](CDialogLock *dialog) {
            lockedView = !part<QGroupBox>(dialog, "gbxLockType")->isEnabled()
                         && part<QRadioButton>(dialog, kRadios[lock])->isChecked()
                         && !field(dialog, 2)->isVisible() && field(dialog, 1)->isVisible();
            ::type(field(dialog, 1), typed);
            // The hidden second field plays no part.
            field(dialog, 2)->setText(QStringLiteral("zz"));
            QTest::mouseClick(part<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
        QVERIFY(lockedView);

        const QList<QByteArray> sent = lockRequests(m_sys->emu);
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.size() > 1, answerLost);   // tried again, always the same request
        QVERIFY(sent.count(sent.first()) == sent.size());
        QCOMPARE(int(quint8(sent.first().at(0))), 0);
        QVERIFY2(sent.first().mid(1) == bytes, "the unit received other password bytes");
        QCOMPARE(statusText(), unlocks ? QStringLiteral("Unlock Device Successful!")
                                       : QStringLiteral("Unlock Device Failed!"));
        // Unanswered, or the reply perhaps an earlier lock's late answer.
        QCOMPARE(m_sys->emu.requestCount(CC::GetState) > 0, answerLost || lockInDoubt);
        const int held = unlocks ? 0 : lock;
        QCOMPARE(int(m_sys->emu.lockType()), held);
        QCOMPARE(device()->lockType(), held);
        QCOMPARE(toolbar()->btnProg->isEnabled(), held == 0);
    }

    void typedAtOnce_data()
    {
        QTest::addColumn<QString>("lockKeys");
        QTest::addColumn<QString>("unlockKeys");
        QTest::addColumn<bool>("locks");   // a Lock request with type 1 went out

        QTest::newRow("Enter in the second field") << "Pw12\tPw12\n" << "Pw12\n" << true;
        QTest::newRow("Tab on to Ok, Space") << "Pw12\tPw12\t " << "Pw12\t " << true;
        QTest::newRow("Tab past Ok to Cancel, Space") << "Pw12\tPw12\t\t " << QString() << false;
    }

    // Typed with no click, as a user does: the cursor starts in the first
    // password field, Tab goes on to the second and then to Ok and Cancel,
    // and Enter in a field is Ok. The unit, checking passwords, is locked
    // and unlocked again with what was typed.
    void typedAtOnce()
    {
        QFETCH(QString, lockKeys);
        QFETCH(QString, unlockKeys);
        QFETCH(bool, locks);

        m_sys->emu.setCheckPassword(true);
        openWindowOnline();
        m_sys->emu.clearLog();
        const auto keys = [](const QString &typed) {
            return [typed](CDialogLock *dialog) {
                if (QTest::qWaitForWindowActive(dialog))
                    typeKeys(dialog->windowHandle(), typed);
                // Keys that did not end the dialog: it is cancelled.
                if (dialog->isVisible())
                    dialog->reject();
            };
        };
        runLockButton(keys(lockKeys));
        const QList<QByteArray> sent = lockRequests(m_sys->emu);
        if (!locks) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(device()->lockType(), 0);
            return;
        }
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(int(quint8(sent.first().at(0))), 1);
        QVERIFY2(sent.first().mid(1) == QByteArray("Pw12"), "the unit was locked with other bytes");
        QCOMPARE(statusText(), QStringLiteral("Lock Device Successful!"));
        QCOMPARE(int(m_sys->emu.lockType()), 1);

        runLockButton(keys(unlockKeys));
        const QList<QByteArray> both = lockRequests(m_sys->emu);
        QCOMPARE(int(both.size()), 2);
        QCOMPARE(int(quint8(both.last().at(0))), 0);
        QVERIFY2(both.last().mid(1) == QByteArray("Pw12"), "the unlock carried other bytes");
        QCOMPARE(statusText(), QStringLiteral("Unlock Device Successful!"));
        QCOMPARE(device()->lockType(), 0);
        QCOMPARE(int(m_sys->emu.lockType()), 0);
    }

    void hiddenValuesStayWithUnit_data()
    {
        QTest::addColumn<int>("unitLock");
        QTest::addColumn<QString>("end");        // how the connection ends
        QTest::addColumn<int>("offlineLock");    // before the connect
        QTest::addColumn<int>("lockAfter");
        QTest::addColumn<bool>("unitValues");    // the window goes on showing the unit's
        QTest::newRow("Everthing, disconnect") << 4 << "disconnect" << 0 << 0 << false;
        QTest::newRow("Everthing, unit lost") << 4 << "lost" << 1 << 1 << false;
        QTest::newRow("Everthing, disconnect, then a failed connect")
            << 4 << "disconnect fail" << 0 << 0 << false;
        QTest::newRow("Everthing, a connect that fails after the unit's state")
            << 4 << "fail-after-state" << 1 << 1 << false;
        QTest::newRow("Changes And View, disconnect") << 2 << "disconnect" << 1 << 1 << false;
        QTest::newRow("Changes And View, unit lost") << 2 << "lost" << 0 << 0 << false;
        // The failed connect never reached the unit: the lock goes to 0.
        QTest::newRow("Changes And View, disconnect, then a failed connect")
            << 2 << "disconnect fail" << 1 << 0 << false;
        QTest::newRow("Changes Only, disconnect") << 1 << "disconnect" << 0 << 1 << true;
    }

    // A unit locked at a level that hides its values leaves none of them in
    // the image once the connection ends: the boxes, the curves and File >
    // Save give the offline session's settings and lock, also after an
    // offline LOCK with any password. A lock that hides nothing keeps the
    // unit's values in view.
    void hiddenValuesStayWithUnit()
    {
        QFETCH(int, unitLock);
        QFETCH(QString, end);
        QFETCH(int, offlineLock);
        QFETCH(int, lockAfter);
        QFETCH(bool, unitValues);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        m_window = LiveSystem::shownMainWindow();
        QVERIFY(m_window);
        // Offline: output 1 at -10 dB, its band 1 at +6 dB and its own
        // high-pass, saved to a file, then locked.
        device()->setOutGain(0, 60);
        device()->setOutEQGain(0, 0, 180);
        device()->setOutHPFFreq(0, 80);
        device()->setInGain(1, 50);
        QCOMPARE(gainBox(), QStringLiteral("-10.0 dB"));
        const QList<double> offlineCurve = curveLevels();
        const QString before = m_dir.filePath(QStringLiteral("before %1.pro").arg(tag));
        toolbar()->writeProgramFile(before);
        const QByteArray offline = readFile(before);
        QCOMPARE(offline.size(), 416);
        device()->setLockType(offlineLock, "ok12");

        // The unit's live settings: output 1 at -23.5 dB, band 1 at -6 dB.
        CLocalDevice unit;
        unit.setOutGain(0, 33);
        unit.setOutEQGain(0, 0, 60);
        unit.setOutHPFFreq(0, 150);
        unit.setInGain(1, 70);
        unit.storeProg(0, "Installer       ");
        const QByteArray unitLive = imageRecord(unit, 0);
        m_sys->emu.setProgram(0, recordFrom(unitLive));
        m_sys->emu.setLock(quint8(unitLock), QByteArray("pw99"));
        m_sys->emu.setCheckPassword(true);

        QList<double> unitCurve;
        if (end == QLatin1String("fail-after-state")) {
            // The state comes, the live program does not.
            m_sys->emu.injectFault(CUnitEmulator::Fault::Drop, 100000,
                                   CUnitEmulator::command(CC::ReadProgBlock));
            QVERIFY(!m_sys->connectUnit());
            QCOMPARE(statusText(), QStringLiteral("Device Connect Failed!"));
            m_sys->emu.clearFaults();
        } else {
            QVERIFY(m_sys->connectUnit());
            QCOMPARE(device()->lockType(), unitLock);
            QCOMPARE(gainBox(), LockType::hidesValues(unitLock) ? QStringLiteral("-23.5 dB (hidden)")
                                                                 : QStringLiteral("-23.5 dB"));
            QCOMPARE(curveShown(), !LockType::hidesValues(unitLock));
            unitCurve = curveLevels();
            QVERIFY(unitCurve != offlineCurve);
            if (end == QLatin1String("lost")) {
                // Switched off: the level requests go unanswered.
                m_sys->emu.setAnswering(false);
                for (int i = 0; i < CRemoteDevice::LostAfterUnanswered; ++i) {
                    device()->requestLevels();
                    LiveSystem::settle();
                }
                QCOMPARE(statusText(), QStringLiteral("Device Connection Lost!"));
                m_sys->emu.setAnswering(true);
            } else {
                QVERIFY(m_sys->disconnectUnit());
            }
            if (end.endsWith(QLatin1String("fail"))) {
                m_sys->emu.setAnswering(false);
                QVERIFY(!m_sys->connectUnit());
                QCOMPARE(statusText(), QStringLiteral("Device Connect Failed!"));
                m_sys->emu.setAnswering(true);
            }
        }
        QVERIFY(!device()->isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBusy(), Timeout);

        const QString gain = unitValues ? QStringLiteral("-23.5 dB") : QStringLiteral("-10.0 dB");
        const QString band = unitValues ? QStringLiteral("-6 dB") : QStringLiteral("6 dB");
        const QList<double> curve = unitValues ? unitCurve : offlineCurve;
        QCOMPARE(device()->lockType(), lockAfter);
        QCOMPARE(gainBox(), LockType::hidesValues(lockAfter) ? gain + QStringLiteral(" (hidden)") : gain);
        QCOMPARE(bandGain(), LockType::hidesValues(lockAfter) ? QStringLiteral("-") : band);
        QCOMPARE(curveShown(), !LockType::hidesValues(lockAfter));
        QCOMPARE(curveLevels(), curve);

        // Offline, LOCK with a password the unit never had unlocks the image.
        m_sys->emu.clearLog();
        if (device()->lockType() > 0) {
            runLockButton([](CDialogLock *dialog) {
                ::type(field(dialog, 1), QStringLiteral("zzzz"));
                QTest::mouseClick(part<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
            });
        }
        QCOMPARE(device()->lockType(), 0);
        QCOMPARE(gainBox(), gain);
        QCOMPARE(bandGain(), band);
        QCOMPARE(device()->inGain(1), unitValues ? 70 : 50);
        QVERIFY(curveShown());
        QCOMPARE(curveLevels(), curve);

        const QString after = m_dir.filePath(QStringLiteral("after %1.pro").arg(tag));
        toolbar()->writeProgramFile(after);
        const QByteArray saved = readFile(after);
        QCOMPARE(saved.size(), 416);
        if (unitValues)
            QVERIFY(saved == unitLive);
        else
            QVERIFY2(saved == offline, "the file holds other settings than the offline session's");
        QCOMPARE(m_sys->emu.requestCount(), 0);
    }

    // Offline the image takes the request alone; nothing goes to the line.
    void lockOffline()
    {
        m_window = LiveSystem::shownMainWindow();
        QVERIFY(m_window);
        m_sys->emu.clearLog();
        runLockButton([](CDialogLock *dialog) {
            clickRadio(dialog, QStringLiteral("rBtnChangesAndMutes"));
            ::type(field(dialog, 1), QStringLiteral("ab"));
            ::type(field(dialog, 2), QStringLiteral("ab"));
            QTest::mouseClick(part<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
        QCOMPARE(device()->lockType(), 3);
        QVERIFY(!toolbar()->btnProg->isEnabled());
        runLockButton([](CDialogLock *dialog) {
            QTest::mouseClick(part<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
        QCOMPARE(device()->lockType(), 0);
        QCOMPARE(m_sys->emu.requestCount(), 0);
    }
};

QTEST_MAIN(TestLockDialog)
#include "tst_lockdialog.moc"
