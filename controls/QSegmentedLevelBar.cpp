#include "QSegmentedLevelBar.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <limits>

namespace {

int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

} // namespace

QSegmentedLevelBar::QSegmentedLevelBar(QWidget *parent)
    : QLevelBar(parent)
{
    m_min = 0;
    m_max = 10;
    m_gap = 2;
}

void QSegmentedLevelBar::resizeEvent(QResizeEvent *event)
{
    QLevelBar::resizeEvent(event);
    const qint64 n = qint64(m_max) - m_min;
    if (n <= 0)
        return; // no segments to fit; keep the height we have
    m_segHeight = clampToInt((qint64(height()) + m_gap - 2) / n - m_gap);
}

void QSegmentedLevelBar::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // 64-bit throughout: the owner may set any range and value.
    const qint64 n = qint64(m_max) - m_min;
    const qint64 pitch = qint64(m_segHeight) + m_gap;
    if (n > 0 && m_segHeight > 0 && m_segWidth > 0 && pitch > 0 && h >= 2) {
        QPainter p(&image);
        // Segment i (0 at the bottom) has its top at (n - 1 - i) * pitch + 1;
        // only those from firstVisible upwards reach into the widget.
        const qint64 topmostRows = (qint64(h) - 2) / pitch;
        const qint64 firstVisible = std::max<qint64>(0, n - 1 - topmostRows);
        auto fill = [&](qint64 i, QRgb rgba) {
            const int y = int((n - 1 - i) * pitch + 1);
            p.fillRect(QRect(1, y, m_segWidth, m_segHeight), QColor::fromRgba(rgba));
        };

        if (m_value > 0) {
            QRgb colour = m_colorStops.isEmpty() ? qRgb(255, 255, 255)
                                                 : m_colorStops.first()->rgba;
            qsizetype k = 0; // current stop; k == size() once past the last one
            qint64 i = 0;
            while (i < n) {
                if (k < m_colorStops.size() && i + 1 > m_colorStops.at(k)->value) {
                    ++k; // at most one stop per segment
                    if (k < m_colorStops.size())
                        colour = m_colorStops.at(k)->rgba;
                }
                if (i >= firstVisible) {
                    fill(i, colour);
                    ++i;
                    continue;
                }
                // Below the visible part: skip to where the stop can move on
                // next, or to the first visible segment.
                qint64 next = firstVisible;
                if (k < m_colorStops.size())
                    next = std::min<qint64>(next, m_colorStops.at(k)->value);
                i = std::max(i + 1, next);
            }
        }

        const qint64 firstUnlit = std::max<qint64>(firstVisible, std::max<qint64>(m_value, 0));
        for (qint64 i = firstUnlit; i < n; ++i)
            fill(i, qRgb(0, 0, 0));
    }

    QPainter widgetPainter(this);
    widgetPainter.drawImage(0, 0, image);
}
