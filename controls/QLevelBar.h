#pragma once

#include "LevelColorStop.h"

#include <QList>
#include <QWidget>

class QColor;

// Common base of the vertical level meters: range, value, segment geometry
// and the ascending list of colour stops. The owner writes m_min, m_max and
// m_value directly and calls update(); painting is the subclasses' part.
class QLevelBar : public QWidget
{
public:
    explicit QLevelBar(QWidget *parent = nullptr);
    ~QLevelBar() override;

    QLevelBar(const QLevelBar &) = delete;
    QLevelBar &operator=(const QLevelBar &) = delete;

    // Inserts after every stop with a value not greater than value.
    void addColorStop(int value, const QColor &colour);

    int m_min;
    int m_max;
    int m_value;
    int m_segWidth;
    int m_segHeight;
    int m_gap;
    QList<LevelColorStop *> m_colorStops;
};
