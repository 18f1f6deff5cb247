#pragma once

#include <QColor>
#include <QString>

class QImage;
class QPainter;

// A draggable marker on the response plot. The fields are public: the graph
// panel and the plot widget read and write them directly.
class CHoverPoint
{
public:
    CHoverPoint() = default;
    ~CHoverPoint();
    CHoverPoint(const CHoverPoint &) = delete;
    CHoverPoint &operator=(const CHoverPoint &) = delete;

    // Replace the image of that kind with one loaded from path; a path that
    // does not load leaves an empty image, which draws nothing.
    void setActiveImage(const QString &path);
    void setInactiveImage(const QString &path);

    void draw(QPainter *painter);

    // The marker's box: left and top edges are the centre less half the
    // height (for both), truncated toward zero.
    qint64 boxLeft() const;
    qint64 boxTop() const;
    bool contains(int px, int py) const;

    int m_x = 0;
    int m_y = 0;
    int m_width = 20;
    int m_height = 20;
    bool m_visible = true;
    bool m_active = false;
    QImage *m_pActiveImage = nullptr;
    QImage *m_pInactiveImage = nullptr;
    QString m_label;
    QColor m_labelColor = Qt::black;
};
