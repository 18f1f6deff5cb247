#pragma once

#include <QImage>

// The four message icons and the application's window icon.
class CIconArt
{
public:
    static QImage messageInfo();  // 100 x 100
    static QImage messageOk();    // 100 x 100
    static QImage messageAlert(); // 100 x 100
    static QImage messageError(); // 100 x 100
    // Violet ball crossed by a waveform, with a note; size is 16, 24, 32 or 48.
    static QImage windowIcon(int size);
};
