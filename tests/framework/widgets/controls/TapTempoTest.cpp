/*
 * Checks the tap tempo arithmetic without a control: the longest gap allowed between taps, the
 * smoothed interval, and its conversion to a parameter value. Tap times go in as milliseconds and
 * intervals come out in seconds. A tap that cannot continue the series returns nothing.
 */
#include "framework/widgets/controls/QelTapTempo.h"

#include "product/TWLParamDescriptors.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(QelTapTempo, MaxIntervalIs2point4SecondsForTempoAnd5ForRate)
{
    const auto& tempo = paramDescriptors.at(Tempo);
    const auto& rate = paramDescriptors.at(Rate);
    EXPECT_DOUBLE_EQ(QelTapTempo::maxIntervalFor(tempo.valueKind, tempo.tapFactor, tempo.minValue, tempo.maxValue), 2.4);
    EXPECT_DOUBLE_EQ(QelTapTempo::maxIntervalFor(rate.valueKind, rate.tapFactor, rate.minValue, rate.maxValue), 5.0);
    EXPECT_DOUBLE_EQ(QelTapTempo::maxIntervalFor(1, 1, 0, 100), 5.0);
    EXPECT_DOUBLE_EQ(QelTapTempo::maxIntervalFor(8, 1, 0, 2), 2.4);
    EXPECT_DOUBLE_EQ(QelTapTempo::maxIntervalFor(8, 0, 0, 0), 5.0) << "0/0 gives the default";
}

TEST(QelTapTempo, TapsSmoothTheIntervalAndALongGapRestarts)
{
    QelTapTempo t;
    t.maxInterval = 2.4;
    EXPECT_FALSE(t.tap(1, 0.0).has_value());
    auto i = t.tap(1, 500.0);
    ASSERT_TRUE(i.has_value());
    EXPECT_NEAR(60.0 / *i, 120.0, 1e-9);
    i = t.tap(1, 1000.0);
    ASSERT_TRUE(i.has_value());
    EXPECT_NEAR(60.0 / *i, 120.0, 1e-9);
    i = t.tap(1, 1600.0);
    ASSERT_TRUE(i.has_value());
    // The new 0.6 s is pulled towards the earlier 0.5 s by a weight of about 0.686, giving about
    // 0.531 s, or 112.9 a minute instead of 100.
    const double w = std::pow(0.3, 0.5 / 1.6);
    EXPECT_NEAR(*i, 0.6 + w * (0.5 - 0.6), 1e-12);
    EXPECT_NEAR(60.0 / *i, 113.0, 0.5);
    // This tap still counts as the first of a new series, so the one at 5100 yields 0.5 s.
    EXPECT_FALSE(t.tap(1, 4600.0).has_value()) << "a 3 s gap restarts";
    EXPECT_FALSE(t.haveInterval);
    i = t.tap(1, 5100.0);
    ASSERT_TRUE(i.has_value());
    EXPECT_NEAR(*i, 0.5, 1e-12) << "no smoothing after a restart";
}

TEST(QelTapTempo, AnotherSourceOrARepeatedOrBackwardTimeRestarts)
{
    QelTapTempo t;
    t.tap(1, 0.0);
    EXPECT_FALSE(t.tap(2, 500.0).has_value()) << "a click after a key restarts";
    EXPECT_TRUE(t.tap(2, 1000.0).has_value());
    EXPECT_FALSE(t.tap(2, 1000.0).has_value()) << "the same time again";
    EXPECT_FALSE(t.tap(2, 900.0).has_value()) << "the clock went back";
    EXPECT_FALSE(t.tap(2, NAN).has_value());
    t.clear();
    EXPECT_FALSE(t.armed);
    EXPECT_EQ(t.maxInterval, 5.0);
}

// Kinds 6 and 5 divide the factor by the interval, 60 / 0.5 = 120; kind 8 multiplies, 1000 * 0.5 =
// 500; kind 1 has no value.
TEST(QelTapTempo, ValueOfAnInterval)
{
    EXPECT_DOUBLE_EQ(*QelTapTempo::valueFor(6, 60, 0.5), 120.0);
    EXPECT_DOUBLE_EQ(*QelTapTempo::valueFor(5, 1, 0.5), 2.0);
    EXPECT_DOUBLE_EQ(*QelTapTempo::valueFor(8, 1000, 0.5), 500.0);
    EXPECT_FALSE(QelTapTempo::valueFor(1, 1, 0.5).has_value());
}
