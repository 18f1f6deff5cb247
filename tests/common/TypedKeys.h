#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Keys as the window system delivers them, to whatever has the focus, as a
// user types with no click: '\t' is Tab, '\n' is Enter, every other
// (ASCII) character its own key.
inline void typeKeys(QWindow *window, const QString &keys)
{
    for (QChar c : keys) {
        if (c == QLatin1Char('\t'))
            QTest::keyClick(window, Qt::Key_Tab);
        else if (c == QLatin1Char('\n'))
            QTest::keyClick(window, Qt::Key_Return);
        else
            QTest::keyClick(window, char(c.unicode()));
    }
}

// Presses Tab until target has the focus, as a user moves to a control
// with the keyboard alone; false when Tab never reaches it (hidden,
// disabled, or out of the tab chain).
inline bool tabTo(QWidget *target, int most = 40)
{
    QWidget *top = target->window();
    for (int i = 0; i < most; ++i) {
        if (QApplication::focusWidget() == target)
            return true;
        QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}
