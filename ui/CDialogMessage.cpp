/*
 * Shows a modal message with one of four icons painted over the loaded form. The constructor fixes
 * the dialog's size, wires the buttons and loads all four icons into heap images that the
 * destructor frees. setType picks which of them paintEvent draws.
 */
#include "CDialogMessage.h"

#include "DialogForm.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const char *const kIcons[4] = {
    ":/forms/images/msgInfo.png",
    ":/forms/images/msgOK.png",
    ":/forms/images/msgAlert.png",
    ":/forms/images/msgError.png",
};

} // namespace

CDialogMessage::CDialogMessage(QWidget *parent)
    : QDialog(parent, Qt::Dialog), m_type(MessageType::Info), lblText(nullptr), btnOk(nullptr),
      btnClose(nullptr), m_images{}
{
    QWidget *form = DialogForm::load(QStringLiteral(":/forms/DialogMessage.ui"), this);

    lblText = findChild<QLabel *>(QStringLiteral("lblText"));
    btnOk = findChild<QPushButton *>(QStringLiteral("btnOk"));
    btnClose = findChild<QPushButton *>(QStringLiteral("btnClose"));

    // Without a form the dialog still gets a fixed 400 x 200 size. The minimum and maximum are set
    // equal to it, so the dialog cannot be resized.
    const QSize size = form ? form->size() : QSize(400, 200);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);

    if (btnOk) {
        // OK is hidden, which leaves Close as the only visible button.
        btnOk->hide();
        connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (btnClose)
        connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    for (int i = 0; i < 4; ++i)
        m_images[i] = new QImage(QString::fromLatin1(kIcons[i]));
}

CDialogMessage::~CDialogMessage()
{
    for (QImage *image : m_images)
        delete image;
}

void CDialogMessage::setType(int type) { m_type = type; update(); }
int CDialogMessage::type() const { return m_type; }

void CDialogMessage::setText(const QString &text)
{
    if (lblText)
        lblText->setText(text);
}

QString CDialogMessage::text() const { return lblText ? lblText->text() : QString(); }

void CDialogMessage::run(QWidget *parent, int type, const QString &text)
{
    CDialogMessage dialog(parent);
    dialog.setType(type);
    dialog.setText(text);
    // exec blocks until the dialog is closed; the dialog lives on the stack and is destroyed on
    // return.
    dialog.exec();
}

void CDialogMessage::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // A type outside 0..3, or an image that failed to load and is null, paints no icon.
    if (m_type < 0 || m_type > 3)
        return;
    const QImage *image = m_images[m_type];
    if (!image || image->isNull())
        return;
    QPainter painter(this);
    painter.drawImage(IconX, IconY, *image);
}
