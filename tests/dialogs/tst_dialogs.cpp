// The toolbar's dialogs, offscreen: the program-name and logo dialogs with
// their text fields, the channel-copy dialog, and the program manager on
// the local image (files in a temporary folder) and against the unit
// emulator on a pseudo-terminal as COM3.
#include "CDialogChCopy.h"
#include "CDialogInput.h"
#include "CDialogLogo.h"
#include "CDialogMessage.h"
#include "CDialogProg.h"
#include "CFileDialogs.h"
#include "CWidgetOutChannel.h"
#include "CLocalDevice.h"
#include "CMainWindow.h"
#include "CRemoteDevice.h"
#include "CStartUp.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CommandCode.h"
#include "ISerialPort.h"
#include "LiveSettings.h"
#include "LiveSystem.h"
#include "ScopedWaitScale.h"
#include "ModalWatcher.h"
#include "ProgramBytes.h"
#include "Resources.h"
#include "StatusLog.h"
#include "TestFiles.h"
#include "TypedKeys.h"
#include "ValueSets.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace CC = CommandCode;

namespace {

// Runs the application's dialogs offscreen under Qt Test and checks what they hand to the device:
// the byte conversion of the name and logo fields, the program-name, logo and channel-copy forms,
// and the program manager, offline against the local image and online against the unit emulator
// that LiveSystem reaches on port UnitPort. init puts the image and the emulator into one reset
// state and installs the file-dialog answer hook; cleanup disconnects, settles and removes the
// hooks, so each slot starts offline. SwapDevice with CallLog records device calls, Modals answers
// program-name dialogs from a queue, and SaveDialogUser works the real save dialogs.
constexpr int UnitPort = 3;
// Milliseconds. The same bound serves the QTRY waits, the emulator's waitForRequests, qWaitFor and
// the fallback done() timer, and LiveSystem is built with it.
constexpr int Timeout = 30000;
// Index of the block that holds a program's 16 name bytes: unitName reads it, listBlocks pairs it
// with FlagBlock, and progOnlineFilesAll finds a name in a collection file at NameBlock * 16 bytes
// into a 416-byte record.
constexpr int NameBlock = 24;
// Index of the block whose byte InUseByte carries the in-use mark; the online checks compare that
// byte with zero or with CLocalDevice::InUseMark to tell which programs the unit holds.
constexpr int FlagBlock = 25;
// Offset inside the FlagBlock block; after an online store it is non-zero, after an online delete
// it reads 0.
constexpr int InUseByte = 4;

// The device that the checks read and drive; SwapDevice changes g_pSystem->m_pDevice, which the
// dialogs act on, while this helper is left as LiveSystem gives it.
IDEVICE *device() { return LiveSystem::device(); }
// The local image that the seeding helpers store programs into directly, bypassing the device's
// own job path.
CLocalDevice *image() { return LiveSystem::image(); }

// A run of n blanks; blanks(16) is an empty program name as the dialogs write it.
QByteArray blanks(int n) { return QByteArray(n, ' '); }
// Pads b with blanks up to n bytes: padded("Hello", 20) is "Hello" followed by 15 blanks, as the
// logo conversion writes a 5-character text.
QByteArray padded(const QByteArray &b, int n) { return b + blanks(n - int(b.size())); }
// Pads to the program-name field: name16("Bass") gives "Bass" and 12 blanks, the bytes a short
// name is stored as.
QByteArray name16(const QByteArray &b) { return padded(b, Limits::NameLength); }

// Reads a program's name through the device rather than the image, so online it shows what the
// device side currently believes, which progOpeningReadsUnitList compares before and after a lost
// rename.
QByteArray storedName(int prog)
{
    // No terminator is written or expected: the name is exactly NameLength bytes, and the
    // QByteArray below keeps all of them, trailing blanks included.
    char name[Limits::NameLength];
    device()->progName(prog, name);
    return QByteArray(name, Limits::NameLength);
}

// Stores the image's current live settings as program prog under the padded name: in
// progOfflineOperations the output gain is set to 33, program 4 stored, the gain set to 70, and
// LoadProg then brings 33 back.
void storeOffline(int prog, const QByteArray &name)
{
    // Padding first gives storeProg a full 16-byte name; a shorter buffer would leave storeProg
    // reading past the text.
    const QByteArray n = name16(name);
    image()->storeProg(prog, n.constData());
}


// The 16 name bytes of a program as the unit holds it.
QByteArray unitName(const ProgramRecord &r)
{
    // The bytes are taken as they sit in block NameBlock, blanks and any byte above 0x7F included,
    // so comparisons with name16 check the exact stored padding.
    return QByteArray(reinterpret_cast<const char *>(r.blocks[NameBlock].bytes), Limits::NameLength);
}


// Drains the protocol threads and applies every outcome they reported.
void settle() { LiveSystem::settle(4); }

// Puts a device of the test's own in the root object for the scope.
struct SwapDevice
{
    // The device that was installed before, put back by the destructor; copy and assignment are
    // deleted so only one object ever restores it.
    IDEVICE *old;
    // Swaps the root object's device at construction, so every dialog built afterwards in the
    // scope calls the recording device instead of the live one.
    explicit SwapDevice(IDEVICE *d) : old(g_pSystem->m_pDevice) { g_pSystem->m_pDevice = d; }
    ~SwapDevice() { g_pSystem->m_pDevice = old; }
    SwapDevice(const SwapDevice &) = delete;
    SwapDevice &operator=(const SwapDevice &) = delete;
};

// A local image that also records the calls whose arguments matter.
struct CallLog : CLocalDevice
{
    // One entry per RecallPreset call, as {preset, link, monoSum} in the order the dialog called;
    // progPresetOptions expects exactly one.
    QList<QList<int>> presets;
    // One (source, target) pair per copy, zero-based: clicking source Output 2 and target Output 4
    // records (1, 3).
    QList<QPair<int, int>> copies;
    // Pairs of the command code and the 20 bytes handed over, so logoOffline can check both the
    // order of logo line and product name and their padding.
    QList<QPair<int, QByteArray>> texts;

    // Records the call and then runs the image's own recall, so the image's settings change as
    // they would without the log.
    void recallPreset(int preset, int link, int monoSum) override
    {
        // Stored as a three-element list so a whole call compares against numbers("0 0 1") in one
        // QCOMPARE.
        presets.append({preset, link, monoSum});
        CLocalDevice::recallPreset(preset, link, monoSum);
    }
    // Records and forwards, so a copy through the log still changes the image's outputs;
    // chCopyIgnoresNotifications relies on this to cause a real change behind the dialog.
    void copyOutChannel(int src, int dst) override
    {
        copies.append({src, dst});
        CLocalDevice::copyOutChannel(src, dst);
    }
    // Copies exactly 20 bytes from t and does not forward, so nothing reaches the image; the
    // caller must pass a buffer of at least 20 bytes.
    void setLogoText(const char *t) override { texts.append({CC::SetLogoText, QByteArray(t, 20)}); }
    // Same as the logo line: 20 bytes recorded under SetProductName, nothing forwarded.
    void setProductName(const char *t) override { texts.append({CC::SetProductName, QByteArray(t, 20)}); }
};

// Qt Test types ASCII keys only; other letters arrive as input.
void typeText(QLineEdit *edit, const QString &text)
{
    for (QChar c : text) {
        // QChar::unicode below 0x80 is plain ASCII, which keyClick can send as a char; anything
        // above goes through insert.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, char(c.unicode()));
        else
            edit->insert(QString(c));
    }
}

// The modal watcher, and a program-name dialog gets the next prepared
// answer (cancelled when there is none).
class Modals : public ModalWatcher
{
public:
    // One prepared reply to a program-name dialog. With edit false the prefilled text is left as
    // it is, which the "rename, unchanged" row uses to accept the stored name.
    struct NameAnswer
    {
        // True clicks OK, false clicks Cancel; ignored when atOnce is set, since Enter then
        // decides.
        bool accept;
        // Clears the field and types text through typeText before the button is clicked.
        bool edit;
        QString text;
        // Typed as a user does at once: keys to the dialog's window, no
        // click into the field, then Enter.
        bool atOnce = false;
    };

    // Consumed front first, one entry per dialog shown; a test queues its answer before the click
    // that opens the modal dialog, because Modals answers it while that click is still running.
    QList<NameAnswer> names;
    // The dialog's programName() at the moment it appeared, appended before any answer, so a
    // rename can be checked to start from the stored 16-character name.
    QStringList prefills;

protected:
    // Returns false for any widget that is not a CDialogInput, and true once the dialog has been
    // answered.
    bool answerOther(QWidget *w) override
    {
        auto *input = qobject_cast<CDialogInput *>(w);
        if (!input)
            return false;
        // Recorded before typing, so it holds the prefill and never the answer.
        prefills.append(input->programName());
        // An empty queue yields a cancel without editing, so a dialog nobody expected ends instead
        // of blocking the modal loop.
        const NameAnswer a = names.isEmpty() ? NameAnswer{false, false, QString()} : names.takeFirst();
        // The at-once path types into the window rather than the field, checking that the field
        // already has the keyboard focus when the dialog opens.
        if (a.atOnce) {
            // Keys sent to windowHandle reach only the active window; if the dialog never becomes
            // active nothing is typed and false is returned.
            if (!QTest::qWaitForWindowActive(input))
                return false;
            // The trailing newline is typed as Enter, which accepts the dialog where OK is its
            // default button.
            typeKeys(input->windowHandle(), a.text + QLatin1Char('\n'));
            // Enter ends the dialog only where OK is the default button.
            if (input->isVisible())
                input->btnCancel->click();
            return true;
        }
        // Clearing first makes the typed text the whole name; without it the keys would be
        // appended to the prefill.
        if (a.edit) {
            input->edtProgName->clear();
            typeText(input->edtProgName, a.text);
        }
        (a.accept ? input->btnOk : input->btnCancel)->click();
        return true;
    }
};

// A real mouse click on column 1 of the row, so the table's own selection and the dialog's click
// handling both run, as for a user.
void clickCell(QTableWidget *table, int row)
{
    QTableWidgetItem *item = table->item(row, 1);
    // Scrolls first because visualItemRect of a row below the visible area lies outside the
    // viewport, where a click would hit nothing; row 15 needs this.
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(item).center());
}

// The order in which the unit received logo lines and product names.
QList<int> textOrder(const CUnitEmulator &emu)
{
    // Only the two text commands, in the order the emulator logged them; two presses of OK in
    // logoOnline give four entries alternating logo line and product name.
    QList<int> order;
    for (const CUnitEmulator::Request &r : emu.requests())
        if (r.cmd == CC::SetLogoText || r.cmd == CC::SetProductName)
            order.append(r.cmd);
    return order;
}

// Shows the manager opened while connected and waits until it has read the
// unit's program list.
bool shownOnline(CDialogProg &dialog)
{
    // Offline the manager only reads the image, so the settle below finds nothing to do and the
    // helper still returns true.
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    // The list read that opening starts runs on the protocol threads; settling applies its
    // outcomes before the caller looks at the rows.
    settle();
    return true;
}

int selectedRow(QTableWidget *table)
{
    // selectedRanges rather than currentRow, so a row that is current but not highlighted does not
    // count.
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    // Yields -1 unless exactly one range of exactly one row is selected, so no selection or a
    // multi-row selection fails any comparison with a real row.
    if (ranges.size() != 1 || ranges.first().rowCount() != 1)
        return -1;
    return ranges.first().topRow();
}

// Works the real save dialog as a user does: types the name into its file
// name field and presses Enter; answers the question about replacing a
// file (and records it); a dialog still open after that is cancelled.
QString replaceQuestion(const QString &fileName);

// A user of the save dialogs: types a name into the first file dialog and
// presses Enter, answers every replace question, and cancels a file dialog
// that comes back. With desktop set, the file dialogs are played as the
// desktop's own (GTK's) behaves when Qt uses it: it asks about the name
// typed unless told not to, it has closed before Qt hears the choice, and
// Qt then calls the dialog's accept().
class SaveDialogUser : public QObject
{
public:
    // The full path typed into the file name field; the callers set it to a path inside the slot's
    // own folder.
    QString typed;
    // The answer to any replace question: Yes when true, No when false.
    bool replace = false;
    QStringList questions;        // asked by the application
    QStringList desktopQuestions; // asked by the desktop's dialog itself
    QStringList messages;
    int fileDialogs = 0;          // file dialogs shown
    bool refusedAccept = false;   // the desktop's dialog gone, Qt's still open

    // The poll timer runs from construction to destruction, so modal dialogs opened by anything in
    // between are answered.
    explicit SaveDialogUser(bool desktop = false)
    {
        // A 5 ms interval keeps the wait between a dialog appearing and being answered short; each
        // tick handles at most one dialog.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() { poll(); });
        m_timer.start();
        // With the runner set, CFileDialogs hands its QFileDialog to playDesktop, whose return
        // value stands for the dialog's result, instead of the dialog appearing for poll.
        if (desktop)
            CFileDialogs::setRunner([this](QFileDialog &dialog) { return playDesktop(dialog); });
    }
    // Clears the runner so a later slot gets the ordinary file dialogs; the empty function set
    // here matches init and cleanup's clearing of the answer hook.
    ~SaveDialogUser() override { CFileDialogs::setRunner({}); }

private:
    // Plays one desktop dialog: it may ask its own replace question, then selects the typed file
    // and accepts through the slot, returning whatever result the QFileDialog ends with.
    int playDesktop(QFileDialog &dialog)
    {
        // The count covers every dialog passed in; the second and later ones are rejected at once,
        // as a user cancels a dialog that comes back.
        if (++fileDialogs > 1)
            return QDialog::Rejected;
        // Asks only when the application left overwrite confirmation on and the typed path already
        // exists; saveQuestionNamesFileWritten expects no such question in any of its rows.
        if (!dialog.testOption(QFileDialog::DontConfirmOverwrite) && QFileInfo::exists(typed)) {
            desktopQuestions.append(replaceQuestion(QFileInfo(typed).fileName()));
            // With No the desktop dialog closes on Rejected and nothing is selected.
            if (!replace)
                return QDialog::Rejected;
        }
        // The path as typed, before any suffix the application adds.
        dialog.selectFile(typed);
        // As Qt's bridge to the desktop's dialog does: through the slot.
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
        // Qt's dialog refused what the desktop's has already closed on:
        // nothing on screen is left to answer.
        refusedAccept = dialog.result() != QDialog::Accepted;
        // Accepted only when the QFileDialog kept its accept; refusedAccept above records the
        // other case.
        return dialog.result();
    }

    // Called by the timer; handles the active modal widget if it is visible, one per tick.
    void poll()
    {
        // The widget that currently holds the modal loop; a question asked from inside a file
        // dialog becomes active on top of it.
        QWidget *w = QApplication::activeModalWidget();
        // A modal widget that is not visible yet is left for a later tick.
        if (!w || !w->isVisible())
            return;
        // A QMessageBox is taken as the replace question: its text is recorded and the button
        // matching replace is clicked.
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            questions.append(box->text());
            // A real mouse click on the button, so the box closes as it would for a user.
            QTest::mouseClick(box->button(replace ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        } else if (auto *files = qobject_cast<QFileDialog *>(w)) {
            // The file name field is found by object name; a dialog without it is cancelled below.
            auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // Still open once its name was typed and answered, or shown
            // again: the user cancels.
            ++fileDialogs;
            // The first tick on a dialog types into it; each later tick on a file dialog cancels
            // it, whether the same one is still open after typing and answering, or another has
            // appeared.
            if (m_typedInto == files || fileDialogs > 1 || !edit) {
                // reject ends the file dialog's own modal loop, so the save returns as cancelled.
                files->reject();
                return;
            }
            // Remembered so the next tick on this dialog cancels it instead of typing again.
            m_typedInto = files;
            // Typed from an event of its own: a question the dialog asks
            // runs its loop there while this watch goes on.
            QTimer::singleShot(0, files, [this, edit]() {
                // Selecting all makes the typed path replace whatever text the dialog proposed.
                edit->selectAll();
                // Typed key by key, so the dialog's completer and its own key handling run.
                QTest::keyClicks(edit, typed);
                // The completer's list would take the Enter for itself.
                if (edit->completer() && edit->completer()->popup()->isVisible())
                    edit->completer()->popup()->hide();
                // Return accepts; any replace question the dialog raises runs its own loop inside
                // this call, where poll answers it on a later tick.
                QTest::keyClick(edit, Qt::Key_Return);
            });
        } else if (auto *msg = dynamic_cast<CDialogMessage *>(w)) {
            // A message from the application is recorded and closed; saveQuestionNamesFileWritten
            // expects none.
            messages.append(msg->text());
            msg->reject();
        }
    }

    // Owned by the object, so polling stops when the user object goes out of scope.
    QTimer m_timer;
    // A QPointer turns null when its dialog is destroyed, so a new dialog built at the same
    // address is not taken for the one already typed into.
    QPointer<QFileDialog> m_typedInto;
};

// The expected wording of a replace question for a bare file name: playDesktop passes the file
// name of the typed path, and the check passes the name relative to the slot's folder.
QString replaceQuestion(const QString &fileName)
{
    return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(fileName);
}

// The program blocks the unit was asked for by cmd, each once, as
// "program.block" in order: what was read or written, however many tries
// and confirming requests it took.
QStringList blocksAsked(const CUnitEmulator &emu, quint8 cmd)
{
    // Pairs of (program, block) as read from the first two data bytes, kept once each so retries
    // and confirming requests do not show.
    QList<QPair<int, int>> blocks;
    for (const CUnitEmulator::Request &r : emu.requests()) {
        // Skips requests to other addresses, other commands and those too short to name a program
        // and block.
        if (r.addr != emu.address() || r.cmd != cmd || r.data.size() < 2)
            continue;
        // The bytes are read as unsigned, so a program or block number above 127 stays positive.
        const QPair<int, int> b(quint8(r.data.at(0)), quint8(r.data.at(1)));
        if (!blocks.contains(b))
            blocks.append(b);
    }
    // Sorting on the pairs orders by program, then block: (2, 24) comes before (10, 24), which
    // string sorting would not give.
    std::sort(blocks.begin(), blocks.end());
    QStringList out;
    for (const QPair<int, int> &b : std::as_const(blocks))
        out.append(QStringLiteral("%1.%2").arg(b.first).arg(b.second));
    return out;
}

// The blocks of the program list: each program's name and mark.
QStringList listBlocks()
{
    // Program by program, the name block before the flag block, the same order blocksAsked sorts
    // into, so a complete list read compares equal.
    QStringList out;
    // Programs 1 to 16 only: the live program 0 and any later spare are not part of the list.
    for (int p = 1; p <= 16; ++p)
        out << QStringLiteral("%1.%2").arg(p).arg(NameBlock) << QStringLiteral("%1.%2").arg(p).arg(FlagBlock);
    return out;
}

QList<int> numbers(const QString &list)
{
    // Splits on blanks and converts each part: "1 5" gives {1, 5}, and "" gives an empty list,
    // which the data rows use for no programs.
    QList<int> out;
    // toInt returns 0 for a part that is not a number.
    for (const QString &s : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.append(s.toInt());
    return out;
}

} // namespace

// Owns the live system, the emulator, a temporary folder and the per-slot hooks; initTestCase
// builds the system once, init and cleanup run around every slot.
class TestDialogs : public QObject
{
    Q_OBJECT

private:
    // Destroyed in cleanupTestCase, which also ends the emulator that m_emu points into.
    std::unique_ptr<LiveSystem> m_sys;
    // Points into m_sys and is valid only while m_sys lives; every online check reads the unit's
    // requests and programs through it.
    CUnitEmulator *m_emu = nullptr;
    // The files of every slot go here, in subfolders per data row where names repeat;
    // QTemporaryDir removes the folder when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Parent of every dialog and carrier of the application's style sheet, so the dialogs are
    // drawn as in the application; rebuilt in each init.
    std::unique_ptr<QWidget> m_host;
    // Rebuilt in each init so queued name answers and recorded prefills never cross from one slot
    // into the next.
    std::unique_ptr<Modals> m_modals;
    // Receives the device's status texts once init passes it to setCommStatus; the checks read
    // texts.last() for a job's final message.
    StatusLog m_status;

    // One request the dialogs made through the CFileDialogs answer hook, recorded in order.
    struct FileCall
    {
        // Save or Open, checked against the button pressed.
        CFileDialogs::Kind kind;
        QString caption;
        QString filter;
    };
    // Cleared in init; the checks index it by the order of the buttons pressed.
    QList<FileCall> m_fileCalls;
    // The path every file dialog request gets back; cleared in init, and progFileDialogCancelled's
    // first click runs with it cleared and expects no job to start.
    QString m_fileAnswer;

    // Resolves a name inside the temporary folder; names may contain subfolders, which must exist
    // unless the slot wants a missing one.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Connects through LiveSystem and then drops the emulator's log and the status texts, so later
    // counts and texts.last() see only the slot's own requests and messages.
    void connectUnit()
    {
        // QVERIFY returns from this helper on failure, not from the slot; the slot goes on after a
        // failed connect.
        QVERIFY(m_sys->connectUnit());
        settle();
        m_emu->clearLog();
        m_status.texts.clear();
    }

    // Puts the image's record of prog (after the given changes) into the unit.
    void seedUnitProgram(int prog, const QByteArray &name, int outGain0)
    {
        // Changes the image's live output 1 gain before the store, so each seeded program carries
        // a gain of its own that a later recall can be recognised by.
        image()->setOutGain(0, outGain0);
        storeOffline(prog, name);
        // The emulator gets the same record the image now holds; callers that want the image to
        // forget it reset the image afterwards.
        m_emu->setProgram(prog, recordFrom(imageRecord(*image(), prog)));
    }

private slots:
    void initTestCase()
    {
        // Resources are registered before the application is set up, so the style sheet and button
        // pictures loaded later are found.
        initResources();
        CStartUp::setUpApplication();
        // Every file check writes into this folder.
        QVERIFY(m_dir.isValid());
        // A quarter of the waits, as the remote tests use; a tenth lets a
        // busy machine miss replies and fail the 416-block jobs.
        m_sys = std::make_unique<LiveSystem>(UnitPort, 0.25, Timeout);
        // The emulator lives inside LiveSystem; only a pointer is kept here.
        m_emu = &m_sys->emu;
        // An invalid emulator, for example one whose pseudo-terminal could not be opened, would
        // make every online slot meaningless.
        QVERIFY(m_emu->isValid());
    }

    // Resetting destroys the live system before the QTemporaryDir and the other members go.
    void cleanupTestCase() { m_sys.reset(); }

    void init()
    {
        // Undoes what a slot may have changed on the emulator: silence, injected faults, a release
        // trigger and keep-live mode.
        m_emu->setAnswering(true);
        m_emu->clearFaults();
        m_emu->setReleaseOn({});
        m_emu->setKeepLive(false);
        // The image starts from its reset state and offline, so offline slots see only what they
        // store themselves.
        image()->resetDevice();
        image()->setConnected(0);
        // Every program slot of the emulator, the live program 0 included, gets the image's
        // freshly reset record, so unit and image start alike.
        for (int prog = 0; prog < Limits::NumPrograms; ++prog)
            m_emu->setProgram(prog, recordFrom(imageRecord(*image(), prog)));
        // Cleared after seeding, so the setProgram calls above never show as requests.
        m_emu->clearLog();
        // A fresh host per slot drops any dialog a previous slot left parented to it.
        m_host = std::make_unique<QWidget>();
        CStartUp::loadStyleSheet(m_host.get());
        m_modals = std::make_unique<Modals>();
        m_fileCalls.clear();
        m_fileAnswer.clear();
        // Records the kind, caption and filter of each file request and answers with m_fileAnswer
        // as it stands at that moment, so a slot can change the answer between clicks.
        CFileDialogs::setAnswer([this](CFileDialogs::Kind kind, const QString &caption, const QString &filter) {
            m_fileCalls.append({kind, caption, filter});
            return m_fileAnswer;
        });
        m_status.texts.clear();
        // Status texts from the device reach m_status for the length of the slot; cleanup sets it
        // back to null.
        device()->setCommStatus(&m_status);
    }

    void cleanup()
    {
        // Outcomes still queued on the protocol threads are applied before the connection state is
        // read.
        settle();
        // isConnected is compared with 0 rather than taken as a flag; only a connected device is
        // told to disconnect.
        if (device()->isConnected() > 0) {
            device()->setConnected(0);
            // The comma runs settle before each test of the condition, because the disconnect
            // takes effect only when its outcome is applied.
            QTRY_VERIFY_WITH_TIMEOUT((settle(), device()->isConnected() == 0), Timeout);
        }
        settle();
        // Closes the serial port so the next slot's connect can open it again.
        g_pSystem->m_pSerialPort->close();
        device()->setCommStatus(nullptr);
        // An empty function removes the hook, so nothing outside this fixture gets m_fileAnswer.
        CFileDialogs::setAnswer({});
        // The watcher goes before the host, so no queued answer is applied to a dialog being torn
        // down.
        m_modals.reset();
        m_host.reset();
        // Reset again so a slot that stored programs or changed settings leaves nothing behind for
        // cleanupTestCase.
        image()->resetDevice();
        image()->setConnected(0);
    }

    // ---- text fields -------------------------------------------------------

    void nameConversion_data()
    {
        // Each row pairs a text with the 16 bytes nameBytes must write: blanks pad, a Latin-1
        // letter above ASCII becomes a blank, anything beyond Latin-1 becomes '?', NUL ends the
        // text and a longer text is cut.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("short") << QStringLiteral("Bass") << name16("Bass");
        QTest::newRow("full") << QStringLiteral("ABCDEFGHIJKLMNOP") << QByteArray("ABCDEFGHIJKLMNOP");
        QTest::newRow("Latin-1 accent to blank") << QStringLiteral("Caf\u00e9 Bar") << name16("Caf  Bar");
        QTest::newRow("beyond Latin-1 to ?") << QStringLiteral("Alpha \u03b1!") << name16("Alpha ?!");
        // U+1D11E is one character held as a surrogate pair in QString; it must become a single
        // '?', not two.
        QTest::newRow("beyond the basic plane to one ?")
            << (QStringLiteral("Note ") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("!")) << name16("Note ?!");
        QTest::newRow("empty") << QString() << blanks(16);
        // Everything after the NUL is dropped, "cd" included, and the rest is padded with blanks.
        QTest::newRow("NUL cuts") << (QStringLiteral("Ab") + QChar(0) + QStringLiteral("cd")) << name16("Ab");
        QTest::newRow("control to blank") << QStringLiteral("A\tB") << name16("A B");
        QTest::newRow("longer than the field") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTU")
                                               << QByteArray("ABCDEFGHIJKLMNOP");
        // The accent falls on the 16th byte and becomes a blank; the XYZ past the field are cut.
        QTest::newRow("accent at the end of a long text") << QStringLiteral("ABCDEFGHIJKLMNO\u00e9XYZ")
                                                          << QByteArray("ABCDEFGHIJKLMNO ");
    }

    // Converts in place into a caller's buffer; the row's bytes must fill exactly the first
    // NameLength of it.
    void nameConversion()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // The buffer is 4 bytes longer than the field and filled with '#', so any write past the
        // field shows up in the second comparison.
        QByteArray out(Limits::NameLength + 4, '#');
        CDialogInput::nameBytes(text, out.data());
        QCOMPARE(out.left(Limits::NameLength), bytes);
        // Nothing past the field is touched.
        QCOMPARE(out.mid(Limits::NameLength), QByteArray(4, '#'));
    }

    // Stored name bytes and the bytes they come back as after shown in the dialog and converted
    // again: a NUL cuts the rest, and a byte above 0x7F comes back as a blank.
    void namePrefillRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("back");
        QTest::newRow("plain") << name16("Main Hall") << name16("Main Hall");
        QTest::newRow("full") << QByteArray("0123456789abcdef") << QByteArray("0123456789abcdef");
        QTest::newRow("NUL inside") << QByteArray("Ab\0cd           ", 16) << name16("Ab");
        QTest::newRow("high byte") << QByteArray("Caf\xe9            ", 16) << name16("Caf");
    }

    // The text a stored name shows, accepted unchanged in the real dialog.
    void namePrefillRoundTrip()
    {
        // The round trip goes through a real dialog, so setProgramName and programName take part
        // as in a rename.
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, back);
        CDialogInput dialog(m_host.get());
        // nameText turns the stored bytes into the text a rename shows as its prefill.
        dialog.setProgramName(CDialogInput::nameText(stored.constData()));
        // The prefill keeps 16 characters, trailing blanks included, so accepting it unchanged
        // writes a full field back.
        QCOMPARE(dialog.programName().size(), 16);
        QByteArray out(16, '#');
        CDialogInput::nameBytes(dialog.programName(), out.data());
        QCOMPARE(out, back);
    }

    void logoConversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("five") << QStringLiteral("Hello") << padded("Hello", 20);
        QTest::newRow("full") << QStringLiteral("ABCDEFGHIJKLMNOPQRST") << QByteArray("ABCDEFGHIJKLMNOPQRST");
        QTest::newRow("Latin-1 accent to blank") << QStringLiteral("Z\u00fcrich") << padded("Z rich", 20);
        QTest::newRow("beyond Latin-1 to ?") << QStringLiteral("\u03a9mega") << padded("?mega", 20);
        QTest::newRow("empty") << QString() << blanks(20);
        QTest::newRow("NUL cuts") << (QStringLiteral("Ab") + QChar(0) + QStringLiteral("cd")) << padded("Ab", 20);
        QTest::newRow("longer than the field") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                               << QByteArray("ABCDEFGHIJKLMNOPQRST");
    }

    // textBytes writes exactly DeviceTextLength bytes; the 4 guard bytes must keep their '#'.
    void logoConversion()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QByteArray out(Limits::DeviceTextLength + 4, '#');
        CDialogLogo::textBytes(text, out.data());
        QCOMPARE(out.left(Limits::DeviceTextLength), bytes);
        QCOMPARE(out.mid(Limits::DeviceTextLength), QByteArray(4, '#'));
    }

    // ---- program-name dialog -------------------------------------------------

    void nameDialogForm()
    {
        // The form is built at fixed positions: the size, the null layout and each geometry are
        // checked against fixed numbers.
        CDialogInput dialog(m_host.get());
        QVERIFY(dialog.edtProgName && dialog.btnOk && dialog.btnCancel);
        QCOMPARE(dialog.size(), QSize(236, 99));
        QVERIFY(dialog.layout() == nullptr);
        QVERIFY(dialog.windowTitle().isEmpty());
        QCOMPARE(dialog.edtProgName->geometry(), QRect(20, 30, 201, 20));
        // The field takes 16 characters, one per name byte.
        QCOMPARE(dialog.edtProgName->maxLength(), 16);
        QCOMPARE(dialog.btnOk->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Cancel"));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Program name"));
        // A fresh dialog has an empty name; Save relies on this for a free program.
        QCOMPARE(dialog.programName(), QString());

        // OK accepts, Cancel and the close box reject.
        QTimer::singleShot(0, &dialog, [&]() { QTest::mouseClick(dialog.btnOk, Qt::LeftButton); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // singleShot(0) runs once exec has started its event loop, so the click reaches the shown
        // modal dialog and exec returns its result.
        QTimer::singleShot(0, &dialog, [&]() { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // Closing the window counts as a rejection, the same as Cancel.
        QTimer::singleShot(0, &dialog, [&]() { dialog.close(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    // maxLength limits both typed keys and inserted text.
    void nameDialogLength()
    {
        CDialogInput dialog(m_host.get());
        dialog.show();
        // Seventeen keys: the seventeenth is dropped, leaving the first 16.
        QTest::keyClicks(dialog.edtProgName, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        QCOMPARE(dialog.programName(), QStringLiteral("ABCDEFGHIJKLMNOP"));
        dialog.edtProgName->clear();
        // An insert longer than the field is cut to 16 characters, as for a paste.
        dialog.edtProgName->insert(QStringLiteral("pasted text longer than sixteen"));
        QCOMPARE(dialog.programName(), QStringLiteral("pasted text long"));
    }

    // ---- logo dialog ---------------------------------------------------------

    void logoDialogForm()
    {
        // The form is checked for its fixed size, labels, geometry and parentage, and for the
        // 20-character limit of both fields.
        CDialogLogo dialog(m_host.get());
        // The object name is checked as well as the class.
        QCOMPARE(dialog.objectName(), QStringLiteral("DialogLogo"));
        QCOMPARE(dialog.size(), QSize(400, 150));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Form"));
        QVERIFY(dialog.layout() == nullptr);
        QCOMPARE(dialog.label->text(), QStringLiteral("PVKE"));
        QCOMPARE(dialog.label_2->text(), QStringLiteral("Product Name"));
        QCOMPARE(dialog.btnOk->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.edtLogo->geometry(), QRect(150, 16, 161, 20));
        QCOMPARE(dialog.edtName->geometry(), QRect(150, 56, 161, 20));
        QVERIFY(dialog.edtLogo->text().isEmpty() && dialog.edtName->text().isEmpty());
        // The form is built on the dialog itself, not on a widget of its own.
        for (QWidget *w : std::initializer_list<QWidget *>{dialog.edtLogo, dialog.edtName, dialog.btnOk, dialog.btnCancel})
            QCOMPARE(w->window(), static_cast<QWidget *>(&dialog));
        // The dialog has to be shown before the fields take typed keys.
        dialog.show();
        // Twenty-one keys into each field: the 21st is dropped, leaving 20 characters.
        QTest::keyClicks(dialog.edtLogo, QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"));
        QTest::keyClicks(dialog.edtName, QStringLiteral("abcdefghijklmnopqrstu"));
        QCOMPARE(dialog.edtLogo->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        QCOMPARE(dialog.edtName->text(), QStringLiteral("abcdefghijklmnopqrst"));
    }

    // Each OK hands the logo line first, then the product name, and leaves
    // the dialog open; Cancel ends it.
    void logoOffline()
    {
        // The log replaces the live device, so the dialog's texts are recorded and reach neither
        // the image nor the unit.
        CallLog log;
        const SwapDevice swap(&log);
        CDialogLogo dialog(m_host.get());
        bool stillOpen = false;
        // Everything runs from inside exec, where the dialog is modal, and ends with Cancel so
        // exec returns.
        QTimer::singleShot(0, &dialog, [&]() {
            // OK with both fields empty hands 20 blanks for each text.
            QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
            dialog.edtLogo->setText(QStringLiteral("Hello"));
            // The accented letter becomes a blank, so the product name goes over as "Model", two
            // blanks, then padding.
            dialog.edtName->setText(QStringLiteral("Model \u00e9"));
            QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
            // Read before Cancel: OK must leave the dialog open.
            stillOpen = dialog.isVisible();
            QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        });
        dialog.exec();
        QVERIFY(stillOpen);
        QCOMPARE(log.texts.size(), 4);
        QCOMPARE(log.texts.at(0), qMakePair(int(CC::SetLogoText), blanks(20)));
        QCOMPARE(log.texts.at(1), qMakePair(int(CC::SetProductName), blanks(20)));
        QCOMPARE(log.texts.at(2), qMakePair(int(CC::SetLogoText), padded("Hello", 20)));
        QCOMPARE(log.texts.at(3), qMakePair(int(CC::SetProductName), padded("Model  ", 20)));
    }

    // Keys as typed into the dialog window: "\n" is Enter, "\t" is Tab, and a final blank is Space
    // on the OK button reached by the second Tab.
    void logoTypedAtOnce_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("name");
        QTest::newRow("logo line, Enter") << "Front\n" << "Front" << QString();
        QTest::newRow("logo line, Tab, product name, Enter")
            << "Front of House\tDSP 2 Way\n" << "Front of House" << "DSP 2 Way";
        QTest::newRow("Tab to the product name only") << "\tModel X\n" << QString() << "Model X";
        QTest::newRow("logo line, Tab, product name, Tab to OK, Space")
            << "Front\tDSP 2 Way\t " << "Front" << "DSP 2 Way";
    }

    // The cursor starts in the logo line and Tab goes on to the product
    // name, then to OK: typed with no click, Enter (or Space on OK) sends
    // both as OK does, and the dialog stays open.
    void logoTypedAtOnce()
    {
        // Runs against the emulator, so the texts are checked as the unit received them.
        QFETCH(QString, keys);
        QFETCH(QString, logo);
        QFETCH(QString, name);
        // Online, so the texts go out as protocol requests the emulator logs.
        connectUnit();
        CDialogLogo dialog(m_host.get());
        bool stillOpen = false;
        QTimer::singleShot(0, &dialog, [&]() {
            // typeKeys sends to the window handle, which only the active window receives; if the
            // dialog never becomes active nothing is typed and the comparisons fail.
            if (QTest::qWaitForWindowActive(&dialog))
                typeKeys(dialog.windowHandle(), keys);
            // Read before close, since close ends exec.
            stillOpen = dialog.isVisible();
            dialog.close();
        });
        // The lambda queued above runs inside this modal loop.
        dialog.exec();
        QVERIFY(stillOpen);
        QCOMPARE(dialog.edtLogo->text(), logo);
        QCOMPARE(dialog.edtName->text(), name);
        // The product name is sent after the logo line, so waiting for it waits for both.
        QVERIFY(m_emu->waitForRequests(1, Timeout, CC::SetProductName));
        settle();
        QCOMPARE(textOrder(*m_emu), (QList<int>{CC::SetLogoText, CC::SetProductName}));
        // Both texts are ASCII here, so toLatin1 gives the bytes sent; an empty name goes over as
        // 20 blanks.
        QCOMPARE(m_emu->text(CC::SetLogoText), padded(logo.toLatin1(), 20));
        QCOMPARE(m_emu->text(CC::SetProductName), padded(name.toLatin1(), 20));
    }

    // Two OK clicks send the texts twice, and both pairs arrive in order, logo line then product
    // name.
    void logoOnline()
    {
        connectUnit();
        CDialogLogo dialog(m_host.get());
        dialog.show();
        QTest::keyClicks(dialog.edtLogo, QStringLiteral("Front of House"));
        // typeText inserts the letters beyond ASCII: the Latin-1 letter becomes a blank and the
        // Greek one '?', giving "DSP", three blanks and '?'.
        typeText(dialog.edtName, QStringLiteral("DSP \u00c4 \u03a3"));
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // Two of each, one per OK press.
        QVERIFY(m_emu->waitForRequests(2, Timeout, CC::SetLogoText));
        QVERIFY(m_emu->waitForRequests(2, Timeout, CC::SetProductName));
        settle();
        QCOMPARE(textOrder(*m_emu),
                 (QList<int>{CC::SetLogoText, CC::SetProductName, CC::SetLogoText, CC::SetProductName}));
        QCOMPARE(m_emu->text(CC::SetLogoText), padded("Front of House", 20));
        QCOMPARE(m_emu->text(CC::SetProductName), padded("DSP   ?", 20));
        // No frame the emulator received could not be decoded.
        QCOMPARE(m_emu->badFrames(), 0);
        QVERIFY(dialog.isVisible());
    }

    // ---- channel copy --------------------------------------------------------

    void chCopyForm()
    {
        // The radios are checked for label, group box and state, and the dialog for hearing device
        // notifications.
        CDialogChCopy dialog(m_host.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Channel Copy"));
        // The form is laid out by a QVBoxLayout, unlike the fixed-position name and logo dialogs.
        QVERIFY(qobject_cast<QVBoxLayout *>(dialog.layout()));
        QCOMPARE(dialog.btnOk->text(), QStringLiteral("Ok"));
        QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Cancel"));
        auto *src = dialog.findChild<QGroupBox *>(QStringLiteral("gbxSourceChannel"));
        auto *tgt = dialog.findChild<QGroupBox *>(QStringLiteral("gbxTargetChannel"));
        QVERIFY(src && tgt);
        QCOMPARE(src->title(), QStringLiteral("Source Channel"));
        QCOMPARE(tgt->title(), QStringLiteral("Target Channel"));
        dialog.show();
        // Four outputs on each side, each radio inside its group box, visible and unchecked at
        // opening.
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(dialog.sourceRadio(k)->text(), QStringLiteral("Output %1").arg(k + 1));
            QCOMPARE(dialog.targetRadio(k)->text(), QStringLiteral("Output %1").arg(k + 1));
            QCOMPARE(dialog.sourceRadio(k)->parentWidget(), static_cast<QWidget *>(src));
            QCOMPARE(dialog.targetRadio(k)->parentWidget(), static_cast<QWidget *>(tgt));
            QVERIFY(dialog.sourceRadio(k)->isVisible() && !dialog.sourceRadio(k)->isChecked());
            QVERIFY(dialog.targetRadio(k)->isVisible() && !dialog.targetRadio(k)->isChecked());
        }
        // -1 stands for no output chosen yet.
        QCOMPARE(dialog.source(), -1);
        QCOMPARE(dialog.target(), -1);
        // A device observer while it lives: notifications reach it.
        QSignalSpy heard(&dialog, &CDialogChCopy::notifyRefresh);
        // Any device notification reaches the open dialog as a notifyRefresh signal.
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(heard.count(), 1);
    }

    // Clicks are tokens: s<n> or t<n> picks source or target output n counting from 1, and ok or
    // cancel presses a button. The hidden columns list outputs counting from 1; the copy columns
    // count from 0, so "s2 t4 ok" records (1, 3).
    void chCopyClicks_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("srcHidden");   // outputs 1..4 hidden among the sources
        QTest::addColumn<QString>("tgtHidden");
        QTest::addColumn<int>("copySrc");         // -1: no copy
        QTest::addColumn<int>("copyDst");
        QTest::addColumn<bool>("closed");
        // Choosing source 2 hides target 2, and choosing target 4 hides source 4.
        QTest::newRow("output 2 to output 4") << "s2 t4 ok" << "4" << "2" << 1 << 3 << true;
        QTest::newRow("target first") << "t1 s3 ok" << "1" << "3" << 2 << 0 << true;
        // OK with only one side chosen copies nothing and leaves the dialog open.
        QTest::newRow("only a source") << "s2 ok" << "" << "2" << -1 << -1 << false;
        QTest::newRow("only a target") << "t3 ok" << "3" << "" << -1 << -1 << false;
        QTest::newRow("nothing chosen") << "ok" << "" << "" << -1 << -1 << false;
        // Choosing another source shows target 2 again and hides target 3.
        QTest::newRow("source 2 then 3") << "s2 s3" << "" << "3" << -1 << -1 << false;
        QTest::newRow("checked radio again") << "s2 s2" << "" << "2" << -1 << -1 << false;
        // Cancel closes the dialog without copying, even with both sides chosen.
        QTest::newRow("cancel after both") << "s2 t4 cancel" << "4" << "2" << -1 << -1 << true;
        // Changing the target from 2 to 3 shows source 2 again and hides source 3.
        QTest::newRow("target changed, then OK") << "s1 t2 t3 ok" << "3" << "1" << 0 << 2 << true;
    }

    void chCopyClicks()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, srcHidden);
        QFETCH(QString, tgtHidden);
        QFETCH(int, copySrc);
        QFETCH(int, copyDst);
        QFETCH(bool, closed);
        // The copy goes to the log and its list, not to the live device.
        CallLog log;
        const SwapDevice swap(&log);
        CDialogChCopy dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Tokens run in order; each click takes effect before the next token.
        for (const QString &c : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (c == QLatin1String("ok")) {
                QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
            } else if (c == QLatin1String("cancel")) {
                QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
            } else {
                // The number after the letter counts from 1; the radios are indexed from 0.
                QRadioButton *r = c.at(0) == QLatin1Char('s') ? dialog.sourceRadio(c.mid(1).toInt() - 1)
                                                               : dialog.targetRadio(c.mid(1).toInt() - 1);
                // A hidden radio cannot be clicked by a user, so clicking one would prove nothing;
                // the token names the failure.
                QVERIFY2(r->isVisible(), qPrintable(c));
                QTest::mouseClick(r, Qt::LeftButton);
            }
        }
        QString srcGot, tgtGot;
        for (int k = 0; k < 4; ++k) {
            // isVisibleTo the dialog, not isVisible: after OK closes the dialog every radio
            // reports itself not visible, yet the ones hidden by a choice must still be told
            // apart.
            if (!dialog.sourceRadio(k)->isVisibleTo(&dialog))
                srcGot += QString::number(k + 1);
            if (!dialog.targetRadio(k)->isVisibleTo(&dialog))
                tgtGot += QString::number(k + 1);
        }
        QCOMPARE(srcGot, srcHidden);
        QCOMPARE(tgtGot, tgtHidden);
        // -1 means no copy: the log must hold none.
        if (copySrc < 0)
            QVERIFY(log.copies.isEmpty());
        else
            QCOMPARE(log.copies, (QList<QPair<int, int>>{{copySrc, copyDst}}));
        // Closed exactly when the row expects: after OK with both sides chosen, or after Cancel.
        QCOMPARE(!dialog.isVisible(), closed);
    }

    // The dialog keeps its choice whatever the device reports: notifications, gain changes and
    // copies made behind it neither clear nor change the hidden radios.
    void chCopyIgnoresNotifications()
    {
        CallLog log;
        const SwapDevice swap(&log);
        CDialogChCopy dialog(m_host.get());
        dialog.show();
        // Source Output 2 chosen: target Output 2 is hidden from here on.
        QTest::mouseClick(dialog.sourceRadio(1), Qt::LeftButton);
        log.notifyRefresh(CC::RefreshAll, 0, 0);
        // A real change in the image, not only a notification.
        log.setOutGain(2, 10);
        // A copy through the log is recorded and forwarded like one the dialog would make.
        log.copyOutChannel(0, 3);
        QCOMPARE(dialog.source(), 1);
        QCOMPARE(dialog.target(), -1);
        QVERIFY(!dialog.targetRadio(1)->isVisibleTo(&dialog));
        QVERIFY(dialog.sourceRadio(1)->isChecked());
        QVERIFY(dialog.isVisible());
    }

    // Online the unit copies and the image follows once it has answered.
    void chCopyOnline()
    {
        // The copy goes to the unit first; the image and the output panel follow once the unit has
        // answered.
        connectUnit();
        // Output 2 (index 1) gets values unlike the defaults, so each copied setting can be
        // recognised on output 4.
        device()->setOutGain(1, 50);
        device()->setOutDelay(1, 120);
        device()->setOutMute(1, 1);
        device()->setOutEQGain(1, 2, 150);
        settle();
        // The output panel shows output 4 throughout and follows the copy.
        device()->setCurrentOutCh(3);
        // The panel shows output 4 before the copy and is checked again after it.
        CWidgetOutChannel panel;
        QCOMPARE(panel.spbxOutGain->value(), device()->outGain(3));
        // Output 4 must start different from 50, or following the copy would not show.
        QVERIFY(panel.spbxOutGain->value() != 50);
        m_emu->clearLog();
        // Registered for the scope only; it records the notifications and enable changes that the
        // copy causes.
        RecordingObserver obs;
        const Registered registered(&obs);
        CDialogChCopy dialog(m_host.get());
        dialog.show();
        QTest::mouseClick(dialog.sourceRadio(1), Qt::LeftButton);
        QTest::mouseClick(dialog.targetRadio(3), Qt::LeftButton);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // The first status text is the start message; the last is the finish message checked at
        // the end.
        QCOMPARE(m_status.texts.value(0), QStringLiteral("Output Channel Copying......"));
        // The notification arrives once the unit has answered; settle below applies the remaining
        // outcomes.
        QTRY_VERIFY_WITH_TIMEOUT(obs.codes().contains(CC::CopyOutChannel), Timeout);
        settle();
        QCOMPARE(m_emu->requestCount(CC::CopyOutChannel), 1);
        // The request carries the two indices in the order clicked: source 1, then target 3.
        for (const CUnitEmulator::Request &r : m_emu->requests())
            if (r.cmd == CC::CopyOutChannel)
                QCOMPARE(r.data, QByteArray("\x01\x03", 2));
        // The observer's call carries the codes 3 and 1 after CopyOutChannel.
        QVERIFY(obs.calls.contains(RecordingObserver::Call(CC::CopyOutChannel, 3, 1)));
        QCOMPARE(device()->outGain(3), 50);
        QCOMPARE(device()->outDelay(3), 120);
        QCOMPARE(device()->outMute(3), 1);
        QCOMPARE(device()->outEQGain(3, 2), 150);
        QCOMPARE(panel.spbxOutGain->value(), 50);
        QCOMPARE(panel.sldrOutGain->value(), 50);
        QCOMPARE(panel.spbxOutDelay->value(), 120);
        QVERIFY(panel.btnOutMute->isChecked());
        QCOMPARE(panel.EQTable->item(2, 3)->text(), QStringLiteral("3 dB"));
        QCOMPARE(m_status.texts.last(), QStringLiteral("Output Channel Copy Finished."));
        // The observer saw 0 at some point and its last enable value is 1.
        QVERIFY(obs.enables.contains(0) && obs.enables.last() == 1);
    }

    // ---- program manager: form and buttons ----------------------------------

    void progOpening_data()
    {
        // Program 1, where the dialog opens, is in use in one row and free in the other; program 3
        // is in use in both.
        QTest::addColumn<bool>("used");
        QTest::newRow("program 1 in use") << true;
        QTest::newRow("program 1 free") << false;
    }

    // Offline: the rows come from the image, and the buttons follow program 1, where the dialog
    // opens.
    void progOpening()
    {
        QFETCH(bool, used);
        // Stored before the dialog is built, which reads the image when it opens.
        if (used)
            storeOffline(1, "First");
        storeOffline(3, "Third Program");
        CDialogProg dialog(m_host.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Program Manager"));
        QVERIFY(dialog.progTable);
        QTableWidget *t = dialog.progTable;
        // Opens on program 1 with row 0 highlighted.
        QCOMPARE(dialog.currentProg(), 1);
        QCOMPARE(selectedRow(t), 0);
        QVERIFY(t->verticalHeader()->isHidden());
        QCOMPARE(t->rowCount(), 16);
        QCOMPARE(t->columnWidth(0), 30);
        QCOMPARE(t->columnWidth(1), 40);
        QCOMPARE(t->columnWidth(2), 161);
        QCOMPARE(t->rowHeight(15), 15);
        QCOMPARE(t->horizontalHeaderItem(2)->text(), QStringLiteral("PROG NAME"));
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(dialog.findChild<QTabWidget *>(QStringLiteral("tabProg"))->currentIndex(), 0);
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("gbxOutSource"))->title(),
                 QStringLiteral("OutPut 3&&4"));
        // The first column numbers the rows from 1.
        for (int row = 0; row < 16; ++row)
            QCOMPARE(t->item(row, 0)->text(), QString::number(row + 1));
        // A free program shows no flag and 16 blanks; a program in use shows YES and its padded
        // name.
        QCOMPARE(t->item(0, 1)->text(), used ? QStringLiteral("YES") : QString());
        QCOMPARE(t->item(0, 2)->text(), used ? QStringLiteral("First           ") : QString(16, QLatin1Char(' ')));
        QCOMPARE(t->item(2, 1)->text(), QStringLiteral("YES"));
        QCOMPARE(t->item(2, 2)->text(), QStringLiteral("Third Program   "));
        QCOMPARE(t->item(1, 1)->text(), QString());
        // Load, Delete, Write and Rename need a program in use, so they follow program 1's mark.
        for (QPushButton *b : {dialog.btnLoad, dialog.btnDelete, dialog.btnWrite, dialog.btnRename})
            QCOMPARE(b->isEnabled(), used);
        // Defaults: preset 1, input B, no link, read back as preset index 0, mono sum 0 and stereo
        // link 0.
        QVERIFY(dialog.rBtnPreset1->isChecked() && dialog.rBtnSourceB->isChecked() && !dialog.ckLink->isChecked());
        QCOMPARE(dialog.presetIndex(), 0);
        QCOMPARE(dialog.monoSum(), 0);
        QCOMPARE(dialog.stereoLink(), 0);
        // A device observer while it lives: notifications reach it.
        QSignalSpy heard(&dialog, &CDialogProg::notifyRefresh);
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(heard.count(), 1);
    }

    // Any notification rebuilds all sixteen rows from the image, the meter
    // levels' included.
    void progEveryNotificationRebuilds()
    {
        // The rows are read from the image only when the dialog hears a notification; a change
        // without one stays unseen.
        CDialogProg dialog(m_host.get());
        QCOMPARE(dialog.progTable->item(10, 1)->text(), QString());
        // Changed behind the dialog's back: no notification of its own.
        storeOffline(17, "Behind");
        // Program 17 is stored first and its blocks then copied into program 11 one at a time
        // through setProgBlock, so program 11 changes without a store call.
        for (int b = 0; b < Limits::BlocksPerProgram; ++b) {
            unsigned char buf[Limits::BlockSize];
            image()->progBlock(17, b, buf);
            image()->setProgBlock(11, b, buf);
        }
        // Nothing was notified yet, so the row still shows program 11 as free.
        QCOMPARE(dialog.progTable->item(10, 1)->text(), QString());
        // A level notification has nothing to do with programs, and still brings the rows up to
        // date.
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(dialog.progTable->item(10, 1)->text(), QStringLiteral("YES"));
        QCOMPARE(dialog.progTable->item(10, 2)->text(), QStringLiteral("Behind          "));
    }

    // Each row gives the dialog, a button's object name, and the resource picture the button is
    // drawn with, for comparison.
    void pictureButtonFocusFrame_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("art");
        const QString prog = QStringLiteral(":/buttons/images/btn_prog_off.png");
        const QString ops = QStringLiteral(":/buttons/images/btn_ops_off.png");
        QTest::newRow("manager, SaveProg") << "prog" << "btnSave" << prog;
        QTest::newRow("manager, DelProg") << "prog" << "btnDelete" << prog;
        QTest::newRow("manager, Refresh") << "prog" << "btnRefresh" << prog;
        QTest::newRow("manager, ReadAllProgs") << "prog" << "btnReadAll" << prog;
        QTest::newRow("manager, Close") << "prog" << "btnClose" << ops;
        QTest::newRow("name, OK") << "name" << "btnOk" << ops;
        QTest::newRow("channel copy, Cancel") << "copy" << "btnCancel" << ops;
    }

    // A picture button of a dialog with the keyboard focus shows a thin
    // frame along its edge; without the focus its edge is the picture's.
    void pictureButtonFocusFrame()
    {
        // Checks the top edge of the grabbed button with and without the keyboard focus.
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        QFETCH(QString, art);
        storeOffline(1, "One");
        // The QDialog owner keeps whichever dialog the row names.
        std::unique_ptr<QDialog> d;
        if (dialog == "prog")
            d = std::make_unique<CDialogProg>(m_host.get());
        else if (dialog == "name")
            d = std::make_unique<CDialogInput>(m_host.get());
        else
            d = std::make_unique<CDialogChCopy>(m_host.get());
        d->show();
        d->activateWindow();
        // A button only takes the keyboard focus in an active window.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        auto *b = d->findChild<QPushButton *>(button);
        QVERIFY(b && b->isEnabled());
        // The reference picture, loaded from the resources.
        const QImage picture(art);
        QVERIFY(!picture.isNull());
        // The frame colour the focused button is expected to show along its edge.
        const QColor frame(250, 140, 20);
        // Along the top edge, clear of the rounded corners.
        const QList<int> xs{8, b->width() / 2, qMin(b->width(), picture.width()) - 9};

        // TabFocusReason, as when a user tabs onto the button.
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(b->hasFocus());
        // grab renders the button as it is drawn now, focus frame included.
        QImage shown = b->grab().toImage();
        for (int x : xs)
            QCOMPARE(shown.pixelColor(x, 0), frame);

        // Without the focus, the top edge must match the picture's own pixels at the same points.
        b->clearFocus();
        QVERIFY(!b->hasFocus());
        shown = b->grab().toImage();
        // Compared through rgb(), so only the colour channels count; the points come from xs,
        // which keeps clear of the corners: for a button 100 wide and a picture 120 wide, x is 8,
        // 50 and 91.
        for (int x : xs)
            QCOMPARE(shown.pixelColor(x, 0).rgb(), picture.pixelColor(x, 0).rgb());
    }

    // Programs in use are listed by number, and the clicked row counts from 0: row 4 is program 5.
    void progButtonsByMark_data()
    {
        QTest::addColumn<QString>("used");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("free program") << "1" << 1 << false;
        QTest::newRow("program in use") << "1 5" << 4 << true;
        QTest::newRow("last program in use") << "16" << 15 << true;
        QTest::newRow("last program free") << "1 2 3" << 15 << false;
    }

    // The four buttons that need a stored program follow the clicked row's mark; the others stay
    // enabled.
    void progButtonsByMark()
    {
        QFETCH(QString, used);
        QFETCH(int, row);
        QFETCH(bool, enabled);
        // Each listed program is stored under a name with its number.
        for (int p : numbers(used))
            storeOffline(p, "Used " + QByteArray::number(p));
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A click on row r makes program r + 1 current.
        clickCell(dialog.progTable, row);
        QCOMPARE(dialog.currentProg(), row + 1);
        QCOMPARE(selectedRow(dialog.progTable), row);
        for (QPushButton *b : {dialog.btnLoad, dialog.btnDelete, dialog.btnWrite, dialog.btnRename})
            QCOMPARE(b->isEnabled(), enabled);
        // Save, Read, Refresh, WriteAll, ReadAll, RecallPreset and Close are enabled whether the
        // clicked program is in use or free.
        for (QPushButton *b : {dialog.btnSave, dialog.btnRead, dialog.btnRefresh, dialog.btnWriteAll,
                               dialog.btnReadAll, dialog.btnRecallPreset, dialog.btnClose})
            QVERIFY(b->isEnabled());
    }

    // Clicks are ab (input A+B, mono sum), b (input B), link, and p1 to p4 for the presets. The
    // recall column lists preset index, link and mono sum as RecallPreset receives them.
    void progPresetOptions_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<bool>("sourceEnabled");
        QTest::addColumn<bool>("linkEnabled");
        QTest::addColumn<QString>("recall");   // preset, link, mono sum
        QTest::newRow("2x2 way") << "" << true << true << "0 0 0";
        // Mono sum set: link is disabled.
        QTest::newRow("2x2 way, mono sum") << "ab" << true << false << "0 0 1";
        QTest::newRow("2x2 way, mono sum, input B") << "ab b" << true << true << "0 0 0";
        QTest::newRow("3 way + 1 aux") << "p2" << true << false << "1 0 0";
        QTest::newRow("4 way") << "p3" << true << false << "2 0 0";
        // Preset 4 disables the output source group.
        QTest::newRow("2 way mono sub") << "p4" << false << true << "3 0 0";
        QTest::newRow("mono sub, linked") << "p4 link" << false << true << "3 1 0";
        // Preset 3 disables the link, yet the link set before it still goes over as 1.
        QTest::newRow("linked, then 4 way") << "link p3" << true << false << "2 1 0";
        // Preset 4 disables the source group, yet mono sum set before it still goes over as 1.
        QTest::newRow("mono sum, then mono sub") << "ab p4" << false << true << "3 0 1";
        QTest::newRow("back to 2x2 way") << "p3 p1" << true << true << "0 0 0";
        // Two clicks on the link check box turn it off again.
        QTest::newRow("linked twice") << "link link" << true << true << "0 0 0";
    }

    // The rules read the radios; the options keep their values when their
    // control is disabled; Recall hands preset, link and mono sum over.
    void progPresetOptions()
    {
        // The options go to the log, so the recall's arguments are read back without touching the
        // image.
        QFETCH(QString, clicks);
        QFETCH(bool, sourceEnabled);
        QFETCH(bool, linkEnabled);
        QFETCH(QString, recall);
        CallLog log;
        const SwapDevice swap(&log);
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The preset controls sit on the second tab, which is made current before they are
        // clicked.
        dialog.findChild<QTabWidget *>(QStringLiteral("tabProg"))->setCurrentIndex(1);
        for (const QString &c : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Each token maps to its control; any other token falls to preset 4.
            QWidget *w = c == QLatin1String("ab")     ? static_cast<QWidget *>(dialog.rBtnSourceAB)
                         : c == QLatin1String("b")    ? dialog.rBtnSourceB
                         : c == QLatin1String("link") ? static_cast<QWidget *>(dialog.ckLink)
                         : c == QLatin1String("p1")   ? dialog.rBtnPreset1
                         : c == QLatin1String("p2")   ? dialog.rBtnPreset2
                         : c == QLatin1String("p3")   ? dialog.rBtnPreset3
                                                      : dialog.rBtnPreset4;
            // A disabled control would ignore the click; the token names the failure.
            QVERIFY2(w->isEnabled(), qPrintable(c));
            // Clicked at x = 5 near the indicator: a radio button or check box wider than its
            // label takes clicks only on the indicator and label.
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, w->height() / 2));
        }
        QCOMPARE(dialog.gbxOutSource->isEnabled(), sourceEnabled);
        QCOMPARE(dialog.ckLink->isEnabled(), linkEnabled);
        QTest::mouseClick(dialog.btnRecallPreset, Qt::LeftButton);
        // Exactly one recall, with the values the clicks left.
        QCOMPARE(log.presets, QList<QList<int>>{numbers(recall)});
    }

    // A row chosen with the keys is chosen as a click chooses it: the
    // buttons follow it, a notification leaves the highlight where the user
    // put it, and Tab leaves the list without moving it.
    void progKeyboardSelection()
    {
        // Program 3 is in use; 1, 2 and 4 are free.
        storeOffline(3, "Three");
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // A click on row 0 first, so the keys start from program 1 with the table focused.
        clickCell(dialog.progTable, 0);
        // Two Downs go from row 0 to row 2, program 3.
        QTest::keyClick(dialog.progTable, Qt::Key_Down);
        QTest::keyClick(dialog.progTable, Qt::Key_Down);
        QCOMPARE(selectedRow(dialog.progTable), 2);
        QCOMPARE(dialog.currentProg(), 3);
        // Program 3 is in use, so Load is enabled.
        QVERIFY(dialog.btnLoad->isEnabled());
        QTest::keyClick(dialog.progTable, Qt::Key_Down);
        // A third Down reaches program 4, which is free, and Load goes off.
        QCOMPARE(dialog.currentProg(), 4);
        QVERIFY(!dialog.btnLoad->isEnabled());
        // The rows are rebuilt, and the highlight must stay on row 3.
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(selectedRow(dialog.progTable), 3);
        QCOMPARE(dialog.currentProg(), 4);
        // Three Tabs move the focus out of the table; the choice must not move with it.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        QVERIFY(!dialog.progTable->hasFocus());
        QCOMPARE(selectedRow(dialog.progTable), 3);
        QCOMPARE(dialog.currentProg(), 4);
    }

    // Each row sends one notification after row 1 (program 2) was clicked. cmd and arg1 are the
    // notification; current is the program expected afterwards; enabled is Load and Rename on it.
    void progCurrentProgram_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("arg1");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("enabled");
        // Program 5 is stored below, so its buttons come on.
        QTest::newRow("block read of 5") << int(CC::ReadProgBlock) << 5 << 5 << true;
        // Program 7 is free, so it becomes current with the buttons off.
        QTest::newRow("block written of 7") << int(CC::WriteProgBlock) << 7 << 7 << false;
        QTest::newRow("block of 16") << int(CC::ReadProgBlock) << 16 << 16 << true;
        // Program 0 is the live program: the choice stays on program 2.
        QTest::newRow("live program read") << int(CC::ReadProgBlock) << 0 << 2 << false;
        QTest::newRow("live program written") << int(CC::WriteProgBlock) << 0 << 2 << false;
        // Program 17 is the spare: the choice stays too.
        QTest::newRow("spare program") << int(CC::ReadProgBlock) << 17 << 2 << false;
        // A notification other than a block read or write changes nothing.
        QTest::newRow("other notification") << int(CC::StoreProg) << 7 << 2 << false;
    }

    // Only a user program's block makes it current; a block of the live
    // program (or of the spare one) leaves the choice, its highlight and its
    // buttons as they were.
    void progCurrentProgram()
    {
        QFETCH(int, cmd);
        QFETCH(int, arg1);
        QFETCH(int, current);
        QFETCH(bool, enabled);
        storeOffline(3, "Three");
        storeOffline(5, "Five");
        storeOffline(16, "Sixteen");
        // The live program carries the in-use mark: buttons that followed
        // it would light up for the free program 2.
        QVERIFY(device()->isProgUsed(0));
        // Program 2, clicked below, is free.
        QVERIFY(!device()->isProgUsed(2));
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 1, program 2.
        clickCell(dialog.progTable, 1);
        // The third argument is not looked at here.
        device()->notifyRefresh(cmd, arg1, 0);
        QCOMPARE(dialog.currentProg(), current);
        QCOMPARE(selectedRow(dialog.progTable), current - 1);
        QCOMPARE(dialog.btnLoad->isEnabled(), enabled);
        QCOMPARE(dialog.btnRename->isEnabled(), enabled);
    }

    // ---- program manager: names ----------------------------------------------

    void progNameDialog_data()
    {
        // Each row stores program 6 first if before is set, opens the name dialog with Save or
        // Rename, answers it as Modals::NameAnswer says, and checks the prefill shown and the name
        // stored.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("before");   // empty: program free
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<QByteArray>("after");    // empty: program free
        QTest::addColumn<bool>("atOnce");         // typed with no click, then Enter
        // Saved with an empty name, program 6 is stored as "    Untitled    ".
        QTest::newRow("save, empty name") << "save" << QByteArray() << true << true << QString() << QString()
                                          << QByteArray("    Untitled    ") << false;
        QTest::newRow("save, typed") << "save" << QByteArray() << true << true << "Stage Left" << QString()
                                     << name16("Stage Left") << false;
        // Save over a program in use starts from an empty field, not from the stored name.
        QTest::newRow("save over a program in use") << "save" << name16("Old") << true << true << "New"
                                                    << QString() << name16("New") << false;
        // Cancelled: program 6 stays free.
        QTest::newRow("save cancelled") << "save" << QByteArray() << false << true << "Never" << QString()
                                        << QByteArray() << false;
        // Renamed to nothing: 16 blanks, and the program stays in use.
        QTest::newRow("rename to empty") << "rename" << name16("Old") << true << true << QString()
                                         << "Old             " << blanks(16) << false;
        // The accented letter becomes a blank, so the stored name is "Fresh" padded.
        QTest::newRow("rename, accent") << "rename" << name16("Old") << true << true
                                        << QStringLiteral("Fresh \u00e9") << "Old             "
                                        << name16("Fresh") << false;
        // Accepted unchanged: the prefill goes back as it was shown.
        QTest::newRow("rename, unchanged") << "rename" << name16("Main Hall") << true << false << QString()
                                           << "Main Hall       " << name16("Main Hall") << false;
        QTest::newRow("rename, cancelled") << "rename" << name16("Old") << false << true << "Other"
                                           << "Old             " << name16("Old") << false;
        // Typed at once with Enter, with no click into the field.
        QTest::newRow("save, typed at once") << "save" << QByteArray() << true << false << "Stage Left"
                                             << QString() << name16("Stage Left") << true;
        // Typed at once over the prefill "Old": the stored name is only the typed one, so the keys
        // replace the prefill rather than add to it.
        QTest::newRow("rename, typed at once over the stored name")
            << "rename" << name16("Old") << true << false << "New Name" << "Old             "
            << name16("New Name") << true;
    }

    // Runs offline on program 6, row 5, through the real name dialog.
    void progNameDialog()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, before);
        QFETCH(bool, accept);
        QFETCH(bool, edit);
        QFETCH(QString, typed);
        QFETCH(QString, prefill);
        QFETCH(QByteArray, after);
        QFETCH(bool, atOnce);
        if (!before.isEmpty())
            storeOffline(6, before);
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 5 is program 6.
        clickCell(dialog.progTable, 5);
        // Queued before the click, since the click opens the modal dialog that Modals answers
        // while the click is still running.
        m_modals->names.append({accept, edit, typed, atOnce});
        QTest::mouseClick(action == QLatin1String("save") ? dialog.btnSave : dialog.btnRename, Qt::LeftButton);
        // Exactly one dialog was shown, with the expected prefill: empty for Save, the stored name
        // padded to 16 for Rename.
        QCOMPARE(m_modals->prefills, QStringList{prefill});
        // An empty after means the program must be free.
        QCOMPARE(device()->isProgUsed(6), !after.isEmpty());
        if (!after.isEmpty()) {
            QCOMPARE(storedName(6), after);
            QCOMPARE(dialog.progTable->item(5, 2)->text(), QString::fromLatin1(after));
            QCOMPARE(dialog.progTable->item(5, 1)->text(), QStringLiteral("YES"));
        }
    }

    // ---- program manager offline ---------------------------------------------

    void progOfflineOperations()
    {
        // Program 4 is stored with output gain 33, and the live gain then set to 70, so LoadProg's
        // effect shows in the gain.
        image()->setOutGain(0, 33);
        storeOffline(4, "Four");
        image()->setOutGain(0, 70);
        // Records the notification codes each button sends.
        RecordingObserver obs;
        const Registered registered(&obs);
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 3, program 4.
        clickCell(dialog.progTable, 3);

        // LoadProg offline brings program 4's settings into the live image.
        QTest::mouseClick(dialog.btnLoad, Qt::LeftButton);
        QCOMPARE(device()->outGain(0), 33);
        QVERIFY(obs.codes().contains(CC::JobRecallProg));

        // Refresh offline rebuilds the rows from the image.
        QTest::mouseClick(dialog.btnRefresh, Qt::LeftButton);
        QVERIFY(obs.codes().contains(CC::JobRefreshProgList));
        QCOMPARE(dialog.progTable->item(3, 1)->text(), QStringLiteral("YES"));

        // DeleteProg clears program 4's mark, empties its row and turns Load off.
        QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
        QVERIFY(obs.codes().contains(CC::DeleteProg));
        QVERIFY(!device()->isProgUsed(4));
        QCOMPARE(dialog.progTable->item(3, 1)->text(), QString());
        QCOMPARE(dialog.progTable->item(3, 2)->text(), QString(16, QLatin1Char(' ')));
        QVERIFY(!dialog.btnLoad->isEnabled());

        dialog.findChild<QTabWidget *>(QStringLiteral("tabProg"))->setCurrentIndex(1);
        // Preset 3, clicked near its indicator.
        QTest::mouseClick(dialog.rBtnPreset3, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(dialog.btnRecallPreset, Qt::LeftButton);
        // Preset 3 goes over as index 2, with the observer's last value 0.
        QVERIFY(obs.calls.contains(RecordingObserver::Call(CC::RecallPreset, 2, 0)));
        // Neither the delete nor the preset moved the choice off program 4.
        QCOMPARE(dialog.currentProg(), 4);
    }

    // Files offline, under a folder and name with letters beyond ASCII.
    void progOfflineFiles()
    {
        // A folder and file names beyond ASCII, so file names are passed without being narrowed to
        // Latin-1.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Zürich Ελληνικά")));
        const QString one = path(QStringLiteral("Zürich Ελληνικά/Prögram 2.pro"));
        const QString all = path(QStringLiteral("Zürich Ελληνικά/Sämtliche.pros"));
        // Each program is stored with its own output gain, 11 to 26, so the records differ.
        for (int p = 1; p <= 16; ++p) {
            image()->setOutGain(0, 10 + p);
            storeOffline(p, "Program " + QByteArray::number(p));
        }
        // Program 2's record before the dialog opens, the expected content of the single-program
        // file.
        const QByteArray two = imageRecord(*image(), 2);
        // All 16 records in order, the expected collection before the read below changes program
        // 9.
        QByteArray sixteen;
        for (int p = 1; p <= 16; ++p)
            sixteen += imageRecord(*image(), p);

        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 1, program 2.
        clickCell(dialog.progTable, 1);
        m_fileAnswer = one;
        QTest::mouseClick(dialog.btnWrite, Qt::LeftButton);
        // One request to the file hook, checked for kind, caption and filter.
        QCOMPARE(m_fileCalls.size(), 1);
        QCOMPARE(m_fileCalls.at(0).kind, CFileDialogs::Kind::Save);
        QCOMPARE(m_fileCalls.at(0).caption, QStringLiteral("Save Program File"));
        QCOMPARE(m_fileCalls.at(0).filter, QStringLiteral("Program File (*.pro)"));
        // The file holds program 2's record and nothing more.
        QCOMPARE(readFile(one), two);
        QVERIFY(!dialog.isFileOperationRunning());

        // Row 8, program 9; the answer still names program 2's file, so ReadProg copies program 2
        // into program 9.
        clickCell(dialog.progTable, 8);
        QTest::mouseClick(dialog.btnRead, Qt::LeftButton);
        QCOMPARE(m_fileCalls.at(1).kind, CFileDialogs::Kind::Open);
        QCOMPARE(m_fileCalls.at(1).caption, QStringLiteral("Open Program File"));
        // Program 9 now holds program 2's record, name included.
        QCOMPARE(imageRecord(*image(), 9), two);
        QCOMPARE(dialog.progTable->item(8, 2)->text(), QStringLiteral("Program 2       "));

        m_fileAnswer = all;
        QTest::mouseClick(dialog.btnWriteAll, Qt::LeftButton);
        QCOMPARE(m_fileCalls.at(2).kind, CFileDialogs::Kind::Save);
        QCOMPARE(m_fileCalls.at(2).caption, QStringLiteral("Save Program Collection File"));
        QCOMPARE(m_fileCalls.at(2).filter, QStringLiteral("Program File (*.pros)"));
        QByteArray expectedAll = sixteen;
        // Program 9's slot in the collection, at 8 * 416 bytes, now holds program 2's record,
        // since it was read before the collection was written.
        expectedAll.replace(8 * 416, 416, two);
        QCOMPARE(readFile(all), expectedAll);

        // Every program is deleted, so what ReadAll brings back comes only from the file.
        for (int p = 1; p <= 16; ++p)
            image()->deleteProg(p);
        QTest::mouseClick(dialog.btnReadAll, Qt::LeftButton);
        QCOMPARE(m_fileCalls.at(3).kind, CFileDialogs::Kind::Open);
        QCOMPARE(m_fileCalls.at(3).caption, QStringLiteral("Open Program Collection File"));
        QCOMPARE(m_fileCalls.at(3).filter, QStringLiteral("Program File (*.pros)"));
        // Each program gets its 416-byte slice of the file.
        for (int p = 1; p <= 16; ++p)
            QCOMPARE(imageRecord(*image(), p), expectedAll.mid((p - 1) * 416, 416));
        QCOMPARE(dialog.progTable->item(15, 1)->text(), QStringLiteral("YES"));
        QVERIFY(!dialog.isFileOperationRunning());
        // The helper probes with a path in the same folder after the file jobs.
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    // A suffix is added unless the name already ends in the kind's own, in any case: "seven.PRO"
    // is kept, while "three.pros" for one program becomes "three.pros.pro".
    void progSaveAddsSuffix_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("one, no suffix") << false << "one" << "one.pro";
        QTest::newRow("one, with suffix") << false << "two.pro" << "two.pro";
        QTest::newRow("one, collection suffix") << false << "three.pros" << "three.pros.pro";
        QTest::newRow("one, suffix in capitals") << false << "seven.PRO" << "seven.PRO";
        QTest::newRow("all, no suffix") << true << "four" << "four.pros";
        QTest::newRow("all, with suffix") << true << "five.pros" << "five.pros";
        QTest::newRow("all, program suffix") << true << "six.pro" << "six.pro.pros";
    }

    // What is written is listed by the Open dialog's filter for its kind.
    void progSaveAddsSuffix()
    {
        // The file that appears is listed by the Open dialog's filter for that kind.
        QFETCH(bool, all);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        storeOffline(1, "Suffix");
        // A folder per row, so the entry list holds only the file this row writes.
        QDir dir(path(QStringLiteral("suffix-%1").arg(QTest::currentDataTag())));
        QVERIFY(dir.mkpath(QStringLiteral(".")));

        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickCell(dialog.progTable, 0);
        m_fileAnswer = dir.filePath(chosen);
        QTest::mouseClick(all ? dialog.btnWriteAll : dialog.btnWrite, Qt::LeftButton);
        // Exactly one file, under the expected name.
        QCOMPARE(dir.entryList(QDir::Files), QStringList{written});
        // 416 bytes per program: one program's record, or sixteen for a collection.
        QCOMPARE(QFileInfo(dir.filePath(written)).size(), all ? 16 * 416 : 416);
        QVERIFY(!dialog.isFileOperationRunning());
    }

    // Rows name the save (the toolbar, WriteProg or WriteAllProgs), the dialog, the typed name,
    // the files there before, the answer, the file the question names and the file written.
    void saveQuestionNamesFileWritten_data()
    {
        QTest::addColumn<QString>("save");          // toolbar, WriteProg, WriteAllProgs
        QTest::addColumn<bool>("desktop");          // the desktop's dialog, not Qt's own
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");  // files there before
        QTest::addColumn<bool>("replace");          // the answer to the question
        QTest::addColumn<QString>("asked");         // the file it names; empty: none
        QTest::addColumn<QString>("written");       // empty: nothing written
        const QStringList none;
        // A ".txt" name gets ".pro"; c.txt.pro exists and is asked about, and is replaced on Yes.
        QTest::newRow("toolbar, other kind onto a program file")
            << "toolbar" << false << "c.txt" << QStringList{"c.txt.pro"} << true << "c.txt.pro" << "c.txt.pro";
        // No leaves both c.txt and c.txt.pro untouched and writes nothing.
        QTest::newRow("toolbar, other kind, not replaced")
            << "toolbar" << false << "c.txt" << QStringList{"c.txt.pro", "c.txt"} << false << "c.txt.pro" << "";
        QTest::newRow("toolbar, other kind, new file")
            << "toolbar" << false << "n.txt" << none << true << "" << "n.txt.pro";
        // e.pros exists, but the name written is e.pros.pro, which does not, so no question is
        // asked.
        QTest::newRow("WriteProg, collection name")
            << "WriteProg" << false << "e.pros" << QStringList{"e.pros"} << true << "" << "e.pros.pro";
        // The name without suffix has ".pro" added; the question is about f.pro, the file written.
        QTest::newRow("WriteProg, name without suffix")
            << "WriteProg" << false << "f" << QStringList{"f.pro"} << true << "f.pro" << "f.pro";
        QTest::newRow("WriteProg, own kind, not replaced")
            << "WriteProg" << false << "g.pro" << QStringList{"g.pro"} << false << "g.pro" << "";
        // h.pro exists too, but only h.pro.pros, the file written, is asked about.
        QTest::newRow("WriteAllProgs, program name")
            << "WriteAllProgs" << false << "h.pro" << QStringList{"h.pro", "h.pro.pros"} << true << "h.pro.pros"
            << "h.pro.pros";
        QTest::newRow("WriteAllProgs, other kind, not replaced")
            << "WriteAllProgs" << false << "k.txt" << QStringList{"k.txt.pros"} << false << "k.txt.pros" << "";

        // Every save, through either dialog, for each kind of name: the
        // file of the name as typed is there too, and is never asked about.
        struct Save { const char *name; const char *suffix; };
        // Each save with the suffix of its kind: ".pro" for one program, ".pros" for all.
        const Save saves[] = {{"toolbar", "pro"}, {"WriteProg", "pro"}, {"WriteAllProgs", "pros"}};
        for (const Save &save : saves) {
            const QString suffix = QString::fromLatin1(save.suffix);
            const QString other = suffix == QLatin1String("pro") ? QStringLiteral("pros") : QStringLiteral("pro");
            const QStringList kinds{QStringLiteral("bare"), QStringLiteral("suffix"), QStringLiteral("other")};
            // For each dialog and each kind of name: bare, with the own suffix, or with the other
            // kind's suffix.
            for (bool desktop : {false, true}) {
                for (const QString &kind : kinds) {
                    // The three typed names: "t", "t." with the own suffix, and "t." with the
                    // other one.
                    const QString typed = kind == QLatin1String("bare") ? QStringLiteral("t")
                                          : kind == QLatin1String("suffix") ? QStringLiteral("t.") + suffix
                                                                            : QStringLiteral("t.") + other;
                    // The name the save writes: "t" becomes "t.pro" for a program, and "t.pros"
                    // for a program becomes "t.pros.pro".
                    const QString target = CFileDialogs::withSuffix(typed, suffix);
                    // A file under the typed name, put there when the typed name differs from the
                    // target, must never be asked about or replaced.
                    QStringList decoy;
                    if (typed != target)
                        decoy << typed;
                    const char *dialog = desktop ? "desktop's" : "Qt's";
                    // New: only the decoy exists, so no question and the target is written.
                    QTest::addRow("%s, %s dialog, %s name, new", save.name, dialog, qPrintable(kind))
                        << save.name << desktop << typed << decoy << true << "" << target;
                    // Existing: the target is there too; Yes replaces it, No writes nothing.
                    for (bool yes : {true, false}) {
                        QTest::addRow("%s, %s dialog, %s name, existing, %s", save.name, dialog,
                                      qPrintable(kind), yes ? "Yes" : "No")
                            << save.name << desktop << typed << (decoy + QStringList{target}) << yes << target
                            << (yes ? target : QString());
                    }
                }
            }
        }
    }

    // The save dialogs ask about replacing exactly the file they write, Qt's
    // own dialog and the desktop's alike: one question, after a name of
    // another kind has its suffix, and a file the user was not asked about
    // is never replaced. No brings the dialog back; cancelled there, nothing
    // is saved and no dialog is left open.
    void saveQuestionNamesFileWritten()
    {
        // Works the real save dialogs through SaveDialogUser, with no answer hook, and checks the
        // questions, the dialogs shown and the folder afterwards.
        QFETCH(QString, save);
        QFETCH(bool, desktop);
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(bool, replace);
        QFETCH(QString, asked);
        QFETCH(QString, written);
        // The name watcher is removed so SaveDialogUser alone answers the modal dialogs of this
        // slot.
        m_modals.reset();
        // The hook removed, so the real file dialogs run.
        CFileDialogs::setAnswer({});
        // Program 1 is in use, so WriteProg is enabled on it.
        storeOffline(1, "Replace");
        // A folder per row, so existing files of one row never meet another's.
        QDir dir(path(QStringLiteral("replace-%1").arg(QTest::currentDataTag())));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        // Every file there before gets this content, so a replaced file shows in its size and
        // bytes.
        const QByteArray old("an older file");
        for (const QString &name : existing)
            QVERIFY(writeFile(dir.filePath(name), old));

        // The user object watches from here until it goes out of scope at the end of the slot.
        SaveDialogUser user(desktop);
        user.typed = dir.filePath(typed);
        user.replace = replace;
        if (save == QLatin1String("toolbar")) {
            CWidgetButtons toolbar(m_host.get());
            // The second action of the toolbar's file menu, the save whose replace question this
            // row checks.
            toolbar.fileMenu()->actions().value(1)->trigger();
        } else {
            CDialogProg dialog(m_host.get());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Row 0, program 1, which WriteProg saves.
            clickCell(dialog.progTable, 0);
            QTest::mouseClick(save == QLatin1String("WriteProg") ? dialog.btnWrite : dialog.btnWriteAll,
                              Qt::LeftButton);
            // The save has finished before the questions and files are checked.
            QVERIFY(!dialog.isFileOperationRunning());
        }

        // Exactly one question, about the file written, or none when that file did not exist.
        QCOMPARE(user.questions, asked.isEmpty() ? QStringList() : QStringList{replaceQuestion(asked)});
        // The desktop's dialog never asks a question of its own.
        QCOMPARE(user.desktopQuestions, QStringList());
        // Qt's dialog never refused an accept the desktop's had already closed on.
        QVERIFY(!user.refusedAccept);
        // No: back in the dialog once.
        QCOMPARE(user.fileDialogs, written.isEmpty() ? 2 : 1);
        // No dialog is left open.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // No error message was shown.
        QVERIFY(user.messages.isEmpty());
        // The folder holds the files there before plus the one written, in name order.
        QStringList files = existing;
        if (!written.isEmpty() && !files.contains(written))
            files.append(written);
        files.sort();
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name), files);
        // Files other than the one written keep the old content.
        for (const QString &name : existing)
            if (name != written)
                QCOMPARE(readFile(dir.filePath(name)), old);
        // The file written has 416 bytes, or 16 * 416 for a collection.
        if (!written.isEmpty())
            QCOMPARE(QFileInfo(dir.filePath(written)).size(), save == QLatin1String("WriteAllProgs") ? 16 * 416 : 416);
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    // Each file button and the job code its failure notifies with.
    void progFileDialogCancelled_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("cmd");
        QTest::newRow("WriteProg") << "btnWrite" << int(CC::JobWriteProgToFile);
        QTest::newRow("ReadProg") << "btnRead" << int(CC::JobReadProgFromFile);
        QTest::newRow("WriteAllProgs") << "btnWriteAll" << int(CC::JobWriteAllProgsToFile);
        QTest::newRow("ReadAllProgs") << "btnReadAll" << int(CC::JobReadAllProgsFromFile);
    }

    // Cancelled: nothing happens. A file that cannot be opened or read: the
    // operation still runs, fails with arg1 0, and nothing stays open.
    void progFileDialogCancelled()
    {
        // The first click has an empty answer; the second has a file that cannot be used.
        QFETCH(QString, button);
        QFETCH(int, cmd);
        storeOffline(1, "One");
        const QByteArray before = imageRecord(*image(), 1);
        RecordingObserver obs;
        const Registered registered(&obs);
        CDialogProg dialog(m_host.get());
        dialog.show();
        auto *b = dialog.findChild<QPushButton *>(button);
        // With the answer cleared the file hook is asked once and no job is notified.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(m_fileCalls.size(), 1);
        QVERIFY(obs.calls.isEmpty());

        // A read gets a file too short to hold a program: it fails and
        // leaves the file as it was; a write gets a folder that is missing.
        const bool reads = button.startsWith(QLatin1String("btnRead"));
        // A file shorter than a program, whose bytes must stay as written.
        const QByteArray shortFile("not a program");
        if (reads) {
            // A short file for the read buttons.
            m_fileAnswer = path(QStringLiteral("short.pro"));
            QFile f(m_fileAnswer);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(shortFile) == shortFile.size());
        } else {
            // A folder that does not exist for the write buttons.
            m_fileAnswer = path(QStringLiteral("no-such-folder/x.pro"));
        }
        QTest::mouseClick(b, Qt::LeftButton);
        // The job failed with arg1 0.
        QVERIFY(obs.calls.contains(RecordingObserver::Call(cmd, 0, 0)));
        if (reads) {
            QFile f(m_fileAnswer);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), shortFile);
        } else {
            QVERIFY(!QFile::exists(m_fileAnswer));
        }
        // The file operation has ended, and program 1 in the image is unchanged.
        QVERIFY(!dialog.isFileOperationRunning());
        QCOMPARE(imageRecord(*image(), 1), before);
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }

    // ReadProg into program 5 from a file that is not a program: program 5
    // and the live settings stay as they were.
    void progReadFailsIntoProgram5()
    {
        storeOffline(5, "Five");
        // The live output gain is set so the live record has a value of its own to check.
        image()->setOutGain(0, 12);
        const QByteArray live = imageRecord(*image(), 0);
        const QByteArray five = imageRecord(*image(), 5);
        const int liveGain = device()->outGain(0);
        // 100 bytes, shorter than a program's 416.
        QVERIFY(writeFile(path(QStringLiteral("short.pro")), QByteArray(100, 1)));
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 4, program 5.
        clickCell(dialog.progTable, 4);
        m_fileAnswer = path(QStringLiteral("short.pro"));
        QTest::mouseClick(dialog.btnRead, Qt::LeftButton);
        // A failed read changes neither program 5 nor the live record in the image.
        QCOMPARE(imageRecord(*image(), 5), five);
        QCOMPARE(imageRecord(*image(), 0), live);
        QCOMPARE(device()->outGain(0), liveGain);
        QCOMPARE(dialog.currentProg(), 5);
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
        // The failure message names program 5, and it is the only message shown.
        QCOMPARE(m_modals->messageTexts(), QStringList{QStringLiteral("Read Program 5 From File Failed!")});
        QVERIFY(!dialog.isFileOperationRunning());
    }

    // Each button with a file that cannot be used and the message it must show.
    void progFileFailureSaysSo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("read one, short file") << "btnRead" << "short.pro" << "Read Program 2 From File Failed!";
        QTest::newRow("read all, short file") << "btnReadAll" << "short.pros" << "Read All Programs From File Failed!";
        QTest::newRow("write one, no folder") << "btnWrite" << "missing/x.pro" << "Write Program 2 to File Failed!";
        QTest::newRow("write all, no folder") << "btnWriteAll" << "missing/x.pros" << "Write All Programs to File Failed!";
    }

    // Offline a file that cannot be read or written gives an error message
    // and leaves the programs as they were; the dialog can be closed.
    void progFileFailureSaysSo()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(QString, message);
        storeOffline(2, "Two");
        QByteArray before;
        // Programs 0 to 16, the live one included, concatenated for one comparison.
        for (int p = 0; p <= 16; ++p)
            before += imageRecord(*image(), p);
        // 100 bytes, short of one program; 1000 bytes, short of a collection of 16 * 416.
        QVERIFY(writeFile(path(QStringLiteral("short.pro")), QByteArray(100, 1)));
        QVERIFY(writeFile(path(QStringLiteral("short.pros")), QByteArray(1000, 1)));
        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickCell(dialog.progTable, 1);
        m_fileAnswer = path(file);
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        // The message shown, once.
        QCOMPARE(m_modals->messageTexts(), QStringList{message});
        QByteArray after;
        for (int p = 0; p <= 16; ++p)
            after += imageRecord(*image(), p);
        QCOMPARE(after, before);
        // A failed write creates nothing under the missing folder.
        if (file.startsWith(QLatin1String("missing/")))
            QVERIFY(!QFileInfo::exists(path(file)));
        QVERIFY(!dialog.isFileOperationRunning());
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    // ---- program manager online ----------------------------------------------

    void progOnlineStoreRenameDelete()
    {
        // Store, rename and delete program 4, each checked on the emulator, in the image and in
        // the row.
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        clickCell(dialog.progTable, 3);
        // Program 4 is free on the unit, so Load is off.
        QVERIFY(!dialog.btnLoad->isEnabled());

        // The name for the save's dialog, queued before the click.
        m_modals->names.append({true, true, QStringLiteral("Live One")});
        QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
        settle();
        const ProgramRecord stored = m_emu->program(4);
        QCOMPARE(unitName(stored), name16("Live One"));
        // The mark byte is set on the unit.
        QVERIFY(stored.blocks[FlagBlock].bytes[InUseByte] != 0);
        QVERIFY(device()->isProgUsed(4));
        QCOMPARE(dialog.progTable->item(3, 1)->text(), QStringLiteral("YES"));
        QCOMPARE(dialog.progTable->item(3, 2)->text(), QStringLiteral("Live One        "));
        QVERIFY(dialog.btnLoad->isEnabled());
        QCOMPARE(m_status.texts.last(), QStringLiteral("Store Program 4 Finished"));

        m_modals->names.append({true, true, QStringLiteral("Renamed")});
        QTest::mouseClick(dialog.btnRename, Qt::LeftButton);
        // The rename's prefill is entry 1, since entry 0 came from the save; it shows the stored
        // name padded to 16.
        QCOMPARE(m_modals->prefills.value(1), QStringLiteral("Live One        "));
        QCOMPARE(dialog.progTable->item(3, 2)->text(), QStringLiteral("Renamed         "));
        settle();
        QCOMPARE(unitName(m_emu->program(4)), name16("Renamed"));

        // Delete needs no dialog.
        QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
        settle();
        // The unit's mark byte is cleared.
        QCOMPARE(int(m_emu->program(4).blocks[FlagBlock].bytes[InUseByte]), 0);
        QVERIFY(!device()->isProgUsed(4));
        QCOMPARE(dialog.progTable->item(3, 1)->text(), QString());
        QVERIFY(!dialog.btnLoad->isEnabled());
        QCOMPARE(m_status.texts.last(), QStringLiteral("Delete Program 4 Finished"));
    }

    // The list is reread from the unit (the highlight walks, then comes back
    // to the program chosen); a recall reads the live program back and
    // leaves the choice alone.
    void progOnlineRefreshAndRecall()
    {
        // The unit holds program 6 with output gain 33 and program 9 with gain 44.
        seedUnitProgram(6, "Six", 33);
        seedUnitProgram(9, "Nine", 44);
        // The image forgets them, so only a read from the unit brings them in.
        image()->resetDevice();
        connectUnit();
        // Checks that the image no longer holds program 6.
        QVERIFY(!device()->isProgUsed(6));
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));

        // Refresh rereads the list; afterwards program 1 is current again.
        QTest::mouseClick(dialog.btnRefresh, Qt::LeftButton);
        settle();
        QCOMPARE(dialog.currentProg(), 1);
        QCOMPARE(selectedRow(dialog.progTable), 0);
        QCOMPARE(dialog.progTable->item(5, 1)->text(), QStringLiteral("YES"));
        QCOMPARE(dialog.progTable->item(5, 2)->text(), QStringLiteral("Six             "));
        QCOMPARE(dialog.progTable->item(8, 2)->text(), QStringLiteral("Nine            "));
        QCOMPARE(dialog.progTable->item(6, 1)->text(), QString());

        // Row 5, program 6.
        clickCell(dialog.progTable, 5);
        QTest::mouseClick(dialog.btnLoad, Qt::LeftButton);
        settle();
        QCOMPARE(m_emu->requestCount(CC::RecallProg), 1);
        // The recall brought program 6's gain into the live settings.
        QCOMPARE(device()->outGain(0), 33);
        QCOMPARE(dialog.currentProg(), 6);
        QCOMPARE(selectedRow(dialog.progTable), 5);
        QVERIFY(dialog.btnLoad->isEnabled());
        QCOMPARE(m_status.texts.last(), QStringLiteral("Recall Program 6 Finished"));

        // The buttons still act on program 6, not on the live settings.
        QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
        // Delete acts on program 6 as clicked, not on the live program the recall read back.
        settle();
        QVERIFY(!device()->isProgUsed(6));
        // The unit's program 6 lost its mark.
        QCOMPARE(int(m_emu->program(6).blocks[FlagBlock].bytes[InUseByte]), 0);
    }

    void progKeysChooseRow_data()
    {
        // Each step: keys in the list, then the button pressed with Space.
        QTest::addColumn<QStringList>("steps");
        // Space-separated programs the unit holds before, each seeded with output gain 40 plus its
        // number.
        QTest::addColumn<QString>("seeded");   // the unit's programs in use before
        // S, D or R for store, delete or recall, followed by the program number.
        QTest::addColumn<QString>("sent");     // what the unit received, in order
        QTest::addColumn<QString>("used");     // the unit's programs in use after
        // From program 1: Down stores 2, Down stores 3, End stores 16 and Home stores 1.
        QTest::newRow("Down, Down, End, Home, each stored")
            << QStringList{"Down save", "Down save", "End save", "Home save"} << "" << "S2 S3 S16 S1"
            << "1 2 3 16";
        // Down twice from program 1 reaches program 3, which is deleted.
        QTest::newRow("Down, Down, deleted") << QStringList{"Down Down delete"} << "1 2 3" << "D3"
                                             << "1 2";
        // End then Up reaches program 15, which is recalled.
        QTest::newRow("End, Up, loaded") << QStringList{"End Up load"} << "15" << "R15" << "15";
    }

    // With the keyboard alone, as a user does: Tab into the list, keys to a
    // row, Tab to a button and Space; a name is typed at once with Enter.
    // Each operation goes to the program highlighted.
    void progKeysChooseRow()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, seeded);
        QFETCH(QString, sent);
        QFETCH(QString, used);
        // Each seeded program has output gain 40 plus its number, so a recall shows which one came
        // in.
        for (int p : numbers(seeded))
            seedUnitProgram(p, "Unit " + QByteArray::number(p), 40 + p);
        // The image forgets the seeding; the dialog reads the unit's list.
        image()->resetDevice();
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Cleared after the list read, so only the steps' requests are counted.
        m_emu->clearLog();
        QWindow *window = dialog.windowHandle();
        const QMap<QString, QPushButton *> buttons{
            {"save", dialog.btnSave}, {"delete", dialog.btnDelete}, {"load", dialog.btnLoad}};
        // Step i acts on program expected[i]; the number after the letter is that program.
        const QStringList expected = sent.split(QLatin1Char(' '));
        // Each step: keys in the list, then Tab to its button and Space.
        for (int i = 0; i < steps.size(); ++i) {
            QStringList words = steps.at(i).split(QLatin1Char(' '));
            // The last word names the button; the words before are the keys.
            QPushButton *button = buttons.value(words.takeLast());
            const int prog = expected.at(i).mid(1).toInt();
            // As a window manager does once the name dialog has gone.
            dialog.activateWindow();
            // Keys go to the active window only.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            // The helper reports whether the focus reached the table; the step names the failure.
            QVERIFY2(tabTo(dialog.progTable), qPrintable(steps.at(i)));
            for (const QString &k : words)
                pressKey(window, k);
            // The keys put the highlight on the step's program.
            QCOMPARE(selectedRow(dialog.progTable), prog - 1);
            QVERIFY2(tabTo(button), qPrintable(steps.at(i)));
            // Save opens the name dialog, answered by typing the name at once with Enter.
            if (button == dialog.btnSave)
                m_modals->names.append({true, false, QStringLiteral("Key %1").arg(prog), true});
            // Space presses the focused button.
            QTest::keyClick(window, Qt::Key_Space);
            settle();
            // The level poll's refreshes leave the highlight on the row.
            device()->notifyRefresh(CC::GetLevels, 0, 0);
            // After the notification the highlight and the choice stay on the step's program.
            QCOMPARE(selectedRow(dialog.progTable), prog - 1);
            QCOMPARE(dialog.currentProg(), prog);
        }

        QStringList received;
        for (const CUnitEmulator::Request &r : m_emu->requests()) {
            // Store, delete and recall are mapped to their letters; other requests are skipped.
            const char kind = r.cmd == CC::StoreProg    ? 'S'
                              : r.cmd == CC::DeleteProg ? 'D'
                              : r.cmd == CC::RecallProg ? 'R'
                                                        : 0;
            // The first data byte is the program.
            if (kind)
                received.append(QLatin1Char(kind) + QString::number(int(quint8(r.data.at(0)))));
        }
        // The unit received exactly these, in order.
        QCOMPARE(received, expected);
        QList<int> inUse;
        // The programs whose mark byte is set afterwards.
        for (int p = 1; p <= 16; ++p)
            if (m_emu->program(p).blocks[FlagBlock].bytes[InUseByte] != 0)
                inUse.append(p);
        QCOMPARE(inUse, numbers(used));
        // Stored programs carry the name typed, and a recall brings its seeded gain into the live
        // settings.
        for (const QString &e : expected) {
            const int p = e.mid(1).toInt();
            if (e.startsWith(QLatin1Char('S')))
                QCOMPARE(unitName(m_emu->program(p)), name16("Key " + QByteArray::number(p)));
            // Recalled program p brings its seeded gain, 40 + p.
            if (e.startsWith(QLatin1Char('R')))
                QCOMPARE(device()->outGain(0), 40 + p);
        }
    }

    void progKeysAtOpening_data()
    {
        // Each key as pressKey names it; "keypad" keys are the keypad's own.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("scrolled"); // the list scrolled to its bottom first
        // The program the keys reach, counting from 1.
        QTest::addColumn<int>("stored");
        // End reaches program 16 from the first row.
        QTest::newRow("End") << QStringList{"End"} << false << 16;
        // Three Downs reach program 4.
        QTest::newRow("Down three times") << QStringList{"Down", "Down", "Down"} << false << 4;
        QTest::newRow("keypad End") << QStringList{"keypad End"} << false << 16;
        QTest::newRow("keypad End, keypad Home") << QStringList{"keypad End", "keypad Home"} << false << 1;
        // Shift+End after three Downs leaves the choice on program 4.
        QTest::newRow("Down three times, Shift+End")
            << QStringList{"Down", "Down", "Down", "Shift+End"} << false << 4;
        // With the list scrolled to its bottom, Home still reaches program 1 and brings it back
        // into view.
        QTest::newRow("scrolled to the bottom, Home") << QStringList{"Home"} << true << 1;
        QTest::newRow("scrolled to the bottom, End, Home") << QStringList{"End", "Home"} << true << 1;
    }

    // Opened while connected (the unit's list read), the manager takes the
    // keys in its list at once, on the current program's row: no click and
    // no Tab first. Home and End, the keypad's too, go to the first and the
    // last program and bring it into view; Shift+End chooses no other
    // program. Tab to SaveProg, Space, a name typed with Enter:
    // the unit stores the program highlighted.
    void progKeysAtOpening()
    {
        // The table takes the keys as soon as the dialog opens, with no click and no Tab first.
        QFETCH(QStringList, keys);
        QFETCH(bool, scrolled);
        QFETCH(int, stored);
        image()->resetDevice();
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        m_emu->clearLog();
        QTableWidget *table = dialog.progTable;
        // The table has the keyboard focus at opening.
        QVERIFY(table->hasFocus());
        // Its current row is the current program's.
        QCOMPARE(table->currentRow(), 0);
        if (scrolled) {
            // Scrolled to the bottom, row 0 is out of view.
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
            QVERIFY(!table->viewport()->rect().intersects(table->visualItemRect(table->item(0, 0))));
        }
        QWindow *window = dialog.windowHandle();
        // Each key goes to the window, where the focused table handles it.
        for (const QString &k : keys)
            pressKey(window, k);
        QCOMPARE(selectedRow(table), stored - 1);
        QCOMPARE(dialog.currentProg(), stored);
        // The program reached is in view.
        QVERIFY(table->viewport()->rect().intersects(table->visualItemRect(table->item(stored - 1, 0))));

        QVERIFY(tabTo(dialog.btnSave));
        // The name typed at once with Enter once Space has opened the name dialog.
        m_modals->names.append({true, false, QStringLiteral("At Once"), true});
        QTest::keyClick(window, Qt::Key_Space);
        settle();
        QStringList received;
        for (const CUnitEmulator::Request &r : m_emu->requests())
            if (r.cmd == CC::StoreProg)
                received.append(QString::number(int(quint8(r.data.at(0)))));
        // The unit stored exactly one program, the one reached.
        QCOMPARE(received, QStringList{QString::number(stored)});
        QCOMPARE(unitName(m_emu->program(stored)), name16("At Once"));
        QVERIFY(m_emu->program(stored).blocks[FlagBlock].bytes[InUseByte] != 0);
    }

    void progOpeningReadsUnitList_data()
    {
        // Steps since the connect, in order; the opening afterwards must read the unit's list when
        // reads is set.
        QTest::addColumn<QString>("before");   // what happened since the connect
        QTest::addColumn<bool>("reads");       // this opening reads the list
        // The first opening after a connect reads the list.
        QTest::newRow("first opening") << "" << true;
        // A Refresh has already read it.
        QTest::newRow("after Refresh") << "refresh" << false;
        QTest::newRow("after an earlier opening") << "open" << false;
        // A new connect reads it again.
        QTest::newRow("after a disconnect and a new connect") << "open reconnect" << true;
        // A read that failed leaves it to be read again.
        QTest::newRow("after a read that failed") << "fail" << true;
        // Jobs that may leave the image's list unlike the unit's.
        QTest::newRow("after an upload the unit lost part way") << "open upload-lost" << true;
        QTest::newRow("after an upload of all programs the unit lost part way")
            << "open uploadAll-lost" << true;
        // A rename the unit never answered.
        QTest::newRow("after a rename the unit never answered") << "open rename-lost" << true;
        QTest::newRow("after a store the unit never answered") << "open store-lost" << true;
        QTest::newRow("after a delete the unit never answered") << "open delete-lost" << true;
        // A rename that was answered needs no new read.
        QTest::newRow("after a rename") << "open rename" << false;
    }

    // Connected, the manager shows the unit's list, read once since the
    // connect, never one left from an offline session, nor one a job the
    // unit did not finish left behind.
    void progOpeningReadsUnitList()
    {
        QFETCH(QString, before);
        QFETCH(bool, reads);
        // The unit holds 3 and 5; offline, 2 was stored instead.
        for (int p : {3, 5})
            seedUnitProgram(p, "Unit " + QByteArray::number(p), 40 + p);
        // The image forgets the seeding; program 2 is stored offline below.
        image()->resetDevice();
        // Files that give program 2 (and, for all programs, 1 and 16) names
        // the unit does not hold.
        CLocalDevice files;
        // Files whose programs 1, 2 and 16 carry names the unit does not hold.
        for (int p : {1, 2, 16})
            files.storeProg(p, name16("File " + QByteArray::number(p)).constData());
        QByteArray all;
        for (int p = 1; p <= 16; ++p)
            all += imageRecord(files, p);
        // One file with program 2, one collection with all 16.
        QVERIFY(writeFile(path(QStringLiteral("list-two.pro")), imageRecord(files, 2)));
        QVERIFY(writeFile(path(QStringLiteral("list-all.pros")), all));
        // Offline, program 2 holds a name the unit does not have.
        storeOffline(2, "Offline Two");
        // Connected; the steps run from here.
        connectUnit();
        for (const QString &step : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Refresh reads the list outside any dialog.
            if (step == QLatin1String("refresh")) {
                device()->refreshProgList();
                settle();
            } else if (step == QLatin1String("open")) {
                // An earlier opening reads the list and closes at the end of its block.
                CDialogProg earlier(m_host.get());
                QVERIFY(shownOnline(earlier));
            } else if (step == QLatin1String("reconnect")) {
                // Disconnected; the list may then change offline.
                QVERIFY(m_sys->disconnectUnit());
                // Offline again for a while: the list changes here.
                storeOffline(2, "Offline Two");
                // Connected again.
                connectUnit();
            } else if (step == QLatin1String("fail")) {
                // The unit stops answering while a dialog opens and reads the list.
                m_emu->setAnswering(false);
                {
                    // A tenth of the waits, so the unanswered read ends sooner.
                    const ScopedWaitScale scale(0.1);
                    CDialogProg failing(m_host.get());
                    QVERIFY(shownOnline(failing));
                }
                m_emu->setAnswering(true);
                // The list read failed, and the device stays connected.
                QCOMPARE(m_status.texts.last(), QStringLiteral("Refresh Program List Failed!"));
                QVERIFY(device()->isConnected());
            } else if (step.startsWith(QLatin1String("upload"))) {
                // The unit loses every try of one block: program 2's eighth,
                // or program 1's fourth in each run over all programs.
                const bool whole = step.startsWith(QLatin1String("uploadAll"));
                // Every try of one block is dropped: 100000 is far more tries than a job makes.
                m_emu->injectFault(CUnitEmulator::Fault::Drop, 100000,
                                   CUnitEmulator::commandWithData(
                                       CC::WriteProgBlock, whole ? QByteArray("\x01\x03", 2)
                                                                 : QByteArray("\x02\x07", 2)));
                // The file is passed as a wide string.
                const std::wstring file =
                    path(whole ? QStringLiteral("list-all.pros") : QStringLiteral("list-two.pro"))
                        .toStdWString();
                // Opened for reading, then read into program 2 or into all programs.
                QVERIFY(device()->openProgFile(file.c_str(), 0));
                QVERIFY(whole ? device()->readAllProgsFromFile() : device()->readProgFromFile(2));
                settle();
                // Closed here, since the read runs outside any dialog.
                device()->closeProgFile();
                m_emu->clearFaults();
                QCOMPARE(m_status.texts.last(), whole ? QStringLiteral("Read All Programs From File Failed!")
                                                      : QStringLiteral("Read Program 2 From File Failed!"));
                // The image holds the file's name for program 2, which the unit never got.
                QCOMPARE(storedName(2), name16("File 2"));   // the file's, which the unit never got
            } else if (step.startsWith(QLatin1String("rename"))) {
                // Lost: the line loses the command on both tries.
                const bool lost = step.endsWith(QLatin1String("-lost"));
                // Loses every request while on, none when set to 0.
                m_emu->setLoseEvery(lost ? 1 : 0);
                // The image takes the new name at once, before the unit answers.
                device()->setProgName(3, name16("Renamed").constData());
                QCOMPARE(storedName(3), name16("Renamed"));
                settle();
                m_emu->setLoseEvery(0);
                // Lost, the command went out twice, both tries; answered, once.
                QCOMPARE(m_emu->requestCount(CC::SetProgName), lost ? 2 : 1);
                QCOMPARE(m_status.texts.last(), lost ? QStringLiteral("Set Program 3 Name Failed!")
                                                     : QStringLiteral("Set Program 3 Name Finished"));
                // A lost rename restores the unit's name in the image; an answered one keeps the
                // new name on both sides.
                const QByteArray name = lost ? name16("Unit 3") : name16("Renamed");
                QCOMPARE(storedName(3), name);
                QCOMPARE(unitName(m_emu->program(3)), name);
            } else if (step == QLatin1String("store-lost") || step == QLatin1String("delete-lost")) {
                // The unit does it, but its answers never arrive.
                const bool store = step == QLatin1String("store-lost");
                // The unit carries out the job, but no answer comes back.
                m_emu->setAnswering(false);
                if (store)
                    device()->storeProg(7, name16("Seven").constData());
                else
                    device()->deleteProg(5);
                // The failure is applied here.
                settle();
                m_emu->setAnswering(true);
                QCOMPARE(m_status.texts.last(), store ? QStringLiteral("Store Program 7 Failed!")
                                                      : QStringLiteral("Delete Program 5 Failed!"));
            }
        }
        // Cleared, so only the last opening's reads are counted.
        m_emu->clearLog();
        m_status.texts.clear();

        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        // The last opening reads every list block, or none.
        QCOMPARE(blocksAsked(*m_emu, CC::ReadProgBlock), reads ? listBlocks() : QStringList());
        if (reads)
            QCOMPARE(m_status.texts.last(), QStringLiteral("Refresh Program List Finished"));
        // The rows are the unit's: those seeded, with what the steps did.
        QTableWidget *t = dialog.progTable;
        // Each row shows the unit's mark and name.
        for (int p = 1; p <= 16; ++p) {
            const ProgramRecord unit = m_emu->program(p);
            // In use only when the byte equals InUseMark.
            const bool used = unit.blocks[FlagBlock].bytes[InUseByte] == CLocalDevice::InUseMark;
            QCOMPARE(t->item(p - 1, 1)->text(), used ? QStringLiteral("YES") : QString());
            QCOMPARE(t->item(p - 1, 2)->text(),
                     used ? QString::fromLatin1(unitName(unit)) : QString(16, QLatin1Char(' ')));
        }
        // The choice is back on program 1, which the unit holds free.
        QCOMPARE(dialog.currentProg(), 1);
        QCOMPARE(selectedRow(t), 0);
        QVERIFY(!dialog.btnLoad->isEnabled());
    }

    void progListReadPartly_data()
    {
        // Tries dropped at the start of the list read.
        QTest::addColumn<int>("firstLost");       // tries of the first reads left unanswered
        // Bytes matched against the start of the read's data: the program alone covers both of its
        // blocks, the program and a block byte narrows it to that block.
        QTest::addColumn<QByteArray>("lostRead"); // program (and block) whose every read is lost
        // The programs the read could not make known.
        QTest::addColumn<QList<int>>("unread");   // the programs then not known
        // Two tries a read: the first five reads, up to program 3's name.
        QTest::newRow("the first five reads") << 10 << QByteArray() << QList<int>{1, 2, 3};
        // Every read of program 6 is lost, name and mark alike.
        QTest::newRow("program 6, name and mark") << 0 << QByteArray("\x06", 1) << QList<int>{6};
        // Only program 5's mark read is lost.
        QTest::newRow("program 5's mark") << 0 << QByteArray("\x05\x19", 2) << QList<int>{5};
    }

    // A list read that lost answers shows the rows it read as the unit's
    // and the others as not known: no offline name or mark. While the read
    // runs, a row whose name is in but whose mark is not yet is not known
    // either. The buttons on such a row only ask for a Refresh; the next
    // opening reads again.
    void progListReadPartly()
    {
        QFETCH(int, firstLost);
        QFETCH(QByteArray, lostRead);
        QFETCH(QList<int>, unread);
        // The unit holds 3 and 5; offline, 1, 2 and 6 were stored instead.
        seedUnitProgram(3, "Hall A", 43);
        // The unit holds 3 and 5.
        seedUnitProgram(5, "Stage B", 45);
        // The image forgets the seeding.
        image()->resetDevice();
        // Stored offline only, so none of these may show on a row the read did not reach.
        for (int p : {1, 2, 6})
            storeOffline(p, "Off " + QByteArray::number(p));
        // Connected; the faults below apply to the list read at opening.
        connectUnit();
        // The first reads are dropped, each try counting once.
        if (firstLost > 0)
            m_emu->injectFault(CUnitEmulator::Fault::Drop, firstLost, CUnitEmulator::command(CC::ReadProgBlock));
        // Every read matching the row's bytes is dropped.
        if (!lostRead.isEmpty())
            m_emu->injectFault(CUnitEmulator::Fault::Drop, 100000,
                               CUnitEmulator::commandWithData(CC::ReadProgBlock, lostRead));
        // Returns an empty string when every row matches the unit, a row not known showing "?" and
        // blanks; otherwise a description of the first row that differs, for the QCOMPARE message.
        const auto unitRows = [this](QTableWidget *t, const QList<int> &notKnown) {
            for (int p = 1; p <= 16; ++p) {
                const ProgramRecord unit = m_emu->program(p);
                const bool used = unit.blocks[FlagBlock].bytes[InUseByte] == CLocalDevice::InUseMark;
                // "?" for a row not known, YES for the unit's program in use, empty for a free
                // one.
                const QString flag = notKnown.contains(p) ? QStringLiteral("?")
                                     : used               ? QStringLiteral("YES")
                                                          : QString();
                // Only a known program in use shows its name; otherwise 16 blanks.
                const QString name = used && !notKnown.contains(p) ? QString::fromLatin1(unitName(unit))
                                                                  : QString(16, QLatin1Char(' '));
                // Stops at the first mismatch.
                if (t->item(p - 1, 1)->text() != flag || t->item(p - 1, 2)->text() != name)
                    return QStringLiteral("row %1: '%2' '%3'").arg(p).arg(t->item(p - 1, 1)->text(),
                                                                         t->item(p - 1, 2)->text());
            }
            return QString();
        };
        {
            // Scoped, so this dialog is gone before the next opening.
            CDialogProg dialog(m_host.get());
            // Each end of a read of the list (answered or not), as the
            // device and the row of its program stand then; after the
            // dialog's own observer, so the row has been rebuilt.
            struct ReadEnd
            {
                // The program whose read ended.
                int prog;
                // What the device said of the program then.
                bool known;
                // The row's flag and name at that moment.
                QString flag;
                QString name;
            };
            QList<ReadEnd> ends;
            RecordingObserver obs;
            // Called after the dialog's own observer, so the row has already been rebuilt for the
            // same notification.
            obs.onRefresh = [&](int cmd, int prog, int) {
                // Only block reads of programs 1 to 16.
                if (cmd != CC::ReadProgBlock || prog < 1 || prog > 16)
                    return;
                ends.append({prog, device()->isProgKnown(prog), dialog.progTable->item(prog - 1, 1)->text(),
                             dialog.progTable->item(prog - 1, 2)->text()});
            };
            // Registered after the dialog, so it is called after the dialog's observer.
            const Registered registered(&obs);
            QVERIFY(shownOnline(dialog));
            // The read lost answers, so it reports failure.
            QCOMPARE(m_status.texts.last(), QStringLiteral("Refresh Program List Failed!"));
            // The rows match the unit except those not known.
            QCOMPARE(unitRows(dialog.progTable, unread), QString());

            // Name, then mark, for programs 1 to 16: once the name's read
            // has ended the row is still not known; once the mark's has, it
            // is as the read leaves it.
            QCOMPARE(ends.size(), 32);
            // Two ends per program, name then mark: 16 programs give 32.
            for (int i = 0; i < ends.size(); ++i) {
                const ReadEnd &e = ends.at(i);
                // Ends 0 and 1 belong to program 1, 2 and 3 to program 2, and so on.
                const int prog = i / 2 + 1;
                QCOMPARE(e.prog, prog);
                // After the name's read, the program is not yet known and its row shows "?" and
                // blanks.
                if (i % 2 == 0) {
                    QVERIFY2(!e.known, qPrintable(QStringLiteral("program %1 known by its name").arg(prog)));
                    QCOMPARE(e.flag, QStringLiteral("?"));
                    QCOMPARE(e.name, QString(16, QLatin1Char(' ')));
                } else {
                    // After the mark's read, the program is known unless it is among those not
                    // read.
                    QCOMPARE(e.known, !unread.contains(prog));
                    QCOMPARE(e.flag, dialog.progTable->item(prog - 1, 1)->text());
                    QCOMPARE(e.name, dialog.progTable->item(prog - 1, 2)->text());
                }
            }

            // Every button for one program, on the first row not read.
            const int prog = unread.first();
            // The first program not read, counting from 1.
            clickCell(dialog.progTable, prog - 1);
            QCOMPARE(dialog.currentProg(), prog);
            m_emu->clearLog();
            // A name answer, a file path and a file are all ready, so any button that went ahead
            // would show it in a request, a prefill or a file call.
            m_modals->names.append({true, true, QStringLiteral("Over It")});
            m_fileAnswer = path(QStringLiteral("unread.pro"));
            // The file holds program 1's record.
            QVERIFY(writeFile(m_fileAnswer, imageRecord(*image(), 1)));
            // The status text each button must give instead.
            const QString ask = QStringLiteral("Program %1 Not Read. Please Refresh First!").arg(prog);
            // Each button that acts on one program.
            for (QPushButton *button : {dialog.btnSave, dialog.btnLoad, dialog.btnDelete,
                                        dialog.btnRename, dialog.btnWrite, dialog.btnRead}) {
                m_status.texts.clear();
                // The buttons stay enabled on a row not read; clicking them only asks for a
                // Refresh.
                QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
                // The status text is exactly the request to Refresh, once.
                QCOMPARE(m_status.texts, QStringList{ask});
            }
            // Nothing reached the unit.
            QCOMPARE(m_emu->requestCount(), 0);
            QVERIFY(m_modals->prefills.isEmpty());   // no name was asked for
            QVERIFY(m_fileCalls.isEmpty());
            QVERIFY(!dialog.isFileOperationRunning());
            QCOMPARE(unitName(m_emu->program(3)), name16("Hall A"));
            // The rows are unchanged by the clicks.
            QCOMPARE(unitRows(dialog.progTable, unread), QString());
        }

        // Opened again, the manager reads the whole list once more.
        m_emu->clearFaults();
        // Cleared, so only the second opening's reads are counted.
        m_emu->clearLog();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        // The second opening reads every list block again.
        QCOMPARE(blocksAsked(*m_emu, CC::ReadProgBlock), listBlocks());
        QCOMPARE(m_status.texts.last(), QStringLiteral("Refresh Program List Finished"));
        // Every row is now the unit's.
        QCOMPARE(unitRows(dialog.progTable, {}), QString());
    }

    void progOfflineListAfterConnection_data()
    {
        // An extra job besides the list read, on program prog.
        QTest::addColumn<QString>("job");   // besides the list read, on program `prog`
        QTest::addColumn<int>("prog");
        // Lost: the unit stops answering the level requests; otherwise an orderly disconnect.
        QTest::addColumn<bool>("lost");     // the unit lost, not disconnected
        // No job: only the list read before the connection ends.
        QTest::newRow("list read, disconnect") << "" << 0 << false;
        QTest::newRow("list read, unit lost") << "" << 0 << true;
        QTest::newRow("program 7 stored, disconnect") << "store" << 7 << false;
        // Program 3, which the unit also holds, stored over online.
        QTest::newRow("program 3 stored over, unit lost") << "store" << 3 << true;
        QTest::newRow("program 5 written to a file, disconnect") << "download" << 5 << false;
        QTest::newRow("program 5 written to a file, unit lost") << "download" << 5 << true;
        // A file is read into program 9.
        QTest::newRow("program 9 read from a file, disconnect") << "upload" << 9 << false;
    }

    // Connected, the manager shows the unit's list. Offline again, every
    // program is the offline session's, all 26 blocks, but one that the
    // connection brought in whole: the list, LoadProg and WriteProg give no
    // mix of the unit's name and input block with the offline outputs.
    void progOfflineListAfterConnection()
    {
        // After the connection, the image's programs must be the offline ones, except the one a
        // job brought in whole.
        QFETCH(QString, job);
        QFETCH(int, prog);
        QFETCH(bool, lost);
        // The data tag makes the file names unique per row.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The unit holds 3 and 5.
        for (int p : {3, 5})
            seedUnitProgram(p, "Unit " + QByteArray::number(p), 40 + p);
        // The image forgets the seeding.
        image()->resetDevice();
        // Offline, 2 and 3 are stored, 3 with settings of its own.
        image()->setOutGain(0, 61);
        // Program 2 is stored offline with live output gain 61.
        storeOffline(2, "Offline Two");
        // Program 3 is stored with settings of its own: output gain 62, input gain 30, and delay
        // 111 on output 3.
        image()->setOutGain(0, 62);
        image()->setInGain(0, 30);
        image()->setOutDelay(2, 111);
        storeOffline(3, "Offline Three");
        // One expected record per program 1 to 16; index 0 stays unused.
        QByteArray expected[17];
        for (int p = 1; p <= 16; ++p)
            expected[p] = imageRecord(*image(), p);
        // A separate device builds the file for program 9.
        CLocalDevice other;
        other.setOutGain(0, 19);
        other.storeProg(1, name16("File Nine").constData());
        const QString nine = path(QStringLiteral("nine %1.pro").arg(tag));
        // The file holds program 1's record from the other device, with its own name and gain.
        QVERIFY(writeFile(nine, imageRecord(other, 1)));

        connectUnit();
        {
            // Scoped, so this dialog is gone before the connection ends.
            CDialogProg dialog(m_host.get());
            QVERIFY(shownOnline(dialog));
            QTableWidget *t = dialog.progTable;
            // Connected, program 2 shows blank: the unit's list, not the offline one.
            QCOMPARE(t->item(1, 2)->text(), QString(16, QLatin1Char(' ')));
            QCOMPARE(t->item(2, 2)->text(), QStringLiteral("Unit 3          "));
            QCOMPARE(t->item(4, 2)->text(), QStringLiteral("Unit 5          "));
            // A job first clicks its program's row.
            if (!job.isEmpty())
                clickCell(t, prog - 1);
            if (job == QLatin1String("store")) {
                m_modals->names.append({true, true, QStringLiteral("Stored On Unit")});
                QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
                settle();
                QCOMPARE(m_status.texts.last(), QStringLiteral("Store Program %1 Finished").arg(prog));
                // The stored program now is what the image holds for it.
                expected[prog] = imageRecord(*image(), prog);
                QCOMPARE(unitName(m_emu->program(prog)), name16("Stored On Unit"));
            } else if (job == QLatin1String("download")) {
                m_fileAnswer = path(QStringLiteral("five %1.pro").arg(tag));
                QTest::mouseClick(dialog.btnWrite, Qt::LeftButton);
                // Online, a write to a file runs after the click returns, so the slot waits for it
                // to end.
                QTRY_VERIFY_WITH_TIMEOUT(!dialog.isFileOperationRunning(), Timeout);
                settle();
                // The file gets the unit's record, which the image now also holds.
                expected[prog] = recordBytes(m_emu->program(prog));
                QCOMPARE(readFile(m_fileAnswer), expected[prog]);
            } else if (job == QLatin1String("upload")) {
                m_fileAnswer = nine;
                QTest::mouseClick(dialog.btnRead, Qt::LeftButton);
                settle();
                QCOMPARE(m_status.texts.last(), QStringLiteral("Read Program %1 From File Finished.").arg(prog));
                // The file's record is on the unit and becomes the expected one.
                expected[prog] = readFile(nine);
                QCOMPARE(recordBytes(m_emu->program(prog)), expected[prog]);
            }
        }

        if (lost) {
            // Switched off: the level requests go unanswered.
            m_emu->setAnswering(false);
            // Enough unanswered level requests for the device to give up the connection.
            for (int i = 0; i < CRemoteDevice::LostAfterUnanswered; ++i) {
                device()->requestLevels();
                settle();
            }
            // Answering again, for cleanup's disconnect.
            m_emu->setAnswering(true);
            QCOMPARE(m_status.texts.last(), QStringLiteral("Device Connection Lost!"));
        } else {
            QVERIFY(m_sys->disconnectUnit());
        }
        // Either way the device is offline now.
        QVERIFY(!device()->isConnected());
        // Each program is the expected one, named on failure.
        for (int p = 1; p <= 16; ++p)
            QVERIFY2(imageRecord(*image(), p) == expected[p], qPrintable(QStringLiteral("program %1").arg(p)));

        CDialogProg dialog(m_host.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget *t = dialog.progTable;
        // Each row follows the expected record.
        for (int p = 1; p <= 16; ++p) {
            const ProgramRecord r = recordFrom(expected[p]);
            const bool used = r.blocks[FlagBlock].bytes[InUseByte] == CLocalDevice::InUseMark;
            QCOMPARE(t->item(p - 1, 1)->text(), used ? QStringLiteral("YES") : QString());
            QCOMPARE(t->item(p - 1, 2)->text(),
                     used ? QString::fromLatin1(unitName(r)) : QString(16, QLatin1Char(' ')));
        }
        // Program 2's offline name is back.
        QCOMPARE(t->item(1, 2)->text(), QStringLiteral("Offline Two     "));

        // Program 3, which both held: LoadProg gives its settings (stored
        // again, they are its 26 blocks) and WriteProg writes its blocks.
        clickCell(t, 2);
        // LoadProg on program 3.
        QTest::mouseClick(dialog.btnLoad, Qt::LeftButton);
        // Unless program 3 was stored over online, LoadProg brings the offline settings: output
        // gain 62, input gain 30 and delay 111.
        if (prog != 3) {
            // The offline outputs with the offline input gains.
            QCOMPARE(device()->outGain(0), 62);
            QCOMPARE(device()->inGain(0), 30);
            QCOMPARE(device()->outDelay(2), 111);
        }
        // The live settings just loaded are stored as spare program 17 under program 3's name;
        // equal to expected[3], they show LoadProg brought all 26 blocks.
        image()->storeProg(17, unitName(recordFrom(expected[3])).constData());
        QCOMPARE(imageRecord(*image(), 17), expected[3]);
        // WriteProg on program 3 writes its expected record.
        m_fileAnswer = path(QStringLiteral("three %1.pro").arg(tag));
        QTest::mouseClick(dialog.btnWrite, Qt::LeftButton);
        QCOMPARE(readFile(m_fileAnswer), expected[3]);
    }

    void progOnlinePreset()
    {
        connectUnit();
        RecordingObserver obs;
        const Registered registered(&obs);
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        dialog.findChild<QTabWidget *>(QStringLiteral("tabProg"))->setCurrentIndex(1);
        // Link and preset 4, clicked near their indicators.
        QTest::mouseClick(dialog.ckLink, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(dialog.rBtnPreset4, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(dialog.btnRecallPreset, Qt::LeftButton);
        settle();
        // One request to the unit.
        QCOMPARE(m_emu->requestCount(CC::RecallPreset), 1);
        // Its data carry preset index 3, link 1 and mono sum 0.
        for (const CUnitEmulator::Request &r : m_emu->requests())
            if (r.cmd == CC::RecallPreset)
                QCOMPARE(r.data, QByteArray("\x03\x01\x00", 3));
        // The observer's call carries 3 and 0.
        QVERIFY(obs.calls.contains(RecordingObserver::Call(CC::RecallPreset, 3, 0)));
        // The unit's answer gives the status text.
        QCOMPARE(m_status.texts.last(), QStringLiteral("Recall Preset Successful!"));
    }

    void progOnlineFilesOne()
    {
        // The unit holds program 6 with output gain 33; its record is the file's expected content.
        seedUnitProgram(6, "Six", 33);
        const QByteArray six = recordBytes(m_emu->program(6));
        // The image forgets it.
        image()->resetDevice();
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        // Refresh reads the unit's list, so program 6 is known.
        QTest::mouseClick(dialog.btnRefresh, Qt::LeftButton);
        settle();
        // Row 5, program 6.
        clickCell(dialog.progTable, 5);
        QVERIFY(dialog.btnWrite->isEnabled());

        m_fileAnswer = path(QStringLiteral("Sechs Ü.pro"));
        QTest::mouseClick(dialog.btnWrite, Qt::LeftButton);
        // Online, WriteProg is still running when the click returns.
        QVERIFY(dialog.isFileOperationRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isFileOperationRunning(), Timeout);
        settle();
        // The file holds the unit's record.
        QCOMPARE(readFile(m_fileAnswer), six);
        QCOMPARE(dialog.currentProg(), 6);

        // Row 7, program 8; ReadProg reads program 6's file into it.
        clickCell(dialog.progTable, 7);
        m_emu->clearLog();
        QTest::mouseClick(dialog.btnRead, Qt::LeftButton);
        // ReadProg from a file has already ended when the click returns.
        QVERIFY(!dialog.isFileOperationRunning());
        settle();
        // Each of the 26 blocks is written at least once; retries may add more.
        QVERIFY(m_emu->requestCount(CC::WriteProgBlock) >= 26);
        // The unit's program 8 and the image's both hold program 6's record.
        QCOMPARE(recordBytes(m_emu->program(8)), six);
        QCOMPARE(imageRecord(*image(), 8), six);
        QCOMPARE(dialog.progTable->item(7, 2)->text(), QStringLiteral("Six             "));
        QCOMPARE(dialog.currentProg(), 8);
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    void progOnlineFilesAll()
    {
        // Each program gets gain 20 plus its number, so the records differ.
        for (int p = 1; p <= 16; ++p)
            seedUnitProgram(p, "Unit " + QByteArray::number(p), 20 + p);
        QByteArray all;
        for (int p = 1; p <= 16; ++p)
            all += recordBytes(m_emu->program(p));
        // The image forgets them.
        image()->resetDevice();
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));

        m_fileAnswer = path(QStringLiteral("alle Programme.pros"));
        QTest::mouseClick(dialog.btnWriteAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isFileOperationRunning(), Timeout);
        settle();
        // The file holds the unit's 16 records in order.
        QCOMPARE(readFile(m_fileAnswer), all);
        // The choice is back on program 1.
        QCOMPARE(dialog.currentProg(), 1);
        QCOMPARE(dialog.progTable->item(0, 2)->text(), QStringLiteral("Unit 1          "));

        // A changed collection goes back to the unit whole.
        QByteArray changed = all;
        // Program 3's name starts at 2 * 416 + NameBlock * 16, that is 832 + 384 = 1216 bytes into
        // the file.
        changed.replace(2 * 416 + NameBlock * 16, 16, name16("Changed"));
        QVERIFY(writeFile(m_fileAnswer, changed));
        m_emu->clearLog();
        // The changed collection goes back to the unit.
        QTest::mouseClick(dialog.btnReadAll, Qt::LeftButton);
        // The read has ended when the click returns.
        QVERIFY(!dialog.isFileOperationRunning());
        settle();
        // Retries may add a few; each block is sent at least once.
        QVERIFY(m_emu->requestCount(CC::WriteProgBlock) >= 16 * 26);
        // Each of the unit's programs holds its slice of the changed file.
        for (int p = 1; p <= 16; ++p)
            QCOMPARE(recordBytes(m_emu->program(p)), changed.mid((p - 1) * 416, 416));
        QCOMPARE(dialog.progTable->item(2, 2)->text(), QStringLiteral("Changed         "));
        QCOMPARE(m_status.texts.last(), QStringLiteral("Read All Programs From File Finished."));
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    // Online after a recall (which reads program 0): ReadProg still goes to
    // program 5, and a failed one changes neither program 5 nor the live
    // settings, on the unit or in the image.
    void progReadFailsIntoProgram5Online_data()
    {
        // A good file or one a block short.
        QTest::addColumn<bool>("good");
        QTest::newRow("good file") << true;
        QTest::newRow("short file") << false;
    }

    void progReadFailsIntoProgram5Online()
    {
        QFETCH(bool, good);
        // The unit holds program 5 with output gain 33.
        seedUnitProgram(5, "Five", 33);
        image()->setOutGain(0, 61);
        // Program 7 is stored offline and written to a file.
        storeOffline(7, "From File");
        QVERIFY(writeFile(path(QStringLiteral("seven.pro")), imageRecord(*image(), 7)));
        // 400 bytes, 16 short of a program.
        QVERIFY(writeFile(path(QStringLiteral("broken.pro")), QByteArray(416 - 16, 2)));
        // The image forgets program 5 and program 7.
        image()->resetDevice();
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        QTest::mouseClick(dialog.btnRefresh, Qt::LeftButton);
        settle();
        clickCell(dialog.progTable, 4);
        // A recall of program 5, which reads the live program 0 back.
        QTest::mouseClick(dialog.btnLoad, Qt::LeftButton);
        settle();
        // The recall brought gain 33 into the live settings.
        QCOMPARE(device()->outGain(0), 33);
        QCOMPARE(dialog.currentProg(), 5);

        // The live record in the image, the unit's live program and the unit's program 5 before
        // the read.
        const QByteArray live = imageRecord(*image(), 0);
        const QByteArray unitLive = recordBytes(m_emu->program(0));
        const QByteArray unitFive = recordBytes(m_emu->program(5));
        m_emu->clearLog();
        // The good file holds program 7; the broken one is too short.
        m_fileAnswer = path(good ? QStringLiteral("seven.pro") : QStringLiteral("broken.pro"));
        QTest::mouseClick(dialog.btnRead, Qt::LeftButton);
        settle();
        // The read changes neither live record.
        QCOMPARE(imageRecord(*image(), 0), live);
        QCOMPARE(recordBytes(m_emu->program(0)), unitLive);
        QCOMPARE(device()->outGain(0), 33);
        if (good) {
            // Every block write goes to program 5.
            QVERIFY(m_emu->requestCount(CC::WriteProgBlock) >= 26);
            for (const CUnitEmulator::Request &r : m_emu->requests())
                if (r.cmd == CC::WriteProgBlock)
                    QCOMPARE(int(quint8(r.data.at(0))), 5);
            QCOMPARE(dialog.progTable->item(4, 2)->text(), QStringLiteral("From File       "));
        } else {
            // A short file sends no block, and program 5 on the unit and in its row stays as it
            // was.
            QCOMPARE(m_emu->requestCount(CC::WriteProgBlock), 0);
            QCOMPARE(recordBytes(m_emu->program(5)), unitFive);
            QCOMPARE(dialog.progTable->item(4, 2)->text(), QStringLiteral("Five            "));
        }
        // The choice stays on program 5.
        QCOMPARE(dialog.currentProg(), 5);
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    void progOnlineUnwritableTarget_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        // The message is the same online and offline.
        const QString one = QStringLiteral("Write Program 2 to File Failed!");
        const QString all = QStringLiteral("Write All Programs to File Failed!");
        // Each kind of place that cannot be written, online and offline.
        for (bool online : {false, true}) {
            const char *where = online ? "online" : "offline";
            QTest::addRow("%s, WriteProg, missing folder", where) << online << false << "missing/x.pro" << one;
            QTest::addRow("%s, WriteProg, below a plain file", where) << online << false << "plain/x.pro" << one;
            QTest::addRow("%s, WriteAllProgs, missing folder", where) << online << true << "missing/x.pros" << all;
            QTest::addRow("%s, WriteAllProgs, below a plain file", where)
                << online << true << "plain/x.pros" << all;
        }
    }

    // A place that cannot be written is found before anything is read from
    // the unit, and online says so with the same message as offline (and
    // the status line with the same words).
    void progOnlineUnwritableTarget()
    {
        QFETCH(bool, online);
        QFETCH(bool, all);
        QFETCH(QString, target);
        QFETCH(QString, message);
        storeOffline(2, "Two");
        // The unit holds program 2 as the image does.
        if (online) {
            m_emu->setProgram(2, recordFrom(imageRecord(*image(), 2)));
            connectUnit();
        }
        QDir dir(path(QStringLiteral("unwritable-%1").arg(QTest::currentDataTag())));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        // A plain file named "plain", so "plain/x.pro" has a file for its folder.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("plain")), QByteArray("not a folder")));
        CDialogProg dialog(m_host.get());
        // Offline this only shows the dialog; online it also reads the list.
        QVERIFY(shownOnline(dialog));
        m_emu->clearLog();
        m_status.texts.clear();
        clickCell(dialog.progTable, 1);
        m_fileAnswer = dir.filePath(target);
        // The file button with a target that cannot be written.
        QTest::mouseClick(all ? dialog.btnWriteAll : dialog.btnWrite, Qt::LeftButton);
        // Whatever ran has ended before anything is counted.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isFileOperationRunning(), Timeout);
        settle();

        // One message, the same online and offline.
        QCOMPARE(m_modals->messageTexts(), QStringList{message});
        // No block was read from the unit.
        QCOMPARE(m_emu->requestCount(CC::ReadProgBlock), 0);
        // Online the status line has the same words; offline nothing is reported there.
        if (online)
            QCOMPARE(m_status.texts, QStringList{message});
        else
            QVERIFY(m_status.texts.isEmpty());
        // Nothing was created.
        QVERIFY(!QFileInfo::exists(m_fileAnswer));
        // The level poll is on online and off offline after the job.
        QCOMPARE(device()->isLevelPollEnabled(), online);
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
        // The dialog can be closed.
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }

    void progJobKeepsChosenRow_data()
    {
        // A job over all programs and the program chosen before it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("prog");          // the program the user chose
        QTest::addColumn<bool>("scrolledDown");  // the table scrolled to its end first
        QTest::newRow("Refresh, 5") << "btnRefresh" << 5 << false;
        QTest::newRow("Refresh, 14, scrolled down") << "btnRefresh" << 14 << true;
        QTest::newRow("WriteAllProgs, 5") << "btnWriteAll" << 5 << false;
        QTest::newRow("ReadAllProgs, 5") << "btnReadAll" << 5 << false;
        QTest::newRow("ReadAllProgs, 14, scrolled down") << "btnReadAll" << 14 << true;
    }

    // A job over all programs walks the highlight through the table; when
    // it has ended, the program the user chose is current and highlighted
    // again and the table is scrolled as before, so the next click at the
    // same place hits the same program.
    void progJobKeepsChosenRow()
    {
        QFETCH(QString, button);
        QFETCH(int, prog);
        QFETCH(bool, scrolledDown);
        // Every program is stored, collected for the read file, and given to the unit.
        QByteArray collection;
        for (int p = 1; p <= 16; ++p) {
            storeOffline(p, "Program " + QByteArray::number(p));
            collection += imageRecord(*image(), p);
            m_emu->setProgram(p, recordFrom(imageRecord(*image(), p)));
        }
        QVERIFY(writeFile(path(QStringLiteral("keep-in.pros")), collection));
        // Connected; the dialog reads the list.
        connectUnit();
        // The table goes back whether the unit answered or not: short waits
        // do not change the outcome here.
        const ScopedWaitScale scale(0.1);
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        // The table must scroll for the scrolled rows to mean something.
        QScrollBar *bar = dialog.progTable->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scrolled to the end or to the top, as the row asks.
        bar->setValue(scrolledDown ? bar->maximum() : 0);
        const int scroll = bar->value();
        // The click point is kept, so the same point is clicked after the job.
        const QPoint at = dialog.progTable->visualItemRect(dialog.progTable->item(prog - 1, 1)).center();
        QVERIFY(dialog.progTable->viewport()->rect().contains(at));
        // A click on the chosen program's row at that point.
        QTest::mouseClick(dialog.progTable->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(dialog.currentProg(), prog);

        RecordingObserver obs;
        const Registered registered(&obs);
        // ReadAll reads the collection; the other jobs write a new file.
        m_fileAnswer = path(button == QLatin1String("btnReadAll") ? QStringLiteral("keep-in.pros")
                                                                  : QStringLiteral("keep-out.pros"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        // The enables went to 0 and back to 1, once.
        QTRY_COMPARE_WITH_TIMEOUT(obs.enables, (QList<int>{0, 1}), Timeout);
        settle();

        // The highlight did walk: blocks of other programs were notified.
        bool walked = false;
        // At least one block notification of another program.
        for (const RecordingObserver::Call &c : obs.calls) {
            const int cmd = std::get<0>(c), arg1 = std::get<1>(c);
            if ((cmd == CC::ReadProgBlock || cmd == CC::WriteProgBlock) && arg1 > 0 && arg1 != prog)
                walked = true;
        }
        QVERIFY(walked);
        // The chosen program is current and highlighted again, and the scroll is as before.
        QCOMPARE(dialog.currentProg(), prog);
        QCOMPARE(selectedRow(dialog.progTable), prog - 1);
        QCOMPARE(bar->value(), scroll);
        QVERIFY(dialog.btnLoad->isEnabled());
        // The same point selects the same program.
        QTest::mouseClick(dialog.progTable->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(dialog.currentProg(), prog);
        QCOMPARE(selectedRow(dialog.progTable), prog - 1);
    }

    void progRefusesCloseWhileWriting_data()
    {
        // WriteProg or WriteAllProgs.
        QTest::addColumn<bool>("all");
        QTest::newRow("WriteProg") << false;
        QTest::newRow("WriteAllProgs") << true;
    }

    // While the unit's programs are being fetched for a file, neither the
    // close box, Escape nor Close ends the dialog; once the file operation
    // has ended, the file is complete and closed, and Close works again.
    void progRefusesCloseWhileWriting()
    {
        QFETCH(bool, all);
        seedUnitProgram(1, "One", 40);
        image()->resetDevice();
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        // Refresh reads program 1 into the image, so WriteProg is enabled on it.
        QTest::mouseClick(dialog.btnRefresh, Qt::LeftButton);
        settle();
        QCOMPARE(dialog.currentProg(), 1);
        clickCell(dialog.progTable, 0);
        QVERIFY(dialog.btnWrite->isEnabled());
        // The file each job writes.
        m_fileAnswer = path(all ? QStringLiteral("busy.pros") : QStringLiteral("busy.pro"));
        // The result exec returns.
        int result = -1;
        // Set only if every close attempt was refused while the job ran.
        bool refusedAll = false;
        // Runs inside exec, so the job and the close attempts happen while the dialog is modal.
        QTimer::singleShot(0, &dialog, [&]() {
            QTest::mouseClick(all ? dialog.btnWriteAll : dialog.btnWrite, Qt::LeftButton);
            // The job is running right after the click.
            const bool running = dialog.isFileOperationRunning();
            // Close box, Escape and Close are each tried; the dialog must stay visible after each.
            dialog.close();
            const bool afterCloseBox = dialog.isVisible();
            QTest::keyClick(&dialog, Qt::Key_Escape);
            const bool afterEscape = dialog.isVisible();
            QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
            const bool afterClose = dialog.isVisible();
            refusedAll = running && afterCloseBox && afterEscape && afterClose;
        });
        // Checks every 20 ms and presses Close once the job has ended, which ends exec.
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, &dialog, [&]() {
            if (!dialog.isFileOperationRunning())
                QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
        });
        watchdog.start(20);
        // A fallback after Timeout ends exec with 42, which fails the Rejected comparison instead
        // of hanging.
        QTimer::singleShot(Timeout, &dialog, [&]() { dialog.QDialog::done(42); });
        result = dialog.exec();
        watchdog.stop();
        // Every close attempt was refused while the job ran.
        QVERIFY(refusedAll);
        // Close ends the dialog as rejected.
        QCOMPARE(result, int(QDialog::Rejected));
        settle();
        // The file is complete: 416 bytes, or 16 * 416.
        QCOMPARE(readFile(m_fileAnswer).size(), all ? 16 * 416 : 416);
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    // ---- opened from the application -----------------------------------------

    void toolbarAndKeysOpenDialogs()
    {
        // The main window, shown.
        std::unique_ptr<CMainWindow> window = LiveSystem::shownMainWindow();
        QVERIFY(window);
        // The toolbar whose buttons open the dialogs.
        CWidgetButtons *toolbar = window->widget->widgetButtons;
        QStringList opened;
        // Records each dialog's class and closes it; the third, opened by keys, is parented to the
        // main widget, the first two to the toolbar.
        m_modals->onOther = [&](QWidget *w) {
            opened.append(QString::fromLatin1(w->metaObject()->className()));
            QCOMPARE(w->parentWidget(), opened.size() == 3 ? static_cast<QWidget *>(window->widget)
                                                          : static_cast<QWidget *>(toolbar));
            w->close();
        };
        // The program manager and the channel copy from the toolbar buttons.
        QTest::mouseClick(toolbar->btnProg, Qt::LeftButton);
        QTest::mouseClick(toolbar->btnChCopy, Qt::LeftButton);

        // Connected through the port the main window uses, which shows the connect message.
        ISerialPort *port = g_pSystem->m_pSerialPort;
        port->setPort(UnitPort);
        QVERIFY(port->open());
        // Connect, then wait for the message.
        device()->setConnected(1);
        QTRY_VERIFY_WITH_TIMEOUT(m_modals->messageTexts().contains(QStringLiteral("CONNECT SUCCESSFUL")), Timeout);
        settle();
        // Presses of Control, P, V, K and E with the Control modifier sent to the main widget.
        for (int key : {int(Qt::Key_Control), int(Qt::Key_P), int(Qt::Key_V), int(Qt::Key_K), int(Qt::Key_E)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QCoreApplication::sendEvent(window->widget, &press);
        }
        // The dialogs opened in this order.
        QCOMPARE(opened, (QStringList{QStringLiteral("CDialogProg"), QStringLiteral("CDialogChCopy"),
                                      QStringLiteral("CDialogLogo")}));
        // Disconnected, with settle run before each check of the condition.
        device()->setConnected(0);
        QTRY_VERIFY_WITH_TIMEOUT((settle(), device()->isConnected() == 0), Timeout);
        settle();
        window.reset();
    }

    // ---- answers that come late -----------------------------------------------

    void progLateAnswers_data()
    {
        // WriteProg of program 3, or ReadProg into program 4.
        QTest::addColumn<bool>("download"); // WriteProg of program 3; else ReadProg into program 4
        // Tries of the second job's block 2 lost; -1 for every one.
        QTest::addColumn<int>("lost");      // tries of the second job's block 2 lost; -1: every one
        QTest::addColumn<bool>("done");     // the second job finishes
        // WriteProg: the first job's held answers arrive before the second's.
        QTest::newRow("WriteProg, the first one's answers before the second's") << true << 0 << true;
        QTest::newRow("ReadProg, the second's block lost once") << false << 1 << true;
        // Every try of the second job's block 2 is lost: the second job fails.
        QTest::newRow("ReadProg, the second's block lost on every try") << false << -1 << false;
    }

    // The unit holds back its answers for block 2 of a program, and a first
    // WriteProg or ReadProg fails; they all come in once a second one asks
    // for that block. They are not the second job's answers: the file gets
    // the block the unit holds now, the unit gets the block of the second
    // file, or the job fails and says so.
    void progLateAnswers()
    {
        // The unit holds back answers for block 2 of one program; a first job fails, and the held
        // answers arrive once a second job asks for that block.
        QFETCH(bool, download);
        QFETCH(int, lost);
        QFETCH(bool, done);
        // The tag makes file names unique per row.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Program 3 for WriteProg, program 4 for ReadProg.
        const int prog = download ? 3 : 4;
        const int row = prog - 1;
        // Block 2's byte offset in a record.
        constexpr int Block2 = 2 * Limits::BlockSize;
        // Matches the command with the program and block 2 as its first data bytes.
        const CUnitEmulator::Match block2 = CUnitEmulator::commandWithData(
            download ? CC::ReadProgBlock : CC::WriteProgBlock, QByteArray(1, char(prog)) + char(2));
        // The status text's start; Finished. or Failed! is appended.
        const QString job = download ? QStringLiteral("Write Program %1 to File ").arg(prog)
                                     : QStringLiteral("Read Program %1 From File ").arg(prog);

        // For ReadProg, two files whose block 2 (output 1) and names differ.
        CLocalDevice files;
        // Two records of the program with different output 1 gains, 21 and 52, and different
        // names.
        files.setOutGain(0, 21);
        files.storeProg(prog, name16("File X").constData());
        const QByteArray x = imageRecord(files, prog);
        files.setOutGain(0, 52);
        files.storeProg(prog, name16("File Y").constData());
        const QByteArray y = imageRecord(files, prog);
        // Block 2 must differ between the files.
        QVERIFY(x.mid(Block2, Limits::BlockSize) != y.mid(Block2, Limits::BlockSize));
        const QString xFile = path(QStringLiteral("late X %1.pro").arg(tag));
        const QString yFile = path(QStringLiteral("late Y %1.pro").arg(tag));
        QVERIFY(writeFile(xFile, x));
        QVERIFY(writeFile(yFile, y));
        // For WriteProg, the file written to, there before.
        const QString target = path(QStringLiteral("late %1.pro").arg(tag));
        // The target exists before, so a failed write can be seen to leave it.
        const QByteArray older("an older file");
        QVERIFY(writeFile(target, older));

        // Keep-live set before connecting.
        m_emu->setKeepLive(true);
        connectUnit();
        CDialogProg dialog(m_host.get());
        QVERIFY(shownOnline(dialog));
        // Stores the program and returns whether the status says it finished.
        const auto store = [&]() {
            clickCell(dialog.progTable, row);
            m_modals->names.append({true, true, QStringLiteral("Late Three")});
            QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
            settle();
            // The last status text.
            return m_status.texts.value(m_status.texts.size() - 1)
                   == QStringLiteral("Store Program %1 Finished").arg(prog);
        };
        // Runs the job on the program's row with the given file and returns whether it ended
        // within Timeout.
        const auto runJob = [&](const QString &file) {
            clickCell(dialog.progTable, row);
            m_fileAnswer = file;
            QTest::mouseClick(download ? dialog.btnWrite : dialog.btnRead, Qt::LeftButton);
            // qWaitFor returns whether the condition came true in time.
            const bool ended = QTest::qWaitFor([&]() { return !dialog.isFileOperationRunning(); }, Timeout);
            settle();
            return ended;
        };
        // WriteProg needs a stored program on the unit.
        if (download)
            QVERIFY(store());
        // The unit's record before the first job.
        const QByteArray storedFirst = recordBytes(m_emu->program(prog));

        // The first job: no answer for block 2 comes, on any try.
        const auto holding = std::make_shared<std::atomic<bool>>(true);
        // The predicate reads the shared flag, so the hold can be lifted later without removing
        // the fault; the shared pointer keeps the flag alive while the emulator holds the
        // predicate.
        m_emu->injectFault(CUnitEmulator::Fault::Held, 100000,
                           [holding, block2](const CUnitEmulator::Request &r) { return *holding && block2(r); });
        // The first job ends.
        QVERIFY(runJob(download ? target : xFile));
        // It failed.
        QCOMPARE(m_status.texts.last(), job + QStringLiteral("Failed!"));
        // Answers are held.
        QVERIFY(m_emu->heldReplies() > 0);
        // WriteProg left the target as it was.
        if (download)
            QCOMPARE(readFile(target), older);
        else   // held back, but written
            QCOMPARE(recordBytes(m_emu->program(prog)).mid(Block2, Limits::BlockSize),
                     x.mid(Block2, Limits::BlockSize));
        // Holding stops; the answers already held stay held.
        holding->store(false);

        if (download) {
            // Output 1's gain (block 2) changed and stored again.
            device()->setOutGain(0, device()->outGain(0) == 30 ? 31 : 30);
            // Output 1's gain changes between 30 and 31, so it differs from before.
            settle();
            // Stored again.
            QVERIFY(store());
            // The unit's block 2 differs from the first job's.
            QVERIFY(recordBytes(m_emu->program(prog)).mid(Block2, Limits::BlockSize)
                    != storedFirst.mid(Block2, Limits::BlockSize));
        } else {
            // The row of the failed ReadProg is read again first.
            QTest::mouseClick(dialog.btnRefresh, Qt::LeftButton);
            // The row of the failed ReadProg is read again.
            settle();
            // Block 2 lost for the given number of tries, or for every one.
            if (lost != 0)
                m_emu->injectFault(CUnitEmulator::Fault::Lost, lost < 0 ? 100000 : lost, block2);
        }
        // The second job's first request for block 2 brings the held answers.
        m_emu->setReleaseOn(block2);
        // The count before the second job.
        const int lostBefore = m_emu->lostRequests();
        QVERIFY(runJob(download ? target : yFile));
        // No answer is held any more.
        QCOMPARE(m_emu->heldReplies(), 0);
        // Requests were lost exactly when the row loses some.
        QCOMPARE(m_emu->lostRequests() > lostBefore, lost != 0);
        // The second job finishes or fails as the row says.
        QCOMPARE(m_status.texts.last(), job + (done ? QStringLiteral("Finished.") : QStringLiteral("Failed!")));
        const QByteArray unit = recordBytes(m_emu->program(prog));
        const QString flag = dialog.progTable->item(row, 1)->text();
        const QString name = dialog.progTable->item(row, 2)->text();
        // WriteProg: the file and the image hold the unit's record as it is now.
        if (download) {
            QCOMPARE(readFile(target), unit);
            QCOMPARE(imageRecord(*image(), prog), unit);
        } else if (done) {
            QCOMPARE(unit, y);
            QCOMPARE(flag, QStringLiteral("YES"));
            QCOMPARE(name, QStringLiteral("File Y          "));
        } else {
            // The second file's block 2 never reached the unit.
            QCOMPARE(unit.mid(Block2, Limits::BlockSize), x.mid(Block2, Limits::BlockSize));
            // The row does not show file Y in use.
            QVERIFY2(!(flag == QLatin1String("YES") && name == QLatin1String("File Y          ")),
                     qPrintable(flag + QLatin1Char(' ') + name));
        }
        // No program file is left open.
        QVERIFY(noProgramFileOpen(device(), path(QStringLiteral("probe.pro"))));
    }

    // ---- jobs whose answer does not come ---------------------------------------

    void onlineJobUnanswered_data()
    {
        // recall: program 6 recalled; preset: preset 4 linked; copy: output 1 to output 3.
        QTest::addColumn<QString>("job");       // program 6 recalled, preset 4 linked, output 1 to 3
        // Drop or Lost, applied to every request of the job's command.
        QTest::addColumn<int>("fault");         // every request of the job's command
        QTest::addColumn<bool>("unitDoes");     // the unit carries the job out
        QTest::addColumn<QString>("status");
        // The failure notification as three numbers: command, arg1, arg2.
        QTest::addColumn<QString>("failCall");  // the job's failure notification; empty: none
        const int drop = int(CUnitEmulator::Fault::Drop);
        const int lost = int(CUnitEmulator::Fault::Lost);
        // The answer lost: the unit recalled, and the status says Finished.
        QTest::newRow("recall, answer lost")
            << "recall" << drop << true << "Recall Program 6 Finished" << "46 6 0";
        // The request lost: the unit did nothing, and the status says Failed.
        QTest::newRow("recall, request lost")
            << "recall" << lost << false << "Recall Program 6 Failed!" << "46 6 0";
        QTest::newRow("preset, answer lost") << "preset" << drop << true << "Recall Preset Successful!" << "";
        QTest::newRow("preset, request lost") << "preset" << lost << false << "Recall Preset Failed!" << "";
        QTest::newRow("copy, answer lost")
            << "copy" << drop << true << "Output Channel Copy Finished." << "36 2 0";
        QTest::newRow("copy, request lost")
            << "copy" << lost << false << "Output Channel Copy Failed!" << "36 2 0";
    }

    // A recall, preset or copy that gets no answer ends as the live program
    // read back shows it: the window shows what the unit holds, and the
    // status line says whether the unit did the job.
    void onlineJobUnanswered()
    {
        QFETCH(QString, job);
        QFETCH(int, fault);
        QFETCH(bool, unitDoes);
        QFETCH(QString, status);
        QFETCH(QString, failCall);
        // A recall waits 10 s a try.
        const ScopedWaitScale scale(0.02);
        // Program 6 with output 3 settings of its own.
        CLocalDevice six;
        six.setOutGain(2, 33);
        six.setOutDelay(2, 200);
        six.storeProg(6, name16("Six").constData());
        // The unit gets program 6.
        m_emu->setProgram(6, recordFrom(imageRecord(six, 6)));
        // Keep-live set before connecting.
        m_emu->setKeepLive(true);
        connectUnit();
        // Output 1 set from the window, output 3 at the unit itself.
        device()->setOutGain(0, 50);
        device()->setOutDelay(0, 120);
        device()->setOutMute(0, 1);
        device()->setOutEQGain(0, 2, 150);
        // Output 1's settings are sent to the unit.
        settle();
        // The unit's live program as a local device, changed at output 3.
        const std::unique_ptr<CLocalDevice> atUnit = liveOf(m_emu->program(0));
        atUnit->setOutGain(2, 20);
        atUnit->setOutPhase(2, 1);
        // The unit's live record with the output 3 change.
        const ProgramRecord before = liveRecord(*atUnit);
        // The unit now holds it.
        m_emu->setProgram(0, before);
        // The panel shows output 3.
        device()->setCurrentOutCh(2);
        CWidgetOutChannel panel;
        // It does not show the unit's gain yet.
        QVERIFY(panel.spbxOutGain->value() != 20);

        // The job's command.
        const quint8 cmd = job == QLatin1String("recall")   ? CC::RecallProg
                           : job == QLatin1String("preset") ? CC::RecallPreset
                                                            : CC::CopyOutChannel;
        // 1000 requests, more than any job makes.
        m_emu->injectFault(CUnitEmulator::Fault(fault), 1000, CUnitEmulator::command(cmd));
        RecordingObserver obs;
        const Registered registered(&obs);
        // Both dialogs exist; the row chooses which one is used.
        CDialogProg progs(m_host.get());
        CDialogChCopy copy(m_host.get());
        // The copy: output 1 to output 3.
        if (job == QLatin1String("copy")) {
            copy.show();
            QVERIFY(QTest::qWaitForWindowExposed(&copy));
            QTest::mouseClick(copy.sourceRadio(0), Qt::LeftButton);
            QTest::mouseClick(copy.targetRadio(2), Qt::LeftButton);
            // Cleared just before the click, so only the job's calls count.
            obs = RecordingObserver();
            QTest::mouseClick(copy.btnOk, Qt::LeftButton);
        } else {
            // The manager reads the list.
            QVERIFY(shownOnline(progs));
            if (job == QLatin1String("recall")) {
                clickCell(progs.progTable, 5);
                QVERIFY(progs.btnLoad->isEnabled());
                // Cleared just before the click.
                obs = RecordingObserver();
                QTest::mouseClick(progs.btnLoad, Qt::LeftButton);
            } else {
                // The preset tab, the link and preset 4.
                progs.findChild<QTabWidget *>(QStringLiteral("tabProg"))->setCurrentIndex(1);
                QTest::mouseClick(progs.ckLink, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                QTest::mouseClick(progs.rBtnPreset4, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                obs = RecordingObserver();
                QTest::mouseClick(progs.btnRecallPreset, Qt::LeftButton);
            }
        }
        // The job has ended.
        QTRY_VERIFY_WITH_TIMEOUT(obs.enables.contains(0) && obs.enables.last() == 1, Timeout);
        settle();
        // Unanswered, so asked again.
        QVERIFY(m_emu->requestCount(cmd) > 1);

        // What the unit holds: program 6, or its own settings with the job done or not.
        const bool recalled = unitDoes && cmd == CC::RecallProg;
        // What the unit holds: program 6 if recalled, otherwise its own settings.
        std::unique_ptr<CLocalDevice> expected = liveOf(recalled ? m_emu->program(6) : before);
        // A preset done: preset 3, link 1, mono sum 0.
        if (unitDoes && cmd == CC::RecallPreset)
            expected->recallPreset(3, 1, 0);
        // A copy done: output 1 to 3.
        if (unitDoes && cmd == CC::CopyOutChannel)
            expected->copyOutChannel(0, 2);
        // The unit's live program.
        const std::unique_ptr<CLocalDevice> unit = liveOf(m_emu->program(0));
        // The unit holds what the row expects.
        QCOMPARE(shownSettings(*unit), shownSettings(*expected));
        // The window's device shows the unit's settings.
        QCOMPARE(shownSettings(*device()), shownSettings(*unit));
        // The panel shows the unit's output 3.
        QCOMPARE(panel.spbxOutGain->value(), unit->outGain(2));
        QCOMPARE(panel.sldrOutGain->value(), unit->outGain(2));
        QCOMPARE(panel.spbxOutDelay->value(), unit->outDelay(2));
        QCOMPARE(panel.btnOutMute->isChecked(), unit->outMute(2) != 0);
        QCOMPARE(panel.btnOutPhase->isChecked(), unit->outPhase(2) != 0);
        // The status text says whether the unit did the job.
        QCOMPARE(m_status.texts.last(), status);
        // The window took the unit's live settings.
        QVERIFY(obs.calls.contains(RecordingObserver::Call(CC::JobRecallProg, 0, 1)));
        // The failure call is there exactly when the unit did not do the job.
        if (!failCall.isEmpty()) {
            // The three numbers of the call.
            const QList<int> n = numbers(failCall);
            QCOMPARE(obs.calls.contains(RecordingObserver::Call(n.at(0), n.at(1), n.at(2))), !unitDoes);
        }
    }
};

// QTEST_MAIN builds the application object and runs the slots, with initTestCase first, init and
// cleanup around each slot, and cleanupTestCase last.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
