#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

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
// FMA3 support; never null afterwards. Read by every vector call on every
// thread. A variant replaced by re-selection is retired, not deleted: a thread
// may still be inside one of its kernels. The objects are stateless, so a
// later re-selection of the same class re-installs the retired object and
// frees the new one (never seen by another thread): at most one object per
// class is ever alive, and all are deleted at unload.
class TWLSIMDHolder
{
public:
    TWLSIMDHolder();
    ~TWLSIMDHolder();
    TWLSIMDHolder(const TWLSIMDHolder&) = delete;
    TWLSIMDHolder& operator=(const TWLSIMDHolder&) = delete;

    const TWLSIMD* operator->() const { return get(); }
    const TWLSIMD& operator*() const { return *get(); }
    const TWLSIMD* get() const { return variant.load(std::memory_order_acquire); }
    // The class of the selected variant, for the loops outside the kernel
    // interface that pick their variant's code per call. Stored with the
    // object by every (re-)selection: a caller racing a re-selection may see
    // the previous class, whose code is as valid as the new one's.
    TWLVariant kind() const { return selectedKind.load(std::memory_order_acquire); }

private:
    friend bool vTWL_vSSETestInit(int32_t level, bool fma);
    void replace(TWLSIMD* replacement, TWLVariant replacementKind);

    std::atomic<TWLSIMD*> variant{nullptr};
    std::atomic<TWLVariant> selectedKind{TWLVariant::None};
    // Replaced variants, at most one per variant class, deleted at unload.
    static constexpr int kMaxRetired = 8;
    std::mutex retireMutex;
    std::array<TWLSIMD*, kMaxRetired> retired{};
    int retiredCount = 0;
};

extern TWLSIMDHolder vTWL_simd;

// Replaces the selected variant by the one for (level, fma) when the CPU can
// run it, even a lower one than the CPU's best; false and no change otherwise
// (also for a level below 5, which has no variant). Safe while other threads
// call kernels: they finish on the variant they started with, which stays
// alive until unload.
bool vTWL_vSSETestInit(int32_t level, bool fma);

// Re-installs the variant of the load-time choice.
bool vTWL_wrapperReset();

// Nothing to do: the choice is made at load.
void vTWL_vInit();

// The selected variant's buffer alignment in bytes.
uint32_t vTWL_alignment();
