#pragma once

#include "ui_MainWindow.h"

#include <QMainWindow>

class QCloseEvent;
class QTimerEvent;

// The application's fixed 800 x 600 window. It holds the device page and
// drives every observer's 150 ms tick.
class CMainWindow : public QMainWindow, public Ui::MainWindow
{
public:
    CMainWindow();
    ~CMainWindow() override;

    CMainWindow(const CMainWindow &) = delete;
    CMainWindow &operator=(const CMainWindow &) = delete;

    static constexpr int TickMs = 150;

    // True while a device search or a job blocks the page, or the step
    // that follows an online Open or Save waits in the queue.
    bool isBusy() const;

    // A stop signal: the window closes as when the user closes it, once the
    // work that runs has ended. Every dialog open meanwhile is dismissed,
    // those that the work's end opens included.
    void stop();

protected:
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void dismissDialogs();

    // A close asked for while busy, carried out once the work has ended.
    bool m_closeDeferred = false;
    bool m_stopping = false;
};
