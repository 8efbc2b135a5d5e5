#include "vector/TWLPlatformVector.h"

#include <cmath>

namespace TWLPlatformVector
{
namespace
{
template <typename T>
void rampT(T start, T increment, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = start + T(i) * increment;
}

template <typename T>
void clipT(const T* in, T lo, T hi, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        const T x = in[i];
        out[i] = x < lo ? lo : (x > hi ? hi : x);
    }
}

template <typename T>
void atLeastT(const T* in, T t, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = in[i] >= t ? in[i] : t;
}

template <typename T>
void atMostT(const T* in, T t, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = in[i] <= t ? in[i] : t;
}

template <typename T>
void interpolateT(const T* a, const T* b, T s, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] + s * (b[i] - a[i]);
}

template <typename T, typename F>
void mapT(const T* in, T* out, unsigned n, F f)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = f(in[i]);
}
} // namespace

void ramp(float start, float increment, float* out, unsigned n) { rampT(start, increment, out, n); }
void ramp(double start, double increment, double* out, unsigned n) { rampT(start, increment, out, n); }

void clip(const float* in, float lo, float hi, float* out, unsigned n) { clipT(in, lo, hi, out, n); }
void clip(const double* in, double lo, double hi, double* out, unsigned n) { clipT(in, lo, hi, out, n); }

void atLeast(const float* in, float t, float* out, unsigned n) { atLeastT(in, t, out, n); }
void atLeast(const double* in, double t, double* out, unsigned n) { atLeastT(in, t, out, n); }

void atMost(const float* in, float t, float* out, unsigned n) { atMostT(in, t, out, n); }
void atMost(const double* in, double t, double* out, unsigned n) { atMostT(in, t, out, n); }

void interpolate(const float* a, const float* b, float s, float* out, unsigned n) { interpolateT(a, b, s, out, n); }
void interpolate(const double* a, const double* b, double s, double* out, unsigned n)
{
    interpolateT(a, b, s, out, n);
}

void gatherTruncated(const float* source, const float* index, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = source[static_cast<long>(index[i])];
}

void exp(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::exp(x); }); }
void exp(const double* in, double* out, unsigned n) { mapT(in, out, n, [](double x) { return std::exp(x); }); }

void log(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::log(x); }); }
void log(const double* in, double* out, unsigned n) { mapT(in, out, n, [](double x) { return std::log(x); }); }

void sqrt(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::sqrt(x); }); }
void sqrt(const double* in, double* out, unsigned n) { mapT(in, out, n, [](double x) { return std::sqrt(x); }); }

void power(const float* base, const float* exponent, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = std::pow(base[i], exponent[i]);
}
void power(const double* base, const double* exponent, double* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = std::pow(base[i], exponent[i]);
}

void sine(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::sin(x); }); }
void cosine(const float* in, float* out, unsigned n) { mapT(in, out, n, [](float x) { return std::cos(x); }); }

void sineCosine(const float* in, float* sines, float* cosines, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        const float x = in[i];
        sines[i] = std::sin(x);
        cosines[i] = std::cos(x);
    }
}

} // namespace TWLPlatformVector
