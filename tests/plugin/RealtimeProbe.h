#pragma once

#include <cstddef>

// Counts heap allocations (malloc and its relatives, which operator new
// calls) and mutex locks made by the calling thread while it is armed. The
// test program interposes the C library's functions, so calls from a loaded
// plug-in binary are counted too.
namespace RealtimeProbe
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t locks = 0;
};

// Arms the calling thread for the scope's life and adds what it saw.
class Scope
{
public:
    explicit Scope(Counts& into);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Counts& into;
    Counts start;
};
} // namespace RealtimeProbe
