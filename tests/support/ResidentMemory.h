#pragma once

// Resident memory of the test process, for the soaks' growth figures.

#include <malloc.h>
#include <unistd.h>

#include <fstream>

// Resident set size of this process in bytes, once the allocator has handed
// its free pages back: what is still held, not what freed windows left cached.
inline long residentBytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}
