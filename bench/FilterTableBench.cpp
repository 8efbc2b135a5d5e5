// Table lookup (the engine's 4752-entry double vTabi), downsampling (two
// channels, factor 2, 32 taps) and a four-section float biquad cascade, per
// variant the CPU runs, against plain scalar loops. n counts output samples.

#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ScalarLoops.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"
#include "vector/TWLSIMDSelect.h"

namespace
{

constexpr unsigned kTableLen = 4752;
constexpr int kFactor = 2;
constexpr unsigned kTaps = 32;
constexpr unsigned kStages = 4;

struct Buffers
{
    // The inputs hold n * kFactor samples to step through plus kTaps for the filter's reach: 160
    // for n = 64.
    explicit Buffers(unsigned n)
        : x(n, 0.0), out(n, true), table(kTableLen, false), in1(n * kFactor + kTaps, 0.25f),
          in2(n * kFactor + kTaps, -0.5f), filter(kTaps, 0.03f), out1(n, true), out2(n, true), buf(n, 0.1f)
    {
        // A rising ramp from -4 that stays below 4, because the divisor is n + 1: for n = 64 the
        // last value is -4 + 8 * 63 / 65, about 3.75.
        for (unsigned i = 0; i < n; ++i)
            x[i] = -4.0 + 8.0 * i / (n + 1.0);
        // Writes every entry, a ramp from 0 to 4751 / 4752, so the table needs no initial fill.
        for (unsigned i = 0; i < kTableLen; ++i)
            table[i] = double(i) / kTableLen;
        // Each section takes six coefficients and two delay values, so the four identical sections
        // use 24 and 8. Changing kStages resizes both vectors together.
        const float section[6] = {0.2f, 0.4f, 0.2f, 0.0f, -0.5f, 0.25f};
        for (unsigned s = 0; s < kStages; ++s)
            coeffs.insert(coeffs.end(), section, section + 6);
        delays.assign(2 * kStages, 0.0f);
    }
    TWLArray<double> x, out, table;
    TWLArray<float> in1, in2, filter, out1, out2, buf;
    std::vector<float> coeffs, delays;
};

using Kernel = std::function<void(Buffers&, unsigned)>;

// The kernel is called through std::function, a cost paid once per iteration and not per sample,
// so it weighs most at n = 64. The buffers are built once: the biquad's buf and delays are not
// reset between iterations and carry over from one call to the next.
void run(benchmark::State& state, const Kernel& kernel)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    Buffers b(n);
    for (auto _ : state)
    {
        kernel(b, n);
        benchmark::ClobberMemory();
    }
    // An item is one output position. For the two-channel downsampler n = 512 therefore counts
    // 512, not 1024, in the variants and the scalar loop alike.
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll()
{
    struct Op
    {
        const char* name;
        std::function<void(const TWLSIMD&, Buffers&, unsigned)> kernel;
        Kernel scalar;
    };
    // Both functions of an entry get the same arrays and constants; change them together, or the
    // scalar figure stops being a fair baseline.
    const Op ops[] = {
        {"vTabi<double>",
         [](const TWLSIMD& k, Buffers& b, unsigned n) { k.vTabi(b.x, 1023.75, 4095.0, b.table, kTableLen, b.out, n); },
         [](Buffers& b, unsigned n) { ScalarLoops::vTabi(b.x, 1023.75, 4095.0, b.table, kTableLen, b.out, n); }},
        {"vDownsample2<float>",
         [](const TWLSIMD& k, Buffers& b, unsigned n) {
             k.vDownsample2(b.in1, b.in2, kFactor, b.filter, kTaps, b.out1, b.out2, n);
         },
         [](Buffers& b, unsigned n) {
             // The scalar loop handles one channel per call, so two calls match the work of one
             // vDownsample2.
             ScalarLoops::vDownsample(b.in1, kFactor, b.filter, kTaps, b.out1, n);
             ScalarLoops::vDownsample(b.in2, kFactor, b.filter, kTaps, b.out2, n);
         }},
        {"vBiquadProcess<float>",
         [](const TWLSIMD& k, Buffers& b, unsigned n) {
             k.vBiquadProcess(b.buf.data(), n, b.coeffs.data(), b.delays.data(), kStages);
         },
         [](Buffers& b, unsigned n) {
             ScalarLoops::vBiquadProcess(b.buf.data(), n, b.coeffs.data(), b.delays.data(), kStages);
         }},
    };
    for (const Op& op : ops)
    {
        // Copied, as are simd and the kernel below, because the benchmarks run after registerAll
        // has returned and its local ops array is gone.
        Kernel scalar = op.scalar;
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
                                             // Must precede run, which allocates the buffers; the
                                             // reset follows once run has destroyed them.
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
    // Must come before RunSpecifiedBenchmarks, which only finds what is registered by then.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
