/*
 * Drives animation records frame by frame to check their easing, repeats and end. A start sets a
 * record running, advance moves its progress towards 1, and a separate dispatch on the message
 * thread delivers the finished signal. Most tests play both threads themselves: where a start has
 * to count as acknowledged, they clear restartRequested by hand. The last test uses a real render
 * thread. The seriesExp function is compared with the standard exponential.
 */
#include "framework/ui/QelPainterAnimation.h"
#include "framework/ui/QelSeriesExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{

TEST(QelSeriesExp, MatchesTheExponential)
{
    EXPECT_NEAR(seriesExp(-5.0f), 0.006737948, 1e-9);
    EXPECT_EQ(seriesExp(0.0f), 1.0f);
    // The tolerance is relative: at 10 the result is about 22026 and may be off by 0.044, at -20.5
    // it is about 1.25e-9 and may be off by 2.5e-15.
    for (float x : {-20.5f, -1.0f, -0.25f, 0.5f, 1.0f, 3.0f, 10.0f})
        EXPECT_NEAR(seriesExp(x), std::exp(double(x)), std::exp(double(x)) * 2e-6) << x;
    // Summing the powers directly at minus infinity would mix infinities of both signs and give
    // NaN.
    EXPECT_EQ(seriesExp(-INFINITY), 0.0f);
    EXPECT_TRUE(std::isnan(seriesExp(NAN)));
}

// Ticks the record the way the render thread does, counting frames until it
// stops; gives up after `limit`.
int framesUntilStopped(QelPainterAnimation& a, int limit = 1000)
{
    int frames = 0;
    while (a.running && frames < limit)
    {
        a.advance();
        ++frames;
    }
    return frames;
}

TEST(QelPainterAnimation, CoefficientCoversAllButEToTheMinusFiveInOneDuration)
{
    QelPainterAnimation a;
    // A default run takes 9 frames. Each keeps e^(-5/9), about 0.5738, of the remaining distance,
    // so after all nine e^-5 is left, about 0.0067.
    EXPECT_NEAR(a.coefficient.load(), std::exp(-5.0 / 9.0), 1e-6);
    EXPECT_NEAR(a.coefficient.load(), 0.5738, 1e-4);
    EXPECT_NEAR(a.rate.load(), 1.0f / 9.0f, 1e-7);

    // 500 comes out as 30 frames. The coefficient is spread over them, so its 30th power is the
    // same base as before.
    a.setDuration(500.0f);
    EXPECT_NEAR(a.rate.load(), 1.0f / 30.0f, 1e-7);
    EXPECT_NEAR(std::pow(a.coefficient.load(), 30.0f), a.base, 1e-6);

    // The follower moves while the record runs and snaps once it is done.
    a.freshStart = false;
    a.start();
    // One step from 1 towards 0 keeps the coefficient's share of the distance, here e^(-5/30) or
    // about 0.85.
    EXPECT_FLOAT_EQ(a.follow(1.0f, 0.0f), a.coefficient.load());
    a.finishNow = true;
    a.advance();
    EXPECT_EQ(a.follow(1.0f, 0.0f), 0.0f);
}

TEST(QelPainterAnimation, FreshStartJumpsToTheEndAndALaterStartRuns)
{
    QelPainterAnimation a;
    a.start();
    EXPECT_EQ(a.progress.load(), 1.0f);
    // The start is still unacknowledged by the message thread: one more frame.
    EXPECT_EQ(framesUntilStopped(a), 2);

    // The first start used up freshStart, so this one begins at 0 and runs its full length.
    a.start();
    EXPECT_EQ(a.progress.load(), 0.0f);
    a.restartRequested = false;
    const int frames = framesUntilStopped(a);
    // Nine float steps of 1/9 may add up to just below 1, which costs a tenth frame.
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 10);
    EXPECT_EQ(a.progress.load(), 1.0f);
}

TEST(QelPainterAnimation, RepeatCounterHonoursTheStep)
{
    struct Case
    {
        int count, step, runs;
    };
    // The runs are one plus count / step rounded up: 3 by 2 gives 1 + 2 = 3, and 2 by 5 gives 1 +
    // 1 = 2.
    const Case cases[] = {{0, 1, 1}, {3, 1, 4}, {3, 2, 3}, {4, 2, 3}, {2, 5, 2}};
    for (const auto& c : cases)
    {
        QelPainterAnimation a;
        a.freshStart = false;
        a.repeatCount = c.count;
        a.repeatStep = c.step;
        a.start();
        a.restartRequested = false;
        int runs = 1;
        for (int frame = 0; a.running && frame < 1000; ++frame)
        {
            const float before = a.progress;
            a.advance();
            // A repeat shows as progress falling back while the record still runs.
            runs += a.running && a.progress < before;
        }
        EXPECT_FALSE(a.running);
        EXPECT_EQ(runs, c.runs) << "count " << c.count << " step " << c.step;
    }

    QelPainterAnimation forever;
    forever.freshStart = false;
    forever.repeatCount = 1;
    // A step of 0 never uses up the count, so the frame limit is what ends the helper's loop.
    forever.repeatStep = 0;
    forever.start();
    forever.restartRequested = false;
    EXPECT_EQ(framesUntilStopped(forever, 5000), 5000);

    // finishNow ends it at the next frame, whatever the repeats.
    forever.finishNow = true;
    forever.advance();
    EXPECT_FALSE(forever.running);
    // The frame that obeys finishNow also clears it, so it can't cut short a later run.
    // finishedFlag stays set because nothing dispatches in this test.
    EXPECT_FALSE(forever.finishNow);
    EXPECT_EQ(forever.progress.load(), 1.0f);
    EXPECT_TRUE(forever.finishedFlag);
}

TEST(QelPainterAnimation, FinishedFiresOnceOnTheDispatchingThread)
{
    // The second record is never started and shows that ticking and dispatching leave an idle one
    // alone.
    std::vector<QelPainterAnimation> records(2);
    const auto dispatcher = std::this_thread::get_id();
    int finished = 0;
    bool rightThread = true;
    struct Receiver : QelSignals::Trackable
    {
        void onFinished() { callback(); }
        std::function<void()> callback;
    } receiver;
    // The counters are plain variables, which works as long as the signal fires on the dispatching
    // thread, the very thing being checked.
    receiver.callback = [&] {
        ++finished;
        rightThread = rightThread && std::this_thread::get_id() == dispatcher;
    };
    records[0].finished.connect(&Receiver::onFinished, &receiver);

    for (bool fresh : {true, false})
    {
        finished = 0;
        records[0].freshStart = fresh;
        records[0].start();
        // The render thread ticks while this (message) thread dispatches.
        std::atomic<bool> done{false};
        std::thread render([&] {
            for (int frame = 0; frame < 40; ++frame)
            {
                qelAdvanceAnimations(records);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            done = true;
        });
        while (!done)
            qelDispatchAnimationEvents(records);
        render.join();
        // The render thread may finish the record after the loop's last dispatch, so one more is
        // needed after the join to collect the event.
        qelDispatchAnimationEvents(records);
        EXPECT_EQ(finished, 1) << "fresh " << fresh;
        EXPECT_FALSE(records[0].running);
        EXPECT_FALSE(records[1].running);
    }
    EXPECT_TRUE(rightThread);
}

} // namespace
