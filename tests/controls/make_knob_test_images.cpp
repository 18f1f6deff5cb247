// Writes the two knob images the rotary-slider test registers in place of
// the artwork: slider_handlershadow.png (48 x 48, opaque blue) and ratio.png
// (22 x 22, opaque grey with a 4 x 4 red mark centred 8 pixels above the
// cap's centre).
#include <QColor>
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    QImage body(48, 48, QImage::Format_ARGB32);
    body.fill(QColor(0, 0, 255));

    QImage cap(22, 22, QImage::Format_ARGB32);
    cap.fill(QColor(128, 128, 128));
    for (int y = 1; y <= 4; ++y)
        for (int x = 9; x <= 12; ++x)
            cap.setPixelColor(x, y, QColor(255, 0, 0));

    if (!body.save(dir + QStringLiteral("/slider_handlershadow.png"), "PNG")
        || !cap.save(dir + QStringLiteral("/ratio.png"), "PNG")) {
        std::fprintf(stderr, "cannot write the images into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
