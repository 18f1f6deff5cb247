#include "CDialogProg.h"

#include "CDialogInput.h"
#include "CDialogMessage.h"
#include "CFileDialogs.h"
#include "CVR730K.h"
#include "CommandCode.h"
#include "DialogForm.h"
#include "IDEVICE.h"
#include "QRowKeyFilter.h"
#include "ValueSets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>
#include <string>

namespace CC = CommandCode;

const char *const CDialogProg::FileFilter = "Program File (*.pro)";
const char *const CDialogProg::CollectionFilter = "Program File (*.pros)";

namespace {

IDEVICE *device() { return g_pSystem->m_pDevice; }

constexpr int RowHeight = 15;
constexpr int ColumnId = 0;
constexpr int ColumnFlag = 1;
constexpr int ColumnName = 2;

bool isUserProgram(int prog)
{
    return prog >= Limits::FirstUserProgram && prog <= Limits::LastUserProgram;
}

// The in-use column of a program whose entry on the unit is not known.
const char *const NotKnownMark = "?";

} // namespace

CDialogProg::CDialogProg(QWidget *parent)
    : QDialog(parent), progTable(nullptr), gbxOutSource(nullptr), btnRefresh(nullptr),
      btnSave(nullptr), btnLoad(nullptr), btnDelete(nullptr), btnRename(nullptr),
      btnWrite(nullptr), btnRead(nullptr), btnWriteAll(nullptr), btnReadAll(nullptr),
      btnRecallPreset(nullptr), btnClose(nullptr), rBtnPreset1(nullptr), rBtnPreset2(nullptr),
      rBtnPreset3(nullptr), rBtnPreset4(nullptr), rBtnSourceB(nullptr), rBtnSourceAB(nullptr),
      ckLink(nullptr), m_currentProg(1), m_presetIndex(0), m_stereoLink(0), m_monoSum(0)
{
    QWidget *form = DialogForm::load(QStringLiteral(":/forms/DialogProg.ui"), this);

    auto button = [this](const char *name) { return findChild<QPushButton *>(QLatin1String(name)); };
    auto radio = [this](const char *name) { return findChild<QRadioButton *>(QLatin1String(name)); };
    progTable = findChild<QTableWidget *>(QStringLiteral("progTable"));
    gbxOutSource = findChild<QGroupBox *>(QStringLiteral("gbxOutSource"));
    btnRefresh = button("btnRefresh");
    btnSave = button("btnSave");
    btnLoad = button("btnLoad");
    btnDelete = button("btnDelete");
    btnRename = button("btnRename");
    btnWrite = button("btnWrite");
    btnRead = button("btnRead");
    btnWriteAll = button("btnWriteAll");
    btnReadAll = button("btnReadAll");
    btnRecallPreset = button("btnRecallPreset");
    btnClose = button("btnClose");
    rBtnPreset1 = radio("rBtnPreset1");
    rBtnPreset2 = radio("rBtnPreset2");
    rBtnPreset3 = radio("rBtnPreset3");
    rBtnPreset4 = radio("rBtnPreset4");
    rBtnSourceB = radio("rBtnSourceB");
    rBtnSourceAB = radio("rBtnSourceAB");
    ckLink = findChild<QCheckBox *>(QStringLiteral("ckLink"));

    auto *layout = new QVBoxLayout;
    if (form)
        layout->addWidget(form);
    setLayout(layout);
    setWindowTitle(tr("Program Manager"));

    // A form that did not load leaves an empty dialog rather than a crash.
    const bool complete = progTable && gbxOutSource && btnRefresh && btnSave && btnLoad
                          && btnDelete && btnRename && btnWrite && btnRead && btnWriteAll
                          && btnReadAll && btnRecallPreset && btnClose && rBtnPreset1
                          && rBtnPreset2 && rBtnPreset3 && rBtnPreset4 && rBtnSourceB
                          && rBtnSourceAB && ckLink;
    if (!complete) {
        progTable = nullptr;
        device()->addDispWidget(this);
        return;
    }

    progTable->verticalHeader()->hide();
    // The header's own minimum would make the rows taller than the form's.
    progTable->verticalHeader()->setMinimumSectionSize(RowHeight);
    for (int row = 0; row < Limits::LastUserProgram; ++row)
        progTable->setRowHeight(row, RowHeight);
    progTable->setColumnWidth(ColumnId, 30);
    progTable->setColumnWidth(ColumnFlag, 40);
    progTable->setColumnWidth(ColumnName, progTable->width() - 90);
    for (int row = 0; row < Limits::LastUserProgram; ++row) {
        progTable->setItem(row, ColumnId, new QTableWidgetItem(QString::number(row + 1)));
        progTable->setItem(row, ColumnFlag, new QTableWidgetItem(QString()));
        progTable->setItem(row, ColumnName, new QTableWidgetItem(QString()));
    }
    progTable->selectRow(m_currentProg - 1);
    // Tab leaves the list for the buttons; moving through its cells would
    // move the highlight, and with it the program the buttons act on.
    new QRowKeyFilter(progTable);

    connect(progTable, &QTableWidget::cellClicked, this, &CDialogProg::onCellClicked);
    // The arrow keys, Home, End and the page keys choose a row as a click
    // does. The dialog itself only ever selects the current program's row.
    connect(progTable, &QTableWidget::currentCellChanged, this, [this](int row, int) {
        if (isUserProgram(row + 1))
            onCellClicked(row, ColumnId);
    });

    connect(btnRefresh, &QPushButton::clicked, this, &CDialogProg::onRefreshProg);
    connect(btnSave, &QPushButton::clicked, this, &CDialogProg::onSaveProg);
    connect(btnLoad, &QPushButton::clicked, this, &CDialogProg::onLoadProg);
    connect(btnDelete, &QPushButton::clicked, this, &CDialogProg::onDelProg);
    connect(btnRename, &QPushButton::clicked, this, &CDialogProg::onRenameProg);
    connect(btnWrite, &QPushButton::clicked, this, &CDialogProg::onWriteProg);
    connect(btnRead, &QPushButton::clicked, this, &CDialogProg::onReadProg);
    connect(btnWriteAll, &QPushButton::clicked, this, &CDialogProg::onWriteAllProg);
    connect(btnReadAll, &QPushButton::clicked, this, &CDialogProg::onReadAllProg);
    connect(btnRecallPreset, &QPushButton::clicked, this, &CDialogProg::onRecallPreset);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    for (QRadioButton *r : {rBtnPreset1, rBtnPreset2, rBtnPreset3, rBtnPreset4})
        connect(r, &QRadioButton::clicked, this, &CDialogProg::onPresetIndexChanged);
    connect(rBtnSourceB, &QRadioButton::clicked, this, &CDialogProg::onOutSourceChanged);
    connect(rBtnSourceAB, &QRadioButton::clicked, this, &CDialogProg::onOutSourceChanged);
    connect(ckLink, &QCheckBox::clicked, this, &CDialogProg::onLinkChanged);

    connect(this, &CDialogProg::notifyRefresh, this, &CDialogProg::onRefresh);
    connect(this, &CDialogProg::notifyTimeOut, this, &CDialogProg::onTimeOut);

    device()->addDispWidget(this);
    updateButtons();
    refreshProgTable();
    // Connected, the list shown must be the unit's: read it unless that was
    // done since the connect.
    if (device()->isConnected() > 0 && !device()->isProgListRead())
        onRefreshProg();
    // The keys reach the list from the start, on the current program's row.
    progTable->setCurrentCell(m_currentProg - 1, ColumnId);
    progTable->setFocus();
}

CDialogProg::~CDialogProg()
{
    device()->removeDispWidget(this);
    // Gone before its file operation ended: the file is not left open.
    if (m_fileOperation)
        device()->closeProgFile();
}

// While a program file is open for a running operation, the dialog stays:
// it is the one that closes the file when the operation has ended.
void CDialogProg::done(int result)
{
    if (m_fileOperation)
        return;
    QDialog::done(result);
}

void CDialogProg::onRefresh(int cmd, int arg1, int)
{
    // Only a user program becomes current; a block of the live program
    // (a recall reads program 0 back) leaves the choice as it is.
    if ((cmd == CC::WriteProgBlock || cmd == CC::ReadProgBlock) && isUserProgram(arg1))
        m_currentProg = arg1;
    if (cmd >= CC::JobReadProgFromFile && cmd <= CC::JobWriteAllProgsToFile) {
        device()->closeProgFile();
        m_fileOperation = false;
    }
    refreshProgTable();
    updateButtons();
}

void CDialogProg::onTimeOut() {}

// A job blocks input from its start to its end; the end of one over all
// programs gives the table back as the user left it.
void CDialogProg::notifyEnable(int enable)
{
    m_jobRunning = enable == 0;
    if (!m_jobRunning && m_keepView)
        restoreView();
}

void CDialogProg::keepView()
{
    if (!progTable)
        return;
    m_keepView = true;
    m_keptProg = m_currentProg;
    m_keptScroll = QPoint(progTable->horizontalScrollBar()->value(),
                          progTable->verticalScrollBar()->value());
}

void CDialogProg::restoreView()
{
    m_keepView = false;
    if (!progTable)
        return;
    m_currentProg = m_keptProg;
    refreshProgTable();
    updateButtons();
    progTable->horizontalScrollBar()->setValue(m_keptScroll.x());
    progTable->verticalScrollBar()->setValue(m_keptScroll.y());
}

// Runs an operation over all programs: while its job runs the highlight
// walks through the table; afterwards (or at once, when it ran to its end
// within the call) the user's program and scroll position come back.
template <typename Fn>
void CDialogProg::overAllPrograms(Fn operation)
{
    keepView();
    operation();
    if (!m_jobRunning && m_keepView)
        restoreView();
}

void CDialogProg::refreshProgTable()
{
    if (!progTable)
        return;
    IDEVICE *dev = device();
    for (int prog = Limits::FirstUserProgram; prog <= Limits::LastUserProgram; ++prog) {
        // A program not read from the unit shows neither name nor mark: what
        // the image holds there may be an offline session's.
        const bool known = dev->isProgKnown(prog);
        const bool used = known && dev->isProgUsed(prog);
        char name[Limits::NameLength];
        if (used)
            dev->progName(prog, name);
        else
            std::memset(name, ' ', sizeof name);
        progTable->item(prog - 1, ColumnFlag)
            ->setText(!known ? QLatin1String(NotKnownMark) : used ? QStringLiteral("YES") : QString());
        progTable->item(prog - 1, ColumnName)->setText(CDialogInput::nameText(name));
    }
    if (isUserProgram(m_currentProg))
        progTable->selectRow(m_currentProg - 1);
}

void CDialogProg::updateButtons()
{
    if (!progTable)
        return;
    // On a program not known, the buttons answer with a request to refresh.
    const bool enabled = device()->isProgUsed(m_currentProg) || !device()->isProgKnown(m_currentProg);
    btnLoad->setEnabled(enabled);
    btnDelete->setEnabled(enabled);
    btnWrite->setEnabled(enabled);
    btnRename->setEnabled(enabled);
    gbxOutSource->setEnabled(!rBtnPreset4->isChecked());
    ckLink->setEnabled((rBtnPreset1->isChecked() || rBtnPreset4->isChecked())
                       && !(rBtnPreset1->isChecked() && rBtnSourceAB->isChecked()));
}

void CDialogProg::onCellClicked(int row, int)
{
    m_currentProg = row + 1;
    updateButtons();
}

void CDialogProg::onRefreshProg()
{
    overAllPrograms([] { device()->refreshProgList(); });
}

// The unit's entry of the current program is not known: the operation is
// not done, and the status line asks for the list to be read first.
bool CDialogProg::refusedUnknown()
{
    if (device()->isProgKnown(m_currentProg))
        return false;
    const QString text = QStringLiteral("Program %1 Not Read. Please Refresh First!").arg(m_currentProg);
    device()->showStatus(text.toLatin1().constData());
    return true;
}

bool CDialogProg::askName(const QString &text, char *name)
{
    CDialogInput input(this);
    input.setProgramName(text);
    if (input.exec() != QDialog::Accepted)
        return false;
    CDialogInput::nameBytes(input.programName(), name);
    return true;
}

void CDialogProg::onSaveProg()
{
    if (refusedUnknown())
        return;
    char name[Limits::NameLength];
    if (askName(QString(), name))
        device()->storeProg(m_currentProg, name);
}

void CDialogProg::onLoadProg()
{
    if (!refusedUnknown())
        device()->recallProg(m_currentProg);
}

void CDialogProg::onDelProg()
{
    if (!refusedUnknown())
        device()->deleteProg(m_currentProg);
}

void CDialogProg::onRenameProg()
{
    if (refusedUnknown())
        return;
    char stored[Limits::NameLength];
    device()->progName(m_currentProg, stored);
    char name[Limits::NameLength];
    if (askName(CDialogInput::nameText(stored), name))
        device()->setProgName(m_currentProg, name);
}

void CDialogProg::openFile(const QString &path, int write)
{
    const std::wstring name = path.toStdWString();
    m_fileOperation = true;
    // The result is not looked at: a file that did not open makes the
    // operation fail, and its notification ends it all the same.
    device()->openProgFile(name.c_str(), write);
}

void CDialogProg::reportIfFailed(bool ok, const QString &text)
{
    if (!ok)
        CDialogMessage::run(this, MessageType::Error, text);
}

void CDialogProg::onWriteProg()
{
    if (refusedUnknown())
        return;
    const QString path = CFileDialogs::getSaveFileName(this, QStringLiteral("Save Program File"),
                                                       QString(), QLatin1String(FileFilter),
                                                       QStringLiteral("pro"));
    if (path.isEmpty())
        return;
    openFile(path, 1);
    reportIfFailed(device()->writeProgToFile(m_currentProg),
                   QStringLiteral("Write Program %1 to File Failed!").arg(m_currentProg));
}

void CDialogProg::onReadProg()
{
    if (refusedUnknown())
        return;
    const QString path = CFileDialogs::getOpenFileName(this, QStringLiteral("Open Program File"),
                                                       QString(), QLatin1String(FileFilter));
    if (path.isEmpty())
        return;
    openFile(path, 0);
    reportIfFailed(device()->readProgFromFile(m_currentProg),
                   QStringLiteral("Read Program %1 From File Failed!").arg(m_currentProg));
}

void CDialogProg::onWriteAllProg()
{
    const QString path = CFileDialogs::getSaveFileName(
        this, QStringLiteral("Save Program Collection File"), QString(), QLatin1String(CollectionFilter),
        QStringLiteral("pros"));
    if (path.isEmpty())
        return;
    openFile(path, 1);
    bool ok = true;
    overAllPrograms([&ok] { ok = device()->writeAllProgsToFile(); });
    reportIfFailed(ok, QStringLiteral("Write All Programs to File Failed!"));
}

void CDialogProg::onReadAllProg()
{
    const QString path = CFileDialogs::getOpenFileName(
        this, QStringLiteral("Open Program Collection File"), QString(), QLatin1String(CollectionFilter));
    if (path.isEmpty())
        return;
    openFile(path, 0);
    bool ok = true;
    overAllPrograms([&ok] { ok = device()->readAllProgsFromFile(); });
    reportIfFailed(ok, QStringLiteral("Read All Programs From File Failed!"));
}

void CDialogProg::onPresetIndexChanged()
{
    const QRadioButton *presets[] = {rBtnPreset1, rBtnPreset2, rBtnPreset3, rBtnPreset4};
    for (int i = 0; i < 4; ++i) {
        if (presets[i]->isChecked()) {
            m_presetIndex = i;
            break;
        }
    }
    updateButtons();
}

void CDialogProg::onOutSourceChanged()
{
    m_monoSum = rBtnSourceB->isChecked() ? 0 : 1;
    updateButtons();
}

void CDialogProg::onLinkChanged() { m_stereoLink = ckLink->isChecked() ? 1 : 0; }

void CDialogProg::onRecallPreset() { device()->recallPreset(m_presetIndex, m_stereoLink, m_monoSum); }
