#pragma once

// Registration shared by the kernel benchmarks: each operation runs as a plain
// scalar loop and once per kernel variant the CPU runs, at n = 64, 512 and
// 4096 (sizes that stay in or near L1).

#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLSIMDSelect.h"

template <class Buffers>
struct VariantBenchOp
{
    const char* name;
    std::function<void(const TWLSIMD&, Buffers&, unsigned)> kernel;
    std::function<void(Buffers&, unsigned)> scalar;
};

// run(state, body) allocates the buffers for state.range(0) elements and
// times body(buffers, n).
template <class Buffers, class Run>
void registerVariantBenchmarks(const std::vector<VariantBenchOp<Buffers>>& ops, Run run)
{
    for (const VariantBenchOp<Buffers>& op : ops)
    {
        auto scalar = op.scalar;
        benchmark::RegisterBenchmark((std::string(op.name) + "/scalar").c_str(),
                                     [scalar, run](benchmark::State& s) { run(s, scalar); })
            ->Arg(64)->Arg(512)->Arg(4096);
        for (const VariantUnderTest& v : variantsUnderTest())
        {
            auto simd = v.simd;
            auto kernel = op.kernel;
            const int level = v.level;
            const bool fma = v.fma;
            // The buffers take the alignment of the variant under test, as
            // TWLArray gives them when that variant is the selected one.
            benchmark::RegisterBenchmark((std::string(op.name) + "/" + v.name).c_str(),
                                         [simd, kernel, level, fma, run](benchmark::State& s) {
                                             vTWL_vSSETestInit(level, fma);
                                             run(s, [&](Buffers& b, unsigned n) { kernel(*simd, b, n); });
                                             vTWL_wrapperReset();
                                         })
                ->Arg(64)->Arg(512)->Arg(4096);
        }
    }
}

inline int runVariantBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
