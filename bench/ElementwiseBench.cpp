// Element-wise kernels of every variant the CPU runs against plain scalar
// loops, at sizes that stay in L1.

#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ScalarLoops.h"
#include "bench/VariantBench.h"
#include "vector/TWLArray.h"
#include "vector/TWLSIMDSelect.h"

namespace
{

struct Buffers
{
    explicit Buffers(unsigned n) : a(n, 0.5f), b(n, 0.25f), x(n, 0.75f), out(n, true) {}
    TWLArray<float> a, b, x, out;
};

template <class Kernel>
void run(benchmark::State& state, Kernel kernel)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    Buffers buf(n);
    for (auto _ : state)
    {
        kernel(buf, n);
        benchmark::DoNotOptimize(buf.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll()
{
    const std::vector<VariantBenchOp<Buffers>> ops = {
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
    registerVariantBenchmarks(ops, [](benchmark::State& s, const auto& body) { run(s, body); });
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return runVariantBenchmarks(argc, argv);
}
