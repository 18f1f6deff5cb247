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

    if (btnOk)
        connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    if (btnCancel)
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (edtProgName)
        connect(edtProgName, &QLineEdit::textEdited, this, &CDialogInput::onProgNameEdited);
}

CDialogInput::~CDialogInput() = default;

QString CDialogInput::programName() const { return edtProgName ? edtProgName->text() : QString(); }

void CDialogInput::setProgramName(const QString &text)
{
    if (edtProgName)
        edtProgName->setText(text);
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
