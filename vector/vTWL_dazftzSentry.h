#pragma once

#include <cstdint>

// Scoped denormal guard: sets denormals-are-zero and flush-to-zero on the
// calling thread and, if it had to change them, writes back the whole MXCSR
// found at construction when the scope ends (rounding mode, masks and flags
// changed inside the scope included). Constructed and destroyed on one thread;
// nested guards are cheap (the inner one finds the bits set and does nothing).
class vTWL_dazftzSentry
{
public:
    vTWL_dazftzSentry();
    ~vTWL_dazftzSentry();
    vTWL_dazftzSentry(const vTWL_dazftzSentry&) = delete;
    vTWL_dazftzSentry& operator=(const vTWL_dazftzSentry&) = delete;

private:
    int64_t savedCSR;
    int64_t wantedCSR;
};
