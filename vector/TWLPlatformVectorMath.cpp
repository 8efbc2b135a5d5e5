// The arithmetic, conversion, reduction and window routines of the portable
// platform layer (declared in TWLPlatformVector.h). Plain element loops:
// built for the x86-64 baseline like every generic file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <emmintrin.h> // SSE2 conversions: defined results out of the int range; packed float <-> double

#include "vector/TWLPlatformVector.h"

namespace TWLPlatformVector
{
namespace
{

// Each out[i] is written after in[i] has been read and is not read again, so out may be the same
// array as in. An out that starts partway into in would overwrite inputs still to come.
template <typename T, typename F>
void unary(const T* in, T* out, unsigned n, F f)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = f(in[i]);
}

// As with unary, out may be a or b itself, because both inputs of an element are read before its
// result is stored. The argument order of f is the array order, which matters for the callers
// whose operation is not symmetric, such as divide and atan2.
template <typename T, typename F>
void binary(const T* a, const T* b, T* out, unsigned n, F f)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = f(a[i], b[i]);
}

// Out-of-range and NaN inputs give INT_MIN, as the hardware conversion does
// (a C++ cast would be undefined behaviour there).
int truncated(float x) { return _mm_cvttss_si32(_mm_set_ss(x)); }
int truncated(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }

// The nearest integer, ties to even, whatever rounding mode the thread's
// MXCSR holds (a host may leave a directed mode there). Only steps that do not
// round take part: truncation, the fraction x - trunc(x) (exact), comparisons,
// t +- 1 (exact below 2^23 or 2^52) and the sign copy that gives -0.3 and -0.5
// the -0 of the default mode. From 2^23 (float) or 2^52 (double) on, every
// value is an integer already; NaN and infinities pass through.
template <typename T>
T nearestEven(T x)
{
    // The reciprocal of epsilon is the first magnitude from which the type has no fraction bits
    // left: 8388608 (2^23) for float and 2^52 for double.
    constexpr T integral = T(1) / std::numeric_limits<T>::epsilon();
    // Written as a negated comparison so that NaN, for which any comparison is false, also leaves
    // here. It also guards the cast below, which is defined only while the value fits in int64_t.
    if (!(std::fabs(x) < integral))
        return x;
    // The cast drops the fraction towards zero whatever the rounding mode, so r below lies
    // strictly between -1 and 1 and has the sign of x.
    const int64_t whole = static_cast<int64_t>(x);
    const T t = T(whole);
    const T r = x - t;
    // Parity decides ties alone. 2.5 gives whole 2, r 0.5, even, and stays 2; 3.5 gives whole 3,
    // odd, and goes to 4; -3.5 gives whole -3, odd, and goes to -4. The bit test also holds for
    // negative values in two's complement.
    const bool odd = (whole & 1) != 0;
    T n = t;
    if (r > T(0.5) || (r == T(0.5) && odd))
        n = t + T(1);
    else if (r < T(-0.5) || (r == T(-0.5) && odd))
        n = t - T(1);
    // A nonzero n already has the sign of x, so this changes a zero result at most: whole is an
    // integer and cannot carry the sign of -0.
    return std::copysign(n, x);
}

// Outside the int range (a tie that rounds out of it included) and for NaN,
// INT_MIN, as the rounding conversion gives.
int rounded(float x) { return truncated(nearestEven(x)); }
// For example 2147483647.5 is a tie on an odd integer, so nearestEven gives 2147483648.0, which no
// int holds, and truncated turns that into INT_MIN.
int rounded(double x) { return truncated(nearestEven(x)); }

// Saturating conversion to 16 bits. The limit has to come before convert, since convert answers
// INT_MIN for large positive values too: without it 1e10 would end at -32768 instead of 32767.
template <typename T, typename Convert>
short toShort(T x, Convert convert)
{
    const T limited = std::clamp(x, T(-32768), T(32767)); // NaN passes through
    // For ordinary values this clamp changes nothing, as the limits are integers and converting
    // cannot leave them. It is there for NaN, which convert turns into INT_MIN and this clamp into
    // -32768.
    return static_cast<short>(std::clamp(convert(limited), -32768, 32767));
}

// Linear search shared by the maximum and minimum routines. If no element is better than start (n
// is 0, all are NaN, or all equal start), the result is start with offset 0, so an offset of 0
// alone does not prove that an element was found.
template <typename T, typename Better>
void search(const T* in, long stride, T start, T* value, long* offset, unsigned n, Better better)
{
    T best = start;
    long at = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        const T x = in[long(i) * stride];
        if (better(x, best))
        {
            best = x;
            // The offset counts array elements, not steps: a hit at i = 3 with stride 2 is
            // reported as 6, so in[*offset] is the element found. With a negative stride the
            // offset is negative or zero.
            at = long(i) * stride;
        }
    }
    *value = best;
    *offset = at;
}

// Adds strictly from first to last in the precision of T. Floating-point addition is not
// associative, so another order or a split into partial sums can change the last bits of the
// result.
template <typename T>
T sumOf(const T* in, unsigned n)
{
    T s = 0;
    for (unsigned i = 0; i < n; ++i)
        s += in[i];
    return s;
}

// Starting at minus infinity lets an element of 0 win the first comparison. NaN elements lose each
// comparison and are skipped; with n = 0 or nothing but NaN the result is minus infinity, a value
// no real magnitude has.
template <typename T>
T maxMagnitudeOfT(const T* in, unsigned n)
{
    T best = -std::numeric_limits<T>::infinity();
    for (unsigned i = 0; i < n; ++i)
        if (std::fabs(in[i]) > best)
            best = std::fabs(in[i]);
    return best;
}

// out[i] is the scaled sum of in[1] to in[i]. With in = {5, 1, 2, 3} and scale 2 the result is {0,
// 2, 6, 12}; the 5 has no effect.
template <typename T>
void runningSumT(const T* in, T scale, T* out, unsigned n)
{
    // out[0] is written before the loop, so an empty call has to leave here to touch nothing.
    if (n == 0)
        return;
    out[0] = 0; // in[0] is never read, so in may be out
    T acc = 0;
    for (unsigned i = 1; i < n; ++i)
    {
        acc += scale * in[i];
        out[i] = acc;
    }
}

// Reads in[0] to in[n + window - 2], so in must be longer than out by window - 1. {1, 2, 3, 4}
// with n = 3 and window 2 gives {3, 5, 7}. Each sum is built afresh, at a cost of n times window,
// so no rounding error carries from one output to the next. out may be in, since later windows
// start after the element just written.
template <typename T>
void windowSumT(const T* in, T* out, unsigned n, unsigned window)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T s = 0;
        for (unsigned j = 0; j < window; ++j)
            s += in[i + j];
        out[i] = s;
    }
}

// The filter is applied in the order it is stored. Signal {1, 2, 3}, filter {10, 1} and n = 2 give
// {12, 23}, a correlation. Pointing filter at its last tap with filterStride -1 reverses it and
// gives {21, 32}, a convolution. The signal must cover n + filterLen - 1 strided positions.
template <typename T>
void convolveT(const T* signal, long signalStride, const T* filter, long filterStride, T* out, long outStride,
               unsigned n, unsigned filterLen)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T s = 0;
        // With no taps the outputs are zero and neither signal nor filter is read.
        if (filterLen != 0)
        {
            // Seeding the sum with the first product instead of 0 keeps the sign of zero: 0 + -0
            // would give +0 in the default rounding mode.
            s = signal[long(i) * signalStride] * filter[0];
            for (unsigned j = 1; j < filterLen; ++j)
                s += signal[long(i + j) * signalStride] * filter[long(j) * filterStride];
        }
        out[long(i) * outStride] = s;
    }
}

// Position 2.25 in table {0, 10, 20, 40} gives k = 2, f = 0.25 and 20 + 0.25 * 20 = 25. table[k +
// 1] is read even when f is 0, so the table needs one entry beyond the largest truncated position.
// out may be positions.
template <typename T>
void linearInterpolateT(const T* table, const T* positions, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        const T p = positions[i];
        // Positions below 1, negative ones included, use the first pair: -0.5 extrapolates to
        // table[0] - 0.5 * (table[1] - table[0]). NaN fails the comparison too, so the index stays
        // 0 and the NaN reaches the output through f.
        const long k = p >= T(1) ? long(std::trunc(p)) : 0;
        const T f = p - T(k);
        out[i] = table[k] + f * (table[k + 1] - table[k]);
    }
}

// The periodic form: the divisor is n, not n - 1, so the closing zero is left out. n = 4 gives 0,
// 0.5, 1, 0.5, up to rounding.
template <typename T>
void hannWindowT(T* out, unsigned n)
{
    // The angle in double: i / n stays exact enough for long float windows.
    const double twoPi = 6.283185307179586;
    for (unsigned i = 0; i < n; ++i)
        out[i] = T(0.5 * (1.0 - std::cos(twoPi * double(i) / double(n))));
}

} // namespace

void sine(const double* in, double* out, unsigned n) { unary(in, out, n, [](double x) { return std::sin(x); }); }
void cosine(const double* in, double* out, unsigned n) { unary(in, out, n, [](double x) { return std::cos(x); }); }
void sineCosine(const double* in, double* sines, double* cosines, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // Held in a local because sines may be the same array as in; the cosine must still see the
        // original angle.
        const double x = in[i];
        sines[i] = std::sin(x);
        cosines[i] = std::cos(x);
    }
}

// The cast truncates towards zero, so 2.9 picks source[2] and -0.9 picks source[0]. The indices
// must be finite and land inside source: this is a plain cast, without the INT_MIN result that
// truncated gives for NaN.
void gatherTruncated(const double* source, const double* index, double* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = source[static_cast<long>(index[i])];
}

// ---- Copies, conversions and fills.

template <typename In, typename Out>
static void stridedCopy(const In* in, long inStride, Out* out, long outStride, unsigned n)
{
    // The index products are signed, so a negative stride walks backwards from the pointer given.
    // Elements between the strides of out are left as they were.
    for (unsigned i = 0; i < n; ++i)
        out[long(i) * outStride] = Out(in[long(i) * inStride]);
}

void copy(const float* in, long inStride, float* out, long outStride, unsigned n)
{
    stridedCopy(in, inStride, out, outStride, n);
}
void copy(const double* in, long inStride, double* out, long outStride, unsigned n)
{
    stridedCopy(in, inStride, out, outStride, n);
}
// A float holds integers exactly up to 2^24, so larger values may be rounded: 16777217 becomes
// 16777216 in the default mode. The double overload is exact for all int values.
void convert(const int* in, long inStride, float* out, long outStride, unsigned n)
{
    stridedCopy(in, inStride, out, outStride, n);
}
void convert(const int* in, long inStride, double* out, long outStride, unsigned n)
{
    stridedCopy(in, inStride, out, outStride, n);
}
// Four values at a time in the baseline's packed conversions, which round
// (double to float) exactly as the one-value conversions of the remainder.
void convert(const double* in, float* out, unsigned n)
{
    unsigned i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // One conversion yields two floats in the low half of the register, so two of them are
        // needed to fill the four output lanes. The unaligned loads and stores put no alignment
        // demand on the caller.
        const __m128 low = _mm_cvtpd_ps(_mm_loadu_pd(in + i));
        const __m128 high = _mm_cvtpd_ps(_mm_loadu_pd(in + i + 2));
        _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
    }
    // Handles the last 0 to 3 elements, or the whole array when n is below 4.
    for (; i < n; ++i)
        out[i] = float(in[i]);
}
void convert(const float* in, double* out, unsigned n)
{
    unsigned i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps(in + i);
        _mm_storeu_pd(out + i, _mm_cvtps_pd(x));
        // The conversion widens just the two low lanes, so the upper pair is first moved down.
        _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
    }
    for (; i < n; ++i)
        out[i] = double(in[i]);
}

template <typename T>
static void truncateT(const T* in, long inStride, int* out, long outStride, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[long(i) * outStride] = truncated(in[long(i) * inStride]);
}

void truncate(const float* in, long inStride, int* out, long outStride, unsigned n)
{
    truncateT(in, inStride, out, outStride, n);
}
void truncate(const double* in, long inStride, int* out, long outStride, unsigned n)
{
    truncateT(in, inStride, out, outStride, n);
}
// The lambda is needed because rounded is overloaded and its bare name could not be deduced as a
// template argument. Ties go to even, so 2.5 gives 2 and 3.5 gives 4.
void round(const float* in, int* out, unsigned n) { std::transform(in, in + n, out, [](float x) { return rounded(x); }); }
void round(const double* in, int* out, unsigned n)
{
    std::transform(in, in + n, out, [](double x) { return rounded(x); });
}
// Unlike the int versions, the short versions saturate: 40000 gives 32767 and -40000 gives -32768,
// while NaN gives -32768.
void truncate(const float* in, short* out, unsigned n)
{
    std::transform(in, in + n, out, [](float x) { return toShort(x, [](float v) { return truncated(v); }); });
}
void truncate(const double* in, short* out, unsigned n)
{
    std::transform(in, in + n, out, [](double x) { return toShort(x, [](double v) { return truncated(v); }); });
}
void round(const float* in, short* out, unsigned n)
{
    std::transform(in, in + n, out, [](float x) { return toShort(x, [](float v) { return rounded(v); }); });
}
void round(const double* in, short* out, unsigned n)
{
    std::transform(in, in + n, out, [](double x) { return toShort(x, [](double v) { return rounded(v); }); });
}

void clear(float* out, long stride, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[long(i) * stride] = 0.0f;
}
void clear(double* out, long stride, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[long(i) * stride] = 0.0;
}

void fill(int* out, int value, unsigned n) { std::fill_n(out, n, value); }

void reverse(float* buf, unsigned n) { std::reverse(buf, buf + n); }
void reverse(double* buf, unsigned n) { std::reverse(buf, buf + n); }

// ---- Element-wise arithmetic.

void add(const int* a, const int* b, int* out, unsigned n)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined.
    binary(a, b, out, n, [](int x, int y) { return int(unsigned(x) + unsigned(y)); });
}

// Each array has its own stride, so an interleaved channel can be summed with a contiguous one.
// Working in place is fine when out shares both the start and the stride of an input.
template <typename T>
static void stridedAdd(const T* a, long aStride, const T* b, long bStride, T* out, long outStride, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[long(i) * outStride] = a[long(i) * aStride] + b[long(i) * bStride];
}
void add(const float* a, long aStride, const float* b, long bStride, float* out, long outStride, unsigned n)
{
    stridedAdd(a, aStride, b, bStride, out, outStride, n);
}
void add(const double* a, long aStride, const double* b, long bStride, double* out, long outStride, unsigned n)
{
    stridedAdd(a, aStride, b, bStride, out, outStride, n);
}

// The divisor comes first: divisor 2 and dividend 6 give 3. Swapping the two arrays compiles
// without complaint and yields the reciprocal.
void divide(const float* divisor, const float* dividend, float* out, unsigned n)
{
    binary(divisor, dividend, out, n, [](float d, float x) { return x / d; });
}
void divide(const double* divisor, const double* dividend, double* out, unsigned n)
{
    binary(divisor, dividend, out, n, [](double d, double x) { return x / d; });
}
// Here the dividend comes first, the reverse of the two-array form. Dividing each element, instead
// of multiplying by 1 / divisor, keeps each quotient to a single rounding.
void divide(const float* in, float divisor, float* out, unsigned n)
{
    unary(in, out, n, [divisor](float x) { return x / divisor; });
}
void divide(const double* in, double divisor, double* out, unsigned n)
{
    unary(in, out, n, [divisor](double x) { return x / divisor; });
}

// Negation flips the sign bit, so 0 becomes -0, which 0 - x would not give in the default rounding
// mode.
void negate(const float* in, float* out, unsigned n) { unary(in, out, n, [](float x) { return -x; }); }
void negate(const double* in, double* out, unsigned n) { unary(in, out, n, [](double x) { return -x; }); }
void magnitude(const float* in, float* out, unsigned n) { unary(in, out, n, [](float x) { return std::fabs(x); }); }
void magnitude(const double* in, double* out, unsigned n)
{
    unary(in, out, n, [](double x) { return std::fabs(x); });
}

void addScale(const float* a, const float* b, float scale, float* out, unsigned n)
{
    binary(a, b, out, n, [scale](float x, float y) { return (x + y) * scale; });
}
void addScale(const double* a, const double* b, double scale, double* out, unsigned n)
{
    binary(a, b, out, n, [scale](double x, double y) { return (x + y) * scale; });
}
void scaleAdd(const float* in, float scale, float offset, float* out, unsigned n)
{
    unary(in, out, n, [scale, offset](float x) { return x * scale + offset; });
}
void scaleAdd(const double* in, double scale, double offset, double* out, unsigned n)
{
    unary(in, out, n, [scale, offset](double x) { return x * scale + offset; });
}

template <typename T>
static void multiplySubtractT(const T* a, const T* b, const T* c, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] * b[i] - c[i];
}
void multiplySubtract(const float* a, const float* b, const float* c, float* out, unsigned n)
{
    multiplySubtractT(a, b, c, out, n);
}
void multiplySubtract(const double* a, const double* b, const double* c, double* out, unsigned n)
{
    multiplySubtractT(a, b, c, out, n);
}

// The length of the vector (a[i], b[i]), not the difference of the two: 3 and 4 give 5. The
// squares are formed directly, so float inputs beyond about 1.8e19 give infinity.
void distance(const float* a, const float* b, float* out, unsigned n)
{
    binary(a, b, out, n, [](float x, float y) { return std::sqrt(x * x + y * y); });
}
void distance(const double* a, const double* b, double* out, unsigned n)
{
    binary(a, b, out, n, [](double x, double y) { return std::sqrt(x * x + y * y); });
}

// If either operand is NaN the comparison fails and b is returned: (NaN, 1) gives 1 but (1, NaN)
// gives NaN. The operand order is therefore part of the result; zeros of opposite sign also give
// b.
void maximum(const float* a, const float* b, float* out, unsigned n)
{
    binary(a, b, out, n, [](float x, float y) { return x > y ? x : y; });
}
void maximum(const double* a, const double* b, double* out, unsigned n)
{
    binary(a, b, out, n, [](double x, double y) { return x > y ? x : y; });
}
// Follows the same rule as maximum: on NaN or equal values the second operand is the result.
void minimum(const float* a, const float* b, float* out, unsigned n)
{
    binary(a, b, out, n, [](float x, float y) { return x < y ? x : y; });
}
void minimum(const double* a, const double* b, double* out, unsigned n)
{
    binary(a, b, out, n, [](double x, double y) { return x < y ? x : y; });
}
// Signs are dropped from the result as well as from the comparison: -5 and 3 give 5, not -5.
void maximumMagnitude(const float* a, const float* b, float* out, unsigned n)
{
    binary(a, b, out, n, [](float x, float y) { return std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y); });
}
void maximumMagnitude(const double* a, const double* b, double* out, unsigned n)
{
    binary(a, b, out, n,
           [](double x, double y) { return std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y); });
}

// Compares the value, not its magnitude: with t = 0.5, 0.5 is kept while 0.4 and -3 become 0. NaN
// fails the test and becomes 0 too.
void atLeastOrZero(const float* in, float t, float* out, unsigned n)
{
    unary(in, out, n, [t](float x) { return x >= t ? x : 0.0f; });
}
void atLeastOrZero(const double* in, double t, double* out, unsigned n)
{
    unary(in, out, n, [t](double x) { return x >= t ? x : 0.0; });
}
// An input equal to t gives c; NaN fails the comparison and gives -c.
void signedConstant(const float* in, float t, float c, float* out, unsigned n)
{
    unary(in, out, n, [t, c](float x) { return x >= t ? c : -c; });
}

// ---- Element-wise math.

void atan(const float* in, float* out, unsigned n) { unary(in, out, n, [](float x) { return std::atan(x); }); }
void atan(const double* in, double* out, unsigned n) { unary(in, out, n, [](double x) { return std::atan(x); }); }
void atan2(const float* y, const float* x, float* out, unsigned n)
{
    binary(y, x, out, n, [](float b, float a) { return std::atan2(b, a); });
}
void atan2(const double* y, const double* x, double* out, unsigned n)
{
    binary(y, x, out, n, [](double b, double a) { return std::atan2(b, a); });
}
// Zero gives infinity with the sign of the zero, and values below zero give NaN.
void inverseSqrt(const float* in, float* out, unsigned n)
{
    unary(in, out, n, [](float x) { return 1.0f / std::sqrt(x); });
}
void inverseSqrt(const double* in, double* out, unsigned n)
{
    unary(in, out, n, [](double x) { return 1.0 / std::sqrt(x); });
}
void floor(const float* in, float* out, unsigned n) { unary(in, out, n, [](float x) { return std::floor(x); }); }
void floor(const double* in, double* out, unsigned n) { unary(in, out, n, [](double x) { return std::floor(x); }); }
// The result stays floating point, so unlike round it has no int range to leave: 1e12 comes back
// unchanged.
void nearestInteger(const float* in, float* out, unsigned n)
{
    unary(in, out, n, [](float x) { return nearestEven(x); });
}
void nearestInteger(const double* in, double* out, unsigned n)
{
    unary(in, out, n, [](double x) { return nearestEven(x); });
}
void copySign(const float* magnitude, const float* sign, float* out, unsigned n)
{
    binary(magnitude, sign, out, n, [](float m, float s) { return std::copysign(m, s); });
}
void copySign(const double* magnitude, const double* sign, double* out, unsigned n)
{
    binary(magnitude, sign, out, n, [](double m, double s) { return std::copysign(m, s); });
}
// Truncation makes the fraction keep the sign of the input: -1.25 gives -0.25, where a floor would
// give 0.75. Infinite inputs give NaN, as infinity minus infinity.
void fraction(const float* in, float* out, unsigned n) { unary(in, out, n, [](float x) { return x - std::trunc(x); }); }
void fraction(const double* in, double* out, unsigned n)
{
    unary(in, out, n, [](double x) { return x - std::trunc(x); });
}

// ---- Reductions and searches.

void sum(const float* in, float* out, unsigned n) { *out = sumOf(in, n); }
void sum(const double* in, double* out, unsigned n) { *out = sumOf(in, n); }
// An empty input divides 0 by 0 and gives NaN, whereas sum gives 0.
void mean(const float* in, float* out, unsigned n) { *out = sumOf(in, n) / float(n); }
void mean(const double* in, double* out, unsigned n) { *out = sumOf(in, n) / double(n); }

// {3, 4} gives sqrt(25 / 2), about 3.54. As with mean, n = 0 gives NaN.
template <typename T>
static T rmsOf(const T* in, unsigned n)
{
    T s = 0;
    for (unsigned i = 0; i < n; ++i)
        s += in[i] * in[i];
    return std::sqrt(s / T(n));
}
void rms(const float* in, float* out, unsigned n) { *out = rmsOf(in, n); }
void rms(const double* in, double* out, unsigned n) { *out = rmsOf(in, n); }

template <typename T>
static constexpr T kInf = std::numeric_limits<T>::infinity();
// Strict comparisons: among equal elements search keeps the first, and a NaN element is never
// taken.
static constexpr auto kGreater = [](auto x, auto best) { return x > best; };
static constexpr auto kLess = [](auto x, auto best) { return x < best; };

void maxOf(const float* in, float* out, unsigned n)
{
    // search always writes an offset, so it needs a place to put it; the value is not used here.
    long at;
    search(in, 1, -kInf<float>, out, &at, n, kGreater);
}
void maxOf(const double* in, double* out, unsigned n)
{
    long at;
    search(in, 1, -kInf<double>, out, &at, n, kGreater);
}
// An empty input gives plus infinity, the neutral element of a minimum, so results of separate
// blocks can be combined with another minimum.
void minOf(const float* in, float* out, unsigned n)
{
    long at;
    search(in, 1, kInf<float>, out, &at, n, kLess);
}
void minOf(const double* in, double* out, unsigned n)
{
    long at;
    search(in, 1, kInf<double>, out, &at, n, kLess);
}
void maxMagnitudeOf(const float* in, float* out, unsigned n) { *out = maxMagnitudeOfT(in, n); }
void maxMagnitudeOf(const double* in, double* out, unsigned n) { *out = maxMagnitudeOfT(in, n); }

void maxIndex(const float* in, long stride, float* value, long* offset, unsigned n)
{
    search(in, stride, -kInf<float>, value, offset, n, kGreater);
}
void maxIndex(const double* in, long stride, double* value, long* offset, unsigned n)
{
    search(in, stride, -kInf<double>, value, offset, n, kGreater);
}
void minIndex(const float* in, long stride, float* value, long* offset, unsigned n)
{
    search(in, stride, kInf<float>, value, offset, n, kLess);
}
void minIndex(const double* in, long stride, double* value, long* offset, unsigned n)
{
    search(in, stride, kInf<double>, value, offset, n, kLess);
}

// Has its own loop because search stores the element as it stands, while here the value reported
// is the magnitude: for {1, -7, 7} and stride 1 it gives 7 at offset 1.
template <typename T>
static void maxMagnitudeIndexT(const T* in, long stride, T* value, long* offset, unsigned n)
{
    T best = -kInf<T>;
    long at = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        const T x = std::fabs(in[long(i) * stride]);
        if (x > best)
        {
            best = x;
            at = long(i) * stride;
        }
    }
    *value = best;
    *offset = at;
}
void maxMagnitudeIndex(const float* in, long stride, float* value, long* offset, unsigned n)
{
    maxMagnitudeIndexT(in, stride, value, offset, n);
}
void maxMagnitudeIndex(const double* in, long stride, double* value, long* offset, unsigned n)
{
    maxMagnitudeIndexT(in, stride, value, offset, n);
}

// ---- Complex, running and windowed operations.

void complexMultiply(const TWLSplitComplex<float>& a, const TWLSplitComplex<float>& b,
                     const TWLSplitComplex<float>& out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // All four parts are loaded before anything is stored, so out may be a or b; otherwise the
        // new real part would enter the imaginary one. (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6
        // = 10.
        const float ar = a.re[i], ai = a.im[i], br = b.re[i], bi = b.im[i];
        out.re[i] = ar * br - ai * bi;
        out.im[i] = ar * bi + ai * br;
    }
}

void runningSum(const float* in, float scale, float* out, unsigned n) { runningSumT(in, scale, out, n); }
void runningSum(const double* in, double scale, double* out, unsigned n) { runningSumT(in, scale, out, n); }

void windowSum(const float* in, float* out, unsigned n, unsigned window) { windowSumT(in, out, n, window); }
void windowSum(const double* in, double* out, unsigned n, unsigned window) { windowSumT(in, out, n, window); }

void convolve(const float* signal, long signalStride, const float* filter, long filterStride, float* out,
              long outStride, unsigned n, unsigned filterLen)
{
    convolveT(signal, signalStride, filter, filterStride, out, outStride, n, filterLen);
}
void convolve(const double* signal, long signalStride, const double* filter, long filterStride, double* out,
              long outStride, unsigned n, unsigned filterLen)
{
    convolveT(signal, signalStride, filter, filterStride, out, outStride, n, filterLen);
}

void linearInterpolate(const float* table, const float* positions, float* out, unsigned n)
{
    linearInterpolateT(table, positions, out, n);
}
void linearInterpolate(const double* table, const double* positions, double* out, unsigned n)
{
    linearInterpolateT(table, positions, out, n);
}

// Both overloads compute in double and convert at the end, so the float window is the double one
// rounded to float.
void hannWindow(float* out, unsigned n) { hannWindowT(out, n); }
void hannWindow(double* out, unsigned n) { hannWindowT(out, n); }

} // namespace TWLPlatformVector
