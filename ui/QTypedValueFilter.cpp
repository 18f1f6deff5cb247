#include "QTypedValueFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>

namespace {

// The spin box inside scope that has its window's focus, or null. The
// window's own focus widget serves also while the window is not active
// (a close or a stop signal from elsewhere).
QAbstractSpinBox *focusedBox(QWidget *scope)
{
    QWidget *focus = scope->window()->focusWidget();
    while (focus && !qobject_cast<QAbstractSpinBox *>(focus))
        focus = focus->parentWidget();
    auto *box = static_cast<QAbstractSpinBox *>(focus);
    return box && scope->isAncestorOf(box) ? box : nullptr;
}

} // namespace

QTypedValueFilter::QTypedValueFilter(QWidget *scope) : m_scope(scope)
{
    qApp->installEventFilter(this);
}

QTypedValueFilter::~QTypedValueFilter() { qApp->removeEventFilter(this); }

void QTypedValueFilter::confirmTyped(QWidget *scope) { confirm(focusedBox(scope)); }

// Only a text the user changed: a value read back from its own text is not
// always the value shown (a delay in feet).
void QTypedValueFilter::confirm(QAbstractSpinBox *box)
{
    auto *edit = box ? box->findChild<QLineEdit *>() : nullptr;
    if (edit && edit->isModified())
        box->interpretText();
}

bool QTypedValueFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    QAbstractSpinBox *box = focusedBox(m_scope);
    if (box && w != box && !box->isAncestorOf(w) && (w == m_scope || m_scope->isAncestorOf(w)))
        confirm(box);
    return false;
}
