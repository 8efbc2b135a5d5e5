#pragma once

#include <cstdint>

#include "dsp/TWLEasingFloat.h"
#include "vector/TWLArray.h"

// A two-state switch that never jumps.
template <typename T, typename State>
class TWLSwitcheroo
{
public:
    virtual ~TWLSwitcheroo() = default;
    virtual void setStateImmediately(State s) = 0;
    virtual void setFadeTimeMs(T ms) = 0;
};

// Carries out a change of state as a fade from 0 (the currentState side) to 1
// (the nextState side), linear (mode 0) or equal-power (mode 1). A fade is
// never reversed midway: a request made while one runs waits for its end.
// Per block the owner calls requestState, then advance(n), then mixes with
// fade's buffer (or its steady value).
template <typename T, typename State>
class TWLCrossfaded : public TWLSwitcheroo<T, State>
{
public:
    TWLCrossfaded(unsigned blockSize, double sampleRate, unsigned mode);

    void setStateImmediately(State s) override;
    // 0 ms makes the next change complete within one block.
    void setFadeTimeMs(T ms) override;

    void requestState(State s);
    void advance(unsigned n)
    {
        // At rest with nothing requested only the fade's value is carried on,
        // answered inline: the case of nearly every block.
        if (!fading && !changePending)
            fade.process(n);
        else
            advanceChange(n);
    }

    State currentState = false;
    State targetState = false;
    bool fading = false;
    bool changePending = false;
    T fadeTimeMs = 0;
    uint32_t mode;
    // No registry: only the owner resets it.
    TWLEasingFloat<T> fade;
    TWLArray<T> scratch; // workspace of the equal-power mix, mode 1 only
    State nextState = false;

private:
    void advanceChange(unsigned n);
};

extern template class TWLCrossfaded<float, bool>;
