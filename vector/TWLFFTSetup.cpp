/*
 * Plans FFTW transforms of one length for float or double and runs them. The constructor makes the
 * plans under the planner lock, on temporary arrays for the real kind and on the member scratch
 * for the complex kind; release() undoes either, from the destructor or from a constructor that
 * fails. The real transforms pick one of two plans per call by the alignment of the caller's
 * arrays, while transform() interleaves into scratch, runs in place and splits the result. Api<T>
 * maps the element type to FFTW's matching functions, so the class body is written once.
 */
#include "vector/TWLFFTSetup.h"

#include "vector/TWLPlatformVector.h"

#include <climits>
#include <initializer_list>
#include <mutex>
#include <new>

namespace vTWL_FFT
{
namespace
{

// FFTW's planner keeps process-wide state: every plan creation and destruction,
// float or double, goes through this one lock. Executing a plan needs no lock.
std::mutex& plannerMutex()
{
    // Built on the first call, which C++11 makes thread-safe, so a setup constructed during
    // another file's static initialization still finds a working mutex.
    static std::mutex mutex;
    return mutex;
}

// Declared but not defined, so an element type without a specialization fails to compile.
template <typename T>
struct Api;

template <>
struct Api<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static float* alloc(size_t n) { return fftwf_alloc_real(n); }
    static void free(float* p) { fftwf_free(p); }
    static int alignmentOf(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)); }
    static Plan r2c(int n, float* in, Complex* out, unsigned flags) { return fftwf_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan c2r(int n, Complex* in, float* out, unsigned flags) { return fftwf_plan_dft_c2r_1d(n, in, out, flags); }
    // Plans with the same array as input and output. An in-place plan must also be executed in
    // place, as executeC2C does.
    static Plan c2c(int n, Complex* data, int sign, unsigned flags)
    {
        return fftwf_plan_dft_1d(n, data, data, sign, flags);
    }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
    static void executeR2C(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
    static void executeC2R(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
    static void executeC2C(Plan p, Complex* data) { fftwf_execute_dft(p, data, data); }
};

template <>
struct Api<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static double* alloc(size_t n) { return fftw_alloc_real(n); }
    static void free(double* p) { fftw_free(p); }
    static int alignmentOf(const double* p) { return fftw_alignment_of(const_cast<double*>(p)); }
    static Plan r2c(int n, double* in, Complex* out, unsigned flags) { return fftw_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan c2r(int n, Complex* in, double* out, unsigned flags) { return fftw_plan_dft_c2r_1d(n, in, out, flags); }
    static Plan c2c(int n, Complex* data, int sign, unsigned flags)
    {
        return fftw_plan_dft_1d(n, data, data, sign, flags);
    }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
    static void executeR2C(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
    static void executeC2R(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
    static void executeC2C(Plan p, Complex* data) { fftw_execute_dft(p, data, data); }
};

template <typename T>
typename Api<T>::Complex* asFFTW(TWLComplex<T>* p)
{
    // TWLComplex<T> and FFTW's complex type are both two consecutive T.
    return reinterpret_cast<typename Api<T>::Complex*>(p);
}

template <typename T>
bool onFFTWBoundary(const T* p)
{
    // A plan made without FFTW_UNALIGNED may only run on arrays aligned like those it was planned
    // on; FFTW's allocator gives those alignment 0.
    return Api<T>::alignmentOf(p) == 0;
}

} // namespace

template <typename T>
FFTSetup<T>::FFTSetup(DataType kind_, uint32_t length_) : kind(kind_), length(length_)
{
    using A = Api<T>;
    // Keeps both n and 2 * n within int: the largest length let through is 1073741823, and twice
    // that is 2147483646. Nothing is allocated yet, so throwing here needs no release().
    if (length == 0 || length > static_cast<uint32_t>(INT_MAX) / 2)
        throw std::bad_alloc();
    const int n = static_cast<int>(length);

    // Stand-ins for the caller's arrays while planning, on FFTW's own boundary.
    // FFTW_ESTIMATE plans without touching them.
    T* signal = nullptr;
    T* bins = nullptr;
    if (kind == DataType::Real)
    {
        signal = A::alloc(length);
        // N / 2 + 1 bins of two values each: N = 8 gives 5 bins, 10 values.
        bins = A::alloc(size_t(length) + 2);
    }
    else
    {
        scratch = reinterpret_cast<TWLComplex<T>*>(A::alloc(2 * size_t(length)));
    }

    bool planned = false;
    if (kind == DataType::Complex ? scratch != nullptr : signal != nullptr && bins != nullptr)
    {
        const unsigned keep = FFTW_ESTIMATE | FFTW_PRESERVE_INPUT;
        const unsigned destroy = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
        // Held only to the end of this block. release() below takes the same non-recursive mutex,
        // so a failed constructor still holding it would deadlock.
        std::lock_guard<std::mutex> lock(plannerMutex());
        if (kind == DataType::Real)
        {
            auto* b = reinterpret_cast<typename A::Complex*>(bins);
            forward.aligned = A::r2c(n, signal, b, keep);
            forward.unaligned = A::r2c(n, signal, b, keep | FFTW_UNALIGNED);
            inverse.aligned = A::c2r(n, b, signal, destroy);
            inverse.unaligned = A::c2r(n, b, signal, destroy | FFTW_UNALIGNED);
            planned = forward.aligned && forward.unaligned && inverse.aligned && inverse.unaligned;
        }
        else
        {
            auto* data = asFFTW(scratch);
            forward.aligned = A::c2c(n, data, FFTW_FORWARD, destroy);
            inverse.aligned = A::c2c(n, data, FFTW_BACKWARD, destroy);
            planned = forward.aligned && inverse.aligned;
        }
    }
    A::free(signal);
    A::free(bins);
    if (!planned)
    {
        // The destructor does not run when a constructor throws, so the plans that did succeed and
        // scratch are given back here.
        release();
        throw std::bad_alloc();
    }
}

template <typename T>
FFTSetup<T>::~FFTSetup()
{
    release();
}

template <typename T>
void FFTSetup<T>::release()
{
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        // Complex setups leave the unaligned plans null, and failed planning can leave others
        // null, hence the test on each.
        for (Plan* p : {&forward.aligned, &forward.unaligned, &inverse.aligned, &inverse.unaligned})
        {
            if (*p != nullptr)
                Api<T>::destroy(*p);
            *p = nullptr;
        }
    }
    Api<T>::free(reinterpret_cast<T*>(scratch)); // FFTW's free accepts null
    scratch = nullptr;
}

template <typename T>
void FFTSetup<T>::forwardReal(const T* in, TWLComplex<T>* spectrum) const
{
    // One array off the boundary is enough to need the unaligned plan, since a plan fixes the
    // alignment of input and output together.
    const bool aligned = onFFTWBoundary(in) && onFFTWBoundary(&spectrum->re);
    // The plan keeps its input (FFTW_PRESERVE_INPUT): casting constness away is safe.
    Api<T>::executeR2C(aligned ? forward.aligned : forward.unaligned, const_cast<T*>(in), asFFTW(spectrum));
}

template <typename T>
void FFTSetup<T>::inverseReal(TWLComplex<T>* spectrum, T* out) const
{
    const bool aligned = onFFTWBoundary(&spectrum->re) && onFFTWBoundary(out);
    Api<T>::executeC2R(aligned ? inverse.aligned : inverse.unaligned, asFFTW(spectrum), out);
}

template <typename T>
void FFTSetup<T>::transform(const TWLSplitComplex<T>& in, const TWLSplitComplex<T>& out, bool inverseSign)
{
    // Needs a Complex setup: in a Real one scratch is null. Strides 1 and 2 select the packed path
    // of ztoc, and of ctoz on the way back. Neither direction divides by N, so forward then
    // inverse at N = 4 returns four times the input.
    TWLPlatformVector::ztoc(in, 1, scratch, 2, length);
    Api<T>::executeC2C(inverseSign ? inverse.aligned : forward.aligned, asFFTW(scratch));
    TWLPlatformVector::ctoz(scratch, 2, out, 1, length);
}

// The header declares these two instantiations extern, so the member bodies other files link to
// are emitted here.
template class FFTSetup<float>;
template class FFTSetup<double>;

} // namespace vTWL_FFT
