#pragma once

#include <cstddef>

// Counts calls of the global operator new (every form) in the test program,
// which replaces the global allocation functions. Real-time code must not
// allocate: wrap its calls in a NoAllocationScope.
namespace AllocationCounter
{
// Allocations made by the calling thread since it started.
std::size_t count();
} // namespace AllocationCounter

// Fails the current test when the calling thread allocated between the
// scope's construction and its end.
class NoAllocationScope
{
public:
    explicit NoAllocationScope(const char* what = "process call");
    ~NoAllocationScope();
    NoAllocationScope(const NoAllocationScope&) = delete;
    NoAllocationScope& operator=(const NoAllocationScope&) = delete;

private:
    const char* what;
    std::size_t start;
};
