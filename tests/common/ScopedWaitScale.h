#pragma once

#include "ProtocolFrame.h"

// The protocol's waits scaled for the scope (the rig's own scale after it).
struct ScopedWaitScale
{
    const double old;
    explicit ScopedWaitScale(double scale) : old(ProtocolFrame::waitScale())
    {
        ProtocolFrame::setWaitScale(scale);
    }
    ~ScopedWaitScale() { ProtocolFrame::setWaitScale(old); }
    ScopedWaitScale(const ScopedWaitScale &) = delete;
    ScopedWaitScale &operator=(const ScopedWaitScale &) = delete;
};
