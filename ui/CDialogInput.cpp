#include "CDialogInput.h"

#include "DeviceText.h"
#include "DialogForm.h"
#include "ValueSets.h"

#include <QLineEdit>
#include <QPushButton>

CDialogInput::CDialogInput(QWidget *parent)
    : QDialog(parent), edtProgName(nullptr), btnOk(nullptr), btnCancel(nullptr)
{
    QWidget *form = DialogForm::load(QStringLiteral(":/forms/DialogInput.ui"), this);
    // No layout: the form keeps its own geometry, and the dialog its size.
    if (form)
        resize(form->size());

    btnOk = findChild<QPushButton *>(QStringLiteral("btnOk"));
    btnCancel = findChild<QPushButton *>(QStringLiteral("btnCancel"));
    edtProgName = findChild<QLineEdit *>(QStringLiteral("edtProgName"));

    if (btnOk) {
        connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
        // Enter in the name field is OK.
        btnOk->setDefault(true);
    }
    if (btnCancel)
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (edtProgName) {
        connect(edtProgName, &QLineEdit::textEdited, this, &CDialogInput::onProgNameEdited);
        // The name is typed at once: the cursor starts in its field.
        edtProgName->setFocus();
    }
}

CDialogInput::~CDialogInput() = default;

QString CDialogInput::programName() const { return edtProgName ? edtProgName->text() : QString(); }

void CDialogInput::setProgramName(const QString &text)
{
    if (!edtProgName)
        return;
    edtProgName->setText(text);
    // A stored name fills the field: typing replaces it.
    edtProgName->selectAll();
}

void CDialogInput::nameBytes(const QString &text, char *out)
{
    DeviceText::toField(text, out, Limits::NameLength);
}

QString CDialogInput::nameText(const char *name)
{
    return DeviceText::fromField(name, Limits::NameLength);
}

void CDialogInput::onProgNameEdited(const QString &) {}
