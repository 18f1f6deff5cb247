/*
 * eventFilter consumes an event exactly when swallows lists its type, whatever object it was sent
 * to.
 */
#include "QUserEventFilter.h"

QUserEventFilter::QUserEventFilter(QObject *parent) : QObject(parent) {}

bool QUserEventFilter::swallows(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    // Presses and releases on the title bar and window frame are consumed as well.
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
        return true;
    default:
        return false;
    }
}

bool QUserEventFilter::eventFilter(QObject *, QEvent *event)
{
    return swallows(event->type());
}
