/*
 * Checks that TWLArray storage is aligned for the selected vector variant and that its count,
 * pointer and contents stay consistent through construction, allocation, freeing and copying. The
 * parameterized test first selects a variant globally, then builds arrays and compares their
 * addresses with the alignment that variant reports. The remaining tests select no variant and use
 * the array alone, so they check values, null pointers, return codes and exceptions. An empty
 * array is expected to have count 0 and a null pointer, whichever way it became empty.
 */
#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/vector/VariantsUnderTest.h"
#include "vector/TWLArray.h"

namespace
{

// The alignment must not be zero, as it is the divisor. A null pointer counts as aligned.
bool alignedTo(const void* p, uint32_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

class TWLArrayAlignment : public ::testing::TestWithParam<VariantUnderTest>
{
protected:
    // Placed here instead of at the end of the test body, because a failing ASSERT_TRUE leaves the
    // body early and TearDown still runs.
    void TearDown() override { vTWL_wrapperReset(); }
};

TEST_P(TWLArrayAlignment, StorageFollowsTheSelectedVariant)
{
    // The selection has to precede the arrays below, whose storage is expected to follow the
    // alignment in force when it is allocated.
    ASSERT_TRUE(vTWL_vSSETestInit(GetParam().level, GetParam().fma));
    const uint32_t alignment = vTWL_alignment();
    EXPECT_EQ(alignment, GetParam().simd->getAlignment());
    for (unsigned n : {1u, 3u, 17u, 4096u})
    {
        TWLArray<float> f(n, true);
        TWLArray<double> d(n, 1.5);
        TWLArray<char> c(n, 'x');
        // Takes the other route to storage: an array built empty and then given its elements by
        // allocateArray, which returns 0 on success.
        TWLArray<short> s;
        EXPECT_EQ(s.allocateArray(n), 0);
        EXPECT_TRUE(alignedTo(f.data(), alignment));
        EXPECT_TRUE(alignedTo(d.data(), alignment));
        EXPECT_TRUE(alignedTo(c.data(), alignment));
        EXPECT_TRUE(alignedTo(s.data(), alignment));
        EXPECT_EQ(s.size(), n);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, TWLArrayAlignment, ::testing::ValuesIn(variantsUnderTest()),
                         [](const auto& info) { return variantTestName(info.param); });

// The type of the second constructor argument matters: a value of the element type fills the array
// with it, while the bool true gives zeros.
TEST(TWLArray, ConstructionFillsEveryType)
{
    TWLArray<int> ints(5, 7);
    EXPECT_EQ(ints.size(), 5u);
    for (int v : ints)
        EXPECT_EQ(v, 7);

    TWLArray<char> chars(3, 'x');
    EXPECT_EQ(std::string(chars.begin(), chars.end()), "xxx");

    TWLArray<unsigned int> uints(33, 0xDEADBEEFu);
    for (unsigned v : uints)
        EXPECT_EQ(v, 0xDEADBEEFu);

    TWLArray<short> shorts(9, short(-3));
    for (short v : shorts)
        EXPECT_EQ(v, -3);

    // true must not be converted to 1.0 here; all 19 elements are expected to be 0.0.
    TWLArray<double> doubles(19, true);
    for (double v : doubles)
        EXPECT_EQ(v, 0.0);
    doubles.fill(-2.5);
    EXPECT_EQ(doubles.front(), -2.5);
    EXPECT_EQ(doubles.back(), -2.5);
    // clear sets the elements to zero and keeps the storage, so index 18 can still be read
    // afterwards.
    doubles.clear();
    EXPECT_EQ(doubles[18], 0.0);

    TWLArray<float> none(0, 1.0f);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.data(), nullptr);
}

TEST(TWLArray, AllocateAndFreeKeepCountAndPointerTogether)
{
    TWLArray<float> a(64, 1.0f);
    // A count of zero returns 1 instead of 0 and also drops the 64 elements held before, leaving
    // no stale pointer or count.
    EXPECT_EQ(a.allocateArray(0), 1);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);

    EXPECT_EQ(a.allocateArray(10), 0);
    EXPECT_EQ(a.size(), 10u);
    EXPECT_TRUE(alignedTo(a.data(), vTWL_alignment()));

    a.freeArray();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    a.clear(); // nothing for an empty array
}

TEST(TWLArray, AtChecksTheIndex)
{
    TWLArray<double> a(4, 2.0);
    a[3] = 9.0;
    EXPECT_EQ(a.at(3), 9.0);
    // A try block is used because the message text is checked too. The index size() is 4, the
    // first one out of range.
    try
    {
        a.at(a.size());
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "TWLArray::at() : index is out of range");
    }
    // The const reference selects the const form of at, which must check its index as well.
    const TWLArray<double>& c = a;
    EXPECT_THROW(c.at(4), std::out_of_range);
    EXPECT_EQ(a.at(3), 9.0) << "unchanged";
    TWLArray<double> empty;
    EXPECT_THROW(empty.at(0), std::out_of_range);
}

TEST(TWLArray, CopiesAreDeepAndEqualSizeAssignmentKeepsStorage)
{
    TWLArray<float> source(256, 0.0f);
    for (unsigned i = 0; i < source.size(); ++i)
        source[i] = float(i);

    TWLArray<float> copy(source);
    EXPECT_NE(copy.data(), source.data());
    copy[0] = -1.0f;
    EXPECT_EQ(source[0], 0.0f);

    // Equal counts must reuse the storage, so a pointer taken before the assignment stays valid.
    // With a different count, as for smaller below, only size and contents are checked.
    TWLArray<float> same(256, true);
    float* const kept = same.data();
    same = source;
    EXPECT_EQ(same.data(), kept) << "equal counts copy into the existing storage";
    EXPECT_EQ(same[255], 255.0f);

    TWLArray<float> smaller(128, true);
    smaller = source;
    EXPECT_EQ(smaller.size(), 256u);
    EXPECT_EQ(smaller[200], 200.0f);

    same = same; // self-assignment changes nothing
    EXPECT_EQ(same[17], 17.0f);

    // Assigning an empty array must release the 256 elements and leave a null pointer, not an
    // allocation of length zero.
    smaller = TWLArray<float>();
    EXPECT_TRUE(smaller.empty());
    EXPECT_EQ(smaller.data(), nullptr);

    // The braces are needed: with parentheses this line would declare a function.
    TWLArray<float> fromEmpty{TWLArray<float>()};
    EXPECT_EQ(fromEmpty.data(), nullptr);
}

TEST(TWLArray, MovedFromTemporaryCopiesInsteadOfStealing)
{
    // No move operations: a temporary is deep-copied, and the result owns
    // storage of its own.
    TWLArray<int> built = TWLArray<int>(6, 4);
    EXPECT_EQ(built.size(), 6u);
    EXPECT_EQ(built.back(), 4);
}

} // namespace
