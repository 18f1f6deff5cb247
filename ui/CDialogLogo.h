#pragma once

#include "UiDialogLogo.h"

#include <QDialog>

// Sets the unit's logo line and product name, 20 characters each. OK hands
// both to the device and leaves the dialog open; Cancel closes it. The
// image keeps no copy of either text, so both fields start empty.
class CDialogLogo : public QDialog, public Ui::DialogLogo
{
    Q_OBJECT

public:
    explicit CDialogLogo(QWidget *parent = nullptr);
    ~CDialogLogo() override;

    // The 20 bytes the device takes, from the text typed.
    static void textBytes(const QString &text, char *out);

private slots:
    void onBtnOkClicked();
};
