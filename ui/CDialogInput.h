#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// Asks for a program name of at most 16 characters: a 236 x 99 dialog
// built from ":/forms/DialogInput.ui". It opens with the cursor in the
// name field. Fill it before exec() (setProgramName leaves the text
// selected, so that typing replaces it), read programName() after exec()
// returned Accepted.
class CDialogInput : public QDialog
{
    Q_OBJECT

public:
    explicit CDialogInput(QWidget *parent = nullptr);
    ~CDialogInput() override;

    QString programName() const;
    void setProgramName(const QString &text);

    // The 16 name bytes the device takes, from the text typed.
    static void nameBytes(const QString &text, char *out);
    // The text a stored name shows: 16 Latin-1 characters, blanks included.
    static QString nameText(const char *name);

    QLineEdit *edtProgName;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private slots:
    void onProgNameEdited(const QString &text);
};
