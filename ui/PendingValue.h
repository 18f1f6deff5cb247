#pragma once

// Latest value of one continuous control and how many of its changes the
// UI tick has not serviced yet. A control change marks it; a tick with a
// count above 0 writes the value once when the image differs, takes the
// image's (possibly clamped) value back and counts down by one.
struct PendingValue
{
    int count = 0;
    int value = 0;

    PendingValue() = default;
    explicit PendingValue(int start) : value(start) {}

    // A control changed to v.
    void mark(int v)
    {
        ++count;
        value = v;
    }

    // Idle again at v (start values, or a value shown from the image).
    void reset(int v)
    {
        count = 0;
        value = v;
    }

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
        return wrote;
    }
};
