// Writes stand-ins for artwork that widget tests register in place of the
// resource tree, so that what a widget draws can be read back exactly.
//   knob:  slider_handlershadow.png (48 x 48, opaque blue) and ratio.png
//          (22 x 22, opaque grey with a 4 x 4 red mark centred 8 pixels above
//          the cap's centre)
//   hover: hoverPoint_active.png (20 x 20, opaque red) and
//          hoverPoint_inactive.png (20 x 20, opaque blue)
#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPair>

#include <cstdio>

namespace {

QImage filled(int w, int h, const QColor &colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR knob|hover\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QByteArray set(argv[2]);

    QList<QPair<QString, QImage>> images;
    if (set == "knob") {
        QImage cap = filled(22, 22, QColor(128, 128, 128));
        for (int y = 1; y <= 4; ++y)
            for (int x = 9; x <= 12; ++x)
                cap.setPixelColor(x, y, QColor(255, 0, 0));
        images = {{"slider_handlershadow.png", filled(48, 48, QColor(0, 0, 255))},
                  {"ratio.png", cap}};
    } else if (set == "hover") {
        images = {{"hoverPoint_active.png", filled(20, 20, QColor(255, 0, 0))},
                  {"hoverPoint_inactive.png", filled(20, 20, QColor(0, 0, 255))}};
    } else {
        std::fprintf(stderr, "unknown image set %s\n", argv[2]);
        return 2;
    }

    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto &entry : images) {
        if (!entry.second.save(dir + QLatin1Char('/') + entry.first, "PNG")) {
            std::fprintf(stderr, "cannot write the images into %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
