/*
 * Maps an instruction-set level and an FMA3 flag to one kernel class and keeps the process-wide
 * object of that class. The holder's constructor picks from the detected CPU; later re-selection
 * checks the request against the CPU, builds a candidate and passes it to the holder, which swaps
 * it in under a mutex. Readers take no lock: they load an atomic pointer, so a displaced object
 * has to stay allocated.
 */
#include "vector/TWLSIMDSelect.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "vector/TWLCPUDetect.h"
#include "vector/kernels/TWLAVX.h"
#include "vector/kernels/TWLAVX2FMA.h"
#include "vector/kernels/TWLAVX512F.h"
#include "vector/kernels/TWLAVXFMA.h"
#include "vector/kernels/TWLSSE41.h"

TWLVariant TWLChooseVariant(int level, bool fma)
{
    // Without FMA3 a high level drops through to plain AVX: (9, false) fails here and gives AVX at
    // the next test, while (9, true) gives AVX512F.
    if (level >= 9 && fma)
        return TWLVariant::AVX512F;
    if (level >= 8)
        return fma ? TWLVariant::AVX2FMA : TWLVariant::AVX;
    if (level == 7)
        return fma ? TWLVariant::AVXFMA : TWLVariant::AVX;
    if (level >= 5)
        return TWLVariant::SSE41;
    return TWLVariant::None;
}

const char* TWLVariantName(TWLVariant variant)
{
    switch (variant)
    {
    case TWLVariant::SSE41: return "TWLSSE41";
    case TWLVariant::AVX: return "TWLAVX";
    case TWLVariant::AVXFMA: return "TWLAVXFMA";
    case TWLVariant::AVX2FMA: return "TWLAVX2FMA";
    case TWLVariant::AVX512F: return "TWLAVX512F";
    case TWLVariant::None: break;
    }
    return "none";
}

TWLSIMD* GetSIMDFor(int level, bool fma)
{
    switch (TWLChooseVariant(level, fma))
    {
    case TWLVariant::SSE41:
        return new TWLSSE41;
    case TWLVariant::AVX:
        return new TWLAVX;
    case TWLVariant::AVXFMA:
        return new TWLAVXFMA;
    case TWLVariant::AVX2FMA:
        return new TWLAVX2FMA;
    case TWLVariant::AVX512F:
        return new TWLAVX512F;
    case TWLVariant::None:
        break;
    }
    return nullptr;
}

TWLSIMDHolder::TWLSIMDHolder()
{
    const int level = TWLCPUDetect::instrset_detect();
    const bool fma = TWLCPUDetect::hasFMA3();
    selectedKind.store(TWLChooseVariant(level, fma), std::memory_order_release);
    variant.store(GetSIMDFor(level, fma), std::memory_order_release);
    if (variant.load(std::memory_order_relaxed) == nullptr)
    {
        // There is no kernel below SSE4.1, and a null variant would only crash
        // later at a random call: refuse to run at all.
        std::fputs("Tarnwell vector library: this processor lacks SSE4.1, which is required\n", stderr);
        std::abort();
    }
}

TWLSIMDHolder::~TWLSIMDHolder()
{
    delete variant.exchange(nullptr);
    for (int i = 0; i < retiredCount; ++i)
        delete retired[i];
}

// Takes ownership of replacement, which must not be null because its dynamic type is read. The
// mutex serialises writers, so the relaxed load of the current pointer is enough.
void TWLSIMDHolder::replace(TWLSIMD* replacement, TWLVariant replacementKind)
{
    const std::lock_guard<std::mutex> lock(retireMutex);
    std::unique_ptr<TWLSIMD> fresh(replacement);
    TWLSIMD* current = variant.load(std::memory_order_relaxed);
    if (typeid(*current) == typeid(*fresh))
        return; // already installed
    TWLSIMD* install = fresh.get();
    for (int i = 0; i < retiredCount; ++i)
        if (typeid(*retired[i]) == typeid(*fresh))
        {
            install = retired[i];
            // The last entry fills the gap, as order is irrelevant. With two retired objects and a
            // match at index 0, entry 1 moves to 0 and the count drops to 1; appending current
            // below brings it back to 2.
            retired[i] = retired[--retiredCount];
            break;
        }
    // If a retired object was chosen instead, fresh keeps the new one and deletes it on return.
    if (install == fresh.get())
        fresh.release();
    selectedKind.store(replacementKind, std::memory_order_release);
    // Pairs with the acquire load in get(), so a thread that sees the pointer also sees the
    // finished object.
    variant.store(install, std::memory_order_release);
    // One object per class: current's class cannot be in the list already.
    retired[retiredCount++] = current;
}

// Constructed before any ordinary static object, so that nothing initialised
// at load can find it empty.
TWLSIMDHolder vTWL_simd __attribute__((init_priority(101)));

bool vTWL_vSSETestInit(int32_t level, bool fma)
{
    // Checked before anything is built, since GetSIMDFor would create a variant the CPU cannot
    // execute.
    if (TWLCPUDetect::instrset_detect() < level)
        return false;
    if (fma && !TWLCPUDetect::hasFMA3())
        return false;
    std::unique_ptr<TWLSIMD> replacement(GetSIMDFor(level, fma));
    if (!replacement)
        return false; // below level 5: keep the current variant rather than none
    vTWL_simd.replace(replacement.release(), TWLChooseVariant(level, fma));
    return true;
}

bool vTWL_wrapperReset()
{
    return vTWL_vSSETestInit(TWLCPUDetect::instrset_detect(), TWLCPUDetect::hasFMA3());
}

void vTWL_vInit() {}

uint32_t vTWL_alignment()
{
    return vTWL_simd->getAlignment();
}
