// Element-wise kernels of every variant the CPU runs against plain scalar
// loops, at sizes that stay in L1.

#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ScalarLoops.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"
#include "vector/TWLSIMDSelect.h"

namespace
{

struct Buffers
{
    // The kernels get out as their destination, so the constant inputs serve every iteration
    // unchanged and each pass computes the same ordinary values: vMul gives 0.5 * 0.25 = 0.125
    // throughout.
    explicit Buffers(unsigned n) : a(n, 0.5f), b(n, 0.25f), x(n, 0.75f), out(n, true) {}
    TWLArray<float> a, b, x, out;
};

// Builds its Buffers before the timed loop, so their allocation is not measured. A caller that
// wants a certain variant's alignment must select it before the call, since the arrays are
// allocated here.
template <class Kernel>
void run(benchmark::State& state, Kernel kernel)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    Buffers buf(n);
    for (auto _ : state)
    {
        kernel(buf, n);
        // Lets the output pointer escape, so that ClobberMemory counts the stored results as
        // observed. Without the pair the compiler could drop the stores of an inlined scalar loop.
        benchmark::DoNotOptimize(buf.out.data());
        benchmark::ClobberMemory();
    }
    // One item is one output element: 1000 iterations at n = 512 count 512000.
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll()
{
    struct Op
    {
        const char* name;
        std::function<void(const TWLSIMD&, Buffers&, unsigned)> kernel;
        std::function<void(Buffers&, unsigned)> scalar;
    };
    const Op ops[] = {
        {"vMul", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.vMul(b.a, b.b, b.out, n); },
         [](Buffers& b, unsigned n) { ScalarLoops::vMul(b.a, b.b, b.out, n); }},
        {"vAdd", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.vAdd(b.a, b.b, b.out, n); },
         [](Buffers& b, unsigned n) { ScalarLoops::vAdd(b.a, b.b, b.out, n); }},
        {"vsMul", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.vsMul(b.a, 0.3f, b.out, n); },
         [](Buffers& b, unsigned n) { ScalarLoops::vsMul(b.a, 0.3f, b.out, n); }},
        {"vsMulAdd", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.vsMulAdd(b.a, 0.3f, b.b, b.out, n); },
         [](Buffers& b, unsigned n) { ScalarLoops::vsMulAdd(b.a, 0.3f, b.b, b.out, n); }},
        {"vCrossfade", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.vCrossfade(b.a, b.b, b.x, b.out, n); },
         [](Buffers& b, unsigned n) { ScalarLoops::vCrossfade(b.a, b.b, b.x, b.out, n); }},
    };
    for (const Op& op : ops)
    {
        // A copy, because op refers into the local array ops, which is gone by the time main runs
        // the benchmarks. The lambdas capture by value for the same reason.
        auto scalar = op.scalar;
        benchmark::RegisterBenchmark((std::string(op.name) + "/scalar").c_str(),
                                     [scalar](benchmark::State& s) { run(s, scalar); })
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
                                         [simd, kernel, level, fma](benchmark::State& s) {
                                             // The order matters: select the variant, let run
                                             // build, use and destroy its buffers, and only then
                                             // reset.
                                             vTWL_vSSETestInit(level, fma);
                                             run(s, [&](Buffers& b, unsigned n) { kernel(*simd, b, n); });
                                             vTWL_wrapperReset();
                                         })
                ->Arg(64)->Arg(512)->Arg(4096);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The variants are known only at run time, so the benchmarks are registered by code, and that
    // has to happen before RunSpecifiedBenchmarks looks for them.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
