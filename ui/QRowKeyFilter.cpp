#include "QRowKeyFilter.h"

#include <QKeyEvent>
#include <QTableWidget>

QRowKeyFilter::QRowKeyFilter(QTableWidget *table) : QObject(table), m_table(table)
{
    table->setTabKeyNavigation(false);
    table->installEventFilter(this);
}

bool QRowKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only the plain keys: Shift or Ctrl with them keeps the table's own
    // meaning. The keypad's Home and End come with the keypad modifier.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) || m_table->rowCount() == 0)
        return false;
    const int row = key->key() == Qt::Key_Home ? 0 : m_table->rowCount() - 1;
    const int column = qMax(m_table->currentColumn(), 0);
    m_table->setCurrentCell(row, column);
    // Already current, the row may still be out of sight.
    m_table->scrollTo(m_table->model()->index(row, column));
    return true;
}
