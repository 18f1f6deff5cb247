#pragma once

#include "IProtocolEvent.h"
#include "ProtocolOutcome.h"

#include <QList>
#include <QObject>

class ICommStatus;
class IDEVICE;
class IPROTOCOL;
class ISerialPort;
class CProtocol;
class CWinSerialPort;

// Port numbers that opened at the last scan. A scan keeps the place of
// every number still opening, drops those that no longer open and appends
// new ones in ascending order.
extern QList<int> g_serialPortList;

// Finds the port on which the unit answers, probing the listed ports one
// after another on a protocol and port of its own.
class CDeviceSearcher : public IProtocolEvent
{
public:
    CDeviceSearcher();
    virtual ~CDeviceSearcher();

    CDeviceSearcher(const CDeviceSearcher &) = delete;
    CDeviceSearcher &operator=(const CDeviceSearcher &) = delete;

    void onProtocolEvent(ProtocolMessage *msg) override;
    virtual void scanPorts();
    virtual void setCommStatus(ICommStatus *status);

    // The device whose observers are blocked while a search runs.
    void setDevice(IDEVICE *device);

    bool startSearch();
    bool probePort();
    int nextPort(int port) const;

    // GUI thread: the result of one probe.
    void applyOutcome(const ProtocolOutcome &outcome);

    // The port being probed; after a search the port that answered, or 0.
    int currentPort() const;
    bool isSearching() const;
    // Waits until the searcher's protocol thread has finished.
    void waitIdle();

private:
    void finish(const QString &text);

    IPROTOCOL *m_pProtocol;
    ISerialPort *m_pSerialPort;
    int m_currentPort;
    ICommStatus *m_pCommStatus;

    CProtocol *m_protocol;
    CWinSerialPort *m_port;
    IDEVICE *m_pDevice = nullptr;
    bool m_searching = false;
    QObject m_guiContext;
};
