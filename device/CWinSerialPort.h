#pragma once

#include "CSerialPortLock.h"
#include "ISerialPort.h"

#include <mutex>

// A serial port at 38400 baud, 8N1, no flow control. Writes wait until the
// driver takes the byte (at most about a second); reads never wait. Every
// operation holds the port's lock, so closing or renumbering from one
// thread never pulls the descriptor from under a write or read on another.
//
// A line that another program (or another port here) holds does not open:
// one with a live lock file, one in exclusive mode, one under flock. An
// open port holds all three itself and gives back what it took on close.
class CWinSerialPort : public ISerialPort
{
public:
    CWinSerialPort() = default;
    ~CWinSerialPort() override;

    CWinSerialPort(const CWinSerialPort &) = delete;
    CWinSerialPort &operator=(const CWinSerialPort &) = delete;

    void setPort(int n) override;
    int port() override;
    bool open() override;
    void close() override;
    bool putChar(char c) override;
    bool getChar(char *c) override;
    bool reserved(int) override;
    bool isOpen() override;
    void flush() override;

    // Received bytes waiting in the driver; 0 when closed.
    int bytesWaiting();

    // True when the port's device exists and nobody holds it (or this port
    // has it open). Looks without taking anything and leaves the line's
    // settings as they are.
    bool isAvailable();

    static constexpr int PutCharTimeoutMs = 1000;
    static constexpr int FlushTimeoutMs = 250;
    static constexpr int FlushMaxBytes = 4096;

private:
    bool openLocked();
    void closeLocked();
    bool getCharLocked(char *c);

    std::mutex m_mutex;
    int m_handle = -1;
    int m_port = 0;
    bool m_exclusive = false;   // the exclusive mode is ours to clear
    CSerialPortLock m_lock;
};
