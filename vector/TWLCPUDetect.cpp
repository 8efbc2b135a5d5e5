/*
 * Works out the highest instruction-set level that both the CPU and the operating system support.
 * readRegisters collects the raw words, levelFor judges them without touching the hardware, and
 * instrset_detect joins the two and caches the result. The FMA3, FMA4 and XOP queries demand level
 * 7 first, since those instructions use the AVX register state that the OS must have enabled.
 */
#include "vector/TWLCPUDetect.h"

#include <atomic>

#include <cpuid.h>

namespace
{
// -1: not yet detected.
std::atomic<int> cachedLevel{-1};

struct CpuidResult
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidResult cpuid(uint32_t leaf, uint32_t subleaf = 0)
{
    CpuidResult r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

uint64_t xgetbv0()
{
    // Encoded by hand: the intrinsic would need -mxsave on a generic unit.
    uint32_t lo = 0, hi = 0;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// True only when the whole mask is present: 0x3 against 0x6 leaves 0x2, so the answer is false.
constexpr bool bits(uint64_t word, uint64_t mask)
{
    return (word & mask) == mask;
}

constexpr uint32_t bit(int n)
{
    return uint32_t(1) << n;
}

bool extendedEcxBit(int n)
{
    // Leaf 0x80000000 reports the highest extended leaf; a leaf above it may return unrelated
    // data.
    if (cpuid(0x80000000).eax < 0x80000001)
        return false;
    return (cpuid(0x80000001).ecx & bit(n)) != 0;
}
} // namespace

TWLCPUDetect::Registers TWLCPUDetect::readRegisters()
{
    Registers r;
    r.maxLeaf = cpuid(0).eax;
    if (r.maxLeaf >= 1)
    {
        const CpuidResult l1 = cpuid(1);
        r.leaf1Ecx = l1.ecx;
        r.leaf1Edx = l1.edx;
    }
    if (r.maxLeaf >= 7)
        r.leaf7Ebx = cpuid(7, 0).ebx;
    if (r.maxLeaf >= 0xD)
        r.leafDEax = cpuid(0xD, 0).eax;
    // Without OSXSAVE, XGETBV raises an invalid-opcode fault.
    if (r.leaf1Ecx & bit(27)) // OSXSAVE: XGETBV is available
        r.xcr0 = xgetbv0();
    return r;
}

int TWLCPUDetect::levelFor(const Registers& r)
{
    if (r.maxLeaf == 0)
        return 0;
    if (!bits(r.leaf1Edx, bit(0) | bit(15) | bit(23) | bit(24) | bit(25)))
        return 0;
    if (!bits(r.leaf1Edx, bit(26)))
        return 1;
    if (!bits(r.leaf1Ecx, bit(0)))
        return 2;
    if (!bits(r.leaf1Ecx, bit(9)))
        return 3;
    if (!bits(r.leaf1Ecx, bit(19)))
        return 4;
    if (!bits(r.leaf1Ecx, bit(20) | bit(23)))
        return 5;
    if (!bits(r.leaf1Ecx, bit(27)) || !bits(r.xcr0, 0x6) || !bits(r.leaf1Ecx, bit(28)))
        return 6;
    if (r.maxLeaf < 7 || !bits(r.leaf7Ebx, bit(5)))
        return 7;
    // An XCR0 of 0x7 passes the 0x6 test above but fails 0xE0, giving level 8; 0xE7 passes both.
    if (r.maxLeaf < 0xD || !bits(r.leafDEax, bit(5) | bit(6)) || !bits(r.leaf7Ebx, bit(16)) || !bits(r.xcr0, 0xE0))
        return 8;
    return 9;
}

int TWLCPUDetect::instrset_detect()
{
    // Relaxed order is enough: threads that race here compute the same level, and no other data is
    // published with it.
    int level = cachedLevel.load(std::memory_order_relaxed);
    if (level < 0)
    {
        level = levelFor(readRegisters());
        cachedLevel.store(level, std::memory_order_relaxed);
    }
    return level;
}

bool TWLCPUDetect::hasFMA3()
{
    return instrset_detect() >= 7 && (cpuid(1).ecx & bit(12)) != 0;
}

bool TWLCPUDetect::hasFMA4()
{
    return instrset_detect() >= 7 && extendedEcxBit(16);
}

bool TWLCPUDetect::hasXOP()
{
    return instrset_detect() >= 7 && extendedEcxBit(11);
}
