#include "QRotarySlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

const char kBodyImage[] = ":/sliders/images/slider_handlershadow.png";
const char kCapImage[] = ":/sliders/images/ratio.png";
const double kSweepDegrees = 270.0;

// Event position in whole pixels. A coordinate an int cannot hold is
// clamped first; one that is not a number keeps the last position's.
QPoint eventPos(const QMouseEvent *e, const QPoint &last)
{
    const QPointF p = e->position();
    auto safe = [](qreal v, int fallback) {
        if (!std::isfinite(v))
            return qreal(fallback);
        return std::clamp<qreal>(v, -1e9, 1e9);
    };
    return QPointF(safe(p.x(), last.x()), safe(p.y(), last.y())).toPoint();
}

// The value moved by the vertical distance since the last position, kept in
// the range before it becomes an int.
int draggedValue(const QAbstractSlider *s, const QPoint &from, const QPoint &to)
{
    const qint64 v = qint64(s->value()) + (qint64(from.y()) - to.y());
    return int(std::clamp<qint64>(v, s->minimum(), s->maximum()));
}

} // namespace

QRotarySlider::QRotarySlider(QWidget *parent)
    : QAbstractSlider(parent)
    , m_lastPos(0, 0)
{
    setFocusPolicy(Qt::ClickFocus);
}

QRotarySlider::~QRotarySlider() = default;

bool QRotarySlider::event(QEvent *e)
{
    return QAbstractSlider::event(e);
}

void QRotarySlider::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    setSliderDown(true);
    m_lastPos = eventPos(e, m_lastPos);
}

void QRotarySlider::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    const QPoint pos = eventPos(e, m_lastPos);
    if (pos == m_lastPos) {
        setSliderPosition(value());
        return;
    }
    setSliderPosition(draggedValue(this, m_lastPos, pos));
    m_lastPos = pos;
}

void QRotarySlider::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    const QPoint pos = eventPos(e, m_lastPos);
    if (pos == m_lastPos) {
        setValue(value());
    } else {
        setValue(draggedValue(this, m_lastPos, pos));
        m_lastPos = pos;
    }
    setSliderDown(false);
}

void QRotarySlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // An empty range has no angle; the cap then stays at the start.
    const double span = double(maximum()) - double(minimum());
    const double angle =
        span > 0 ? (double(value()) - double(minimum())) / span * kSweepDegrees : 0.0;

    const int cx = width() / 2;
    const int cy = height() / 2;

    const QPixmap body(QString::fromLatin1(kBodyImage));
    p.translate(cx, cy);
    p.drawPixmap(-(body.width() / 2), -(body.height() / 2), body);

    const QPixmap cap(QString::fromLatin1(kCapImage));
    p.resetTransform();
    p.translate(cx, cy);
    p.rotate(angle);
    p.drawPixmap(-(cap.width() / 2), -(cap.height() / 2), cap);
}
