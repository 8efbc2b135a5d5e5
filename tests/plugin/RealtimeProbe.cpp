#include "tests/plugin/RealtimeProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>

// glibc's own entry points, so that the interposed functions forward without
// looking anything up (a lookup may itself allocate).
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

namespace
{
// Trivial thread-locals of the program itself: reading them never allocates.
thread_local bool armed = false;
thread_local RealtimeProbe::Counts seen;

using MutexLock = int (*)(pthread_mutex_t*);
MutexLock realMutexLock = nullptr;

inline void countAllocation()
{
    if (armed)
    {
        ++seen.allocations;
        // TWL_PROBE_ABORT=1 stops at the first counted allocation, for a
        // debugger's backtrace.
        if (getenv("TWL_PROBE_ABORT") != nullptr)
            abort();
    }
}
} // namespace

extern "C"
{
void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    countAllocation();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (armed)
    {
        ++seen.locks;
        if (getenv("TWL_PROBE_ABORT_LOCK") != nullptr && seen.locks == size_t(atoi(getenv("TWL_PROBE_ABORT_LOCK"))))
            abort();
    }
    if (realMutexLock == nullptr)
        realMutexLock = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return realMutexLock(mutex);
}
}

namespace
{
// Resolved before main, while nothing is armed.
const bool resolved = [] {
    realMutexLock = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return realMutexLock != nullptr;
}();
} // namespace

RealtimeProbe::Scope::Scope(Counts& counts) : into(counts), start(seen) { armed = true; }

RealtimeProbe::Scope::~Scope()
{
    armed = false;
    into.allocations += seen.allocations - start.allocations;
    into.locks += seen.locks - start.locks;
}
