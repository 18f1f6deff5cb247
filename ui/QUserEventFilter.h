#pragma once

#include <QEvent>
#include <QObject>

// Swallows the user's mouse, wheel and key presses on the widgets it is
// installed on; everything else (paint, focus, key release, ...) passes.
class QUserEventFilter : public QObject
{
public:
    explicit QUserEventFilter(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

    static bool swallows(QEvent::Type type);
};
