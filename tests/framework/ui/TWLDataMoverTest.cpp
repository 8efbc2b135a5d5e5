/*
 * Exercises the hand-off between one writer and one reader: the writer fills staged and calls
 * publish, and the reader's read returns the newest published record, again and again until
 * another arrives. The first test steps through both ends on one thread; the second races them on
 * two.
 */
#include "framework/ui/TWLDataMover.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{

TEST(TWLDataMover, ReaderGetsTheLatestRecordAndKeepsItUntilTheNext)
{
    TWLDataMover<int> mover(-1);
    EXPECT_TRUE(mover.isConsumed());
    EXPECT_EQ(mover.read(), -1);

    mover.staged = 1;
    mover.publish();
    mover.staged = 2;
    mover.publish();
    EXPECT_FALSE(mover.isConsumed());
    EXPECT_EQ(mover.read(), 2);
    EXPECT_TRUE(mover.isConsumed());
    EXPECT_EQ(mover.read(), 2);
    EXPECT_EQ(*mover.getCurrent(), 2);

    mover.staged = 3;
    mover.publish();
    EXPECT_EQ(mover.read(), 3);
    EXPECT_EQ(mover.read(), 3);
}

// A record whose fields are all written with the same number, so a torn copy
// shows as unequal fields.
struct Record
{
    std::array<int64_t, 16> words{};
};

TEST(TWLDataMover, ReaderNeverGoesBackInTimeNorSeesATornRecord)
{
    TWLDataMover<Record> mover;
    constexpr int64_t publishes = 200000;
    std::atomic<bool> done{false};

    std::thread writer([&] {
        for (int64_t n = 1; n <= publishes; ++n)
        {
            mover.staged.words.fill(n);
            mover.publish();
        }
        done.store(true);
    });

    // Zero fits a read made before the first publish, when the record still holds its zeroed
    // words.
    int64_t newest = 0;
    bool ordered = true;
    bool whole = true;
    // done is set after the last publish, so waiting for both conditions means the final record
    // has been read before the loop ends.
    while (!done.load() || !mover.isConsumed())
    {
        const Record& r = mover.read();
        for (int64_t w : r.words)
            whole = whole && w == r.words[0];
        ordered = ordered && r.words[0] >= newest;
        newest = std::max(newest, r.words[0]);
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(whole);
    EXPECT_EQ(mover.read().words[0], publishes);
}

} // namespace
