#pragma once

#include "IDISPWIDGET.h"

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The program manager: the sixteen user programs (number, in-use mark,
// name) with store, recall, delete, rename, refresh, program files, and
// the four speaker-layout presets. Built from ":/forms/DialogProg.ui"; an
// observer of the device while it exists, rebuilding its list on every
// notification. Results come back as notifications and status texts only.
class CDialogProg : public QDialog, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CDialogProg(QWidget *parent = nullptr);
    ~CDialogProg() override;

    CDialogProg(const CDialogProg &) = delete;
    CDialogProg &operator=(const CDialogProg &) = delete;

    int currentProg() const { return m_currentProg; }
    int presetIndex() const { return m_presetIndex; }
    int stereoLink() const { return m_stereoLink; }
    int monoSum() const { return m_monoSum; }
    // True from opening a program file until its operation has ended;
    // the dialog does not close meanwhile.
    bool isFileOperationRunning() const { return m_fileOperation; }

    static const char *const FileFilter;
    static const char *const CollectionFilter;

    QTableWidget *progTable;
    QGroupBox *gbxOutSource;
    QPushButton *btnRefresh;
    QPushButton *btnSave;
    QPushButton *btnLoad;
    QPushButton *btnDelete;
    QPushButton *btnRename;
    QPushButton *btnWrite;
    QPushButton *btnRead;
    QPushButton *btnWriteAll;
    QPushButton *btnReadAll;
    QPushButton *btnRecallPreset;
    QPushButton *btnClose;
    QRadioButton *rBtnPreset1;
    QRadioButton *rBtnPreset2;
    QRadioButton *rBtnPreset3;
    QRadioButton *rBtnPreset4;
    QRadioButton *rBtnSourceB;
    QRadioButton *rBtnSourceAB;
    QCheckBox *ckLink;

    void done(int result) override;
    // Input blocked (0) and given back (1) around every job of the device.
    void notifyEnable(int enable) override;

signals:
    // The observer's operations: emitted, and handled by onRefresh / onTimeOut.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void onCellClicked(int row, int column);
    void onRefreshProg();
    void onSaveProg();
    void onLoadProg();
    void onDelProg();
    void onRenameProg();
    void onWriteProg();
    void onReadProg();
    void onWriteAllProg();
    void onReadAllProg();
    void onPresetIndexChanged();
    void onOutSourceChanged();
    void onLinkChanged();
    void onRecallPreset();

private:
    void updateButtons();
    void refreshProgTable();
    // True, with a request to refresh in the status line, when the unit's
    // entry of the current program is not known.
    bool refusedUnknown();
    // Asks for a name (prefilled with text); false when cancelled.
    bool askName(const QString &text, char *name);
    // Opens the file for the operation that follows; it stays open until
    // that operation's notification.
    void openFile(const QString &path, int write);
    // A file operation that could not start (the file did not open, or
    // its content was refused) says so: no job or notification will.
    void reportIfFailed(bool ok, const QString &text);
    // The current program and the table's scroll position, kept over a job
    // that walks through all programs.
    void keepView();
    void restoreView();
    template <typename Fn> void overAllPrograms(Fn operation);

    int m_currentProg;
    int m_presetIndex;
    int m_stereoLink;
    int m_monoSum;
    bool m_fileOperation = false;
    bool m_jobRunning = false;
    bool m_keepView = false;
    int m_keptProg = 1;
    QPoint m_keptScroll;
};
