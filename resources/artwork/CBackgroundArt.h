#pragma once

#include <QImage>

// The 800 x 600 picture behind the main window: frames, captions and scales
// placed where the panels put their widgets.
class CBackgroundArt
{
public:
    static QImage draw();
};
