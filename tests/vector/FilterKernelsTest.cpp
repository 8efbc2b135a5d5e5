// The biquad cascade kernel and the FIR kernels (vConv, vDownsample,
// vDownsample2) of every variant the CPU runs, bit for bit against scalar
// references of their rules. Elements around every array the kernels are given
// hold NaN: a read outside the array turns an output into NaN, and a write
// outside it is caught by comparing them afterwards.

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/VariantsUnderTest.h"

namespace
{

// Fused rounds once, after the exact product and sum; unfused rounds the product and then the sum.
// The two can differ in the last bit, so the references take the variant's own fma flag rather
// than one fixed rule.
template <typename T>
T mulAdd(T a, T b, T c, bool fused)
{
    return fused ? std::fma(a, b, c) : a * b + c;
}

// The generator is seeded by the caller, so the same seed and count give the same values on each
// run and a failing size can be repeated. A count of 0 gives an empty vector.
template <typename T>
std::vector<T> randomValues(size_t count, uint32_t seed, T lo = T(-1), T hi = T(1))
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> uniform(lo, hi);
    std::vector<T> v(count);
    for (auto& x : v)
        x = uniform(rng);
    return v;
}

// An array of `count` elements with NaN-filled margins on both sides, for
// strides that may run backwards.
template <typename T>
struct Poisoned
{
    static constexpr size_t kMargin = 64;
    // alignOffset moves the first element further into the storage by that many elements. Only the
    // leading margin grows; the trailing one stays at kMargin. With 5 values and offset 1 the
    // storage holds 134 elements and the array occupies indices 65 to 69.
    Poisoned(const std::vector<T>& values, size_t alignOffset = 0)
        : storage(values.size() + 2 * kMargin + alignOffset, std::numeric_limits<T>::quiet_NaN()),
          first(kMargin + alignOffset)
    {
        std::copy(values.begin(), values.end(), storage.begin() + first);
    }
    T* begin() { return storage.data() + first; }
    // Every element outside the first `count` is still NaN.
    bool marginsIntact(size_t count) const
    {
        for (size_t i = 0; i < storage.size(); ++i)
            if ((i < first || i >= first + count) && !std::isnan(storage[i]))
                return false;
        return true;
    }
    std::vector<T> storage;
    size_t first;
};

// ---- biquad cascade ----

template <typename T>
void biquadReference(T* buffer, unsigned n, const T* c, T* d, unsigned stages, bool fused)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T x = buffer[i];
        for (unsigned s = 0; s < stages; ++s)
        {
            const T* k = c + 6 * s;
            T* z = d + 2 * s;
            const T y = mulAdd(k[0], x, z[0], fused);
            // t must be formed here, while z[1] still holds the value from the previous sample; it
            // is overwritten at the end of the stage.
            const T t = mulAdd(k[1], x, z[1], fused);
            z[0] = fused ? std::fma(-k[4], y, t) : t - k[4] * y;
            // This product is rounded by itself even in the fused case; only the k[2] * x part is
            // fused with it. Fusing the other product instead would give different bits.
            const T p = k[5] * y;
            z[1] = fused ? std::fma(k[2], x, -p) : k[2] * x - p;
            x = y;
        }
        buffer[i] = x;
    }
}

// Stable sections: poles inside the unit circle, the spare slot NaN (never read).
template <typename T>
std::vector<T> stableSections(unsigned stages, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<T> c(6 * stages);
    for (unsigned s = 0; s < stages; ++s)
    {
        // r lies between 0.5 and 0.95 and theta between 0 and 3. The pole pair sits at radius r
        // and angle plus or minus theta, which gives k[4] = -2r cos(theta) and k[5] = r * r, at
        // most 0.9025. The state therefore decays instead of growing over long blocks.
        const double r = 0.5 + 0.45 * std::abs(u(rng)), theta = 3.0 * std::abs(u(rng));
        T* k = c.data() + 6 * s;
        k[0] = T(u(rng));
        k[1] = T(u(rng));
        k[2] = T(u(rng));
        k[3] = std::numeric_limits<T>::quiet_NaN();
        k[4] = T(-2 * r * std::cos(theta));
        k[5] = T(r * r);
    }
    return c;
}

// TEST_P bodies cannot be templates, so the checks shared by float and double are member templates
// here, and the tests call them once per element type.
class FilterKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    template <typename T>
    void biquadMatchesRule()
    {
        const TWLSIMD& k = *GetParam().simd;
        // Zero stages, zero samples and both together are included, as are stage counts just above
        // 4 and 8, so that leftover stages after a group are exercised.
        for (unsigned stages : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u})
            for (unsigned n : {0u, 1u, 2u, 5u, 64u, 257u})
            {
                SCOPED_TRACE(::testing::Message() << "stages=" << stages << " n=" << n);
                const std::vector<T> c = stableSections<T>(stages, 11 + stages);
                std::vector<T> input = randomValues<T>(n, 5 + n);
                // The state starts at random non-zero values, so a kernel that ignored the
                // incoming state would not match.
                const std::vector<T> stateIn = randomValues<T>(2 * stages, 99);
                std::vector<T> expected = input, expectedState = stateIn;
                biquadReference(expected.data(), n, c.data(), expectedState.data(), stages, GetParam().fma);

                // The kernel works on its own copies, because the reference has already changed
                // expected and expectedState in place.
                Poisoned<T> buffer(input), state(stateIn);
                k.vBiquadProcess(buffer.begin(), n, c.data(), state.begin(), stages);
                EXPECT_TRUE(arraysMatch(expected.data(), buffer.begin(), n));
                EXPECT_TRUE(arraysMatch(expectedState.data(), state.begin(), 2 * stages));
                EXPECT_TRUE(buffer.marginsIntact(n));
                EXPECT_TRUE(state.marginsIntact(2 * stages));
            }
    }

    // Compares the kernel with itself: 600 samples in one call against two calls of 300. The
    // second short call must receive the state the first one left, so anything a kernel keeps in
    // flight across samples has to be settled into the state before it returns.
    template <typename T>
    void biquadSplitCallsEqualOneCall()
    {
        const TWLSIMD& k = *GetParam().simd;
        const unsigned stages = 6, n = 300;
        const std::vector<T> c = stableSections<T>(stages, 3);
        std::vector<T> whole = randomValues<T>(2 * n, 4), halves = whole;
        std::vector<T> stateWhole(2 * stages, T(0)), stateHalves = stateWhole;
        k.vBiquadProcess(whole.data(), 2 * n, c.data(), stateWhole.data(), stages);
        k.vBiquadProcess(halves.data(), n, c.data(), stateHalves.data(), stages);
        k.vBiquadProcess(halves.data() + n, n, c.data(), stateHalves.data(), stages);
        EXPECT_TRUE(arraysMatch(whole.data(), halves.data(), 2 * n));
        EXPECT_TRUE(arraysMatch(stateWhole.data(), stateHalves.data(), 2 * stages));
    }
};

TEST_P(FilterKernels, BiquadCascadeMatchesScalarRule)
{
    biquadMatchesRule<float>();
    biquadMatchesRule<double>();
}

TEST_P(FilterKernels, BiquadBlockSplitDoesNotChangeOutputOrState)
{
    biquadSplitCallsEqualOneCall<float>();
    biquadSplitCallsEqualOneCall<double>();
}

TEST_P(FilterKernels, BiquadSimpleSections)
{
    const TWLSIMD& k = *GetParam().simd;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The only zero here is +0. An input of -0 would not survive the pass-through row bit for bit,
    // since 1 * -0 plus a state of +0 is +0.
    const std::vector<float> in = {1.0f, -2.0f, 0.25f, 0.0f, 3.0f};
    struct Row
    {
        const char* name;
        std::vector<float> coefficients;
        // With all but the first coefficient zero, the output is the input times this gain, and
        // the state stays zero. The spare slot is NaN in one row and 1 in the other, and must
        // affect neither.
        float gain;
    } rows[] = {{"pass-through, spare NaN", {1, 0, 0, nan, 0, 0}, 1.0f}, {"halving", {0.5f, 0, 0, 1, 0, 0}, 0.5f}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        std::vector<float> buf = in, state = {0.0f, 0.0f};
        k.vBiquadProcess(buf.data(), 5, r.coefficients.data(), state.data(), 1);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(sameBits(buf[i], in[i] * r.gain)) << i;
        EXPECT_EQ(state[0], 0.0f);
        EXPECT_EQ(state[1], 0.0f);
    }
    // No stage: nothing touched, not even the (absent) arrays.
    std::vector<float> buf = in;
    k.vBiquadProcess(buf.data(), 5, nullptr, nullptr, 0);
    EXPECT_TRUE(arraysMatch(in.data(), buf.data(), 5));
}

// ---- FIR kernels ----

template <typename T>
T pairwise(const T* lanes, int count)
{
    if (count == 1)
        return lanes[0];
    if (count * sizeof(T) == 64)
    {
        // A 512-bit accumulator is folded to 256 bits first: lane l + lane (l + half).
        std::vector<T> folded(count / 2);
        for (int l = 0; l < count / 2; ++l)
            folded[l] = lanes[l] + lanes[l + count / 2];
        return pairwise(folded.data(), count / 2);
    }
    return pairwise(lanes, count / 2) + pairwise(lanes + count / 2, count / 2);
}

// The two ways a variant starts its FIR sums. FirstProduct: a sum starts
// with its first product, and every output takes the vector tap groups.
// FromZero (every 256- and 512-bit variant): sums start at +0 (so a lone zero
// product comes out +0), and only the outputs of whole groups of `lanes`
// outputs take the vector tap groups; the others are plain sums in tap order.
enum class FirStart
{
    FirstProduct,
    FromZero
};

inline FirStart firStartOf(const VariantUnderTest& v)
{
    // The choice rests on the name alone: each variant not called TWLSSE41 is checked against the
    // FromZero rule.
    return v.name == "TWLSSE41" ? FirStart::FirstProduct : FirStart::FromZero;
}

// Output `index` of `count`: whole groups of `lanes` taps summed per lane,
// lanes summed pairwise, leftover taps added one at a time; without a whole
// group (or outside the whole groups of outputs, FromZero), taps one at a time.
template <typename T, class Sig, class Tap>
T firReference(Sig sig, Tap tap, unsigned len, int lanes, bool fused, FirStart start, unsigned index,
               unsigned count)
{
    const bool fromZero = start == FirStart::FromZero;
    // With 11 outputs and 4 lanes, outputs 0 to 7 belong to whole groups and 8 to 10 do not.
    const bool groupOutput = index < count - count % lanes;
    // With 13 taps and 4 lanes, 12 taps go through the lanes and the last is added alone. A result
    // of 0 sends all taps through the loop at the end.
    const unsigned whole = fromZero && !groupOutput ? 0 : len - len % lanes;
    T sum = T(0);
    unsigned j = 0;
    if (whole > 0)
    {
        std::vector<T> acc(lanes, T(0));
        // The first group is stored as bare products, because adding them to +0 would turn a -0
        // product into +0. j then skips that group.
        if (!fromZero)
        {
            for (int m = 0; m < lanes; ++m)
                acc[m] = sig(m) * tap(m);
            j = lanes;
        }
        for (; j < whole; j += lanes)
            for (int m = 0; m < lanes; ++m)
                acc[m] = mulAdd(sig(j + m), tap(j + m), acc[m], fused);
        sum = pairwise(acc.data(), lanes);
    }
    else if (len > 0 && !fromZero)
    {
        sum = sig(0) * tap(0);
        j = 1;
    }
    // Picks up wherever the branches above left j: after the whole groups, after the first
    // product, or at 0. With no taps the sum stays +0.
    for (; j < len; ++j)
        sum = mulAdd(sig(j), tap(j), sum, fused);
    return sum;
}

// Where an array of `count` elements reached with `stride` starts in storage.
inline long firstIndex(unsigned count, int stride)
{
    // Four taps at stride -3 start at index 9 and are then read at 9, 6, 3 and 0. The cast to long
    // keeps the product signed; unsigned arithmetic would wrap.
    return stride < 0 && count > 0 ? -long(count - 1) * stride : 0;
}

// The signal and output strides are accepted and not used: the signal is
// read from signal[0] to signal[n + len - 2] and the output written
// contiguously, whatever they are. The filter stride applies to every tap.
template <typename T>
void checkConv(const TWLSIMD& k, bool fused, FirStart start, int sigStride, int filtStride, int outStride, unsigned n,
               unsigned len)
{
    SCOPED_TRACE(::testing::Message() << "strides " << sigStride << "," << filtStride << "," << outStride
                                      << " n=" << n << " len=" << len);
    const int lanes = int(narrowLanes<T>(k)); // vConv keeps the narrow body
    // The last output, n - 1, reads up to signal[n + len - 2]. The test for zero keeps the
    // unsigned subtraction from wrapping when both are 0.
    const unsigned sigCount = n + len > 0 ? n + len - 1 : 0;
    // Elements covered by a strided array: 4 taps at stride 3 span 10. Stride 0 needs a single
    // element, which every tap then reads.
    const auto span = [](unsigned count, int stride) { return count == 0 ? 0 : (count - 1) * std::abs(stride) + 1; };
    std::vector<T> sigValues = randomValues<T>(sigCount, n * 31 + len);
    // A -0 sample makes the first product of output 0 a zero whose sign depends on the tap. With
    // one positive tap, FirstProduct yields -0 and FromZero yields +0, so the two starts can be
    // told apart.
    if (!sigValues.empty())
        sigValues[0] = T(-0.0);
    Poisoned<T> sigStore(sigValues), filtStore(randomValues<T>(span(len, filtStride), len + 7)),
        outStore(std::vector<T>(n, T(7)));
    const T* signal = sigStore.begin();
    const T* filter = filtStore.begin() + firstIndex(len, filtStride);
    T* out = outStore.begin();

    // Copied with its margins and before the kernel runs, so the one comparison below covers the
    // outputs and everything around them.
    std::vector<T> expected(outStore.storage);
    for (unsigned i = 0; i < n; ++i)
        expected[outStore.first + i] = firReference<T>([&](unsigned j) { return signal[i + j]; },
                                                       [&](unsigned j) { return filter[long(j) * filtStride]; }, len,
                                                       lanes, fused, start, i, n);

    k.vConv(signal, sigStride, filter, filtStride, out, outStride, n, len);
    EXPECT_TRUE(arraysMatch(expected.data(), outStore.storage.data(), unsigned(expected.size())));
}

TEST_P(FilterKernels, ConvMatchesScalarRuleForEveryStride)
{
    const TWLSIMD& k = *GetParam().simd;
    const bool fused = GetParam().fma;
    const FirStart start = firStartOf(GetParam());
    const int strides[][3] = {{1, 1, 1}, {1, -1, 1}, {1, 2, 1}, {1, -3, 1}, {1, 0, 1}, {2, 1, 1}, {-1, -1, 1},
                              {3, 2, 2}, {1, 1, -1}, {-2, 1, -2}};
    for (const auto& s : strides)
        for (unsigned n = 0; n <= 11; ++n)
            for (unsigned len = 0; len <= 13; ++len)
            {
                checkConv<float>(k, fused, start, s[0], s[1], s[2], n, len);
                checkConv<double>(k, fused, start, s[0], s[1], s[2], n, len);
                // EXPECT failures do not stop the loops, so this ends the test at the first
                // failing size instead of reporting hundreds more.
                if (HasFailure())
                    return;
            }
    // Longer runs: 64 taps divide evenly into groups, while 67 taps and 301 outputs leave
    // remainders.
    checkConv<float>(k, fused, start, 1, -1, 1, 301, 64);
    checkConv<double>(k, fused, start, 1, 1, 1, 301, 67);
}

TEST_P(FilterKernels, ConvPublishedCases)
{
    const TWLSIMD& k = *GetParam().simd;
    const std::vector<float> signal = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<float> filter = {0.5f, -1, 2, 0.25f}, reversed = {0.25f, 2, -1, 0.5f};
    std::vector<float> a(7), b(7);
    // Starting at the last tap and stepping back reads 0.25, 2, -1, 0.5, the same sequence as
    // reversed. Ten samples and four taps allow 10 - 4 + 1 = 7 outputs, the first being 0.25 + 4 -
    // 3 + 2 = 3.25.
    k.vConv(signal.data(), 1, filter.data() + 3, -1, a.data(), 1, 7, 4);
    k.vConv(signal.data(), 1, reversed.data(), 1, b.data(), 1, 7, 4);
    EXPECT_TRUE(arraysMatch(b.data(), a.data(), 7)) << "stride -1 at the last tap convolves";

    // Prefilled with 5 so that a kernel returning early on zero taps is noticed; it has to write
    // zeros.
    std::vector<float> zeros(7, 5.0f);
    k.vConv(signal.data(), 1, filter.data(), 1, zeros.data(), 1, 7, 0);
    EXPECT_TRUE(arraysMatch(std::vector<float>(7, 0.0f).data(), zeros.data(), 7));

    const float two = 2.0f;
    std::vector<float> doubled(9);
    k.vConv(signal.data(), 1, &two, 1, doubled.data(), 1, 9, 1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(doubled[i], 2 * signal[i]);
}

template <typename T>
void checkDownsample(const TWLSIMD& k, bool fused, FirStart start, int factor, unsigned n, unsigned len,
                     bool twoChannels)
{
    SCOPED_TRACE(::testing::Message() << "factor=" << factor << " n=" << n << " len=" << len
                                      << (twoChannels ? " two channels" : ""));
    // Unlike checkConv, this uses the variant's full lane count for T. The typed null pointer
    // carries only the element type.
    const int lanes = int(k.getNumParallel(static_cast<const T*>(nullptr)));
    // Output i reads len samples from i * factor. With factor 3, 4 outputs and 5 taps, the last
    // starts at 9 and ends at 13, so 14 samples are needed.
    const unsigned inCount = n == 0 ? 0 : (n - 1) * factor + len;
    // For odd n the first input sits one element further into its storage, so the two channels are
    // not always aligned alike. Their seeds never coincide, since 3 * len and len + 1 differ for
    // every whole len, so swapped channels would show.
    Poisoned<T> in1(randomValues<T>(inCount, n + 3 * len), n % 2), in2(randomValues<T>(inCount, n + len + 1));
    Poisoned<T> filter(randomValues<T>(len, len)), out1(std::vector<T>(n, T(7))), out2(std::vector<T>(n, T(7)));
    std::vector<T> expected1(out1.storage), expected2(out2.storage);
    for (unsigned i = 0; i < n; ++i)
    {
        const auto tap = [&](unsigned j) { return filter.begin()[j]; };
        expected1[out1.first + i] = firReference<T>([&](unsigned j) { return in1.begin()[i * factor + j]; }, tap,
                                                    len, lanes, fused, start, i, n);
        expected2[out2.first + i] = firReference<T>([&](unsigned j) { return in2.begin()[i * factor + j]; }, tap,
                                                    len, lanes, fused, start, i, n);
    }
    if (twoChannels)
    {
        k.vDownsample2(in1.begin(), in2.begin(), factor, filter.begin(), len, out1.begin(), out2.begin(), n);
        EXPECT_TRUE(arraysMatch(expected2.data(), out2.storage.data(), unsigned(expected2.size())));
    }
    else
        k.vDownsample(in1.begin(), factor, filter.begin(), len, out1.begin(), n);
    EXPECT_TRUE(arraysMatch(expected1.data(), out1.storage.data(), unsigned(expected1.size())));
}

TEST_P(FilterKernels, DownsampleMatchesScalarRule)
{
    const TWLSIMD& k = *GetParam().simd;
    // The output and tap counts run from 0 through several small group sizes, covering empty
    // calls, whole groups and leftovers for each factor.
    for (bool two : {false, true})
        for (int factor : {1, 2, 3, 4})
            for (unsigned n = 0; n <= 11; ++n)
                for (unsigned len = 0; len <= 13; ++len)
                {
                    checkDownsample<float>(k, GetParam().fma, firStartOf(GetParam()), factor, n, len, two);
                    checkDownsample<double>(k, GetParam().fma, firStartOf(GetParam()), factor, n, len, two);
                    if (HasFailure())
                        return;
                }
    checkDownsample<float>(k, GetParam().fma, firStartOf(GetParam()), 2, 257, 48, true);
    checkDownsample<double>(k, GetParam().fma, firStartOf(GetParam()), 4, 129, 31, false);
}

TEST_P(FilterKernels, DownsamplePublishedCases)
{
    const TWLSIMD& k = *GetParam().simd;
    const std::vector<double> in = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
    const double one = 1.0;
    std::vector<double> out(5);
    // A single tap of 1 leaves plain decimation: 1, 4, 16, 64, 256.
    k.vDownsample(in.data(), 2, &one, 1, out.data(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], in[2 * i]);
    // Halves and sums of these powers of two are exact in double, so plain equality holds whether
    // or not the variant fuses. The first output is 1.5 and the last, which uses the final input,
    // is 768.
    const double average[] = {0.5, 0.5};
    std::vector<double> moving(10);
    k.vDownsample(in.data(), 1, average, 2, moving.data(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(moving[i], (in[i] + in[i + 1]) / 2);
}

// Each test above runs once per entry of variantsUnderTest(). The generated names must be unique
// and use only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Variants, FilterKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
