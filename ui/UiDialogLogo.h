/*
 * Builds the logo dialog's widgets by hand at fixed pixel positions, then sets their texts through
 * retranslateUi and wires the buttons. retranslateUi dereferences the widget pointers, so it works
 * only after setupUi has created them.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

// The logo dialog's form, built in code: two labels, two 20-character
// line edits and OK / Cancel on a 400 x 150 dialog, no layout. setupUi
// connects OK to the dialog's onBtnOkClicked() slot and Cancel to close().
class Ui_DialogLogo
{
public:
    QLabel *label_2;
    QPushButton *btnOk;
    QLabel *label;
    QLineEdit *edtName;
    QLineEdit *edtLogo;
    QPushButton *btnCancel;

    // Both line edits refuse input beyond this many characters.
    static constexpr int TextLength = 20;

    void setupUi(QDialog *DialogLogo)
    {
        // Keeps an object name the caller already set; only an unnamed dialog gets the default.
        if (DialogLogo->objectName().isEmpty())
            DialogLogo->setObjectName(QStringLiteral("DialogLogo"));
        DialogLogo->resize(400, 150);
        label_2 = new QLabel(DialogLogo);
        label_2->setObjectName(QStringLiteral("label_2"));
        label_2->setGeometry(QRect(60, 60, 81, 16));
        btnOk = new QPushButton(DialogLogo);
        btnOk->setObjectName(QStringLiteral("btnOk"));
        btnOk->setGeometry(QRect(120, 110, 52, 28));
        label = new QLabel(DialogLogo);
        label->setObjectName(QStringLiteral("label"));
        label->setGeometry(QRect(60, 21, 54, 13));
        // edtName sits on the lower row beside label_2, and edtLogo on the upper row beside label.
        edtName = new QLineEdit(DialogLogo);
        edtName->setObjectName(QStringLiteral("edtName"));
        edtName->setGeometry(QRect(150, 56, 161, 20));
        edtName->setMaxLength(TextLength);
        edtLogo = new QLineEdit(DialogLogo);
        edtLogo->setObjectName(QStringLiteral("edtLogo"));
        edtLogo->setGeometry(QRect(150, 16, 161, 20));
        edtLogo->setMaxLength(TextLength);
        btnCancel = new QPushButton(DialogLogo);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        btnCancel->setGeometry(QRect(220, 110, 52, 28));

        retranslateUi(DialogLogo);

        // String-based connections are checked only at run time: without an onBtnOkClicked() slot,
        // Qt prints a warning and OK does nothing.
        QObject::connect(btnOk, SIGNAL(clicked()), DialogLogo, SLOT(onBtnOkClicked()));
        QObject::connect(btnCancel, SIGNAL(clicked()), DialogLogo, SLOT(close()));
        // Also connects any on_<object>_<signal> slots the dialog declares, which would run
        // alongside the explicit connections above.
        QMetaObject::connectSlotsByName(DialogLogo);
    }

    void retranslateUi(QDialog *DialogLogo)
    {
        DialogLogo->setWindowTitle(QCoreApplication::translate("DialogLogo", "Form"));
        label_2->setText(QCoreApplication::translate("DialogLogo", "Product Name"));
        btnOk->setText(QCoreApplication::translate("DialogLogo", "OK"));
        label->setText(QCoreApplication::translate("DialogLogo", "PVKE"));
        btnCancel->setText(QCoreApplication::translate("DialogLogo", "Cancel"));
    }
};

namespace Ui {
// Adds nothing; it is the name a dialog inherits from to get these members.
class DialogLogo : public Ui_DialogLogo
{
};
} // namespace Ui
