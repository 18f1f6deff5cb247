// Draws the application's images. Usage: sp_artwork <output dir> <path>...
// Each path is relative to the resource tree ("device/images/background.png");
// an unknown path or a failed write ends the program with exit code 1.
#include "CBackgroundArt.h"
#include "CButtonArt.h"
#include "CControlArt.h"
#include "CIconArt.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

QImage drawImage(const QString &path)
{
    const QString buttons = QStringLiteral("buttons/images/");
    // Button names are passed on without the directory prefix; a name CButtonArt does not know
    // comes back as a null image, like any unknown path here.
    if (path.startsWith(buttons))
        return CButtonArt::draw(path.mid(buttons.size()));
    if (path == "device/images/background.png")
        return CBackgroundArt::draw();
    if (path == "forms/images/msgInfo.png")
        return CIconArt::messageInfo();
    if (path == "forms/images/msgOK.png")
        return CIconArt::messageOk();
    if (path == "forms/images/msgAlert.png")
        return CIconArt::messageAlert();
    if (path == "forms/images/msgError.png")
        return CIconArt::messageError();
    if (path == "forms/images/dialogBackground.png")
        return CControlArt::dialogTile();
    if (path == "graph/images/hoverPoint_active.png")
        return CControlArt::hoverPoint(true);
    if (path == "graph/images/hoverPoint_inactive.png")
        return CControlArt::hoverPoint(false);
    if (path == "images/tab_selected.png")
        return CControlArt::tabSelected();
    if (path == "sliders/images/slider_linearHandler.png")
        return CControlArt::faderHandle();
    if (path == "sliders/images/slider_handlershadow.png")
        return CControlArt::knobBody();
    if (path == "sliders/images/ratio.png")
        return CControlArt::knobCap();
    if (path == "sliders/images/slider_groove_linear.png")
        return CControlArt::faderGroove();
    // Only the four sizes 16, 24, 32 and 48 map to icons; any other appicon name falls through to
    // the null image.
    for (int size : {16, 24, 32, 48})
        if (path == QStringLiteral("images/appicon_%1.png").arg(size))
            return CIconArt::windowIcon(size);
    return QImage();
}

// Writes through a temporary file so that a failure never leaves half an image.
bool writePng(const QImage &image, const QString &file)
{
    // mkpath creates every missing folder of the relative path, such as forms/images, and also
    // succeeds when they already exist.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Images with an alpha channel are stored as ARGB32, others, such as the opaque dialog tile,
    // as RGB32.
    const QImage stored = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                  : image.convertToFormat(QImage::Format_RGB32);
    if (!stored.save(&out, "PNG"))
        return false;
    // Only commit puts the file in place; on any earlier return the QSaveFile is destroyed
    // uncommitted and its temporary file is discarded.
    return out.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Needs the output directory and at least one path.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: sp_artwork <output dir> <path>...\n");
        return 1;
    }
    const QDir outDir(args.at(1));
    // Paths are handled in order and the first failure stops the run; files written before it stay
    // on disk.
    for (int i = 2; i < args.size(); ++i) {
        const QString path = args.at(i);
        const QImage image = drawImage(path);
        if (image.isNull()) {
            std::fprintf(stderr, "sp_artwork: no picture for %s\n", qPrintable(path));
            return 1;
        }
        // The path is joined to the output directory as given, so it keeps its subfolders.
        if (!writePng(image, outDir.filePath(path))) {
            std::fprintf(stderr, "sp_artwork: cannot write %s\n", qPrintable(outDir.filePath(path)));
            return 1;
        }
    }
    return 0;
}
