#pragma once

// Tap tempo: the tap record of a control whose descriptor has a
// tap factor, and the value a measured interval stands for. JUCE-free.

#include <cstdint>
#include <optional>

struct QelTapTempo
{
    double maxInterval = 5;      // seconds between taps that still count
    bool armed = false;
    double smoothedInterval = 0; // seconds
    bool haveInterval = false;
    double firstTapTime = 0;     // seconds
    double lastTapTime = 0;      // seconds
    int source = 0;              // input of the last tap: 1 keyboard, 2 click

    // valueKind 5 or 6: factor / minimum; 8: maximum / factor; else 5; times
    // 1.2 and limited to 5 s (Tempo: 2.4 s; Rate with minimum 0: 5 s). A
    // result that is not a number gives 5 s.
    static double maxIntervalFor(int32_t valueKind, float tapFactor, float minValue, float maxValue);

    // One tap at a time in milliseconds; the smoothed interval in seconds
    // when the tap measured one, else none (the run restarted).
    std::optional<double> tap(int tapSource, double timeMs);

    // Focus loss: intervals, times and flags cleared, maxInterval kept.
    void clear();

    // The value an interval stands for: valueKind 5 or 6 (hertz, BPM)
    // factor / interval, 8 (time) interval x factor, else none.
    static std::optional<double> valueFor(int32_t valueKind, float tapFactor, double interval);
};
