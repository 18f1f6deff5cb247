/*
 * Defines the six output curve colours; index 0 is output 1.
 */
#include "ChannelColours.h"

const QColor ChannelColours[6] = {
    QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue),
    QColor(Qt::yellow), QColor(Qt::cyan), QColor(Qt::magenta),
};
