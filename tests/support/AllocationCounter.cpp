/*
 * Replaces the program's global allocation operators with versions that bump a per-thread counter
 * and then take memory from the C heap. A NoAllocationScope remembers the counter at construction
 * and compares it at destruction, reporting a test failure if it moved. Releases are not counted,
 * so a matching delete does not hide an allocation.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace
{
// Per thread, so that test-framework threads never disturb a scope.
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size)
{
    // Counted before the attempt, so a request that ends in bad_alloc counts as well, and retries
    // of one request count once.
    ++allocations;
    // The standard's protocol for operator new: the new-handler may free memory, install another
    // handler or throw, so malloc is retried after each call.
    for (;;)
    {
        // malloc(0) may return null, which would look like exhaustion here; one byte gives a
        // unique pointer.
        if (void* p = std::malloc(size == 0 ? 1 : size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    ++allocations;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment: 20 bytes at alignment 16 become 35 / 16 *
    // 16 = 32, and 0 bytes become 16.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    for (;;)
    {
        if (void* p = std::aligned_alloc(a, rounded))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}
} // namespace

std::size_t AllocationCounter::count()
{
    return allocations;
}

NoAllocationScope::NoAllocationScope(const char* label) : what(label), start(allocations) {}

NoAllocationScope::~NoAllocationScope()
{
    // Taken before the failure message is built, since building it can allocate and raise the
    // counter.
    const std::size_t made = allocations - start;
    if (made != 0)
        ADD_FAILURE() << what << " allocated " << made << " time(s)";
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // A nothrow form must report failure as null; an escaping exception would terminate the
    // program.
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}

// Both malloc and aligned_alloc memory is released by free, so every delete form can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
