// The real FFT wrappers against raw FFTW with the same plan flags
// (FFTW_ESTIMATE), forward and inverse, at the block sizes the converter uses.
// The raw inverse plan destroys its input, as FFTW's complex-to-real plans do:
// "raw c2r" runs it on the already destroyed bins (the library's bare cost),
// "raw c2r fresh" restores the bins first, as any real caller has to.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "vector/TWLArray.h"
#include "vector/vTWL_FFT.h"

namespace
{

// Left undefined on purpose of the type check: only the float and double specialisations below
// exist, so another sample type fails to compile. They map one set of names to FFTW's separate
// fftwf_ and fftw_ interfaces.
template <typename T>
struct Raw;

template <>
struct Raw<float>
{
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    // Memory from FFTW's allocator is aligned for its SIMD code and must go back through the
    // matching free below, not through std::free.
    static Complex* alloc(size_t n) { return fftwf_alloc_complex(n); }
    static void free(Complex* p) { fftwf_free(p); }
    // The plan is bound to these two arrays, which must outlive it. FFTW_ESTIMATE leaves their
    // contents alone while planning, so the input may be filled beforehand.
    static Plan r2c(int n, float* in, Complex* out) { return fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    static Plan c2r(int n, Complex* in, float* out) { return fftwf_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE); }
    static void execute(Plan p) { fftwf_execute(p); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

template <>
struct Raw<double>
{
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    static Complex* alloc(size_t n) { return fftw_alloc_complex(n); }
    static void free(Complex* p) { fftw_free(p); }
    static Plan r2c(int n, double* in, Complex* out) { return fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
    static Plan c2r(int n, Complex* in, double* out) { return fftw_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE); }
    static void execute(Plan p) { fftw_execute(p); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
};

// A repeatable test signal in [-1, 1] with a period of 101 samples: i = 0 gives -1, i = 1 gives 37
// / 50 - 1 = -0.26, and i = 3 gives 111 % 101 = 10, hence -0.8.
template <typename T>
TWLArray<T> signal(unsigned n)
{
    TWLArray<T> x(n, true);
    for (unsigned i = 0; i < n; ++i)
        x[i] = T((i * 37 % 101) / 50.0 - 1.0);
    return x;
}

// Counts real samples, n per transform in both directions, so that raw and wrapped rates compare
// directly.
template <typename T>
void finish(benchmark::State& state, unsigned n)
{
    state.SetItemsProcessed(state.iterations() * n);
}

template <typename T>
void RawForward(benchmark::State& state)
{
    const unsigned n = unsigned(state.range(0));
    TWLArray<T> x = signal<T>(n);
    // A real transform of n samples has n / 2 + 1 distinct bins, 129 for n = 256. The forward plan
    // keeps its input, so x needs no refill in the loop.
    typename Raw<T>::Complex* bins = Raw<T>::alloc(n / 2 + 1);
    auto plan = Raw<T>::r2c(int(n), x.data(), bins);
    for (auto _ : state)
    {
        Raw<T>::execute(plan);
        benchmark::ClobberMemory();
    }
    Raw<T>::destroy(plan);
    Raw<T>::free(bins);
    finish<T>(state, n);
}

template <typename T>
void WrapperForward(benchmark::State& state)
{
    const unsigned n = unsigned(state.range(0));
    // The wrapper works on separate real and imaginary arrays of n / 2 values each, 128 for n =
    // 256, where the raw plan writes 129 interleaved pairs.
    TWLArray<T> x = signal<T>(n), re(n / 2, true), im(n / 2, true);
    vTWL_FFT::Fwd_RtoC<T> fft(n);
    for (auto _ : state)
    {
        fft.execute(x.data(), re.data(), im.data());
        benchmark::ClobberMemory();
    }
    finish<T>(state, n);
}

template <typename T>
void RawInverse(benchmark::State& state, bool fresh)
{
    const unsigned n = unsigned(state.range(0));
    TWLArray<T> x = signal<T>(n), out(n, true);
    typename Raw<T>::Complex* bins = Raw<T>::alloc(n / 2 + 1);
    typename Raw<T>::Complex* pristine = Raw<T>::alloc(n / 2 + 1);
    auto forward = Raw<T>::r2c(int(n), x.data(), pristine);
    Raw<T>::execute(forward);
    auto plan = Raw<T>::c2r(int(n), bins, out.data());
    // Needed even when fresh is false: the allocated bins are uninitialised, and the first
    // execution has to read a real spectrum.
    std::memcpy(bins, pristine, sizeof(*bins) * (n / 2 + 1));
    for (auto _ : state)
    {
        // This copy is timed on purpose, as part of the cost of an inverse that must keep its
        // spectrum. For float and n = 256 it moves 129 * 8 = 1032 bytes.
        if (fresh)
            std::memcpy(bins, pristine, sizeof(*bins) * (n / 2 + 1));
        Raw<T>::execute(plan);
        benchmark::ClobberMemory();
    }
    Raw<T>::destroy(plan);
    Raw<T>::destroy(forward);
    Raw<T>::free(bins);
    Raw<T>::free(pristine);
    finish<T>(state, n);
}

template <typename T>
void WrapperInverse(benchmark::State& state)
{
    const unsigned n = unsigned(state.range(0));
    TWLArray<T> x = signal<T>(n), re(n / 2, true), im(n / 2, true), out(n, true);
    // A temporary forward transform fills re and im once, outside the timing, so the inverse gets
    // bins in the wrapper's own layout.
    vTWL_FFT::Fwd_RtoC<T>(n).execute(x.data(), re.data(), im.data());
    vTWL_FFT::Inv_CtoR<T> fft(n);
    for (auto _ : state)
    {
        fft.execute(re.data(), im.data(), out.data());
        benchmark::ClobberMemory();
    }
    finish<T>(state, n);
}

// BENCHMARK_TEMPLATE registers a function that takes only the state, so this and the next function
// fix the fresh flag.
template <typename T>
void RawInverseDestroyed(benchmark::State& state)
{
    RawInverse<T>(state, false);
}

template <typename T>
void RawInverseFresh(benchmark::State& state)
{
    RawInverse<T>(state, true);
}

// Each use registers six benchmarks, three sizes for each of two types. The last line has no
// semicolon because the use supplies it.
#define TWL_FFT_BENCH(fn)                                                                                   \
    BENCHMARK_TEMPLATE(fn, float)->Arg(256)->Arg(1024)->Arg(4096);                                          \
    BENCHMARK_TEMPLATE(fn, double)->Arg(256)->Arg(1024)->Arg(4096)

TWL_FFT_BENCH(RawForward);
TWL_FFT_BENCH(WrapperForward);
TWL_FFT_BENCH(RawInverseDestroyed);
TWL_FFT_BENCH(RawInverseFresh);
TWL_FFT_BENCH(WrapperInverse);

} // namespace

BENCHMARK_MAIN();
