/*
 * A dialog, loaded from a form, that copies one output channel of the device onto another. Each
 * channel has a source radio and a target radio. Picking one side records its index and hides that
 * channel on the other side, so the two sides can't pick the same channel. OK calls copyOutChannel
 * only once both sides are set, then closes the dialog. The dialog registers itself with the
 * device as a display widget in its constructor and unregisters in its destructor. Its refresh and
 * timeout handlers do nothing.
 */
#include "CDialogChCopy.h"

#include "CVR730K.h"
#include "DialogForm.h"
#include "IDEVICE.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

IDEVICE *device() { return g_pSystem->m_pDevice; }

} // namespace

CDialogChCopy::CDialogChCopy(QWidget *parent)
    : QDialog(parent), btnOk(nullptr), btnCancel(nullptr), m_srcRadios{}, m_tagRadios{},
      m_source(-1), m_target(-1)
{
    QWidget *form = DialogForm::load(QStringLiteral(":/forms/DialogChCopy.ui"), this);
    // Object names count from 1, the arrays from 0. A radio the form lacks stays null and is
    // skipped everywhere below.
    for (int i = 1; i <= NumChannels; ++i) {
        m_srcRadios[i - 1] = findChild<QRadioButton *>(QStringLiteral("rBtnSrcOut%1").arg(i));
        m_tagRadios[i - 1] = findChild<QRadioButton *>(QStringLiteral("rBtnTagOut%1").arg(i));
    }
    auto *layout = new QVBoxLayout;
    // If the form fails to load, the dialog gets an empty layout.
    if (form)
        layout->addWidget(form);
    setLayout(layout);
    setWindowTitle(tr("Channel Copy"));

    btnOk = findChild<QPushButton *>(QStringLiteral("btnOk"));
    btnCancel = findChild<QPushButton *>(QStringLiteral("btnCancel"));
    if (btnOk)
        connect(btnOk, &QPushButton::clicked, this, &CDialogChCopy::onChannelCopy);
    if (btnCancel)
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (int k = 0; k < NumChannels; ++k) {
        if (m_srcRadios[k])
            connect(m_srcRadios[k], &QRadioButton::clicked, this, &CDialogChCopy::onSourceIndexChanged);
        if (m_tagRadios[k])
            connect(m_tagRadios[k], &QRadioButton::clicked, this, &CDialogChCopy::onTargetIndexChanged);
    }
    connect(this, &CDialogChCopy::notifyRefresh, this, &CDialogChCopy::onRefresh);
    connect(this, &CDialogChCopy::notifyTimeOut, this, &CDialogChCopy::onTimeOut);

    // This stays registered until the destructor removes it.
    device()->addDispWidget(this);
}

CDialogChCopy::~CDialogChCopy()
{
    device()->removeDispWidget(this);
}

void CDialogChCopy::onRefresh(int, int, int) {}
void CDialogChCopy::onTimeOut() {}

void CDialogChCopy::onSourceIndexChanged() { choose(m_srcRadios, m_source, m_target); }

void CDialogChCopy::onTargetIndexChanged() { choose(m_tagRadios, m_target, m_source); }

// The checked radio of one side becomes that side's output; the other side
// loses it if it had chosen the same.
void CDialogChCopy::choose(QRadioButton *const radios[NumChannels], int &chosen, int &other)
{
    for (int k = 0; k < NumChannels; ++k) {
        if (radios[k] && radios[k]->isChecked()) {
            chosen = k;
            // For example, if the target is 2 and the source then becomes 2, the target goes back
            // to -1. OK then does nothing until a new target is picked.
            if (other == k)
                other = -1;
            break;
        }
    }
    updateRadioVisibility();
}

void CDialogChCopy::updateRadioVisibility()
{
    for (int k = 0; k < NumChannels; ++k) {
        if (m_tagRadios[k])
            m_tagRadios[k]->setVisible(k != m_source);
        if (m_srcRadios[k])
            m_srcRadios[k]->setVisible(k != m_target);
    }
}

void CDialogChCopy::onChannelCopy()
{
    // A side is -1 from construction, or after the other side took its channel.
    if (m_source < 0 || m_target < 0)
        return;
    device()->copyOutChannel(m_source, m_target);
    close();
}
