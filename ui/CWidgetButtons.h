#pragma once

#include "IDISPWIDGET.h"
#include "ui_WidgetButtons.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;

// The toolbar of the device page: connect, LOCK / PROG / CH COPY, the File
// and Device menus, Help, output select, input link and the status line.
// Button states are derived from the parameter image on every notification.
class CWidgetButtons : public QWidget, public Ui::WidgetButtons, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CWidgetButtons(QWidget *parent = nullptr);
    ~CWidgetButtons() override;

    // What "Open" and "Save" do with the file name the dialog gave.
    void readProgramFile(const QString &path);
    // Saved under the chosen name with ".pro" added unless it ends so.
    void writeProgramFile(const QString &chosen);

    QMenu *fileMenu() const;
    QMenu *deviceMenu() const;

    // True between the end of an online Open's or Save's job and the step
    // that follows it (for an Open, the recall), which waits in the queue.
    bool isStepQueued() const { return m_stepQueued; }

    static const char *const ManualName;

    // Called by the connect button right before it connects or disconnects.
    void setBeforeConnectionChange(std::function<void()> fn) { m_beforeConnectionChange = std::move(fn); }

signals:
    // The observer's operations: emitted, and handled by onRefresh / onTimeOut.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void on_btnConnect_clicked(bool checked);
    void on_btnLock_clicked();
    void on_btnProg_clicked();
    void on_btnChCopy_clicked();
    void on_btnInLink_clicked(bool checked);
    void on_btnOut1_clicked(bool checked);
    void on_btnOut2_clicked(bool checked);
    void on_btnOut3_clicked(bool checked);
    void on_btnOut4_clicked(bool checked);
    void on_btnHelp_clicked();
    void openFile();
    void saveFile();
    void searchDevice();

private:
    enum class Transfer { None, Reading, Writing };

    void selectOutput(int ch);
    void showMessage(int type, const QString &text);
    void transferEnded(int cmd, bool ok);
    void finishTransfer(bool ok);
    void recallEnded(bool ok);
    void dropTransfer();

    QMenu *m_pFileMenu;
    QMenu *m_pDeviceMenu;
    QAction *m_pActOpen;
    QAction *m_pActSave;
    QAction *m_pActSearch;

    // The toolbar's own transfer of program 0 and where it stands: the
    // file stays open until the transfer has ended, whatever its outcome.
    Transfer m_transfer = Transfer::None;
    bool m_inTransferCall = false;
    bool m_transferEnded = false;
    // The recall of an online Open runs; its end ends the Open.
    bool m_recalling = false;
    bool m_stepQueued = false;
    std::function<void()> m_beforeConnectionChange;
};
