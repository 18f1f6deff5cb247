#pragma once

#include <QImage>
#include <QString>

// The glossy button images of the style sheet.
class CButtonArt
{
public:
    // Image for a file name under buttons/images/ ("btn_connect_on.png"...);
    // a null image for a name it does not know.
    static QImage draw(const QString &fileName);
};
