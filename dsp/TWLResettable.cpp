/*
 * Blocks enrol themselves in a shared registry on construction, withdraw on destruction, and pass
 * a reset down to the sub-blocks of their own child registry.
 */
#include "dsp/TWLResettable.h"

#include <algorithm>

TWLResettable::TWLResettable(std::shared_ptr<TWLResetter> registry)
    : resetter(registry)
{
    if (registry)
        registry->push_back(this);
}

TWLResettable::~TWLResettable()
{
    if (std::shared_ptr<TWLResetter> registry = resetter.lock())
    {
        auto it = std::find(registry->begin(), registry->end(), this);
        // The entry may already be gone, and erasing end() is undefined.
        if (it != registry->end())
            registry->erase(it);
    }
}

void TWLResettable::reset()
{
    if (!childResetter)
        return;
    for (TWLResettable* block : *childResetter)
        block->reset();
}
