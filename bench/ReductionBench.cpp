// Reductions of every variant the CPU runs against plain scalar loops, at
// sizes that stay in L1.

#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ScalarLoops.h"
#include "bench/VariantBench.h"
#include "vector/TWLArray.h"
#include "vector/TWLSIMDSelect.h"

namespace
{

// The inputs and the result of one benchmark. With these constants the scalar sumSq gives n *
// 0.25, dotProduct n * 0.125 and mean 0.5.
struct Buffers
{
    explicit Buffers(unsigned n) : a(n, 0.5f), b(n, 0.25f) {}
    TWLArray<float> a, b;
    float result = 0;
};

// Times one kernel on buffers of the size given by the benchmark's argument. The buffers are made
// outside the loop, so their allocation is not measured.
template <class Kernel>
void run(benchmark::State& state, Kernel kernel)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    Buffers buf(n);
    for (auto _ : state)
    {
        kernel(buf, n);
        benchmark::DoNotOptimize(buf.result);
        // Together with the line above, this makes the compiler store the result and assume the
        // inputs changed, so it cannot compute the reduction once and reuse it.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll()
{
    // Each entry pairs a kernel, called through the TWLSIMD it is handed, with the scalar loop
    // doing the same sum.
    const std::vector<VariantBenchOp<Buffers>> ops = {
        {"sumSq", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.sumSq(b.a, &b.result, n); },
         [](Buffers& b, unsigned n) { b.result = ScalarLoops::sumSq(b.a, n); }},
        {"dotProduct", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.dotProduct(b.a, b.b, &b.result, n); },
         [](Buffers& b, unsigned n) { b.result = ScalarLoops::dotProduct(b.a, b.b, n); }},
        {"mean", [](const TWLSIMD& k, Buffers& b, unsigned n) { k.mean(b.a, &b.result, n); },
         [](Buffers& b, unsigned n) { b.result = ScalarLoops::mean(b.a, n); }},
    };
    registerVariantBenchmarks(ops, [](benchmark::State& s, const auto& body) { run(s, body); });
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return runVariantBenchmarks(argc, argv);
}
