#pragma once

// Runs the body of a JUCE callback; nothing thrown leaves it (an exception
// out of a mouse, key, focus or timer callback would end the host).
template <typename Body>
void qelGuarded(Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (...)
    {
    }
}
