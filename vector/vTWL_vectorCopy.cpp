// Library utilities, copies, conversions, clears and fills of the vector API.

#include <algorithm>
#include <cstring>

#include <emmintrin.h> // _mm_pause, part of the x86-64 baseline

#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_vector.h"

namespace PV = TWLPlatformVector;

namespace
{

// memcpy, memmove and memset need valid pointers even for zero bytes, and the
// API lets n = 0 come with null arrays.
template <typename X>
void bitCopy(const X* in, X* out, unsigned int n)
{
    // sizeof makes the product a size_t, so with a 64-bit size_t a large n does not wrap at 32
    // bits. As with any memcpy, the two ranges must not overlap; vTWL_vMove is the choice for
    // that.
    if (n != 0)
        std::memcpy(out, in, sizeof(X) * n);
}

// Zero bytes are the value 0 for the integer types and +0.0 for IEEE float and double, so one
// memset serves all the contiguous clears below.
template <typename X>
void bitClear(X* out, unsigned int n)
{
    if (n != 0)
        std::memset(out, 0, sizeof(X) * n);
}

// Differs from bitCopy in that memmove allows the ranges to overlap, for example when a buffer is
// shifted by a few elements within itself.
template <typename T>
void bitMove(const T* in, T* out, unsigned int n)
{
    if (n != 0)
        std::memmove(out, in, sizeof(T) * n);
}

// Mode 0 drops the fraction, so 2.7 becomes 2 and -2.7 becomes -2. Any other mode value rounds.
// The truncating call exists in strided form, hence the two unit strides.
template <typename T>
void toInt(const T* in, int* out, unsigned int n, vTWL_RoundingMode mode)
{
    if (mode == 0)
        PV::truncate(in, 1, out, 1, n);
    else
        PV::round(in, out, n);
}

// Same choice by mode as toInt, but the truncating call for short takes contiguous arrays and no
// strides.
template <typename T>
void toShort(const T* in, short* out, unsigned int n, vTWL_RoundingMode mode)
{
    if (mode == 0)
        PV::truncate(in, out, n);
    else
        PV::round(in, out, n);
}

// A lane count of 0 counts as 1; never fewer than the widest variant's lanes.
uint32_t atLeastLanes(uint32_t lanes, uint32_t floor) { return std::max({lanes, 1u, floor}); }

} // namespace

// tag only selects the float or double overload in the kernel. The floors are 16 floats and 8
// doubles, both 64 bytes, so a kernel that reports 4 float lanes still yields 16. Use the result
// to size or pad buffers, not to learn the active lane count.
uint32_t vTWL_getNumParallel(const float* tag) { return atLeastLanes(vTWL_simd->getNumParallel(tag), 16); }
uint32_t vTWL_getNumParallel(const double* tag) { return atLeastLanes(vTWL_simd->getNumParallel(tag), 8); }

// Masks the low address bits, which works only if the alignment is a power of two. With 32 the
// mask is 31: address 64 leaves 0 and passes, address 72 leaves 8 and fails. A null pointer counts
// as aligned.
bool vTWL_isAligned(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & (uintptr_t(vTWL_simd->getAlignment()) - 1)) == 0;
}

void vTWL_setDAZFTZ(bool on) { vTWL_simd->setDAZFTZ(on); }
// A processor hint for spin-wait loops. It does not give up the thread's time slice.
void vTWL_pause() { _mm_pause(); }

void vTWL_vCopy(const float* in, float* out, unsigned int n) { bitCopy(in, out, n); }
void vTWL_vCopy(const double* in, double* out, unsigned int n) { bitCopy(in, out, n); }
void vTWL_vCopy(const int* in, int* out, unsigned int n) { bitCopy(in, out, n); }
void vTWL_vCopy(const unsigned int* in, unsigned int* out, unsigned int n) { bitCopy(in, out, n); }
void vTWL_vCopy(const unsigned long* in, unsigned long* out, unsigned int n) { bitCopy(in, out, n); }
void vTWL_vCopy(const short* in, short* out, unsigned int n) { bitCopy(in, out, n); }
void vTWL_vCopy(const char* in, char* out, unsigned int n) { bitCopy(in, out, n); }
void vTWL_vCopy(const bool* in, bool* out, unsigned int n) { bitCopy(in, out, n); }

// The strides are unsigned and widened to long for the platform, so these overloads step forward
// through memory, unlike the int-stride conversions below.
void vTWL_vCopy(const float* in, unsigned int inStride, float* out, unsigned int outStride, unsigned int n)
{
    PV::copy(in, long(inStride), out, long(outStride), n);
}
void vTWL_vCopy(const double* in, unsigned int inStride, double* out, unsigned int outStride, unsigned int n)
{
    PV::copy(in, long(inStride), out, long(outStride), n);
}

// A float holds integers exactly only up to 2^24, so 16777217 arrives as 16777216. The double
// overload represents every 32-bit int exactly.
void vTWL_vCopy(const int* in, float* out, unsigned int n) { PV::convert(in, 1, out, 1, n); }
void vTWL_vCopy(const int* in, double* out, unsigned int n) { PV::convert(in, 1, out, 1, n); }
void vTWL_vCopy(const int* in, int inStride, float* out, int outStride, unsigned int n)
{
    PV::convert(in, inStride, out, outStride, n);
}
void vTWL_vCopy(const int* in, int inStride, double* out, int outStride, unsigned int n)
{
    PV::convert(in, inStride, out, outStride, n);
}

// copy_n converts element by element on assignment, and every 16-bit value fits a float exactly.
// memcpy would be wrong here because the element sizes differ.
void vTWL_vCopy(const short* in, float* out, unsigned int n) { std::copy_n(in, n, out); }
void vTWL_vCopy(const short* in, double* out, unsigned int n) { std::copy_n(in, n, out); }

void vTWL_vCopy(const float* in, int* out, unsigned int n, vTWL_RoundingMode mode) { toInt(in, out, n, mode); }
void vTWL_vCopy(const double* in, int* out, unsigned int n, vTWL_RoundingMode mode) { toInt(in, out, n, mode); }
void vTWL_vCopy(const float* in, short* out, unsigned int n, vTWL_RoundingMode mode) { toShort(in, out, n, mode); }
void vTWL_vCopy(const double* in, short* out, unsigned int n, vTWL_RoundingMode mode) { toShort(in, out, n, mode); }

// There is no rounding mode in the strided form: it truncates, like mode 0 of the contiguous
// overloads.
void vTWL_vCopy(const float* in, int inStride, int* out, int outStride, unsigned int n)
{
    PV::truncate(in, inStride, out, outStride, n);
}
void vTWL_vCopy(const double* in, int inStride, int* out, int outStride, unsigned int n)
{
    PV::truncate(in, inStride, out, outStride, n);
}

void vTWL_vCopy(const double* in, float* out, unsigned int n) { PV::convert(in, out, n); }
void vTWL_vCopy(const float* in, double* out, unsigned int n) { PV::convert(in, out, n); }

void vTWL_vMove(const float* in, float* out, unsigned int n) { bitMove(in, out, n); }
void vTWL_vMove(const double* in, double* out, unsigned int n) { bitMove(in, out, n); }

void vTWL_vClr(float* out, unsigned int n) { bitClear(out, n); }
void vTWL_vClr(double* out, unsigned int n) { bitClear(out, n); }
void vTWL_vClr(int* out, unsigned int n) { bitClear(out, n); }
void vTWL_vClr(unsigned int* out, unsigned int n) { bitClear(out, n); }
void vTWL_vClr(short* out, unsigned int n) { bitClear(out, n); }
void vTWL_vClr(char* out, unsigned int n) { bitClear(out, n); }
// Elements between the strides keep their values, so stride 2 with n = 3 clears indices 0, 2 and
// 4. That is why memset cannot be used here.
void vTWL_vClr(float* out, int stride, unsigned int n) { PV::clear(out, stride, n); }
void vTWL_vClr(double* out, int stride, unsigned int n) { PV::clear(out, stride, n); }

void vTWL_vFill(float* out, float value, unsigned int n) { vTWL_simd->vFill(out, value, n); }
void vTWL_vFill(double* out, double value, unsigned int n) { vTWL_simd->vFill(out, value, n); }
void vTWL_vFill(int* out, int value, unsigned int n) { PV::fill(out, value, n); }
void vTWL_vFill(unsigned int* out, unsigned int value, unsigned int n) { std::fill_n(out, n, value); }
void vTWL_vFill(short* out, short value, unsigned int n) { std::fill_n(out, n, value); }
// memset can serve a non-zero value here because a char is a single byte; the wider types need a
// real fill. The guard lets n = 0 come with a null pointer.
void vTWL_vFill(char* out, char value, unsigned int n)
{
    if (n != 0)
        std::memset(out, value, n);
}

void vTWL_vSwap(float* a, float* b, unsigned int n) { vTWL_simd->vSwap(a, b, n); }
void vTWL_vSwap(double* a, double* b, unsigned int n) { vTWL_simd->vSwap(a, b, n); }
// Works in place, so the original order is lost; there is no separate output array.
void vTWL_vReverse(float* buf, unsigned int n) { PV::reverse(buf, n); }
void vTWL_vReverse(double* buf, unsigned int n) { PV::reverse(buf, n); }
