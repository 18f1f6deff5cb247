#pragma once

#include <QRgb>

// One colour stop of a level bar: segments up to value take the colour.
struct LevelColorStop
{
    int value;
    QRgb rgba;
};
