#pragma once

// Byte-level access to one serial line. Port numbers run 1..100; 0 means
// no port chosen.
class ISerialPort
{
public:
    virtual void setPort(int n) = 0;
    virtual int port() = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool putChar(char c) = 0;
    virtual bool getChar(char *c) = 0;
    virtual bool reserved(int) = 0;
    virtual bool isOpen() = 0;
    virtual void flush() = 0;
    virtual ~ISerialPort() = default;
};
