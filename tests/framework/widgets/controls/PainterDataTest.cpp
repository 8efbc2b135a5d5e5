// The painter record crossing from the message thread to the render thread
// through the data mover, with a fresh text record each time. Run under
// ThreadSanitizer by the test script.

#include "framework/widgets/controls/QelControlPainterData.h"

#include "framework/ui/TWLDataMover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(QelControlPainterData, DefaultsAreTheUnstyledRecord)
{
    const QelControlPainterData d;
    EXPECT_EQ(d.language, 12);
    EXPECT_EQ(d.colourScheme, 2);
    EXPECT_TRUE(d.hoverMarkers);
    EXPECT_FALSE(d.editable);
    EXPECT_EQ(d.textData, nullptr);
}

// The writer derives each field from one counter, so a record mixed from two publishes shows up as
// a mismatch. For 7, inactiveAmount is 1, language 7, locked false and the text width 7.
TEST(QelControlPainterData, RenderThreadReadsWholeRecordsWhileTheMessageThreadPublishes)
{
    TWLDataMover<QelControlPainterData> mover;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread render([&] {
        int last = -1;
        while (!stop.load())
        {
            const QelControlPainterData& d = mover.read();
            const int k = int(d.value);
            // Value 0 is the default record from before the first publish; its language is 12 and
            // not 0 % 13, so it is left out.
            if (k != 0 && (d.inactiveAmount != float(k % 2) || d.language != k % 13 || d.locked != (k % 3 == 0)))
                ++torn;
            if (d.textData != nullptr && d.textData->primary.totalWidth != float(k))
                ++torn;
            if (k < last)
                ++torn; // never back in time
            last = k;
            ++reads;
        }
    });
    // Waits until the reader runs, or all 20000 publishes could be over before its first read.
    while (reads.load() == 0)
        std::this_thread::yield();
    for (int i = 1; i <= 20000; ++i)
    {
        // A new text each time, because the render thread may still be reading the previous one.
        auto text = std::make_shared<QelControlTextData>();
        text->primary.totalWidth = float(i);
        text->primary.ready = true;
        mover.staged.value = float(i);
        mover.staged.inactiveAmount = float(i % 2);
        mover.staged.language = i % 13;
        mover.staged.locked = i % 3 == 0;
        mover.staged.textData = std::move(text);
        mover.publish();
    }
    // Must come before the join, since the reader loops until it sees this flag.
    stop = true;
    render.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}
