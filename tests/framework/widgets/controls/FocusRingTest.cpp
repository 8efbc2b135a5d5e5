/*
 * Checks the record holder inside a focus ring: what an unfilled record contains, what counts as a
 * change, and how a changed record reaches its readers. Readers use load or get, while writers go
 * through store or modify, which return whether anything was published. A publication raises the
 * version, and the last test runs the writer and two readers on separate threads.
 */
#include "framework/widgets/controls/QelFocusRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST(QelFocusRing, EmptyRecordCarriesTheIndex)
{
    const QelFocusRing ring(7);
    const QelFocusRing::Data d = ring.focusRing->get();
    EXPECT_EQ(d.index, 7u);
    EXPECT_EQ(d.colour, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(d.dashLength, 4);
    EXPECT_EQ(d.gapLength, 3);
    EXPECT_EQ(d.inset, 3);
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.strokeWidth, 2);
    EXPECT_EQ(d.shape, 0);
    EXPECT_EQ(d.transform, (std::array<float, 6>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(QelFocusRing::Data{}.index, 0xFFFFFFFFu);
}

TEST(QelFocusRing, EqualityComparesEveryField)
{
    const QelFocusRing::Data a = QelFocusRing::Data::empty(3);
    QelFocusRing::Data b = a;
    EXPECT_EQ(a, b);
    // The array elements changed in this test are the last of their arrays, so a comparison that
    // stopped short would be caught.
    b.transform[5] = 1;
    EXPECT_NE(a, b);
    b = a;
    b.shape = 2;
    EXPECT_NE(a, b);
    b = a;
    b.colour[3] = std::nanf("");
    EXPECT_NE(b, b) << "a record with a not-a-number field always differs";
}

TEST(QelFocusRing, StorePublishesANewRecordAndKeepsTheOldOneIntactForItsHolders)
{
    QelFocusRing ring(2);
    const auto before = ring.focusRing->load();
    EXPECT_EQ(ring.focusRing->version(), 0u);
    EXPECT_FALSE(ring.focusRing->store(*before)) << "an equal record publishes nothing";
    EXPECT_EQ(ring.focusRing->version(), 0u);
    EXPECT_TRUE(ring.focusRing->modify([](QelFocusRing::Data& d) {
        d.setRect(1, 2, 30, 40);
        d.valid = true;
    }));
    EXPECT_EQ(ring.focusRing->version(), 1u);
    EXPECT_FALSE(before->valid) << "a published record is never changed";
    EXPECT_EQ(before->w, 0);
    const auto after = ring.focusRing->load();
    EXPECT_TRUE(after->valid);
    EXPECT_EQ(after->w, 30);
    EXPECT_EQ(after->h, 40);
    EXPECT_EQ(after->index, 2u);
}

// A writer publishes records whose fields all derive from one counter; two
// readers (the message thread's placement and the render thread's drawing)
// must never see fields of two different records. Run under ThreadSanitizer
// by the test script.
TEST(QelFocusRing, ConcurrentReadersNeverSeeATornRecord)
{
    QelFocusRing ring(5);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int64_t> reads{0};
    auto reader = [&] {
        uint64_t lastVersion = 0;
        while (!stop.load())
        {
            // One load serves all the field checks, since fields taken from two loads could come
            // from two whole records and look torn. For i = 5 a whole record has x = y = 5, w = 6,
            // h = 7 and valid true, as 5 is odd.
            const auto r = ring.focusRing->load();
            const float k = r->x;
            const bool consistent = r->y == k && r->w == k + 1 && r->h == k + 2 && r->colour[0] == k
                                    && r->transform[2] == k && r->cornerRadius == k && r->valid == (int64_t(k) % 2 == 1);
            // x is 0 only until the first modify; that initial record was not built from the
            // counter, so it fails the check without being torn.
            if (!consistent && k != 0)
                ++torn;
            const uint64_t v = ring.focusRing->version();
            if (v < lastVersion)
                ++torn; // versions never go back
            lastVersion = v;
            ++reads;
        }
    };
    std::thread a(reader), b(reader);
    // Makes sure that a reader is already running when the writes start.
    while (reads.load() == 0)
        std::this_thread::yield();
    for (int i = 1; i <= 20000; ++i)
    {
        ring.focusRing->modify([i](QelFocusRing::Data& d) {
            const float k = float(i);
            d.setRect(k, k, k + 1, k + 2);
            d.colour = {k, 0, 0, 1};
            d.transform[2] = k;
            d.cornerRadius = k;
            d.valid = i % 2 == 1;
        });
    }
    // The threads use this function's locals by reference, so both must end before it returns.
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(ring.focusRing->get().x, 20000.0f);
}
