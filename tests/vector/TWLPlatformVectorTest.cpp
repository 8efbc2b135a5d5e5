// The portable interleaved/split complex conversions, on counts around the
// SSE2 block widths, with strides and guard elements.

#include <vector>

#include <gtest/gtest.h>

#include "vector/TWLPlatformVector.h"

namespace
{

template <typename T>
class PlatformVector : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PlatformVector, Precisions);

TYPED_TEST(PlatformVector, CtozAndZtocMoveEveryPairAndNothingElse)
{
    using T = TypeParam;
    const T guard = T(-77);
    struct Strides
    {
        long interleaved, split;
    };
    for (Strides s : {Strides{2, 1}, Strides{4, 3}, Strides{2, 2}})
        for (unsigned n = 0; n <= 11; ++n)
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " strides " << s.interleaved << "/" << s.split);
            const size_t interleavedSize = n * s.interleaved + 2, splitSize = n * s.split + 1;
            std::vector<T> interleaved(interleavedSize, guard);
            for (unsigned k = 0; k < n; ++k)
            {
                interleaved[k * s.interleaved] = T(k + 1);
                interleaved[k * s.interleaved + 1] = -T(k + 1) / 4;
            }
            std::vector<T> re(splitSize, guard), im(splitSize, guard);
            TWLPlatformVector::ctoz(reinterpret_cast<const TWLComplex<T>*>(interleaved.data()), s.interleaved,
                                    TWLSplitComplex<T>{re.data(), im.data()}, s.split, n);
            for (size_t i = 0; i < splitSize; ++i)
            {
                const bool written = i % s.split == 0 && i / s.split < n;
                const T k = T(i / s.split + 1);
                ASSERT_EQ(re[i], written ? k : guard) << i;
                ASSERT_EQ(im[i], written ? -k / 4 : guard) << i;
            }

            std::vector<T> back(interleavedSize, guard);
            TWLPlatformVector::ztoc(TWLSplitComplex<T>{re.data(), im.data()}, s.split,
                                    reinterpret_cast<TWLComplex<T>*>(back.data()), s.interleaved, n);
            for (size_t i = 0; i < interleavedSize; ++i)
            {
                const bool written = i % s.interleaved < 2 && i / s.interleaved < n;
                ASSERT_EQ(back[i], written ? interleaved[i] : guard) << i;
            }
        }
}

} // namespace
