// Writes the two marker images the curve-widget test registers in place of
// the artwork: hoverPoint_active.png (20 x 20, opaque red) and
// hoverPoint_inactive.png (20 x 20, opaque blue).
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

    QImage active(20, 20, QImage::Format_ARGB32);
    active.fill(QColor(255, 0, 0));
    QImage inactive(20, 20, QImage::Format_ARGB32);
    inactive.fill(QColor(0, 0, 255));

    if (!active.save(dir + QStringLiteral("/hoverPoint_active.png"), "PNG")
        || !inactive.save(dir + QStringLiteral("/hoverPoint_inactive.png"), "PNG")) {
        std::fprintf(stderr, "cannot write the images into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
