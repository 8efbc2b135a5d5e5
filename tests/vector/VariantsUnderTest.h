#pragma once

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "vector/TWLCPUDetect.h"
#include "vector/TWLSIMDSelect.h"

// The kernel variants a test can run here: those the CPU supports. Each row's
// (level, fma) creates the class of its name (VariantSelectionTest checks that).
struct VariantUnderTest
{
    std::string name;
    int level;
    bool fma;
    std::shared_ptr<const TWLSIMD> simd;
};

inline std::vector<VariantUnderTest> allVariantRows()
{
    return {{"TWLSSE41", 5, false, nullptr},
            {"TWLAVX", 7, false, nullptr},
            {"TWLAVXFMA", 7, true, nullptr},
            {"TWLAVX2FMA", 8, true, nullptr},
            {"TWLAVX512F", 9, true, nullptr}};
}

inline bool cpuRuns(const VariantUnderTest& v)
{
    return TWLCPUDetect::instrset_detect() >= v.level && (!v.fma || TWLCPUDetect::hasFMA3());
}

inline std::vector<VariantUnderTest> variantsUnderTest()
{
    std::vector<VariantUnderTest> result;
    for (VariantUnderTest v : allVariantRows())
    {
        if (!cpuRuns(v))
            continue;
        v.simd.reset(GetSIMDFor(v.level, v.fma));
        result.push_back(v);
    }
    return result;
}

// Lanes of T in one vector of the variant's full-width bodies.
template <typename T>
unsigned fullLanes(const TWLSIMD& k)
{
    return k.getNumParallel(static_cast<const T*>(nullptr));
}

// Lanes of T in the bodies of the kernels that the 512-bit variant keeps at
// 256 bits (crossfade, mean, sumSq, interleaved complex, comparisons, ...):
// the full width in every other variant.
template <typename T>
unsigned narrowLanes(const TWLSIMD& k)
{
    return std::min<unsigned>(fullLanes<T>(k), 32 / sizeof(T));
}

inline std::string variantTestName(const VariantUnderTest& v)
{
    return v.name;
}

inline void PrintTo(const VariantUnderTest& v, std::ostream* os)
{
    *os << v.name;
}
