// The exported vector functions (on the load-time variant) against plain
// loops: add, multiply-add, decibel conversion, range table lookup and Hann
// window generation, at sizes that stay in L1.

#include <cmath>
#include <typeinfo>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ScalarLoops.h"
#include "vector/TWLArray.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_composite.h"

namespace
{

// Baselines one element at a time, as the ScalarLoops library builds them.
#define TWL_PLAIN_LOOP __attribute__((noinline, optimize("no-tree-vectorize", "no-tree-slp-vectorize")))

TWL_PLAIN_LOOP void plainMulAdd(const float* a, const float* b, const float* c, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] * b[i] + c[i];
}

// Input must be above zero for a finite result: 0.001 gives about -60, while 0 would give minus
// infinity. The Buffers constructor keeps its first array above zero for this.
TWL_PLAIN_LOOP void plainDecibels(const float* in, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = 20.0f * std::log10(in[i]);
}

// Dividing by n rather than n - 1 makes the window periodic: with n = 64 it is 0 at i = 0 and
// peaks at 1 at i = 32, but i = 63 is still slightly above 0.
TWL_PLAIN_LOOP void plainHann(float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = 0.5f * (1.0f - std::cos(6.2831855f * float(i) / float(n)));
}

struct Buffers
{
    explicit Buffers(unsigned n) : a(n, true), b(n, true), c(n, true), out(n, true)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            // The 97-step cycle runs from 0.001 to 0.961, so the decibel benchmarks never take the
            // logarithm of zero.
            a[i] = 0.001f + float(i % 97) * 0.01f;
            b[i] = 0.25f + float(i % 13) * 0.125f;
            c[i] = -0.5f;
        }
    }
    TWLArray<float> a, b, c, out;
};

// The body is a template parameter, so each lambda can be inlined and adds no indirect call to the
// measured time.
template <class Body>
void run(benchmark::State& state, Body body)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    // Allocation and filling happen before the timed loop, so neither is measured.
    Buffers buf(n);
    for (auto _ : state)
    {
        body(buf, n);
        // Letting the output pointer escape and then clobbering memory makes the compiler treat
        // the results as read; without this pair it could drop stores that each iteration merely
        // repeats.
        benchmark::DoNotOptimize(buf.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void apiAdd(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { vTWL_vAdd(b.a, b.b, b.out, n); });
}
void plainAdd(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { ScalarLoops::vAdd(b.a, b.b, b.out, n); });
}
void apiMulAdd(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { vTWL_vMulAdd(b.a, b.b, b.c, b.out, n); });
}
void plainMulAddBench(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { plainMulAdd(b.a, b.b, b.c, b.out, n); });
}
void apiDecibels(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { vTWL_vAmpToDecibels(b.a, b.out, n); });
}
void plainDecibelsBench(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { plainDecibels(b.a, b.out, n); });
}
void apiHann(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { vTWL_vHann(b.out.data(), n, vTWL_vHann_UnityPeak); });
}
void plainHannBench(benchmark::State& s)
{
    run(s, [](Buffers& b, unsigned n) { plainHann(b.out, n); });
}

// A 1024-entry table read at positions from.start .. from.end (double, the
// precision of the existing plain table loop).
struct TableBuffers
{
    explicit TableBuffers(unsigned n) : x(n, true), out(n, true), table(1024, true)
    {
        // Positions run from -0.1 to just under 1.1, so both ends fall outside the 0 to 1 input
        // range. With n = 64 the step is 0.01875: i = 0 to 5 lie below 0 and i = 59 to 63 above 1.
        for (unsigned i = 0; i < n; ++i)
            x[i] = -0.1 + 1.2 * double(i) / double(n);
        for (unsigned i = 0; i < 1024; ++i)
            table[i] = std::sin(double(i) * 0.01);
    }
    TWLArray<double> x, out, table;
};

template <class Body>
void runTable(benchmark::State& state, Body body)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    TableBuffers buf(n);
    for (auto _ : state)
    {
        body(buf, n);
        benchmark::DoNotOptimize(buf.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void apiTable(benchmark::State& s)
{
    runTable(s, [](TableBuffers& b, unsigned n) {
        // Mapping 0..1 onto 0..1023 is a factor of 1023 and an offset of 0, the same figures the
        // plain loop receives; position 0.5 maps to 511.5.
        vTWL_vTabi(b.x.data(), TWLRange<double>{0, 1}, TWLRange<double>{0, 1023}, b.table.data(), 1024, b.out.data(),
                   n);
    });
}
void plainTable(benchmark::State& s)
{
    runTable(s, [](TableBuffers& b, unsigned n) {
        ScalarLoops::vTabi(b.x.data(), 1023.0, 0.0, b.table.data(), 1024, b.out.data(), n);
    });
}

} // namespace

// Each Arg arrives as state.range(0), the element count. Both members of a pair use the same
// sizes, so their rows compare directly.
BENCHMARK(apiAdd)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(plainAdd)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(apiMulAdd)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(plainMulAddBench)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(apiDecibels)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(plainDecibelsBench)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(apiTable)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(plainTable)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(apiHann)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(plainHannBench)->Arg(64)->Arg(512)->Arg(4096);

int main(int argc, char** argv)
{
    // Initialize takes the library's own flags out of argv and must come before the run, as must
    // the custom context, which is reported ahead of the results.
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("variant", typeid(*vTWL_simd.get()).name());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
