/*
 * Loads and owns a marker's two images, places its box around the centre point, and paints the
 * image and a centred label in that box. Box edges are computed in 64-bit, so the centre less half
 * the height cannot overflow. They are held to the PixelClamp limits before drawing.
 */
#include "CHoverPoint.h"

#include "PixelClamp.h"

#include <QImage>
#include <QPainter>
#include <QRect>

namespace {

// The old image is deleted before the new one is allocated, so a marker holds at most one image of
// each kind. The reference parameter rewrites the caller's pointer in place.
void replaceImage(QImage *&image, const QString &path)
{
    delete image;
    // No format given: the reader detects it from the file's contents.
    image = new QImage(path);
}

} // namespace

CHoverPoint::~CHoverPoint()
{
    delete m_pActiveImage;
    delete m_pInactiveImage;
}

void CHoverPoint::setActiveImage(const QString &path)
{
    replaceImage(m_pActiveImage, path);
}

void CHoverPoint::setInactiveImage(const QString &path)
{
    replaceImage(m_pInactiveImage, path);
}

qint64 CHoverPoint::boxLeft() const
{
    // The height is used for the horizontal edge too, so a 30 by 20 box at x 100 starts at 90.
    // Integer division truncates: a height of 21 gives a half of 10.
    return qint64(m_x) - m_height / 2;
}

qint64 CHoverPoint::boxTop() const
{
    return qint64(m_y) - m_height / 2;
}

bool CHoverPoint::contains(int px, int py) const
{
    const qint64 left = boxLeft();
    const qint64 top = boxTop();
    // The bounds are inclusive: a 20-pixel box with its left edge at 90 accepts 90 through 109.
    return left <= px && px <= left + m_width - 1
        && top <= py && py <= top + m_height - 1;
}

void CHoverPoint::draw(QPainter *painter)
{
    if (!painter || !m_visible)
        return;
    // Boxes far off the plot are drawn at a bound that is still off it.
    const int left = PixelClamp::bounded(boxLeft(), -PixelClamp::Limit, PixelClamp::Limit);
    const int top = PixelClamp::bounded(boxTop(), -PixelClamp::Limit, PixelClamp::Limit);
    const int width = PixelClamp::bounded(m_width, 0, PixelClamp::Limit);
    const int height = PixelClamp::bounded(m_height, 0, PixelClamp::Limit);

    const QImage *image = m_active ? m_pActiveImage : m_pInactiveImage;
    // An image that failed to load is skipped, but the label is still drawn.
    if (image && !image->isNull())
        painter->drawImage(left, top, *image);
    painter->setPen(m_labelColor);
    painter->drawText(QRect(left, top, width, height), Qt::AlignHCenter | Qt::AlignVCenter, m_label);
}
