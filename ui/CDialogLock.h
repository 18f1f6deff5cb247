#pragma once

#include "IDISPWIDGET.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QString;

// Locks the unit at one of four levels with a password typed twice, or
// unlocks it with the password typed once. Built from
// ":/forms/DialogLock.ui"; a device observer while it exists. Create it,
// exec() it, destroy it.
class CDialogLock : public QDialog, public IDISPWIDGET
{
    Q_OBJECT

public:
    explicit CDialogLock(QWidget *parent = nullptr);
    ~CDialogLock() override;

    CDialogLock(const CDialogLock &) = delete;
    CDialogLock &operator=(const CDialogLock &) = delete;

    static constexpr int PasswordLength = 4;

    // The bytes the unit gets for a typed text: Latin-1 (a character it
    // cannot hold becomes '?'), the first four, padded with blanks, and
    // every byte outside 0x20..0x7F a blank.
    static void passwordBytes(const QString &text, char out[PasswordLength]);

    // The lock type OK applies while the unit is unlocked, 1..4.
    int selectedType() const;

signals:
    // The observer's operations: emitted, and handled by onRefresh / onTimeOut.
    void notifyRefresh(int cmd, int arg1, int arg2);
    void notifyTimeOut();

public slots:
    void onRefresh(int cmd, int arg1, int arg2);
    void onTimeOut();
    void onLockTypeChanged();
    void onBtnOkClicked();

public:
    // Every way out (OK, Cancel, Escape, the close box) empties both fields.
    void done(int result) override;

private:
    QRadioButton *radio(int type) const;

    QGroupBox *gbxLockType;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QRadioButton *rBtnChangesOnly;
    QRadioButton *rBtnChangesAndView;
    QRadioButton *rBtnChangesAndMutes;
    QRadioButton *rBtnEverthing;
    QLineEdit *edtPasswd1;
    QLineEdit *edtPasswd2;
    QLabel *lblPasswd1;
    QLabel *lblPasswd2;
    int m_selectedType;

    // The two entries as bytes, only for the time of one OK; zero otherwise.
    char m_passwd1[PasswordLength];
    char m_passwd2[PasswordLength];
};
