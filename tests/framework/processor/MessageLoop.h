#pragma once

// Runs JUCE's message loop from a test for a while. The public way needs modal
// loops, which the plug-in build leaves off; on Linux the loop is made of this
// one JUCE function.

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

inline void dispatchMessagesFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Until the condition holds, at most about a second.
template <typename Condition>
bool dispatchMessagesUntil(Condition condition)
{
    for (int i = 0; i < 100 && !condition(); ++i)
        dispatchMessagesFor(10);
    return condition();
}
