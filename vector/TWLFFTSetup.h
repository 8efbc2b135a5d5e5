#pragma once

#include <cstdint>

#include <fftw3.h>

#include "vector/TWLVectorTypes.h"
#include "vector/vTWL_FFTTypes.h"

namespace vTWL_FFT
{

template <typename T>
struct FFTWPlanOf;
template <>
struct FFTWPlanOf<float>
{
    using type = fftwf_plan;
};
template <>
struct FFTWPlanOf<double>
{
    using type = fftw_plan;
};

// The transforms of one power-of-two length N, planned with FFTW when the
// setup is made and only executed afterwards: the execute calls allocate
// nothing, take no lock and may run on the audio thread, while construction
// and destruction plan and may block on the process-wide planner lock (FFTW's
// planner is not thread-safe, and engines are built on several threads).
//
// Plans are made with FFTW_ESTIMATE, so the same length always gets the same
// algorithm and the same results on one machine. The real transforms run
// straight on the caller's signal array, with a plan for arrays on a 16-byte
// boundary (FFTW's alignment unit, which every TWLArray and state buffer meets)
// and an FFTW_UNALIGNED one for anything else, picked per call. The complex
// transform goes through an interleaved scratch array of the setup's own:
// FFTW's split-array plans only run on arrays whose real and imaginary parts
// lie as far apart as those they were planned on, which caller arrays do not.
template <typename T>
class FFTSetup
{
public:
    // Throws std::bad_alloc when memory runs out or FFTW cannot plan the length.
    FFTSetup(DataType kind, uint32_t length);
    ~FFTSetup();
    FFTSetup(const FFTSetup&) = delete;
    FFTSetup& operator=(const FFTSetup&) = delete;

    DataType getKind() const { return kind; }
    uint32_t getLength() const { return length; }

    // Real setups. The unscaled forward transform X[k] = sum x[n] e^(-2 pi i k n / N)
    // of in[0..N-1]: the N/2 + 1 bins X[0..N/2], interleaved, into spectrum
    // (N + 2 values of T). The arrays must not overlap; in is not modified.
    void forwardReal(const T* in, TWLComplex<T>* spectrum) const;
    // Real setups. N times the real signal whose bins X[0..N/2] spectrum holds
    // (the imaginary parts of X[0] and X[N/2] are ignored). spectrum is used as
    // scratch and left undefined; the arrays must not overlap.
    void inverseReal(TWLComplex<T>* spectrum, T* out) const;
    // Complex setups. The unscaled transform of N split complex values, with the
    // exponent sign -1 forward and +1 inverse. The inputs are read completely
    // before an output is written, so they may be the outputs. Uses the setup's
    // scratch: one transform at a time per setup.
    void transform(const TWLSplitComplex<T>& in, const TWLSplitComplex<T>& out, bool inverse);

private:
    using Plan = typename FFTWPlanOf<T>::type;
    struct PlanPair
    {
        Plan aligned = nullptr;
        Plan unaligned = nullptr;
    };

    void release();

    DataType kind;
    uint32_t length;
    // Real: forward x to bins, inverse bins to x (aligned and unaligned plans).
    // Complex: forward and inverse in place on `scratch`, aligned only.
    PlanPair forward;
    PlanPair inverse;
    TWLComplex<T>* scratch = nullptr; // complex only: N values
};

extern template class FFTSetup<float>;
extern template class FFTSetup<double>;

} // namespace vTWL_FFT
