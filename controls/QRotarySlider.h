#pragma once

#include <QAbstractSlider>
#include <QPoint>

// Integer slider drawn as a knob body and a cap that turns through 270
// degrees over the range; dragging up raises the value one step per pixel.
// Range, value, signals, wheel and keys are the abstract slider's.
class QRotarySlider : public QAbstractSlider
{
    Q_OBJECT

public:
    explicit QRotarySlider(QWidget *parent = nullptr);
    ~QRotarySlider() override;

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QPoint m_lastPos;
};
