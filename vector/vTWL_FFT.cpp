/*
 * Runs power-of-two FFTs in float and double by wrapping a setup object with packing and scaling.
 * Each transform object owns one state, whose constructor checks the length and then takes the
 * buffers and the setup. Real transforms pass through workBuffer.re as interleaved bins: the
 * forward path runs the setup and then splits the bins into two arrays, the inverse path rebuilds
 * the bins and then runs the setup. Complex transforms hand the caller's arrays straight to the
 * setup. Since real calls overwrite the shared work buffer, two of them must not run on one state
 * at once.
 */
#include "vector/vTWL_FFT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "vector/TWLFFTSetup.h"
#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

namespace vTWL_FFT
{
namespace
{

constexpr size_t kBufferAlignment = 64;

// Returns zeroed memory that must go back through std::free, as release() does, not through
// delete. The size is rounded up to whole 64-byte blocks: 18 floats are 72 bytes, so 128 are taken
// and cleared.
template <typename T>
T* allocateBuffer(size_t count)
{
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t bytes = (count * sizeof(T) + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
    void* p = std::aligned_alloc(kBufferAlignment, bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    std::memset(p, 0, bytes);
    return static_cast<T*>(p);
}

template <typename T>
TWLComplex<T>* bins(RealData<T>& d)
{
    // workBuffer.re holds N + 2 values: the N/2 + 1 interleaved bins X[0..N/2].
    return reinterpret_cast<TWLComplex<T>*>(d.workBuffer.re);
}

template <typename T>
T reciprocal(uint32_t n)
{
    // Exact in both types for the lengths used here, because the reciprocal of a power of two has
    // a one-bit mantissa. Scaling by it therefore adds no rounding error of its own.
    return T(1) / T(n);
}

// X, packed, into re and im.
template <typename T>
void forwardPacked(RealData<T>& d, const T* in, T* re, T* im)
{
    const uint32_t half = d.length / 2;
    TWLComplex<T>* x = bins(d);
    // The whole input is consumed into the work buffer before re or im is written, which is what
    // lets the outputs overlap the input.
    d.setup->forwardReal(in, x);
    if (half == 0)
        return;
    TWLPlatformVector::ctoz(x, 2, TWLSplitComplex<T>{re, im}, 1, half);
    // Has to follow ctoz, which fills im[0] with the imaginary part of X[0]. With N = 8, half is 4
    // and im[0] receives the real part of bin 4.
    im[0] = x[half].re; // the imaginary part of X[0] is zero: its slot carries X[N/2]
}

// N times the signal of the packed spectrum {re, im}.
template <typename T>
void inverseUnscaled(RealData<T>& d, const T* re, const T* im, T* out)
{
    const uint32_t half = d.length / 2;
    TWLComplex<T>* x = bins(d);
    if (half == 0)
    {
        x[0] = {T(0), T(0)}; // N = 1: the packed spectrum holds no value
    }
    else
    {
        // The casts only satisfy the split type; the spectrum is read here, not written. It is
        // copied in full before the setup writes out, so out may overlap re and im.
        TWLPlatformVector::ztoc(TWLSplitComplex<T>{const_cast<T*>(re), const_cast<T*>(im)}, 1, x, 2, half);
        // Undoes the packing: ztoc has put im[0] into x[0].im, although it belongs to the Nyquist
        // bin. It moves to x[half], and both purely real bins get a zero imaginary part.
        x[half] = {im[0], T(0)};
        x[0].im = T(0);
    }
    d.setup->inverseReal(x, out);
}

template <typename T>
void complexUnscaled(ComplexData<T>& d, const T* inRe, const T* inIm, T* outRe, T* outIm, bool inverse)
{
    d.setup->transform(TWLSplitComplex<T>{const_cast<T*>(inRe), const_cast<T*>(inIm)},
                       TWLSplitComplex<T>{outRe, outIm}, inverse);
}

// n counts the values in each array, not the total: N/2 for a packed real spectrum, N for complex
// data.
template <typename T>
void scaleBoth(T* re, T* im, T s, uint32_t n)
{
    vTWL_simd->vsMul(re, s, re, n);
    vTWL_simd->vsMul(im, s, im, n);
}

} // namespace

template <DataType D, typename T>
FFTData<D, T>::FFTData(unsigned int n)
{
    // Checked before the logarithm: log2(0) is -infinity, which no unsigned holds.
    if (n == 0 || (n & (n - 1)) != 0)
        throw std::runtime_error("vTWL_FFT: FFT length is not a power of two");
    log2N = static_cast<uint32_t>(std::log2(static_cast<double>(n)));
    length = n;
    // The destructor does not run for an object whose constructor throws, so the buffers already
    // taken must be released here. Members not reached yet are still null, which release()
    // accepts.
    try
    {
        if constexpr (D == DataType::Real)
        {
            realBuffer.allocateArray(n);
            realBuffer.clear();
        }
        setup = new FFTSetup<T>(D, n);
        // Capped so that long transforms do not grow it further: N = 8 gives 32 elements, N =
        // 65536 gives 65536 rather than 262144.
        const size_t tempCount = 4 * size_t(std::min(n, 16384u));
        tempBuffer.re = allocateBuffer<T>(tempCount);
        tempBuffer.im = allocateBuffer<T>(tempCount);
        // Room for N/2 + 1 complex bins: 10 values for N = 8. Clearing the low bit matters only
        // for N = 1, which gets 2 values, the single bin X[0].
        const size_t workCount = size_t(n & ~1u) + 2;
        workBuffer.re = allocateBuffer<T>(workCount);
        workBuffer.im = allocateBuffer<T>(workCount);
    }
    catch (...)
    {
        release();
        throw;
    }
}

template <DataType D, typename T>
FFTData<D, T>::~FFTData()
{
    release();
}

template <DataType D, typename T>
void FFTData<D, T>::release()
{
    // Freeing or deleting null does nothing, so this works on a partly built state, and resetting
    // the pointers makes a second call harmless.
    std::free(workBuffer.re);
    std::free(workBuffer.im);
    std::free(tempBuffer.re);
    std::free(tempBuffer.im);
    workBuffer = {nullptr, nullptr};
    tempBuffer = {nullptr, nullptr};
    delete setup;
    setup = nullptr;
    realBuffer.freeArray();
}

template <DataType D, typename T>
void FFTData<D, T>::init(unsigned int /*log2n*/)
{
    // Only the setup changes; length and the buffers stay. A setup pointer taken from this state
    // earlier dangles afterwards.
    FFTSetup<T>* fresh = new FFTSetup<T>(D, length);
    delete setup;
    setup = fresh;
}

// ---------------------------------------------------------------------------

template <typename T>
Fwd_RtoC<T>::Fwd_RtoC(unsigned int n) : data(std::make_unique<RealData<T>>(n))
{
}

template <typename T>
void Fwd_RtoC<T>::execute(const T* in, T* re, T* im)
{
    forwardPacked(*data, in, re, im);
}

template <typename T>
void Fwd_RtoC<T>::executeRaw(const T* in, T* re, T* im)
{
    forwardPacked(*data, in, re, im);
}

template <typename T>
void Fwd_RtoC<T>::executeTrue(const T* in, T* re, T* im)
{
    forwardPacked(*data, in, re, im);
    // The Nyquist value in im[0] is scaled along with the rest. For N = 1 the count is 0 and
    // nothing is touched.
    scaleBoth(re, im, reciprocal<T>(data->length), data->length / 2);
}

template <typename T>
void Fwd_RtoC<T>::execute(const T* in)
{
    RealData<T>& d = *data;
    const uint32_t half = d.length / 2;
    T* wr = d.workBuffer.re;
    T* wi = d.workBuffer.im;
    d.setup->forwardReal(in, bins(d));
    if (half == 0)
    {
        // N = 1: X[0] = x[0]; the state still gets 2X at DC.
        wi[0] = T(0);
        vTWL_simd->vsMul(wr, T(2), wr, 1);
        return;
    }
    // Unpack the interleaved bins in place into the split pair. Forward order
    // is safe: pair k reads slots 2k and 2k + 1 of wr, at or after slot k, and
    // earlier iterations only wrote slots below k.
    wi[0] = wr[d.length]; // X[N/2] in the slot of the zero imaginary part of X[0]
    // Must run before the loop on wr, which overwrites odd slots this one still needs. For N = 8,
    // wi[1..3] take wr[3], wr[5], wr[7]; then wr[1..3] take wr[2], wr[4], wr[6]. wr[0] is already
    // in place.
    for (uint32_t k = 1; k < half; ++k)
        wi[k] = wr[2 * k + 1];
    for (uint32_t k = 1; k < half; ++k)
        wr[k] = wr[2 * k];
    // The packed format of this form is 2X.
    scaleBoth(wr, wi, T(2), half);
}

template <typename T>
T Fwd_RtoC<T>::getScale(Scaling scaling) const
{
    return scaling == Scaling::Execute ? T(1) : reciprocal<T>(data->length);
}

// ---------------------------------------------------------------------------

template <typename T>
Inv_CtoR<T>::Inv_CtoR(unsigned int n) : data(std::make_unique<RealData<T>>(n))
{
}

template <typename T>
void Inv_CtoR<T>::execute(const T* re, const T* im, T* out)
{
    inverseUnscaled(*data, re, im, out);
    vTWL_simd->vsMul(out, reciprocal<T>(data->length), out, data->length);
}

template <typename T>
void Inv_CtoR<T>::executeRaw(const T* re, const T* im, T* out)
{
    inverseUnscaled(*data, re, im, out);
}

template <typename T>
void Inv_CtoR<T>::executeTrue(const T* re, const T* im, T* out)
{
    inverseUnscaled(*data, re, im, out);
}

template <typename T>
void Inv_CtoR<T>::execute(const T* packed, T* out)
{
    // For N = 8 the real parts are packed[0..3] and the imaginary parts start at packed[4].
    execute(packed, packed + data->length / 2, out);
}

template <typename T>
T Inv_CtoR<T>::getScale(Scaling scaling) const
{
    return scaling == Scaling::Execute ? reciprocal<T>(data->length) : T(1);
}

// ---------------------------------------------------------------------------

template <typename T, bool Inverse>
CtoC<T, Inverse>::CtoC(unsigned int n) : data(std::make_unique<ComplexData<T>>(n))
{
}

template <typename T, bool Inverse>
void CtoC<T, Inverse>::transform(const T* inRe, const T* inIm, T* outRe, T* outIm, Scaling scaling)
{
    complexUnscaled(*data, inRe, inIm, outRe, outIm, Inverse);
    // A forward transform divides for ExecuteTrue and an inverse one for Execute; the other two
    // combinations leave the setup's result as it is.
    if (dividesByN(scaling))
        scaleBoth(outRe, outIm, reciprocal<T>(data->length), data->length);
}

template <typename T, bool Inverse>
void CtoC<T, Inverse>::execute(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    transform(inRe, inIm, outRe, outIm, Scaling::Execute);
}

template <typename T, bool Inverse>
void CtoC<T, Inverse>::executeRaw(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    complexUnscaled(*data, inRe, inIm, outRe, outIm, Inverse);
}

template <typename T, bool Inverse>
void CtoC<T, Inverse>::executeTrue(const T* inRe, const T* inIm, T* outRe, T* outIm)
{
    transform(inRe, inIm, outRe, outIm, Scaling::ExecuteTrue);
}

template <typename T, bool Inverse>
T CtoC<T, Inverse>::getScale(Scaling scaling) const
{
    return dividesByN(scaling) ? reciprocal<T>(data->length) : T(1);
}

// ---------------------------------------------------------------------------

template <typename T>
void Fwd_RtoC_execute(RealData<T>* data, const T* in, T* re, T* im)
{
    forwardPacked(*data, in, re, im);
}

template <typename T>
void Inv_CtoR_execute(RealData<T>* data, const T* re, const T* im, T* out)
{
    inverseUnscaled(*data, re, im, out);
}

// The template bodies are visible only in this source file, and the header declares these
// instances extern. Using another value type would need its own instantiation here, or linking
// fails.
template class FFTData<DataType::Real, float>;
template class FFTData<DataType::Real, double>;
template class FFTData<DataType::Complex, float>;
template class FFTData<DataType::Complex, double>;
template class Fwd_RtoC<float>;
template class Fwd_RtoC<double>;
template class Inv_CtoR<float>;
template class Inv_CtoR<double>;
template class CtoC<float, false>;
template class CtoC<double, false>;
template class CtoC<float, true>;
template class CtoC<double, true>;
template void Fwd_RtoC_execute<float>(RealData<float>*, const float*, float*, float*);
template void Fwd_RtoC_execute<double>(RealData<double>*, const double*, double*, double*);
template void Inv_CtoR_execute<float>(RealData<float>*, const float*, const float*, float*);
template void Inv_CtoR_execute<double>(RealData<double>*, const double*, const double*, double*);

} // namespace vTWL_FFT
