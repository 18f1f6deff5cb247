#pragma once

#include "QLevelBar.h"

// Level meter whose segments show one vertical gradient built from the
// colour stops; the part above m_value is black.
class QGradualLevelBar : public QLevelBar
{
public:
    explicit QGradualLevelBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
