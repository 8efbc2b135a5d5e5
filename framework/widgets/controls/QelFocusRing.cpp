#include "framework/widgets/controls/QelFocusRing.h"

#include <atomic>

QelFocusRing::Shared::Shared(const Data& initial)
    : current(std::make_shared<const Versioned>(Versioned{initial, 0}))
{
}

std::shared_ptr<const QelFocusRing::Data> QelFocusRing::Shared::load() const
{
    std::shared_ptr<const Versioned> v = std::atomic_load(&current);
    // Aliasing: shares ownership of the versioned record, points at its data.
    return std::shared_ptr<const Data>(v, &v->data);
}

bool QelFocusRing::Shared::store(const Data& record)
{
    // Only the one writer replaces the record, so what it loads is what it
    // last published.
    const std::shared_ptr<const Versioned> old = std::atomic_load(&current);
    if (old->data == record)
        return false;
    std::atomic_store(&current, std::make_shared<const Versioned>(Versioned{record, old->version + 1}));
    return true;
}

uint64_t QelFocusRing::Shared::version() const
{
    return std::atomic_load(&current)->version;
}
