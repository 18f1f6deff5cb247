#pragma once

class CDeviceSearcher;
class CRemoteDevice;
class IDEVICE;
class IPROTOCOL;
class ISerialPort;

// The root of the device side: creates the remote device, the unit's
// protocol, the main serial port and the searcher, and wires them.
class CVR730K
{
public:
    CVR730K();
    virtual ~CVR730K();

    CVR730K(const CVR730K &) = delete;
    CVR730K &operator=(const CVR730K &) = delete;

    // The remote device itself, for the graph's own send operations.
    CRemoteDevice *remoteDevice() const;
    // Waits until neither protocol has a thread running.
    void waitIdle();

    IDEVICE *m_pDevice;
    ISerialPort *m_pSerialPort;
    IPROTOCOL *m_pProtocol;
    CDeviceSearcher *m_pSearcher;

private:
    CRemoteDevice *m_remote;
};

// The one root object, set once by main.
extern CVR730K *g_pSystem;
