// Mapping, ramps, table lookup, interpolation, running sums and maxima, denormal
// flushing, index sorting and the Hann window of the composite vector
// functions.

#include <cmath>
#include <stdexcept>

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_composite.h"
#include "vector/vTWL_compositeConstants.h"

namespace PV = TWLPlatformVector;

namespace
{

// Shifts by -from.start, then scales and shifts to the target range, so from.start lands on
// to.start and from.end on to.end up to rounding. With from 0 .. 10 and to 100 .. 200, s is 10 and
// an input of 5 gives 5 * 10 + 100 = 150.
template <typename T>
void scale(const T* in, TWLRange<T> from, T* out, TWLRange<T> to, unsigned int n)
{
    vTWL_simd->vsAdd(in, -from.start, out, n);
    // from.start and from.end must differ, since their difference is the divisor. Values outside
    // from are not clamped; they continue along the same line.
    const T s = (to.end - to.start) / (from.end - from.start);
    // Reads the shifted values left in out by the step above, not in, so the two calls cannot be
    // swapped.
    PV::scaleAdd(out, s, to.start, out, n);
}

// Both ends are included: 0 .. 1 with n = 5 has step 0.25 and gives 0, 0.25, 0.5, 0.75, 1. The
// last value comes from the step, not from range.end, so it can differ from it by rounding.
template <typename T>
void linSpace(T* out, TWLRange<T> range, unsigned int n)
{
    // n - 1 in unsigned arithmetic; one value has no step (0/0 would turn it
    // into NaN), so it is range.start.
    const T step = n > 1 ? (range.end - range.start) / T(n - 1u) : T(0);
    PV::ramp(range.start, step, out, n);
}

// Position q = x scale + offset reads table position to.start at from.start
// and to.end at from.end; the offset is one fused multiply-add.
template <typename T>
struct TableMap
{
    // With from -1 .. 1 and to 0 .. 8, scale is 4 and offset is -1 * -4 + 0 = 4, so x = 0 reads
    // position 4 and x = 1 reads position 8.
    TableMap(TWLRange<T> from, TWLRange<T> to)
        : scale((to.end - to.start) / (from.end - from.start)), offset(std::fma(from.start, -scale, to.start))
    {
    }
    // Must stay declared before offset: members are initialized in declaration order, and the
    // offset is computed from scale.
    T scale;
    T offset;
};

// The platform table lookup and the kernel's vTabi share one rule (clamped
// linear lookup), so both precisions use the kernel.
template <typename T>
void tabi(const T* in, T scale, T offset, const T* table, unsigned int len, T* out, unsigned int n)
{
    vTWL_simd->vTabi(in, scale, offset, table, len, out, n);
}

// A type other than 0 or 1 throws before out is written, even when n is 0.
template <typename T>
void interp(const T* table, const T* positions, T* out, unsigned int n, int type)
{
    if (type == 1)
        vTWL_simd->vInterpQuad(table, positions, out, n); // the platform's quadratic rule
    else if (type == 0)
        PV::linearInterpolate(table, positions, out, n);
    else
        throw std::runtime_error("vTWL_vInterp: Unsupported Type");
}

template <typename T>
void rsumMod(T* x, unsigned int n)
{
    // Fewer than two elements are already their inclusive running sum (and
    // the fold into x[1] would write past a one-element array).
    if (n < 2)
        return;
    // Saved because the in-place running sum below overwrites x[0].
    const T first = x[0];
    // The platform sum leaves its first element out of the totals, so x[0] is carried in through
    // x[1]. {1, 2, 3} becomes {1, 3, 3}, the sums from x[1] on are 3 and 6, and restoring x[0]
    // gives {1, 3, 6}.
    x[1] = x[1] + x[0];
    PV::runningSum(x, T(1), x, n);
    x[0] = first;
}

// The element at the starting end seeds the result, and each later output is the larger of its own
// mapped input and the output before it. {1, -3, 2} gives {1, 1, 2} forward and {2, 2, 2}
// backward. Each input is read before its output is written, so in may be out. A NaN in the seed
// stays through the whole output, as no comparison with it is true.
template <typename T, typename Value>
void runningMax(const T* in, T* out, unsigned int n, bool backward, Value value)
{
    // Without this return the seed would be read from an empty array, and n - 1 would wrap around.
    if (n == 0)
        return;
    // "in[i] > running" is false for NaN, so a later NaN never replaces it.
    if (!backward)
    {
        out[0] = value(in[0]);
        for (unsigned int i = 1; i < n; ++i)
        {
            const T x = value(in[i]);
            out[i] = x > out[i - 1] ? x : out[i - 1];
        }
    }
    else
    {
        out[n - 1] = value(in[n - 1]);
        // The test comes before the decrement, so the body runs from n - 2 down to 0 and the
        // unsigned index never wraps inside it; n = 1 skips the loop.
        for (unsigned int i = n - 1; i-- > 0;)
        {
            const T x = value(in[i]);
            out[i] = x > out[i + 1] ? x : out[i + 1];
        }
    }
}

constexpr auto kItself = [](auto x) { return x; };
constexpr auto kMagnitude = [](auto x) { return std::fabs(x); };

// The limit itself is kept. Negative denormals and -0 become +0, while a NaN fails the comparison
// and passes through unchanged.
template <typename T>
void undenormalize(const T* in, T* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = std::fabs(in[i]) < vTWL_Constants<T>::smallestNormal ? T(0) : in[i];
}

// Type 0 doubles the platform's window in place; any other value keeps it as the platform wrote
// it.
template <typename T>
void hann(T* out, unsigned int n, vTWL_vHann_Type type)
{
    PV::hannWindow(out, n);
    if (type == 0)
        vTWL_simd->vsMul(out, T(2), out, n);
}

} // namespace

void vTWL_vScale(const float* in, TWLRange<float> from, float* out, TWLRange<float> to, unsigned int n)
{
    scale(in, from, out, to, n);
}
void vTWL_vScale(const double* in, TWLRange<double> from, double* out, TWLRange<double> to, unsigned int n)
{
    scale(in, from, out, to, n);
}
void vTWL_vLinSpace(float* out, TWLRange<float> range, unsigned int n) { linSpace(out, range, n); }
void vTWL_vLinSpace(double* out, TWLRange<double> range, unsigned int n) { linSpace(out, range, n); }
void vTWL_vRamp(float start, float step, float* out, unsigned int n) { PV::ramp(start, step, out, n); }
void vTWL_vRamp(double start, double step, double* out, unsigned int n) { PV::ramp(start, step, out, n); }

void vTWL_vTabi(const float* in, float scale, float offset, const float* table, unsigned int len, float* out,
                unsigned int n)
{
    tabi(in, scale, offset, table, len, out, n);
}
void vTWL_vTabi(const double* in, double scale, double offset, const double* table, unsigned int len, double* out,
                unsigned int n)
{
    tabi(in, scale, offset, table, len, out, n);
}
// An x outside from gives a position outside to; the lookup receives only the table length, so its
// clamping is to the table and not to the range to.
void vTWL_vTabi(const float* in, TWLRange<float> from, TWLRange<float> to, const float* table, unsigned int len,
                float* out, unsigned int n)
{
    const TableMap<float> m(from, to);
    tabi(in, m.scale, m.offset, table, len, out, n);
}
void vTWL_vTabi(const double* in, TWLRange<double> from, TWLRange<double> to, const double* table, unsigned int len,
                double* out, unsigned int n)
{
    const TableMap<double> m(from, to);
    tabi(in, m.scale, m.offset, table, len, out, n);
}
void vTWL_vTabiExtrp(const float* in, TWLRange<float> from, TWLRange<float> to, const float* table,
                     unsigned int len, float* out, unsigned int n)
{
    const TableMap<float> m(from, to);
    vTWL_simd->vTabiExtrp(in, m.scale, m.offset, table, len, out, n);
}
void vTWL_vTabiExtrp(const double* in, TWLRange<double> from, TWLRange<double> to, const double* table,
                     unsigned int len, double* out, unsigned int n)
{
    const TableMap<double> m(from, to);
    vTWL_simd->vTabiExtrp(in, m.scale, m.offset, table, len, out, n);
}
void vTWL_vInterp(const float* table, const float* positions, float* out, unsigned int n, int type)
{
    interp(table, positions, out, n, type);
}
void vTWL_vInterp(const double* table, const double* positions, double* out, unsigned int n, int type)
{
    interp(table, positions, out, n, type);
}

// Passes the platform's rule through unchanged, so in[0] is not part of the totals; vTWL_vrsumMod
// is the form that includes it.
void vTWL_vRunningSum(const float* in, float s, float* out, unsigned int n) { PV::runningSum(in, s, out, n); }
void vTWL_vRunningSum(const double* in, double s, double* out, unsigned int n) { PV::runningSum(in, s, out, n); }
void vTWL_vrsumMod(float* x, unsigned int n) { rsumMod(x, n); }
void vTWL_vrsumMod(double* x, unsigned int n) { rsumMod(x, n); }
void vTWL_vRunningMax(const float* in, float* out, unsigned int n, bool backward)
{
    runningMax(in, out, n, backward, kItself);
}
void vTWL_vRunningMax(const double* in, double* out, unsigned int n, bool backward)
{
    runningMax(in, out, n, backward, kItself);
}
// The output holds magnitudes, not the signed inputs: {-3, 2} gives {3, 3} forward.
void vTWL_vRunningMaxMag(const float* in, float* out, unsigned int n, bool backward)
{
    runningMax(in, out, n, backward, kMagnitude);
}
void vTWL_vRunningMaxMag(const double* in, double* out, unsigned int n, bool backward)
{
    runningMax(in, out, n, backward, kMagnitude);
}

void vTWL_vUndenormalize(const float* in, float* out, unsigned int n) { undenormalize(in, out, n); }
void vTWL_vUndenormalize(const double* in, double* out, unsigned int n) { undenormalize(in, out, n); }
// The kernel takes a flag instead of the enumeration: type 0 passes true and every other value
// passes false.
void vTWL_vSortIndex(const float* values, int* indices, unsigned int n, vTWL_vSortIndex_Type type)
{
    vTWL_simd->vSortIndex(values, indices, n, type == 0);
}
void vTWL_vSortIndex(const double* values, int* indices, unsigned int n, vTWL_vSortIndex_Type type)
{
    vTWL_simd->vSortIndex(values, indices, n, type == 0);
}
void vTWL_vHann(float* out, unsigned int n, vTWL_vHann_Type type) { hann(out, n, type); }
void vTWL_vHann(double* out, unsigned int n, vTWL_vHann_Type type) { hann(out, n, type); }
