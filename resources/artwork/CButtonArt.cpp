/*
 * Renders button images by file name from a fixed table of image size, corner radius and base
 * colour, each as one glossy rounded rectangle filling a transparent canvas. A name not in the
 * table gives a null QImage.
 */
#include "CButtonArt.h"

#include "CArtPainter.h"

#include <QHash>

namespace {

// width and height are the whole image in pixels; radius shapes the body's corners and caps the
// highlight's.
struct ButtonLook
{
    int width;
    int height;
    qreal radius;
    QColor colour;
};

const QColor kGrey(128, 130, 134);

// Built anew on every call. Keys are the image file names callers ask for; each off/on pair shares
// one size, so swapping images leaves the layout unchanged.
QHash<QString, ButtonLook> looks()
{
    return {
        {"btn_connect_off.png", {28, 28, 5, QColor(232, 234, 236)}},
        {"btn_connect_on.png", {28, 28, 5, QColor(214, 28, 28)}},
        {"btn_ch_off.png", {28, 28, 5, kGrey}},
        {"btn_ch1_on.png", {28, 28, 5, QColor(220, 30, 30)}},
        {"btn_ch2_on.png", {28, 28, 5, QColor(30, 180, 40)}},
        {"btn_ch3_on.png", {28, 28, 5, QColor(40, 70, 225)}},
        {"btn_ch4_on.png", {28, 28, 5, QColor(230, 210, 20)}},
        {"btn_ch5_on.png", {28, 28, 5, QColor(20, 200, 215)}},
        {"btn_ch6_on.png", {28, 28, 5, QColor(210, 40, 205)}},
        {"btn_curve_invisible.png", {28, 14, 7, kGrey}},
        {"btn_curve_red.png", {28, 14, 7, QColor(220, 30, 30)}},
        {"btn_curve_green.png", {28, 14, 7, QColor(30, 180, 40)}},
        {"btn_curve_blue.png", {28, 14, 7, QColor(40, 70, 225)}},
        {"btn_curve_yellow.png", {28, 14, 7, QColor(230, 210, 20)}},
        {"btn_curve_cyan.png", {28, 14, 7, QColor(20, 200, 215)}},
        {"btn_curve_magenta.png", {28, 14, 7, QColor(210, 40, 205)}},
        {"btn_ops_off.png", {52, 28, 6, QColor(30, 31, 34)}},
        {"btn_ops_on.png", {52, 28, 6, QColor(135, 18, 18)}},
        {"btn_prog_off.png", {99, 23, 5, QColor(86, 108, 148)}},
        {"btn_prog_pressed.png", {99, 23, 5, QColor(52, 66, 96)}},
        {"btn_prog_disabled.png", {99, 23, 5, QColor(150, 152, 155)}},
        {"btn_mute_invert_off.png", {22, 22, 4, kGrey}},
        {"btn_mute_on.png", {22, 22, 4, QColor(220, 30, 30)}},
        {"btn_invert_on.png", {22, 22, 4, QColor(40, 70, 225)}},
        {"btn_outEQBypass_off.png", {16, 16, 3, QColor(204, 206, 208)}},
        {"btn_outEQBypass_on.png", {16, 16, 3, QColor(250, 140, 20)}},
    };
}

} // namespace

QImage CButtonArt::draw(const QString &fileName)
{
    const auto all = looks();
    const auto it = all.constFind(fileName);
    if (it == all.constEnd())
        return QImage();
    const ButtonLook &b = it.value();
    QImage img = CArtPainter::canvas(b.width, b.height);
    QPainter p(&img);
    // The body spans the whole canvas; glossyRect's half-pixel inset keeps its rim inside the
    // image.
    CArtPainter::glossyRect(p, QRectF(0, 0, b.width, b.height), b.radius, b.colour);
    return img;
}
