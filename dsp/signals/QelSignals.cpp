#include "dsp/signals/QelSignals.h"

namespace QelSignals
{

// Runs after the derived receiver's own members are gone, so its slots stay
// connected while the derived destructor runs.
Trackable::~Trackable()
{
    for (const auto& weak : connections)
        if (auto connection = weak.lock())
            connection->disconnect();
}

} // namespace QelSignals
