#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace repair::ui {

/// The repair's busy animation in Animate1's place: sheets of paper passing
/// from a damaged folder into a sound one, drawn by the widget itself and
/// moved by its own timer, so it keeps moving whenever the window gets to
/// repaint. Hidden and still until start().
class BusyAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit BusyAnimation(QWidget *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    /// The frame drawn, counted from 0 at start().
    int frame() const { return m_frame; }

    /// The frame between frames, in milliseconds.
    static constexpr int FrameInterval = 40;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_frame = 0;
};

} // namespace repair::ui
