#include "QGradualLevelBar.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

QGradualLevelBar::QGradualLevelBar(QWidget *parent)
    : QLevelBar(parent)
{
}

void QGradualLevelBar::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;

    // 64-bit throughout: the owner may set any range and value.
    const qint64 range = qint64(m_max) - m_min;
    const qint64 pitch = qint64(m_segHeight) + m_gap;

    QImage composite(w, h, QImage::Format_ARGB32_Premultiplied);
    composite.fill(Qt::transparent);
    QPainter p(&composite);

    // Stamp the segments from the top; the mask never needs to be larger
    // than the widget, which clips it anyway.
    if (m_segWidth > 0 && m_segHeight > 0 && pitch > 0) {
        QImage mask(std::min(m_segWidth, w), std::min(m_segHeight, h),
                    QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::gray);
        const qint64 count = (qint64(h) + m_gap - 2) / pitch;
        for (qint64 i = 0; i < count; ++i) {
            const qint64 y = i * pitch + 1;
            if (y >= h)
                break;
            p.drawImage(1, int(y), mask);
        }
    }

    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    qint64 unlitRows = h;
    if (range > 0) {
        QLinearGradient gradient(0, 0, 0, h);
        for (const LevelColorStop *stop : std::as_const(m_colorStops)) {
            // A stop outside the range sits at the nearer end.
            const double pos = 1.0 - double(qint64(stop->value) - m_min) / double(range);
            QColor colour = QColor::fromRgba(stop->rgba);
            colour.setAlpha(255);
            gradient.setColorAt(std::clamp(pos, 0.0, 1.0), colour);
        }
        p.fillRect(composite.rect(), gradient);

        const qint64 value = std::clamp<qint64>(m_value, m_min, m_max);
        const qint64 filled = qint64(h) * (value - m_min) / range;
        unlitRows = h - filled;
    }
    // Without a usable range every segment stays unlit.
    if (unlitRows > 0)
        p.fillRect(QRect(1, 0, w, int(unlitRows)), Qt::black);
    p.end();

    QPainter widgetPainter(this);
    widgetPainter.drawImage(0, 0, composite);
}
