// The FFT wrappers against a naive DFT in long double, their scale
// conventions, round trips, length checks, the smallest lengths and
// construction from many threads at once.

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "vector/TWLFFTSetup.h"
#include "vector/vTWL_FFT.h"

using namespace vTWL_FFT;

namespace
{

using LComplex = std::complex<long double>;

// X[k] = sum x[n] e^(sign 2 pi i k n / N), twiddles from one table.
std::vector<LComplex> naiveDFT(const std::vector<LComplex>& x, int sign)
{
    const size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<LComplex> w(n), out(n);
    // The table needs only n entries because e^(2 pi i m / n) repeats with period n. The angle is
    // computed in long double since pi is, which keeps the reference more exact than the float
    // results under test.
    for (size_t m = 0; m < n; ++m)
        w[m] = LComplex(std::cos(2 * pi * m / n), sign * std::sin(2 * pi * m / n));
    for (size_t k = 0; k < n; ++k)
    {
        LComplex sum = 0;
        // Reducing k * j modulo n picks the table entry: with n = 8, k = 3 and j = 5 the product
        // 15 becomes entry 7. No scale factor is applied, so both signs give the raw sum.
        for (size_t j = 0; j < n; ++j)
            sum += x[j] * w[(k * j) % n];
        out[k] = sum;
    }
    return out;
}

// Values exact in float, so both precisions transform the same signal.
std::vector<float> randomValues(size_t n, unsigned seed)
{
    // The seed fixes the sequence, so a test can rebuild the same signal, and two calls with
    // different seeds give signals that a swapped pointer would not hide behind.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = uniform(generator);
    return v;
}

// n values after `offset` elements (1 puts them off FFTW's 16-byte unit and
// exercises the unaligned plans), then guard values that must stay untouched.
template <typename T>
class Buffer
{
public:
    // -1234.5 is exact in float and in double, so guards can be compared with ==, and it lies far
    // outside the [-1, 1) range of the random inputs.
    static constexpr T kGuard = T(-1234.5);
    // The whole storage starts as guard values. With n = 4 and offset = 1, index 0 is the front
    // guard, 1 to 4 are the data and 5 to 8 the rear guards. A fresh output buffer therefore also
    // holds the guard value until a transform writes it.
    Buffer(size_t n, size_t offset = 0) : count(n), start(offset), storage(n + offset + 4, kGuard) {}
    // Delegating first means the storage exists before the copy starts. Going from float to T
    // loses nothing, so both precisions get equal samples.
    Buffer(const std::vector<float>& values, size_t offset = 0) : Buffer(values.size(), offset)
    {
        std::copy(values.begin(), values.end(), data());
    }
    // The pointer refers to this object's own vector and is valid only while the Buffer lives.
    // With n = 0 it points at the first rear guard, so a single stray write is noticed.
    T* data() { return storage.data() + start; }
    T& operator[](size_t i) { return data()[i]; }
    // With offset 0 there is no front guard, and only the four values behind the data are checked.
    bool guardsIntact() const
    {
        for (size_t i = 0; i < start; ++i)
            if (storage[i] != kGuard)
                return false;
        for (size_t i = start + count; i < storage.size(); ++i)
            if (storage[i] != kGuard)
                return false;
        return true;
    }

private:
    size_t count;
    size_t start;
    std::vector<T> storage;
};

// Largest error allowed in any output value: half an epsilon per stage,
// relative to the root of the spectrum's energy (a radix-2 FFT's error grows
// with log2 N times the signal's norm).
template <typename T>
long double bound(unsigned n, long double spectrumNorm)
{
    // log2(1) is 0, so the max keeps one stage and a nonzero tolerance for N = 1. For N = 1024 the
    // result is 10 stages times half an epsilon, 5 epsilon times the norm. T appears in no
    // parameter, so callers must name it.
    return 0.5L * std::numeric_limits<T>::epsilon() * std::max(1.0L, std::log2((long double)n)) * spectrumNorm;
}

// std::norm returns the squared magnitude, so the sum is the energy and the root has to be taken
// at the end.
long double norm(const std::vector<LComplex>& v)
{
    long double s = 0;
    for (const LComplex& c : v)
        s += std::norm(c);
    return std::sqrt(s);
}

// The fixture carries no state; it exists so that each TYPED_TEST below is instantiated once for
// float and once for double, with the precision as TypeParam.
template <typename T>
class FFT : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FFT, Precisions);

// A real signal has real values in bins 0 and N/2, so N/2 complex slots hold the whole spectrum
// with bin N/2 stored in im[0]. The reference is computed once per length and checked against both
// alignments.
TYPED_TEST(FFT, RealForwardMatchesLongDoubleDFTInPackedFormat)
{
    using T = TypeParam;
    for (unsigned n = 2; n <= 4096; n *= 2)
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        const std::vector<float> x = randomValues(n, n);
        std::vector<LComplex> lx(x.begin(), x.end());
        const std::vector<LComplex> X = naiveDFT(lx, -1);
        const long double tolerance = bound<T>(n, norm(X));

        Fwd_RtoC<T> fft(n);
        // One transform object serves both offsets, so it has to cope with a change of alignment
        // between calls. Offset 1 moves each pointer by one T, 4 bytes for float and 8 for double.
        for (size_t offset : {0, 1})
        {
            Buffer<T> in(x, offset), re(n / 2, offset), im(n / 2, offset);
            fft.execute(in.data(), re.data(), im.data());
            EXPECT_TRUE(re.guardsIntact() && im.guardsIntact());
            EXPECT_NEAR(re[0], X[0].real(), tolerance);
            EXPECT_NEAR(im[0], X[n / 2].real(), tolerance);
            // Bins 0 and N/2 were checked above, so the loop starts at 1. For N = 2 it does not
            // run, because those two bins are the whole spectrum.
            for (unsigned k = 1; k < n / 2; ++k)
            {
                // ASSERT ends the test at the first bad bin instead of reporting up to thousands
                // of them.
                ASSERT_NEAR(re[k], X[k].real(), tolerance) << "bin " << k;
                ASSERT_NEAR(im[k], X[k].imag(), tolerance) << "bin " << k;
            }
        }
    }
}

TYPED_TEST(FFT, ComplexTransformsMatchLongDoubleDFT)
{
    using T = TypeParam;
    // Complex spectra are not packed in halves, so N = 1 is an ordinary case here, with one input
    // and one output bin.
    for (unsigned n = 1; n <= 1024; n *= 2)
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        const std::vector<float> xr = randomValues(n, 2 * n), xi = randomValues(n, 2 * n + 1);
        std::vector<LComplex> lx(n);
        for (unsigned i = 0; i < n; ++i)
            lx[i] = LComplex(xr[i], xi[i]);
        Fwd_CtoC<T> forward(n);
        Inv_CtoC<T> inverse(n);
        struct Row
        {
            int sign;
            std::function<void(const T*, const T*, T*, T*)> run;
        };
        // The rows let one loop check both directions. executeRaw is unscaled, so the inverse too
        // is compared with the plain sum, without 1/N. The lambdas hold references to forward and
        // inverse, which must outlive the rows.
        const Row rows[] = {
            {-1, [&](const T* a, const T* b, T* c, T* d) { forward.executeRaw(a, b, c, d); }},
            {+1, [&](const T* a, const T* b, T* c, T* d) { inverse.executeRaw(a, b, c, d); }},
        };
        for (const Row& row : rows)
        {
            const std::vector<LComplex> X = naiveDFT(lx, row.sign);
            const long double tolerance = bound<T>(n, norm(X));
            for (size_t offset : {0, 1})
            {
                Buffer<T> inRe(xr, offset), inIm(xi, offset), outRe(n, offset), outIm(n, offset);
                row.run(inRe.data(), inIm.data(), outRe.data(), outIm.data());
                EXPECT_TRUE(outRe.guardsIntact() && outIm.guardsIntact());
                for (unsigned k = 0; k < n; ++k)
                {
                    ASSERT_NEAR(outRe[k], X[k].real(), tolerance) << "sign " << row.sign << " bin " << k;
                    ASSERT_NEAR(outIm[k], X[k].imag(), tolerance) << "sign " << row.sign << " bin " << k;
                }
            }
        }
    }
}

// Every method against the same object's executeRaw, bit for bit: the
// conventions are exact multiples of the unscaled result.
TYPED_TEST(FFT, ScaleConventionsFollowTheTable)
{
    using T = TypeParam;
    for (unsigned n : {2u, 16u, 1024u})
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        // n is a power of two, so 1/n is exact (1/1024 is 2^-10) and multiplying by it only shifts
        // the exponent. That is why scaled results can be compared bit for bit instead of within a
        // tolerance.
        const T invN = T(1) / T(n);
        const std::vector<float> a = randomValues(n, 7), b = randomValues(n, 8);
        Fwd_RtoC<T> fr(n);
        Inv_CtoR<T> ir(n);
        Fwd_CtoC<T> fc(n);
        Inv_CtoC<T> ic(n);
        using Run = std::function<void(const T*, const T*, T*, T*)>;
        struct Row
        {
            const char* name;
            unsigned outputs; // values per output array
            bool twoArrays;
            Run raw, method;
            T factor;
        };
        const unsigned h = n / 2;
        // The generic lambdas bring methods with three or four pointers to one signature and drop
        // the unused one. The factors are mirrored: forward transforms have 1 for execute and 1/N
        // for executeTrue, inverse transforms the reverse, so either pair multiplies out to 1/N.
        const Row rows[] = {
            {"Fwd_RtoC::execute", h, true, [&](auto x, auto, auto r, auto i) { fr.executeRaw(x, r, i); },
             [&](auto x, auto, auto r, auto i) { fr.execute(x, r, i); }, T(1)},
            {"Fwd_RtoC::executeTrue", h, true, [&](auto x, auto, auto r, auto i) { fr.executeRaw(x, r, i); },
             [&](auto x, auto, auto r, auto i) { fr.executeTrue(x, r, i); }, invN},
            {"Inv_CtoR::execute", n, false, [&](auto r, auto i, auto o, auto) { ir.executeRaw(r, i, o); },
             [&](auto r, auto i, auto o, auto) { ir.execute(r, i, o); }, invN},
            {"Inv_CtoR::executeTrue", n, false, [&](auto r, auto i, auto o, auto) { ir.executeRaw(r, i, o); },
             [&](auto r, auto i, auto o, auto) { ir.executeTrue(r, i, o); }, T(1)},
            {"Fwd_CtoC::execute", n, true, [&](auto a, auto b, auto c, auto d) { fc.executeRaw(a, b, c, d); },
             [&](auto a, auto b, auto c, auto d) { fc.execute(a, b, c, d); }, T(1)},
            {"Fwd_CtoC::executeTrue", n, true, [&](auto a, auto b, auto c, auto d) { fc.executeRaw(a, b, c, d); },
             [&](auto a, auto b, auto c, auto d) { fc.executeTrue(a, b, c, d); }, invN},
            {"Inv_CtoC::execute", n, true, [&](auto a, auto b, auto c, auto d) { ic.executeRaw(a, b, c, d); },
             [&](auto a, auto b, auto c, auto d) { ic.execute(a, b, c, d); }, invN},
            {"Inv_CtoC::executeTrue", n, true, [&](auto a, auto b, auto c, auto d) { ic.executeRaw(a, b, c, d); },
             [&](auto a, auto b, auto c, auto d) { ic.executeTrue(a, b, c, d); }, T(1)},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            // The inputs are rebuilt for each row so that no row depends on what an earlier one
            // did to them. Within a row, raw and method read the same buffers, so raw has to leave
            // them unchanged for the results to match.
            Buffer<T> x(a), y(b);
            std::vector<T> raw0(n), raw1(n), got0(n), got1(n);
            row.raw(x.data(), y.data(), raw0.data(), raw1.data());
            row.method(x.data(), y.data(), got0.data(), got1.data());
            // The factor is applied to the raw result here, outside the library, so the method's
            // own scaling is checked against an independent product. For one-array rows raw1 stays
            // zero and is not compared.
            for (unsigned i = 0; i < row.outputs; ++i)
            {
                raw0[i] *= row.factor;
                raw1[i] *= row.factor;
            }
            EXPECT_TRUE(arraysMatch(raw0.data(), got0.data(), row.outputs));
            if (row.twoArrays)
            {
                EXPECT_TRUE(arraysMatch(raw1.data(), got1.data(), row.outputs));
            }
        }

        EXPECT_EQ(fr.getScale(Scaling::Execute), T(1));
        EXPECT_EQ(fr.getScale(Scaling::ExecuteTrue), invN);
        EXPECT_EQ(fc.getScale(Scaling::Execute), T(1));
        // The out-of-range value 7 is expected to give the same factor as ExecuteTrue, as is -1
        // for the inverse below. A change to getScale must keep that outcome for values other than
        // Execute.
        EXPECT_EQ(fc.getScale(static_cast<Scaling>(7)), invN);
        EXPECT_EQ(ir.getScale(Scaling::Execute), invN);
        EXPECT_EQ(ir.getScale(Scaling::ExecuteTrue), T(1));
        EXPECT_EQ(ic.getScale(Scaling::Execute), invN);
        EXPECT_EQ(ic.getScale(static_cast<Scaling>(-1)), T(1));
    }
}

TYPED_TEST(FFT, SimpleSignalsGiveTheirKnownSpectra)
{
    using T = TypeParam;
    Fwd_RtoC<T> fr(8);
    T re[4], im[4];
    // Eight ones add up to 8 in bin 0 and cancel in the others. executeTrue divides by 8, which
    // makes re[0] the mean of the signal, 1.
    const T ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    fr.execute(ones, re, im);
    EXPECT_EQ(std::vector<T>(re, re + 4), (std::vector<T>{8, 0, 0, 0}));
    EXPECT_EQ(std::vector<T>(im, im + 4), (std::vector<T>{0, 0, 0, 0}));
    fr.executeTrue(ones, re, im);
    EXPECT_EQ(re[0], T(1));

    // The sign flips at each sample, the highest frequency that 8 samples can hold, so the energy
    // falls in bin 4 with the sum 8. The bins between are allowed a small rounding error.
    const T alternating[8] = {1, -1, 1, -1, 1, -1, 1, -1};
    fr.execute(alternating, re, im);
    EXPECT_EQ(re[0], T(0));
    EXPECT_EQ(im[0], T(8)); // the Nyquist bin rides in im[0]
    for (int k = 1; k < 4; ++k)
        EXPECT_TRUE(std::abs(re[k]) < 1e-6 && std::abs(im[k]) < 1e-6) << k;

    const unsigned n = 16;
    std::vector<T> impulse(n, T(0)), zeros(n, T(0)), outRe(n), outIm(n), backRe(n), backIm(n);
    // An impulse at index 0 meets only the twiddle e^0, so each bin is exactly 1. Going back,
    // sample 0 is 16 / 16 = 1 and the others cancel. These vector comparisons are by value, so -0
    // counts as 0.
    impulse[0] = 1;
    Fwd_CtoC<T>(n).execute(impulse.data(), zeros.data(), outRe.data(), outIm.data());
    EXPECT_EQ(outRe, std::vector<T>(n, T(1)));
    EXPECT_EQ(outIm, std::vector<T>(n, T(0)));
    Inv_CtoC<T>(n).execute(outRe.data(), outIm.data(), backRe.data(), backIm.data());
    EXPECT_EQ(backRe, impulse);
    EXPECT_EQ(backIm, zeros);
}

TYPED_TEST(FFT, RoundTripsGiveTheSignalBack)
{
    using T = TypeParam;
    for (unsigned n : {2u, 8u, 64u, 1024u, 4096u})
    {
        SCOPED_TRACE("N = " + std::to_string(n));
        const std::vector<float> x = randomValues(n, 3 * n), y = randomValues(n, 3 * n + 1);
        // This is 8 epsilon per stage, for example 80 epsilon at N = 1024, and it suits samples no
        // larger than 1. expectClose multiplies it by the scale, so results N times larger get N
        // times the room.
        const T tolerance = 4 * std::numeric_limits<T>::epsilon() * std::log2(T(n)) * T(2);
        // ASSERT_NEAR returns from the lambda only, so a failed comparison stops at its first bad
        // sample while the checks after it still run.
        auto expectClose = [&](const std::vector<float>& want, T* got, T scale, const char* what) {
            for (unsigned i = 0; i < n; ++i)
                ASSERT_NEAR(got[i], scale * want[i], scale * tolerance) << what << " sample " << i;
        };
        Fwd_RtoC<T> fr(n);
        Inv_CtoR<T> ir(n);
        for (size_t offset : {0, 1})
        {
            Buffer<T> in(x, offset), re(n / 2, offset), im(n / 2, offset), out(n, offset);
            // Forward and inverse must use the same convention: execute puts 1/N in the inverse,
            // executeTrue in the forward transform. Mixing them would return the signal times 1/N
            // or times N.
            fr.execute(in.data(), re.data(), im.data());
            ir.execute(re.data(), im.data(), out.data());
            expectClose(x, out.data(), 1, "execute");
            fr.executeTrue(in.data(), re.data(), im.data());
            ir.executeTrue(re.data(), im.data(), out.data());
            expectClose(x, out.data(), 1, "executeTrue");
            EXPECT_TRUE(out.guardsIntact());
        }

        // The free functions on caller-owned states: N times the signal.
        RealData<T> forwardState(n), inverseState(n);
        std::vector<T> in(x.begin(), x.end()), re(n / 2), im(n / 2), out(n), packed(n);
        Fwd_RtoC_execute(&forwardState, in.data(), re.data(), im.data());
        Inv_CtoR_execute(&inverseState, re.data(), im.data(), out.data());
        expectClose(x, out.data(), T(n), "free functions");
        // re and im are used again here and copied below, so the free inverse above must not have
        // altered its input spectrum.
        ir.executeRaw(re.data(), im.data(), out.data());
        expectClose(x, out.data(), T(n), "executeRaw");

        // One array holding the real parts, then the imaginary parts.
        std::copy(re.begin(), re.end(), packed.begin());
        std::copy(im.begin(), im.end(), packed.begin() + n / 2);
        // The two-pointer form finds the imaginary parts n / 2 values after the real ones, so
        // packed is exactly n long. The spectrum is unscaled and execute applies 1/N, hence scale
        // 1. Input and output are the same array.
        ir.execute(packed.data(), packed.data()); // in place
        expectClose(x, packed.data(), 1, "single array");

        Fwd_CtoC<T> fc(n);
        Inv_CtoC<T> ic(n);
        std::vector<T> a(x.begin(), x.end()), b(y.begin(), y.end());
        fc.execute(a.data(), b.data(), a.data(), b.data()); // in place
        ic.execute(a.data(), b.data(), a.data(), b.data());
        expectClose(x, a.data(), 1, "complex execute re");
        expectClose(y, b.data(), 1, "complex execute im");
        // This pair starts from the output of the round trip before it, so the comparison covers
        // the rounding of two trips within the same tolerance.
        fc.executeTrue(a.data(), b.data(), a.data(), b.data());
        ic.executeTrue(a.data(), b.data(), a.data(), b.data());
        expectClose(x, a.data(), 1, "complex executeTrue re");
        expectClose(y, b.data(), 1, "complex executeTrue im");
    }
}

TYPED_TEST(FFT, WorkBufferFormHoldsTwiceThePackedSpectrum)
{
    using T = TypeParam;
    for (unsigned n : {2u, 8u, 512u})
    {
        const std::vector<float> x = randomValues(n, 11);
        const std::vector<T> in(x.begin(), x.end());
        Fwd_RtoC<T> fft(n);
        std::vector<T> re(n / 2), im(n / 2);
        fft.execute(in.data(), re.data(), im.data());
        // The one-pointer form leaves its result in the object's workBuffer, reached through
        // getData(), instead of caller arrays. Doubling the three-pointer result is exact, so the
        // two forms can be compared bit for bit.
        fft.execute(in.data());
        for (unsigned k = 0; k < n / 2; ++k)
        {
            re[k] *= 2;
            im[k] *= 2;
        }
        EXPECT_TRUE(arraysMatch(re.data(), fft.getData().workBuffer.re, n / 2)) << n;
        EXPECT_TRUE(arraysMatch(im.data(), fft.getData().workBuffer.im, n / 2)) << n;
    }
}

TYPED_TEST(FFT, LengthsOneAndTwo)
{
    using T = TypeParam;
    // N = 2: re[0] = DC, im[0] = Nyquist.
    Fwd_RtoC<T> f2(2);
    Inv_CtoR<T> i2(2);
    // The sum is 3 + 1 = 4 and the difference 3 - 1 = 2. The inverse gives (4 + 2) / 2 = 3 and (4
    // - 2) / 2 = 1, all exact in both precisions.
    const T pair[2] = {3, 1};
    T re = 0, im = 0, out[2] = {0, 0};
    f2.execute(pair, &re, &im);
    EXPECT_EQ(re, T(4));
    EXPECT_EQ(im, T(2));
    i2.execute(&re, &im, out);
    EXPECT_EQ(out[0], T(3));
    EXPECT_EQ(out[1], T(1));

    // N = 1: the packed spectrum holds no value, so the forward transform
    // writes nothing and the inverse of the empty spectrum is silence; the
    // work-buffer form keeps 2 x DC.
    Fwd_RtoC<T> f1(1);
    Inv_CtoR<T> i1(1);
    Buffer<T> none(0), none2(0), one(1);
    const T x = T(5);
    f1.execute(&x, none.data(), none2.data());
    EXPECT_TRUE(none.guardsIntact() && none2.guardsIntact());
    f1.execute(&x);
    EXPECT_EQ(f1.getData().workBuffer.re[0], T(10));
    EXPECT_EQ(f1.getData().workBuffer.im[0], T(0));
    // one starts out holding the guard value, so reading 0 proves that the inverse wrote the
    // sample instead of skipping it.
    i1.execute(none.data(), none2.data(), one.data());
    EXPECT_EQ(one[0], T(0));
    EXPECT_TRUE(one.guardsIntact());

    // Complex N = 1 is the identity.
    T r = 2, i = -3, outR = 0, outI = 0;
    Fwd_CtoC<T>(1).executeTrue(&r, &i, &outR, &outI);
    EXPECT_EQ(outR, T(2));
    EXPECT_EQ(outI, T(-3));
    Inv_CtoC<T>(1).execute(&r, &i, &outR, &outI);
    EXPECT_EQ(outR, T(2));
    EXPECT_EQ(outI, T(-3));
}

TYPED_TEST(FFT, StateHoldsLengthBuffersAndAReplaceableSetup)
{
    using T = TypeParam;
    RealData<T> real(1024);
    EXPECT_EQ(real.log2N, 10u);
    EXPECT_EQ(real.length, 1024u);
    // The real state owns a zeroed buffer of one value per sample, while the complex state below
    // leaves the same member empty.
    ASSERT_EQ(real.realBuffer.size(), 1024u);
    for (T v : real.realBuffer)
        ASSERT_EQ(v, T(0));
    ASSERT_NE(real.setup, nullptr);
    EXPECT_EQ(real.setup->getLength(), 1024u);
    ComplexData<T> complex(8);
    EXPECT_EQ(complex.log2N, 3u);
    EXPECT_TRUE(complex.realBuffer.empty());

    // A new setup (one size up, as a caller sharing it with a longer transform
    // would ask) leaves every result unchanged.
    const unsigned n = 256;
    const std::vector<float> x = randomValues(n, 5);
    const std::vector<T> in(x.begin(), x.end());
    Fwd_RtoC<T> fr(n);
    Inv_CtoR<T> ir(n);
    Fwd_CtoC<T> fc(n);
    std::vector<T> re(n / 2), im(n / 2), out(n), cre(n), cim(n);
    // The order matters: ir reads the re and im that fr has just written. The five outputs are
    // joined into one vector of 4n = 1024 values, so a single comparison covers all three engines.
    auto runAll = [&] {
        std::vector<T> all;
        fr.execute(in.data(), re.data(), im.data());
        ir.execute(re.data(), im.data(), out.data());
        fc.execute(in.data(), in.data(), cre.data(), cim.data());
        for (auto* v : {&re, &im, &out, &cre, &cim})
            all.insert(all.end(), v->begin(), v->end());
        return all;
    };
    const std::vector<T> before = runAll();
    // init takes the log2 of the length, not the length: 8 + 1 = 9 asks for a setup of 512 while
    // the engine goes on transforming 256 samples.
    fr.getData().init(fr.getData().log2N + 1);
    ir.getData().init(ir.getData().log2N + 1);
    fc.getData().init(fc.getData().log2N + 1);
    const std::vector<T> after = runAll();
    EXPECT_TRUE(arraysMatch(before.data(), after.data(), unsigned(before.size())));
}

TEST(FFTLength, NotAPowerOfTwoThrowsWithTheExactMessage)
{
    // Both state types and all four engines are built directly, so each one must reject a bad
    // length in its own constructor.
    const std::function<void(unsigned)> constructors[] = {
        [](unsigned n) { RealData<float> d(n); },       [](unsigned n) { ComplexData<double> d(n); },
        [](unsigned n) { Fwd_RtoC<float> f(n); },       [](unsigned n) { Inv_CtoR<double> f(n); },
        [](unsigned n) { Fwd_CtoC<float> f(n); },       [](unsigned n) { Inv_CtoC<double> f(n); },
    };
    // Zero is listed because the usual n & (n - 1) test yields 0 for it, just as for a power of
    // two. The others include the neighbours of 1024 and values at the top of the 32-bit range.
    for (unsigned n : {0u, 3u, 6u, 1000u, 1023u, 1025u, 0x80000001u, 0xFFFFFFFFu})
        for (const auto& construct : constructors)
        {
            try
            {
                construct(n);
                ADD_FAILURE() << "length " << n << " was accepted";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "vTWL_FFT: FFT length is not a power of two") << n;
            }
        }
}

// Engines are built and torn down on several threads at once: every thread
// makes and destroys transforms of many lengths and checks their results
// against ones computed beforehand on this thread (same plans, same bits).
TEST(FFTThreads, ConstructionAndDestructionFromEightThreads)
{
    const std::vector<unsigned> lengths = {2, 16, 64, 256, 1024, 4096};
    std::vector<std::vector<float>> inputs, expectedF;
    std::vector<std::vector<double>> expectedD;
    for (unsigned n : lengths)
    {
        inputs.push_back(randomValues(n, n + 99));
        std::vector<float> rf(n / 2), imf(n / 2), of(n);
        // inputs.back() is the signal pushed just above, so the double run transforms the same
        // samples as the float run.
        std::vector<double> in(inputs.back().begin(), inputs.back().end()), rd(n / 2), imd(n / 2), od(n);
        Fwd_RtoC<float>(n).execute(inputs.back().data(), rf.data(), imf.data());
        Inv_CtoR<float>(n).execute(rf.data(), imf.data(), of.data());
        Fwd_RtoC<double>(n).execute(in.data(), rd.data(), imd.data());
        Inv_CtoR<double>(n).execute(rd.data(), imd.data(), od.data());
        expectedF.push_back(of);
        expectedD.push_back(od);
    }

    // Each thread adds only to its own element, so the counters need no lock. The main thread
    // reads them after the joins.
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it. The rest is captured by reference and
    // stays valid because the threads are joined before the test returns; inputs and expected
    // values are only read meanwhile.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < lengths.size(); ++i)
                {
                    // The rotation makes neighbouring threads start on different lengths: thread 0
                    // begins round 0 with 2, thread 1 with 16. With eight threads and six lengths,
                    // threads 6 and 7 start on the same lengths as 0 and 1, so equal sizes are
                    // built concurrently too.
                    const size_t which = (i + t + round) % lengths.size();
                    const unsigned n = lengths[which];
                    const std::vector<float>& x = inputs[which];
                    std::vector<float> rf(n / 2), imf(n / 2), of(n);
                    std::vector<double> in(x.begin(), x.end()), rd(n / 2), imd(n / 2), od(n);
                    {
                        // The inner scope destroys all five engines before the comparison, so each
                        // step covers construction, use and destruction while other threads do the
                        // same.
                        Fwd_RtoC<float> ff(n);
                        Inv_CtoR<float> fi(n);
                        Fwd_RtoC<double> df(n);
                        Inv_CtoR<double> di(n);
                        Fwd_CtoC<double> dc(n); // complex plans in the same mix
                        ff.execute(x.data(), rf.data(), imf.data());
                        fi.execute(rf.data(), imf.data(), of.data());
                        df.execute(in.data(), rd.data(), imd.data());
                        di.execute(rd.data(), imd.data(), od.data());
                    }
                    // A mismatch adds 1 for the whole vector, however many samples differ. The
                    // comparison is exact, so a plan that rounds differently from the one used for
                    // the expected values would count as a failure.
                    failures[t] += of != expectedF[which];
                    failures[t] += od != expectedD[which];
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace
