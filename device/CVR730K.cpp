/*
 * Builds the device side and wires it together. The protocol writes through the serial port and
 * reports to the remote device, which is both the searcher's device and the exposed IDEVICE at
 * address 1. Teardown waits for both protocol threads, then deletes the searcher, the remote, the
 * port and the protocol, in that order.
 */
#include "CVR730K.h"

#include "CDeviceSearcher.h"
#include "CProtocol.h"
#include "CRemoteDevice.h"
#include "CWinSerialPort.h"

CVR730K *g_pSystem = nullptr;

CVR730K::CVR730K()
    : m_pDevice(nullptr), m_pSerialPort(nullptr), m_pProtocol(nullptr), m_pSearcher(nullptr),
      m_remote(new CRemoteDevice)
{
    auto *protocol = new CProtocol;
    m_pProtocol = protocol;
    m_pSerialPort = new CWinSerialPort;
    m_pSearcher = new CDeviceSearcher;
    protocol->setSerialPort(m_pSerialPort);
    m_remote->setProtocol(protocol);
    protocol->addEventHandler(m_remote);
    m_pDevice = m_remote;
    m_pSearcher->setDevice(m_pDevice);
    m_pDevice->setDeviceAddress(1);
}

// Both protocol threads are finished before anything they report to goes.
CVR730K::~CVR730K()
{
    waitIdle();
    delete m_pSearcher;
    // IPROTOCOL's destructor is protected, so the object is deleted through its concrete type.
    auto *protocol = static_cast<CProtocol *>(m_pProtocol);
    delete m_remote;
    delete m_pSerialPort;
    delete protocol;
}

CRemoteDevice *CVR730K::remoteDevice() const { return m_remote; }

void CVR730K::waitIdle()
{
    static_cast<CProtocol *>(m_pProtocol)->wait();
    m_pSearcher->waitIdle();
}
