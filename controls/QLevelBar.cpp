/*
 * Sets the level meters' default range and segment geometry, and owns the colour stops: they are
 * kept sorted by value on insertion and deleted with the bar.
 */
#include "QLevelBar.h"

#include <QColor>

QLevelBar::QLevelBar(QWidget *parent)
    : QWidget(parent)
    , m_min(0)
    , m_max(99)
    , m_value(0)
    , m_segWidth(width() - 2)
    , m_segHeight(2)
    , m_gap(1)
{
}

QLevelBar::~QLevelBar()
{
    qDeleteAll(m_colorStops);
}

void QLevelBar::addColorStop(int value, const QColor &colour)
{
    auto *stop = new LevelColorStop{value, colour.rgba()};
    qsizetype i = 0;
    while (i < m_colorStops.size() && m_colorStops.at(i)->value <= value)
        ++i;
    m_colorStops.insert(i, stop);
}
