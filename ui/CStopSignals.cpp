/*
 * Forwards stop signals to the GUI thread through a socket pair. The handler sets a flag and
 * writes the signal's number as one byte; each CStopSignals watches the read end with a socket
 * notifier and passes every byte it reads to its callback. A watcher built before install() gets
 * no notifier and never calls back.
 */
#include "CStopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is read by the watcher, [1] written by the handler.
int g_stopFds[2] = {-1, -1};

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_received = 0;

void onStopSignal(int sig)
{
    g_received = 1;
    // write may change errno, so the interrupted code gets its own value back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    (void)!::write(g_stopFds[1], &byte, 1);
    errno = saved;
}

} // namespace

bool CStopSignals::install()
{
    // A second install leaves the first socket pair and handlers in place.
    if (g_stopFds[0] >= 0)
        return true;
    int fds[2];
    // Non-blocking both ways: the handler never waits for a full socket,
    // the watcher never for an empty one.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    g_stopFds[0] = fds[0];
    g_stopFds[1] = fds[1];

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The stop signals are blocked while the handler runs, so handlers never nest.
    for (int sig : kStopSignals)
        sigaddset(&action.sa_mask, sig);
    // System calls that a signal interrupts are restarted rather than failing.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int sig : kStopSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

bool CStopSignals::received() { return g_received != 0; }

CStopSignals::CStopSignals(std::function<void(int)> onStop, QObject *parent)
    : QObject(parent), m_onStop(std::move(onStop))
{
    if (g_stopFds[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_stopFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CStopSignals::readSignals);
}

CStopSignals::~CStopSignals() = default;

void CStopSignals::readSignals()
{
    unsigned char byte;
    // Reads until the non-blocking socket is empty, so each signal that arrived before this
    // activation reaches the callback.
    while (::read(g_stopFds[0], &byte, 1) == 1) {
        if (m_onStop)
            m_onStop(byte);
    }
}
