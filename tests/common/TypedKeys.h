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

// A value typed into a box as a user does: a click into it, Ctrl+A (the
// number without its unit), the text, then Enter when enter; false when
// the click did not give the box the focus.
inline bool typeIntoBox(QWidget *box, const QString &text, bool enter = true)
{
    QTest::mouseClick(box, Qt::LeftButton);
    if (!box->hasFocus())
        return false;
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    if (enter)
        QTest::keyClick(box, Qt::Key_Return);
    return true;
}

// One key by its name, as a user presses it: "Down", "Up", "Home", "End",
// "PageDown", "PageUp", "keypad Home", "keypad End" (the keypad's keys come
// with the keypad modifier), "Shift+End".
inline void pressKey(QWindow *window, const QString &name)
{
    const QString key = name.section(QLatin1Char(' '), -1).section(QLatin1Char('+'), -1);
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    if (name.startsWith(QLatin1String("keypad ")))
        mods = Qt::KeypadModifier;
    else if (name.startsWith(QLatin1String("Shift+")))
        mods = Qt::ShiftModifier;
    const Qt::Key code = key == QLatin1String("Down")       ? Qt::Key_Down
                         : key == QLatin1String("Up")       ? Qt::Key_Up
                         : key == QLatin1String("Home")     ? Qt::Key_Home
                         : key == QLatin1String("End")      ? Qt::Key_End
                         : key == QLatin1String("PageDown") ? Qt::Key_PageDown
                         : key == QLatin1String("PageUp")   ? Qt::Key_PageUp
                                                            : Qt::Key_unknown;
    QVERIFY2(code != Qt::Key_unknown, qPrintable(name));
    QTest::keyClick(window, code, mods);
}
