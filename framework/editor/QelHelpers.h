#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

namespace QelHelpers
{
// A one-shot timer: every start runs the function once, on the message
// thread, when the interval has passed. Its owner holds it as a member;
// destroying it stops the timer.
class AsyncFunction : public juce::Timer
{
public:
    explicit AsyncFunction(std::function<void()> function_) : function(std::move(function_)) {}
    ~AsyncFunction() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        if (!function)
            return;
        // Nothing may leave a timer callback: the host process must outlive
        // any fault of the function.
        try
        {
            function();
        }
        catch (...)
        {
        }
    }

private:
    std::function<void()> function;
};
} // namespace QelHelpers
