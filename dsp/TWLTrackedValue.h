#pragma once

// A value with per-block change tracking: an engine reads `changed` and the
// edges during a block, and endBlock() forgets them once the block is done.
// T = float for parameter states, bool for transport and meter flags (for bool,
// false -> true counts as an increase and true -> false as a decrease).
template <typename T>
struct TWLTrackedValue
{
    T value{};
    T previous{}; // value before the last change; equals value after endBlock()
    bool changed = false;
    // The next set() overwrites value and previous alike.
    bool resetPending = false;
    bool increased = false; // OR over the block of (new > old)
    bool decreased = false; // OR over the block of (new < old)

    void set(T v)
    {
        if (resetPending)
        {
            value = previous = v;
            changed = true;
            resetPending = false;
            return;
        }
        if (v == value)
            return;
        increased = increased || v > value;
        decreased = decreased || v < value;
        previous = value;
        value = v;
        changed = true;
    }

    // resetPending survives a block end.
    void endBlock()
    {
        changed = increased = decreased = false;
        previous = value;
    }
};
