#include "CDialogLogo.h"

#include "CVR730K.h"
#include "DeviceText.h"
#include "IDEVICE.h"
#include "ValueSets.h"

static_assert(Ui_DialogLogo::TextLength == Limits::DeviceTextLength, "logo fields are device texts");

CDialogLogo::CDialogLogo(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // The logo line is typed at once: the cursor starts in its field, Tab
    // goes on to the product name, then to OK and Cancel (the widgets were
    // made in another order), and Enter in either field is OK.
    setTabOrder(edtLogo, edtName);
    setTabOrder(edtName, btnOk);
    setTabOrder(btnOk, btnCancel);
    edtLogo->setFocus();
    btnOk->setDefault(true);
}

CDialogLogo::~CDialogLogo() = default;

void CDialogLogo::textBytes(const QString &text, char *out)
{
    DeviceText::toField(text, out, Limits::DeviceTextLength);
}

void CDialogLogo::onBtnOkClicked()
{
    char logo[Limits::DeviceTextLength];
    char name[Limits::DeviceTextLength];
    textBytes(edtLogo->text(), logo);
    textBytes(edtName->text(), name);
    IDEVICE *dev = g_pSystem->m_pDevice;
    dev->setLogoText(logo);
    dev->setProductName(name);
}
