#pragma once

#include <cstdint>
#include <memory>

#include "vector/TWLArray.h"
#include "vector/TWLVectorTypes.h"
#include "vector/vTWL_FFTTypes.h"

// Fast Fourier transforms of power-of-two length N in float and double.
//
// Packed real spectrum (output of Fwd_RtoC, input of Inv_CtoR): two arrays re
// and im of N/2 values, with X[k] = sum over n of x[n] e^(-2 pi i k n / N):
// re[0] = X[0] (DC), im[0] = X[N/2] (Nyquist, real), and re[k], im[k] the
// parts of X[k] for 0 < k < N/2. For N = 1 the packed spectrum holds no value.
// Complex signals and spectra are two arrays of N values.
//
// Scale conventions (for the inverse classes the input is a spectrum X and x
// its true inverse):
//
//   class                 execute  executeRaw  executeTrue  getScale(Execute)  getScale(other)
//   Fwd_RtoC, Fwd_CtoC    X        X           X / N        1                  1/N
//   Inv_CtoR, Inv_CtoC    x        N x         N x          1/N                1
//
// Construction plans the transform and may block; the transforms allocate
// nothing, lock nothing and check nothing (the arrays must hold the counts
// above), so they may run on the audio thread. Inputs are read-only and may
// overlap the outputs. One object runs one transform at a time; distinct
// objects may run on different threads at once.
namespace vTWL_FFT
{

// Selects a scale convention in getScale: Execute that of execute, any other
// value that of executeTrue.
enum class Scaling : int
{
    ExecuteTrue = 0,
    Execute = 1
};

template <typename T>
class FFTSetup; // TWLFFTSetup.h

template <typename T>
class FFTDataBase
{
public:
    virtual ~FFTDataBase() = default;
};

// The state of one transform: its length, buffers and setup. Shared by the
// transform classes and by code that runs the setup's transforms on these
// fields directly. The buffers are taken with malloc-family allocation on a
// 64-byte boundary and released with free.
template <DataType D, typename T>
class FFTData : public FFTDataBase<T>
{
public:
    // Throws std::runtime_error "vTWL_FFT: FFT length is not a power of two"
    // for 0 and every other length that is not a power of two, std::bad_alloc
    // when memory or the setup cannot be had; nothing is left allocated then.
    explicit FFTData(unsigned int n);
    ~FFTData() override;
    FFTData(const FFTData&) = delete;
    FFTData& operator=(const FFTData&) = delete;

    // Replaces the setup by a fresh one. The transforms keep running at
    // log2N: a setup here serves exactly `length`, so log2n (at least log2N
    // by contract) only names the size the caller asked for. The new setup is
    // made before the old one goes, so a failure (std::bad_alloc) keeps the old.
    void init(unsigned int log2n);

    uint32_t log2N = 0;
    uint32_t length = 0;
    // (N & ~1) + 2 elements each. Real states: `re` holds the N/2 + 1
    // interleaved bins X[0..N/2] during a transform; the one-argument
    // Fwd_RtoC::execute leaves the packed 2X in both arrays. Complex states:
    // not used by the transforms.
    TWLSplitComplex<T> workBuffer{nullptr, nullptr};
    // 4 x min(N, 16384) elements each: scratch for code that works on the state.
    TWLSplitComplex<T> tempBuffer{nullptr, nullptr};
    FFTSetup<T>* setup = nullptr;
    // Real states: N zeros, not used by the transforms. Complex states: empty.
    TWLArray<T> realBuffer;

private:
    void release();
};

template <typename T>
using RealData = FFTData<DataType::Real, T>;
template <typename T>
using ComplexData = FFTData<DataType::Complex, T>;

template <typename T>
class Fwd_RtoC
{
public:
    explicit Fwd_RtoC(unsigned int n);

    void execute(const T* in, T* re, T* im);
    void executeRaw(const T* in, T* re, T* im);
    void executeTrue(const T* in, T* re, T* im);
    // The packed spectrum 2X, not scaled, into getData().workBuffer only.
    void execute(const T* in);
    T getScale(Scaling scaling) const;

    RealData<T>& getData() { return *data; }
    const RealData<T>& getData() const { return *data; }

private:
    std::unique_ptr<RealData<T>> data;
};

template <typename T>
class Inv_CtoR
{
public:
    explicit Inv_CtoR(unsigned int n);

    void execute(const T* re, const T* im, T* out);
    void executeRaw(const T* re, const T* im, T* out);
    void executeTrue(const T* re, const T* im, T* out);
    // packed holds N values: the N/2 real parts of the packed spectrum
    // followed by its N/2 imaginary parts. Same result as execute(re, im, out).
    void execute(const T* packed, T* out);
    T getScale(Scaling scaling) const;

    RealData<T>& getData() { return *data; }
    const RealData<T>& getData() const { return *data; }

private:
    std::unique_ptr<RealData<T>> data;
};

// A complex transform in one direction. Forward and inverse differ only in
// the sign of the exponent and in which call divides by N (the table above),
// so both are this one class.
template <typename T, bool Inverse>
class CtoC
{
public:
    explicit CtoC(unsigned int n);

    void execute(const T* inRe, const T* inIm, T* outRe, T* outIm);
    void executeRaw(const T* inRe, const T* inIm, T* outRe, T* outIm);
    void executeTrue(const T* inRe, const T* inIm, T* outRe, T* outIm);
    T getScale(Scaling scaling) const;

    ComplexData<T>& getData() { return *data; }
    const ComplexData<T>& getData() const { return *data; }

private:
    // The forward transform divides in executeTrue, the inverse in execute.
    static constexpr bool dividesByN(Scaling scaling) { return (scaling == Scaling::Execute) == Inverse; }
    void transform(const T* inRe, const T* inIm, T* outRe, T* outIm, Scaling scaling);

    std::unique_ptr<ComplexData<T>> data;
};

template <typename T>
class Fwd_CtoC : public CtoC<T, false>
{
public:
    using CtoC<T, false>::CtoC;
};

template <typename T>
class Inv_CtoC : public CtoC<T, true>
{
public:
    using CtoC<T, true>::CtoC;
};

// Fwd_RtoC::execute on a caller-owned state: the packed spectrum X.
template <typename T>
void Fwd_RtoC_execute(RealData<T>* data, const T* in, T* re, T* im);

// Inv_CtoR::executeRaw on a caller-owned state: N times the signal, not
// divided by N (unlike Inv_CtoR::execute).
template <typename T>
void Inv_CtoR_execute(RealData<T>* data, const T* re, const T* im, T* out);

extern template class FFTData<DataType::Real, float>;
extern template class FFTData<DataType::Real, double>;
extern template class FFTData<DataType::Complex, float>;
extern template class FFTData<DataType::Complex, double>;
extern template class Fwd_RtoC<float>;
extern template class Fwd_RtoC<double>;
extern template class Inv_CtoR<float>;
extern template class Inv_CtoR<double>;
extern template class CtoC<float, false>;
extern template class CtoC<double, false>;
extern template class CtoC<float, true>;
extern template class CtoC<double, true>;

} // namespace vTWL_FFT
