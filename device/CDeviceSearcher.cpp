/*
 * Searches the serial ports for a device by probing them one after another. scanPorts keeps the
 * global g_serialPortList in step with the ports that report available. startSearch opens the
 * first listed port and sends a probe. Each probe's outcome is posted from the protocol callback
 * to m_guiContext and handled in applyOutcome, which either finishes on success or moves on to the
 * next listed port that opens. The device is disabled while a search runs and re-enabled, with a
 * status text, when the search ends.
 */
#include "CDeviceSearcher.h"

#include "CProtocol.h"
#include "CSerialPortNames.h"
#include "CWinSerialPort.h"
#include "CommandCode.h"
#include "ICommStatus.h"
#include "IDEVICE.h"

#include <QMetaObject>

// Holds port numbers in the order they were first found available; a later scan removes any that
// are gone.
QList<int> g_serialPortList;

CDeviceSearcher::CDeviceSearcher()
    : m_pProtocol(nullptr), m_pSerialPort(nullptr), m_currentPort(0), m_pCommStatus(nullptr),
      m_protocol(new CProtocol), m_port(new CWinSerialPort)
{
    // The searcher owns the protocol and port it creates; the search steps reach them through
    // these m_p aliases.
    m_pProtocol = m_protocol;
    m_protocol->addEventHandler(this);
    m_pSerialPort = m_port;
    scanPorts();
    m_protocol->setSerialPort(m_port);
}

CDeviceSearcher::~CDeviceSearcher()
{
    // The protocol waits for its thread before the port goes away.
    delete m_protocol;
    delete m_port;
}

void CDeviceSearcher::setCommStatus(ICommStatus *status) { m_pCommStatus = status; }
void CDeviceSearcher::setDevice(IDEVICE *device) { m_pDevice = device; }
int CDeviceSearcher::currentPort() const { return m_currentPort; }
bool CDeviceSearcher::isSearching() const { return m_searching; }
void CDeviceSearcher::waitIdle() { m_protocol->wait(); }

// Only looks: a port is neither configured nor locked until it is probed.
void CDeviceSearcher::scanPorts()
{
    for (int n = CSerialPortNames::FirstPort; n <= CSerialPortNames::LastPort; ++n) {
        m_port->setPort(n);
        if (m_port->isAvailable()) {
            if (!g_serialPortList.contains(n))
                g_serialPortList.append(n);
        } else {
            g_serialPortList.removeAll(n);
        }
    }
}

bool CDeviceSearcher::startSearch()
{
    // One search at a time: the probe in flight owns the port.
    if (m_searching)
        return false;
    scanPorts();
    if (g_serialPortList.isEmpty())
        return false;
    m_searching = true;
    if (m_pDevice)
        m_pDevice->notifyEnable(0);
    // The search always begins at the first listed port.
    m_currentPort = g_serialPortList.first();
    m_pSerialPort->setPort(m_currentPort);
    m_pSerialPort->open();
    probePort();
    return true;
}

bool CDeviceSearcher::probePort()
{
    if (!m_pProtocol)
        return false;
    if (m_pCommStatus)
        m_pCommStatus->notifyTextChanged(
            QStringLiteral("Search Device on Port %1......").arg(m_pSerialPort->port()));
    ProtocolMessage *msg = newProtocolMessage();
    msg->cmd = CommandCode::Probe;
    msg->addr = 1;
    msg->len = 0;
    msg->replyLen = 0;
    // Sends a zero-length probe to address 1 with two tries. With releaseWhenDone, the protocol
    // frees the message, as onProtocolEvent notes.
    msg->waitMs = 100;
    msg->tries = 2;
    msg->releaseWhenDone = true;
    m_pProtocol->sendMessage(msg);
    return true;
}

// Returns 0 when port is unlisted or last in the list; applyOutcome's loop stops on that 0.
int CDeviceSearcher::nextPort(int port) const
{
    const int i = int(g_serialPortList.indexOf(port));
    if (i < 0 || i + 1 >= g_serialPortList.size())
        return 0;
    return g_serialPortList.at(i + 1);
}

// The protocol releases the message after this returns.
void CDeviceSearcher::onProtocolEvent(ProtocolMessage *msg)
{
    // The outcome is copied out of the message before this returns, because the message is
    // released afterwards. The queued call then runs applyOutcome in m_guiContext's thread rather
    // than the protocol's.
    const ProtocolOutcome outcome = ProtocolOutcome::from(*msg);
    QMetaObject::invokeMethod(
        &m_guiContext, [this, outcome]() { applyOutcome(outcome); }, Qt::QueuedConnection);
}

void CDeviceSearcher::finish(const QString &text)
{
    m_searching = false;
    if (m_pDevice)
        m_pDevice->notifyEnable(1);
    if (m_pCommStatus)
        m_pCommStatus->notifyTextChanged(text);
}

void CDeviceSearcher::applyOutcome(const ProtocolOutcome &o)
{
    // Only probe replies drive the search; outcomes of other commands are ignored.
    if (o.cmd != CommandCode::Probe)
        return;
    // The port is closed before the search either ends or moves on, so at most one port is open at
    // a time.
    m_pSerialPort->close();
    if (!o.failed) {
        finish(QStringLiteral("Device Searched on Port %1").arg(m_currentPort));
        return;
    }
    m_currentPort = nextPort(m_currentPort);
    // Ports that fail to open are skipped without a probe. With a list of 3, 5 and 7 and port 5
    // busy, a failed probe on 3 goes straight to 7.
    while (m_currentPort > 0) {
        m_pSerialPort->setPort(m_currentPort);
        if (m_pSerialPort->open()) {
            probePort();
            return;
        }
        m_currentPort = nextPort(m_currentPort);
    }
    // Reached only when every remaining listed port has failed to open or the list has run out.
    finish(QStringLiteral("No Device had been searched!"));
}
