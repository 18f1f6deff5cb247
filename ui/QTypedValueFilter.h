#pragma once

#include <QObject>

class QAbstractSpinBox;
class QWidget;

// Watches the mouse presses of the whole application for one widget and
// its children: a press on anything there but the spin box with the
// focus confirms the text typed into that box first, as leaving the box
// does. Buttons and the graph take no focus from the box, so without it
// their change would show the image again over the unconfirmed text.
class QTypedValueFilter : public QObject
{
public:
    explicit QTypedValueFilter(QWidget *scope);
    ~QTypedValueFilter() override;

    QTypedValueFilter(const QTypedValueFilter &) = delete;
    QTypedValueFilter &operator=(const QTypedValueFilter &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Confirms what was typed into the focused spin box inside scope, if
    // anything was.
    static void confirmTyped(QWidget *scope);

private:
    static void confirm(QAbstractSpinBox *box);

    QWidget *m_scope;
};
