#pragma once

#include <QColor>

// Curve colours of outputs 1 to 6, in output order: red, green, blue,
// yellow, cyan, magenta. Filled before main runs, never changed.
extern const QColor ChannelColours[6];
