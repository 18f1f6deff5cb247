#pragma once

#include <algorithm>

// Latest value of one continuous control and how many of its changes the
// UI tick has not serviced yet. A control change marks it; a tick with a
// count above 0 writes the value once when the image differs, takes the
// image's (possibly clamped) value back and counts down by one. Until that
// tick an edit waits: a refresh that only passes by (another control's
// change) leaves it, and its controls, as they are.
struct PendingValue
{
    int count = 0;
    int value = 0;
    // The user's edit, not yet serviced; false once the tick has taken it,
    // or when value only follows the image the controls were set to.
    bool edited = false;

    PendingValue() = default;
    explicit PendingValue(int start) : value(start) {}

    // A control changed to v.
    void mark(int v)
    {
        ++count;
        value = v;
        edited = true;
    }

    // Idle again at v (start values, or a value shown from the image).
    void reset(int v)
    {
        count = 0;
        value = v;
        edited = false;
    }

    // The next service is the last for what waits: it is written then, at
    // once, and nothing is left for later ticks.
    void dueNow() { count = std::min(count, 1); }

    // An edit the tick has still to write over the image's imageValue.
    bool waiting(int imageValue) const { return edited && count > 0 && value != imageValue; }

    // One tick's service: get() reads the image, set(v) writes it.
    // Returns true when set was called.
    template <typename Get, typename Set>
    bool service(Get get, Set set)
    {
        if (count <= 0)
            return false;
        bool wrote = false;
        if (get() != value) {
            set(value);
            value = get();
            wrote = true;
        }
        --count;
        edited = false;
        return wrote;
    }
};
