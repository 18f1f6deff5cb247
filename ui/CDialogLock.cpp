/*
 * Locks or unlocks the unit through the device reached via g_pSystem. The constructor loads the
 * form, looks up its widgets by name, registers the dialog as a display widget and calls
 * onRefresh, which shows the unit's lock state; the destructor unregisters it. onLockTypeChanged
 * records which level is checked. onBtnOkClicked turns both entries into four bytes each with
 * passwordBytes, hands them to setLockType and wipes them. Typed text is emptied on every way out
 * through done, and again in the destructor.
 */
#include "CDialogLock.h"

#include "CVR730K.h"
#include "DialogForm.h"
#include "IDEVICE.h"
#include "SecureWipe.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Every call goes to the global system's device, which is dereferenced without a check in the
// constructor, the destructor and each slot alike.
IDEVICE *device() { return g_pSystem->m_pDevice; }

// Empties a field. setText, unlike clear(), also drops the undo history,
// which holds every character typed, password fields included.
void clearField(QLineEdit *edit)
{
    if (edit)
        edit->setText(QString());
}

} // namespace

CDialogLock::CDialogLock(QWidget *parent)
    : QDialog(parent, Qt::Dialog), gbxLockType(nullptr), btnOk(nullptr), btnCancel(nullptr),
      rBtnChangesOnly(nullptr), rBtnChangesAndView(nullptr), rBtnChangesAndMutes(nullptr),
      rBtnEverthing(nullptr), edtPasswd1(nullptr), edtPasswd2(nullptr), lblPasswd1(nullptr),
      lblPasswd2(nullptr), m_selectedType(1), m_passwd1{}, m_passwd2{}
{
    QWidget *form = DialogForm::load(QStringLiteral(":/forms/DialogLock.ui"), this);
    auto *layout = new QVBoxLayout;
    if (form)
        layout->addWidget(form);
    setLayout(layout);
    setWindowTitle(tr("Lock/Unlock"));

    btnOk = findChild<QPushButton *>(QStringLiteral("btnOk"));
    btnCancel = findChild<QPushButton *>(QStringLiteral("btnCancel"));
    gbxLockType = findChild<QGroupBox *>(QStringLiteral("gbxLockType"));
    rBtnChangesOnly = findChild<QRadioButton *>(QStringLiteral("rBtnChangesOnly"));
    rBtnChangesAndView = findChild<QRadioButton *>(QStringLiteral("rBtnChangesAndView"));
    rBtnChangesAndMutes = findChild<QRadioButton *>(QStringLiteral("rBtnChangesAndMutes"));
    rBtnEverthing = findChild<QRadioButton *>(QStringLiteral("rBtnEverthing"));
    lblPasswd1 = findChild<QLabel *>(QStringLiteral("lblPasswd1"));
    lblPasswd2 = findChild<QLabel *>(QStringLiteral("lblPasswd2"));
    edtPasswd1 = findChild<QLineEdit *>(QStringLiteral("edtPasswd1"));
    edtPasswd2 = findChild<QLineEdit *>(QStringLiteral("edtPasswd2"));
    for (QLineEdit *edit : {edtPasswd1, edtPasswd2}) {
        if (edit)
            edit->setEchoMode(QLineEdit::Password);
    }

    // The password is typed at once: the cursor starts in the first field
    // (the form's order then takes Tab on to the second and to Ok), and
    // Enter in either field is Ok.
    if (edtPasswd1)
        edtPasswd1->setFocus();

    if (btnOk) {
        connect(btnOk, &QPushButton::clicked, this, &CDialogLock::onBtnOkClicked);
        btnOk->setDefault(true);
    }
    if (btnCancel)
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // radio maps 1..4 to the four buttons and anything else to null, so each button the form
    // supplied is tied to onLockTypeChanged.
    for (int type = 1; type <= 4; ++type) {
        if (QRadioButton *r = radio(type))
            connect(r, &QRadioButton::clicked, this, &CDialogLock::onLockTypeChanged);
    }
    connect(this, &CDialogLock::notifyRefresh, this, &CDialogLock::onRefresh);
    connect(this, &CDialogLock::notifyTimeOut, this, &CDialogLock::onTimeOut);

    device()->addDispWidget(this);
    // Called directly once, so that the widgets show the unit's lock state before the first
    // notification arrives.
    onRefresh(0, 0, 0);
}

CDialogLock::~CDialogLock()
{
    device()->removeDispWidget(this);
    clearField(edtPasswd1);
    clearField(edtPasswd2);
    // The byte buffers are wiped again here, as well as after each OK.
    secureWipe(m_passwd1, PasswordLength);
    secureWipe(m_passwd2, PasswordLength);
}

int CDialogLock::selectedType() const { return m_selectedType; }

QRadioButton *CDialogLock::radio(int type) const
{
    switch (type) {
    case 1: return rBtnChangesOnly;
    case 2: return rBtnChangesAndView;
    case 3: return rBtnChangesAndMutes;
    case 4: return rBtnEverthing;
    default: return nullptr;
    }
}

void CDialogLock::passwordBytes(const QString &text, char out[PasswordLength])
{
    // By character: one beyond the basic plane (two UTF-16 units) is one '?'.
    int j = 0;
    // Example: "ab" gives 'a', 'b', ' ', ' '. "é" (0xE9) fits Latin-1 but lies above 0x7F, so it
    // becomes a blank. A character beyond the basic plane uses up both of its UTF-16 units and
    // becomes '?'.
    for (int i = 0; i < PasswordLength; ++i) {
        unsigned byte = 0;
        if (j < text.size()) {
            const QChar c = text.at(j++);
            if (c.isHighSurrogate() && j < text.size() && text.at(j).isLowSurrogate())
                ++j;
            byte = c.unicode() <= 0xFF ? unsigned(c.unicode()) : unsigned('?');
        }
        if (byte < 0x20 || byte >= 0x80)
            byte = ' ';
        out[i] = char(byte);
    }
}

// Shows the image's lock state; while unlocked the user's choice of type
// and both entries stay as they are.
void CDialogLock::onRefresh(int, int, int)
{
    IDEVICE *dev = device();
    // Any lock type above 0 counts as locked. Only one password is asked then, so the second field
    // is hidden and the type choice is disabled.
    const bool locked = dev->lockType() > 0;
    if (gbxLockType)
        gbxLockType->setEnabled(!locked);
    if (lblPasswd2)
        lblPasswd2->setVisible(!locked);
    if (edtPasswd2)
        edtPasswd2->setVisible(!locked);
    for (int type = 1; type <= 4; ++type) {
        if (QRadioButton *r = radio(type))
            r->setChecked(dev->lockType() == type);
    }
}

void CDialogLock::onTimeOut() {}

void CDialogLock::onLockTypeChanged()
{
    for (int type = 1; type <= 4; ++type) {
        QRadioButton *r = radio(type);
        if (r && r->isChecked()) {
            m_selectedType = type;
            return;
        }
    }
}

void CDialogLock::onBtnOkClicked()
{
    IDEVICE *dev = device();
    const bool locked = dev->lockType() > 0;
    passwordBytes(edtPasswd1 ? edtPasswd1->text() : QString(), m_passwd1);
    passwordBytes(edtPasswd2 ? edtPasswd2->text() : QString(), m_passwd2);

    bool send = true;
    int type = 0;
    // Locked: the first entry alone goes out with type 0, and send stays true. Unlocked: the two
    // entries must match in all four bytes, and the chosen type goes out.
    if (!locked) {
        for (int i = 0; i < PasswordLength; ++i)
            send = send && m_passwd1[i] == m_passwd2[i];
        type = m_selectedType;
    }
    if (send)
        dev->setLockType(type, m_passwd1);
    // Both byte buffers are wiped whether or not anything was sent.
    secureWipe(m_passwd1, PasswordLength);
    secureWipe(m_passwd2, PasswordLength);
    // Two different entries: the dialog stays open with both as typed.
    if (send) {
        clearField(edtPasswd1);
        clearField(edtPasswd2);
        close();
    }
}

void CDialogLock::done(int result)
{
    // Cancel, Escape and the close box all end here, so the typed passwords never outlive the
    // dialog's closing.
    clearField(edtPasswd1);
    clearField(edtPasswd2);
    QDialog::done(result);
}
