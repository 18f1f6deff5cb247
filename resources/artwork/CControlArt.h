#pragma once

#include <QImage>

// Images of the knob, the fader, the graph points, the tab and the dialog tile.
class CControlArt
{
public:
    static QImage knobBody();        // 48 x 48
    static QImage knobCap();         // 22 x 22, pointer towards the lower left
    static QImage faderHandle();     // 26 x 42
    static QImage faderGroove();     // 24 x 161
    static QImage hoverPoint(bool active); // 20 x 20
    static QImage tabSelected();     // 106 x 42
    static QImage dialogTile();      // 4 x 4, opaque
};
