#pragma once

#include "QLevelBar.h"

// Level meter of discrete segments: segment 1 (at the bottom) up to m_value
// are lit in the colour of the stop they fall under, the rest are black.
class QSegmentedLevelBar : public QLevelBar
{
public:
    explicit QSegmentedLevelBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
