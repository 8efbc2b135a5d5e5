/*
 * Runs a state switch as a fade between two sides, one change at a time. Requests only record the
 * wanted state; the advance at each block starts or finishes a fade and then computes the fade
 * values for that block. nextState holds the running fade's goal, so targetState is free to take
 * newer requests meanwhile.
 */
#include "dsp/TWLCrossfaded.h"

#include <limits>

template <typename T, typename State>
TWLCrossfaded<T, State>::TWLCrossfaded(unsigned blockSize, double sampleRate, unsigned fadeMode)
    : mode(fadeMode), fade(TWLAudioConfig{blockSize, sampleRate, nullptr, 1})
{
    fade.setBounds(T(0), T(1));
    fade.snapTo(T(0));
    fade.snapNext = true;
    if (mode == 1)
        scratch = TWLArray<T>(blockSize, true);
    setFadeTimeMs(T(100));
}

template <typename T, typename State>
void TWLCrossfaded<T, State>::setStateImmediately(State s)
{
    fade.snapTo(T(0));
    targetState = currentState = nextState = s;
    fading = changePending = false;
}

template <typename T, typename State>
void TWLCrossfaded<T, State>::setFadeTimeMs(T ms)
{
    fade.stepScale = T(1);
    // For 50 ms at 48000 Hz the limit is 1 / 2400 per sample; 0 ms lifts the limit instead of
    // dividing by zero.
    fade.maxStepPerSample =
        ms == T(0) ? std::numeric_limits<T>::infinity() : static_cast<T>(1000.0 / double(ms) / fade.sampleRate);
    fadeTimeMs = ms;
}

template <typename T, typename State>
void TWLCrossfaded<T, State>::requestState(State s)
{
    const State reference = fading ? targetState : currentState;
    if (s != reference)
        changePending = true;
    // Once a change is pending, a request back to the old state must also be stored, or the
    // outdated target would win.
    if (changePending)
        targetState = s;
}

template <typename T, typename State>
void TWLCrossfaded<T, State>::advanceChange(unsigned n)
{
    if (fading)
    {
        // The end is noticed one call after the ramp stops. Swapping currentState and returning
        // the fade to 0 together keeps the same side audible; a waiting request starts on a later
        // call.
        if (!fade.isRamping())
        {
            fading = false;
            currentState = nextState;
            fade.snapTo(T(0));
        }
    }
    else if (changePending)
    {
        changePending = false;
        // Requests that came back to the current state leave nothing to do; a
        // fade from a state to itself would mix towards the other side and
        // then jump back.
        if (targetState != currentState)
        {
            fading = true;
            nextState = targetState;
            fade.setTarget(T(1), T(0.25));
        }
    }
    // Comes last so that a fade started above already shapes this block.
    fade.process(n);
}

template class TWLCrossfaded<float, bool>;
