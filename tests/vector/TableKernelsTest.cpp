// The table kernels (vTabi, vTabiExtrp, vInterpQuad) of every variant the CPU
// runs, bit for bit against scalar references of their block and remainder
// formulas, and with tables placed against inaccessible pages so that a read
// outside the table crashes the test.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/BitCompare.h"
#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"

namespace
{

constexpr int kBlockVectors = 4; // table kernels work on blocks of four vectors...

// ... except that a block of vTabi and vTabiExtrp holds at most 32 elements
// (two vectors in the 512-bit float form), and vInterpQuad keeps the narrow body.
template <typename T>
int tableBlock(const TWLSIMD& simd)
{
    // A float variant with 4 lanes gets blocks of 16. With 16 lanes the product is 64 and is cut
    // to 32, while 8 double lanes reach 32 exactly.
    return std::min(kBlockVectors * int(fullLanes<T>(simd)), 32);
}

template <typename T>
int interpQuadBlock(const TWLSIMD& simd)
{
    return kBlockVectors * int(narrowLanes<T>(simd));
}

// Scalar model of the three kernels. Each kernel computes its full blocks and its remainder with
// different formulas that agree mathematically but round differently, so inBlock selects the one
// that applies to the element.
template <typename T>
struct Ref
{
    // Must match the variant's fma setting, because it changes the rounding in mulAdd and nmulAdd.
    bool fused;
    T mulAdd(T a, T b, T c) const { return fused ? std::fma(a, b, c) : a * b + c; }
    // Both forms compute c - a * b; the fused one negates a so that the whole expression is
    // rounded once.
    T nmulAdd(T a, T b, T c) const { return fused ? std::fma(-a, b, c) : c - a * b; }
    // The x86 maximum and minimum: the second operand on NaN or equal zeros.
    static T max(T a, T b) { return a > b ? a : b; }
    // The operand order decides what happens to NaN: max(NaN, 0) is 0, but max(0, NaN) is NaN.
    // Swapping arguments in the formulas below would change their results.
    static T min(T a, T b) { return a < b ? a : b; }
    // Conversion to a 32-bit index: NaN and out-of-range values give INT_MIN.
    static int toIndex(T v) { return v > T(-2147483649.0) && v < T(2147483648.0) ? int(v) : INT_MIN; }

    // Linear interpolation at q = x * scale + offset, held at the first and last entry outside the
    // table. A NaN position gives t[0] in a block, where max turns it into 0, and t[last] in the
    // remainder, where both comparisons fail.
    T tabi(T x, T scale, T offset, const T* t, unsigned len, bool inBlock) const
    {
        const T q = mulAdd(x, scale, offset);
        const int last = int(len) - 1;
        const T hi = T(len - 1);
        if (inBlock)
        {
            const T c = min(max(q, T(0)), hi);
            const T tc = std::trunc(c);
            // Both indices are capped at the last entry, so at c = hi the upper neighbour is the
            // last entry itself instead of one beyond the table.
            const int i = std::min(toIndex(tc), last), i1 = std::min(i + 1, last);
            // For t = {3, 5, 4, 2, 8} and q = 2.5, tc is 2 and the result is 0.5 * (2 - 4) + 4 =
            // 3.
            const T r = mulAdd(c - tc, t[i1] - t[i], t[i]);
            // The end entries are returned directly because the formula would alter them. An
            // infinite last entry would give infinity minus infinity, which is NaN, and a first
            // entry of -0 could come out as +0.
            return c == hi ? t[last] : c == T(0) ? t[0] : r;
        }
        if (q < T(0))
            return t[0];
        if (q < hi)
            return interior(q, t, last);
        return t[last];
    }

    // Like tabi inside the table, but it continues the first or last slope outside it. A NaN
    // position gives NaN in blocks and in the remainder.
    T tabiExtrp(T x, T scale, T offset, const T* t, unsigned len, bool inBlock) const
    {
        const T q = mulAdd(x, scale, offset);
        const int last = int(len) - 1;
        const T hi = T(len - 1);
        // A one-entry table has no neighbour to take a slope from, so both slopes are zero and
        // t[1] is not read.
        const T lowSlope = len > 1 ? t[1] - t[0] : T(0), highSlope = len > 1 ? t[last] - t[last - 1] : T(0);
        if (inBlock)
        {
            // Inside the table both distances are zero and so is the excess. For t = {3, 5, 4, 2,
            // 8}, q = -1 gives -1 * 2 = -2 and the result 3 - 2 = 1; q = 5 gives 1 * 6 = 6 and the
            // result 8 + 6 = 14. An infinite q makes one of the differences infinity minus
            // infinity, so a block returns NaN.
            const T lo = max(q, T(0)), c = min(lo, hi);
            const T excess = mulAdd(q - min(q, hi), highSlope, (q - lo) * lowSlope);
            // At the last entry the rule is t[len - 1] + excess rounded once
            // (-0 kept); an infinite or NaN last entry gives NaN there.
            if (c == hi)
                return std::isfinite(t[last]) ? t[last] + excess : std::numeric_limits<T>::quiet_NaN();
            const T tc = std::trunc(c);
            const int i = std::min(toIndex(tc), last), i1 = std::min(i + 1, last);
            // Below the table c and tc are both 0, so the interpolated part vanishes and t[0] +
            // excess remains.
            return mulAdd(c - tc, t[i1] - t[i], t[i] + excess);
        }
        if (q < T(0))
            return mulAdd(q, lowSlope, t[0]);
        if (q < hi)
            return interior(q, t, last);
        // Reached for q at or above hi and also for NaN, which fails both tests above and carries
        // through q - hi into the result.
        return mulAdd(q - hi, highSlope, t[last]);
    }

    // Remainder formula shared by tabi and tabiExtrp. It weights both entries, where the block
    // form adds a slope to one of them: at 2.5 it computes 0.5 * 4 + 0.5 * 2 = 3. The callers have
    // already ruled out NaN, q < 0 and q >= hi, so the conversion to int is in range.
    T interior(T q, const T* t, int last) const
    {
        const int i = std::min(int(q), last), i1 = std::min(i + 1, last);
        const T f = q - T(i);
        return mulAdd(T(1) - f, t[i], f * t[i1]);
    }

    // Evaluates the parabola through entries i - 1, i and i + 1 at distance f from entry i. The
    // position must be below len - 1, or t[i + 1] lies outside the table. Positions below 1 use i
    // = 1 with a negative f, so 0.5 gives f = -0.5 and weights 0.375, 0.75 and -0.125.
    T interpQuad(const T* t, T p, bool inBlock) const
    {
        T f;
        int i;
        if (inBlock)
        {
            // A NaN position becomes 1 here, which keeps the index valid, while f = p - it stays
            // NaN and makes the result NaN.
            const T it = max(std::trunc(p), T(1));
            i = std::max(toIndex(it), 1);
            f = p - it;
        }
        else
        {
            // toIndex gives INT_MIN for NaN or a value out of range, and the maximum raises that
            // to 1, so the reads stay at the start of the table.
            i = std::max(toIndex(p), 1);
            f = p - T(i);
        }
        const T f2 = f * f;
        const T s = mulAdd(f2 - f, t[i - 1], (f + f2) * t[i + 1]);
        // Both forms add half of s to (1 - f2) * t[i]. The block subtracts f2 * t[i] from t[i],
        // while the remainder multiplies by 1 - f2, and the last bits can differ.
        return inBlock ? mulAdd(T(0.5), s, nmulAdd(f2, t[i], t[i])) : mulAdd(s, T(0.5), (T(1) - f2) * t[i]);
    }
};

// Lets one check loop drive all three kernels; run maps each value to its call.
enum class Kernel
{
    Tabi,
    TabiExtrp,
    InterpQuad
};

const char* name(Kernel k)
{
    return k == Kernel::Tabi ? "vTabi" : k == Kernel::TabiExtrp ? "vTabiExtrp" : "vInterpQuad";
}

// vInterpQuad takes the table before the positions and receives no scale, offset or length. It
// cannot clamp at the upper end, so the caller must supply positions that fit the table.
template <typename T>
void run(const TWLSIMD& simd, Kernel k, const T* x, T scale, T offset, const T* t, unsigned len, T* out, unsigned n)
{
    switch (k)
    {
    case Kernel::Tabi: simd.vTabi(x, scale, offset, t, len, out, n); break;
    case Kernel::TabiExtrp: simd.vTabiExtrp(x, scale, offset, t, len, out, n); break;
    case Kernel::InterpQuad: simd.vInterpQuad(t, x, out, n); break;
    }
}

// Positions mixing ordinary values with the end points, exact entries, ties
// between entries, signed zeros, infinities and NaN. vInterpQuad gets only the
// positions its contract allows (below len - 1).
template <typename T>
std::vector<T> positions(size_t count, unsigned len, Kernel k, uint32_t seed)
{
    using L = std::numeric_limits<T>;
    const T hi = T(len - 1);
    std::vector<T> specials = {L::quiet_NaN(), T(0), T(-0.0), -L::infinity(), T(-1e30), std::nextafter(T(0), T(-1)),
                               T(0.5), T(-0.5), T(1), T(2.5), hi - T(0.5)};
    // For vInterpQuad every special at or above hi is removed: with len = 3, hi is 2, so 2.5 goes
    // and 1.5 stays. NaN stays as well, since NaN >= hi is false.
    if (k != Kernel::InterpQuad)
        specials.insert(specials.end(), {hi, hi + 1, L::infinity(), T(1e30), std::nextafter(hi, T(0))});
    else
        specials.erase(std::remove_if(specials.begin(), specials.end(), [&](T p) { return p >= hi; }),
                       specials.end());
    // The distribution can return its upper bound through rounding. Taking the next value below hi
    // keeps such a result valid for vInterpQuad.
    const T top = k == Kernel::InterpQuad ? std::nextafter(hi, T(0)) : hi + 2;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> uniform(T(-2), top);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<size_t> special(0, specials.size() - 1);
    // Whole positions up to len - 2 lie below hi and so suit all three kernels. For len = 1 the
    // unsigned len - 2 would wrap around, hence the 0.
    std::uniform_int_distribution<unsigned> entry(0, len > 1 ? len - 2 : 0);
    std::vector<T> v(count);
    for (auto& x : v)
    {
        const int p = pick(rng);
        // About one position in five is a special, one in five an exact entry, and the rest are
        // spread over the range.
        x = p < 2 ? specials[special(rng)] : p < 4 ? T(entry(rng)) : uniform(rng);
    }
    return v;
}

// Tables: random entries; signed zeros at the ends; an infinite last entry;
// a falling table ending at -0 (both slopes negative, so the extrapolation
// term at len - 1 is -0 too).
template <typename T>
std::vector<std::vector<T>> tables(unsigned len)
{
    std::mt19937 rng(len);
    std::uniform_real_distribution<T> uniform(T(-4), T(4));
    std::vector<T> random(len), falling(len);
    for (auto& x : random)
        x = uniform(rng);
    // For len = 5 this gives 3, 2.25, 1.5, 0.75 and 0, and the last 0 is then replaced by -0.
    for (unsigned i = 0; i < len; ++i)
        falling[i] = T(len - 1 - i) * T(0.75);
    falling.back() = T(-0.0);
    std::vector<T> zeros = random, infinite = random;
    zeros.front() = T(-0.0);
    zeros.back() = T(-0.0);
    // With only two entries, index 1 is the last one, and writing it would erase the -0 just
    // placed there.
    if (len > 2)
        zeros[1] = T(0);
    infinite.back() = std::numeric_limits<T>::infinity();
    return {random, zeros, infinite, falling};
}

class TableKernels : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    // Runs check over every combination of kernel, table, mapping, alignment, placement and count
    // for one element type.
    template <typename T>
    void checkAll()
    {
        const TWLSIMD& simd = *GetParam().simd;
        const Ref<T> ref{GetParam().fma};
        std::vector<unsigned> sizes;
        for (unsigned n = 0; n <= 67; ++n)
            sizes.push_back(n);
        sizes.push_back(257);
        // The identity map lets positions hit entries and end points exactly; the second map sends
        // them through a rounded multiply and add.
        const std::pair<T, T> maps[] = {{T(1), T(0)}, {T(0.37), T(-0.6)}};
        for (Kernel k : {Kernel::Tabi, Kernel::TabiExtrp, Kernel::InterpQuad})
            for (unsigned len : {1u, 2u, 3u, 5u, 37u})
            {
                // The parabola needs three entries.
                if (k == Kernel::InterpQuad && len < 3)
                    continue;
                for (const std::vector<T>& table : tables<T>(len))
                    for (const auto& [scale, offset] : maps)
                        for (unsigned offsetElems : {0u, 1u})
                            for (bool inPlace : {false, true})
                                for (unsigned n : sizes)
                                {
                                    SCOPED_TRACE(::testing::Message()
                                                 << name(k) << " len=" << len << " scale=" << scale << " n=" << n
                                                 << " offset=" << offsetElems << (inPlace ? " in place" : ""));
                                    check(simd, ref, k, table, scale, offset, n, offsetElems, inPlace,
                                          k == Kernel::InterpQuad ? interpQuadBlock<T>(simd) : tableBlock<T>(simd));
                                    // Stops at the first failing combination, so one fault does
                                    // not repeat through the remaining ones.
                                    if (HasFailure())
                                        return;
                                }
            }
    }

    // Places the positions and the table, works out the expected values, runs the kernel once, and
    // compares the outputs, the elements behind them and the table itself.
    template <typename T>
    void check(const TWLSIMD& simd, const Ref<T>& ref, Kernel k, const std::vector<T>& table, T scale, T offset,
               unsigned n, unsigned offsetElems, bool inPlace, int block)
    {
        const unsigned len = unsigned(table.size());
        if (k == Kernel::InterpQuad)
            scale = T(1), offset = T(0);
        constexpr unsigned kGuard = 8;
        // Aligned storage: offset 0 takes the aligned block loop (for
        // vInterpQuad the table is aligned too), offset 1 the unaligned one.
        TWLArray<T> in(n + offsetElems + kGuard, false), outStore(n + offsetElems + kGuard, T(7)),
            tableStore(len + offsetElems, false);
        const std::vector<T> pos = positions<T>(n, len, k, 77 + n);
        T* x = in.data() + offsetElems;
        std::copy(pos.begin(), pos.end(), x);
        T* t = tableStore.data() + offsetElems;
        std::copy(table.begin(), table.end(), t);

        // With n = 67 and blocks of 16, elements 0 to 63 follow the block formula and the last 3
        // the remainder formula. A wrong block size would test elements against the wrong formula.
        const unsigned blocked = n - n % block;
        std::vector<T> expected(n);
        // Has to finish before the kernel runs, because an in-place call replaces the positions.
        for (unsigned i = 0; i < n; ++i)
        {
            const bool inBlock = i < blocked;
            expected[i] = k == Kernel::Tabi        ? ref.tabi(x[i], scale, offset, t, len, inBlock)
                          : k == Kernel::TabiExtrp ? ref.tabiExtrp(x[i], scale, offset, t, len, inBlock)
                                                   : ref.interpQuad(t, x[i], inBlock);
        }
        T* out = inPlace ? x : outStore.data() + offsetElems;
        // Saved before the call, since in place these elements belong to the input array and do
        // not hold 7.
        const std::vector<T> guard(out + n, out + n + kGuard);
        run(simd, k, static_cast<const T*>(x), scale, offset, static_cast<const T*>(t), len, out, n);
        EXPECT_TRUE(arraysMatch(expected.data(), out, n));
        EXPECT_TRUE(arraysMatch(guard.data(), out + n, kGuard)) << "wrote past element n-1";
        EXPECT_TRUE(arraysMatch(table.data(), static_cast<const T*>(t), len)) << "table changed";
    }
};

TEST_P(TableKernels, FloatFormsMatchBlockAndTailRules)
{
    checkAll<float>();
}

TEST_P(TableKernels, DoubleFormsMatchBlockAndTailRules)
{
    checkAll<double>();
}

// Values chosen to be exact in both formulas; each position is repeated over
// one block plus one element, so it holds in a block and in the remainder.
TEST_P(TableKernels, PublishedValues)
{
    const TWLSIMD& simd = *GetParam().simd;
    // The larger block size is used so that one count serves all kernels. If vInterpQuad has
    // blocks of 16 and the others 32, then 33 elements give it two blocks and one element left
    // over.
    const int block = std::max(tableBlock<double>(simd), interpQuadBlock<double>(simd));
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> t = {3, 5, 4, 2, 8};
    const double hi = 4;
    // One published case: a table, a position repeated over the whole input, and the result
    // expected at every element.
    struct Row
    {
        const char* what;
        Kernel kernel;
        std::vector<double> table;
        double position;
        double expected;
    } rows[] = {
        {"just below 0 gives the first entry", Kernel::Tabi, t, -1e-300, 3},
        {"hi gives the last entry", Kernel::Tabi, t, hi, 8},
        {"above hi gives the last entry", Kernel::Tabi, t, 1e300, 8},
        {"2.5 is the mean of entries 2 and 3", Kernel::Tabi, t, 2.5, 3},
        {"a one-entry table everywhere", Kernel::Tabi, {6}, 0.75, 6},
        {"an infinite last entry exactly at hi", Kernel::Tabi, {1, 2, inf}, 2, inf},
        {"-0 first entry below 0", Kernel::Tabi, {-0.0, 1}, -3, -0.0},
        {"-0 last entry above hi", Kernel::Tabi, {1, -0.0}, 9, -0.0},
        {"-1 extrapolates the first slope", Kernel::TabiExtrp, t, -1, 2 * 3 - 5},
        {"hi + 1 extrapolates the last slope", Kernel::TabiExtrp, t, hi + 1, 2 * 8 - 2},
        {"inside equals vTabi", Kernel::TabiExtrp, t, 2.5, 3},
        {"NaN gives NaN", Kernel::TabiExtrp, t, std::nan(""), std::nan("")},
        {"hi with a -0 last entry and a -0 excess gives -0", Kernel::TabiExtrp, {2, 1, 0.5, -0.0}, 3, -0.0},
        {"one-entry table extrapolates flat", Kernel::TabiExtrp, {6}, -2, 6},
        {"integer position returns its entry", Kernel::InterpQuad, t, 3, 2},
        {"position 0 returns the first entry", Kernel::InterpQuad, t, 0, 3},
        {"position 0.5", Kernel::InterpQuad, t, 0.5, 0.375 * 3 + 0.75 * 5 - 0.125 * 4},
        {"position -0.5 extends the first parabola", Kernel::InterpQuad, t, -0.5,
         0.5 * ((2.25 + 1.5) * 3 + (-1.5 + 2.25) * 4) + (1 - 2.25) * 5},
        {"NaN gives NaN", Kernel::InterpQuad, t, std::nan(""), std::nan("")},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(::testing::Message() << name(r.kernel) << ": " << r.what);
        const unsigned n = block + 1;
        std::vector<double> x(n, r.position), out(n);
        run(simd, r.kernel, x.data(), 1.0, 0.0, r.table.data(), unsigned(r.table.size()), out.data(), n);
        // Bits are compared because == treats -0 and 0 as equal and NaN as unequal to itself, and
        // several rows expect exactly those values.
        for (unsigned i = 0; i < n; ++i)
            EXPECT_TRUE(sameBits(out[i], r.expected)) << "element " << i << ": " << bitsText(out[i]);
    }
}

// A table that ends where an inaccessible page begins (and, when it fills the
// page, starts right after another one): reading past either end crashes.
template <typename T>
class GuardedTable
{
public:
    // Maps three pages and makes the outer two inaccessible, leaving the middle one for the table.
    GuardedTable()
    {
        page = size_t(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        base = static_cast<char*>(p);
        mprotect(base, page, PROT_NONE);
        mprotect(base + 2 * page, page, PROT_NONE);
    }
    ~GuardedTable() { munmap(base, 3 * page); }
    // A copy would unmap the same pages a second time in its destructor.
    GuardedTable(const GuardedTable&) = delete;
    GuardedTable& operator=(const GuardedTable&) = delete;

    // The length at which a table fills the middle page, for example 1024 floats in a page of 4096
    // bytes. Both of its ends then touch an inaccessible page.
    unsigned fullLength() const { return unsigned(page / sizeof(T)); }
    // len entries ramping up from 1, the last one just before the guard page.
    const T* place(unsigned len)
    {
        // Counts back from the end of the middle page. A length of 0 gives the start of the
        // inaccessible page, so a single read faults; a length above fullLength would begin in the
        // page before. Each call overwrites the table placed earlier.
        T* t = reinterpret_cast<T*>(base + 2 * page) - len;
        for (unsigned i = 0; i < len; ++i)
            t[i] = T(1 + i);
        return t;
    }

private:
    size_t page = 0;
    char* base = nullptr;
};

template <typename T>
void lookupsStayInsideTable(const TWLSIMD& simd)
{
    using L = std::numeric_limits<T>;
    GuardedTable<T> guarded;
    // Three of the larger blocks plus five elements, so both the block loop and the remainder do
    // lookups.
    const unsigned n = 3 * std::max(tableBlock<T>(simd), interpQuadBlock<T>(simd)) + 5;
    for (unsigned len : {0u, 1u, 2u, 3u, 4u, 7u, guarded.fullLength()})
    {
        SCOPED_TRACE(::testing::Message() << "len=" << len);
        const T* t = guarded.place(len);
        // The subtraction is done in T, so an empty table gives -1; in unsigned arithmetic len - 1
        // would wrap around.
        const T hi = T(len) - 1;
        // Positions at and beyond both ends, non-finite ones included.
        const T edges[] = {hi, std::nextafter(hi, T(0)), hi + T(0.5), hi + 1, T(1e30), L::infinity(),
                           L::quiet_NaN(), -L::infinity(), T(-1e30), T(-0.5), T(0), T(-0.0)};
        std::vector<T> x(n), out(n);
        // The edge values repeat over the whole input, so they reach different lanes and the
        // remainder.
        for (unsigned i = 0; i < n; ++i)
            x[i] = edges[i % std::size(edges)];
        simd.vTabi(x.data(), T(1), T(0), t, len, out.data(), n);
        simd.vTabiExtrp(x.data(), T(1), T(0), t, len, out.data(), n);
        // Overwrites the output of the two calls before it, which matter only for the memory they
        // read. It maps x[0] = hi to 3 * hi + 0.5, which is above hi: for len = 4 that is 9.5, so
        // out[0] is the last entry, 4.
        simd.vTabi(x.data(), T(3), T(0.5), t, len, out.data(), n);
        if (len == 0)
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](T v) { return v == T(0); }));
        else
            EXPECT_EQ(out[0], t[len - 1]); // hi exactly, in a block
        if (len >= 3)
        {
            // Every position vInterpQuad's contract allows: below len - 1.
            const T quad[] = {std::nextafter(hi, T(0)), hi - T(0.5), hi - 1, L::quiet_NaN(), -L::infinity(),
                              T(-1e30), T(0), T(1.5)};
            for (unsigned i = 0; i < n; ++i)
                x[i] = quad[i % std::size(quad)];
            // The results are not compared here; the call passes if no read reaches an
            // inaccessible page.
            simd.vInterpQuad(t, x.data(), out.data(), n);
        }
    }
}

TEST_P(TableKernels, LookupsNeverReadOutsideTheTable)
{
    lookupsStayInsideTable<float>(*GetParam().simd);
    lookupsStayInsideTable<double>(*GetParam().simd);
}

INSTANTIATE_TEST_SUITE_P(Variants, TableKernels, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

} // namespace
