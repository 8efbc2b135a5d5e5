#pragma once

#include <cstdint>

#include "vector/TWLSIMD.h"

// The process-wide kernel variant and its choice.

enum class TWLVariant
{
    None, // below SSE4.1: the library has no variant
    SSE41,
    AVX,
    AVXFMA,
    AVX2FMA,
    AVX512F
};

// The choice rule for an instruction-set level and FMA3 support:
//   level >= 9 with FMA3: AVX512F;  >= 8 with FMA3: AVX2FMA;  >= 7 with FMA3: AVXFMA;
//   >= 7 without FMA3: AVX;  5 or 6: SSE41;  below 5: None.
TWLVariant TWLChooseVariant(int level, bool fma);
const char* TWLVariantName(TWLVariant variant);

// A new object of the variant the choice rule gives, owned by the caller, or
// null below level 5. Does not look at the CPU.
TWLSIMD* GetSIMDFor(int level, bool fma);

// Owns the selected variant. Constructed at load from the detected level and
// FMA3 support; never null afterwards. Read without synchronisation by every
// vector call on every thread.
class TWLSIMDHolder
{
public:
    TWLSIMDHolder();
    ~TWLSIMDHolder();
    TWLSIMDHolder(const TWLSIMDHolder&) = delete;
    TWLSIMDHolder& operator=(const TWLSIMDHolder&) = delete;

    const TWLSIMD* operator->() const { return variant; }
    const TWLSIMD& operator*() const { return *variant; }
    const TWLSIMD* get() const { return variant; }

private:
    friend bool vTWL_vSSETestInit(int32_t level, bool fma);
    TWLSIMD* variant = nullptr;
};

extern TWLSIMDHolder vTWL_simd;

// Replaces the selected variant by the one for (level, fma) when the CPU can
// run it, even a lower one than the CPU's best; false and no change otherwise
// (also for a level below 5, which has no variant). Only while no other thread
// uses the library.
bool vTWL_vSSETestInit(int32_t level, bool fma);

// Re-installs the variant of the load-time choice.
bool vTWL_wrapperReset();

// Nothing to do: the choice is made at load.
void vTWL_vInit();

// The selected variant's buffer alignment in bytes.
uint32_t vTWL_alignment();
