#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, kill, a logout) end the application
// the way closing its window does. The handler does nothing but write the
// signal's number into one end of a socket pair; a watcher reads the other
// end on the GUI thread and calls back there.
class CStopSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers once; needs no application object. A signal
    // that arrives before a watcher exists waits for it.
    static bool install();

    // True once a stop signal has come.
    static bool received();

    // Watches for stop signals while it lives; onStop gets the signal.
    explicit CStopSignals(std::function<void(int)> onStop, QObject *parent = nullptr);
    ~CStopSignals() override;

    CStopSignals(const CStopSignals &) = delete;
    CStopSignals &operator=(const CStopSignals &) = delete;

private:
    void readSignals();

    std::function<void(int)> m_onStop;
    QSocketNotifier *m_notifier = nullptr;
};
