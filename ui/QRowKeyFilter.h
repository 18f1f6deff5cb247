#pragma once

#include <QObject>

class QTableWidget;

// Makes the keys of a table that is chosen from by whole rows act on rows:
// Home and End (the keypad's too) go to the first and the last row and
// bring it into view, and Tab and Shift+Tab leave the table for the next
// and the previous control instead of walking its cells. The arrow and
// page keys keep moving the current row.
class QRowKeyFilter : public QObject
{
public:
    // Installs itself on table, which becomes its parent.
    explicit QRowKeyFilter(QTableWidget *table);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *m_table;
};
