#pragma once

// Observer of the device: told of every change, of the UI tick and of
// input blocking.
class IDISPWIDGET
{
public:
    virtual void notifyRefresh(int cmd, int arg1, int arg2) = 0;
    virtual void notifyTimeOut() = 0;
    virtual void notifyEnable(int enable) { (void)enable; }

protected:
    ~IDISPWIDGET() = default;
};
