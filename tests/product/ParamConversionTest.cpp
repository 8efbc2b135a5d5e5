/*
 * Checks the conversion between normalised values and real parameter values in both directions.
 * The forward direction is held to listed results, to its answers for input outside 0 to 1, and to
 * on/off switching at one half. The inverse is checked at the range ends and beyond them, where it
 * does not clamp. The last test joins the two with the grid functions, stepping through each
 * parameter's fine grid and requiring an exact return.
 */
#include "product/TWLParamConversion.h"
#include "product/TWLParamGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct ConversionCase
{
    ParamIndex index;
    float normalised;
    float expected;
};

TEST(ParamConversion, GivesTheListedRealValues)
{
    // The largest float under 1/16 pins the rounding boundary: TremType gives 1 at exactly 1/16
    // and 0 one float lower.
    const float justBelowSixteenth = std::nextafter(1.0f / 16.0f, 0.0f);
    // The expected values are already on the fine grid. Depth 0.0512 is 5.12 and gives 5.1, while
    // 0.104 is 10.4 and gives 10, because steps are whole from 10 up. The Tempo rows within 0 to 1
    // fit (240x + 60) / (2 - x): 0.25 gives 120 / 1.75 = 68.57, hence 68.6.
    const std::vector<ConversionCase> cases{
        {Note, 0.5f, 8.0f}, {Note, 0.25f, 4.0f}, {Note, 0.75f, 11.0f}, {Note, 1.0f, 15.0f},
        {Tempo, 0.0f, 30.0f}, {Tempo, 0.5f, 120.0f}, {Tempo, 1.0f, 300.0f},
        {Tempo, 0.25f, 68.6f}, {Tempo, 0.3f, 77.6f}, {Tempo, 0.75f, 192.0f},
        {Rate, 1.0f / 3.0f, 6.67f}, {Rate, 0.2f, 4.0f},
        {Depth, 0.05f, 5.0f}, {Depth, 0.0512f, 5.1f}, {Depth, 0.0996f, 10.0f}, {Depth, 0.104f, 10.0f},
        {Depth, 0.5f, 50.0f},
        {RateMultiplier, 0.5f, 4.0f}, {TremType, 1.0f / 16.0f, 1.0f}, {TremType, justBelowSixteenth, 0.0f},
        {Swing, 0.0f, -100.0f}, {Swing, 0.5f, 0.0f},
        {InputTrim, 0.5f, -6.0f}, {InputTrim, 1.0f / 7.0f, -18.9f},
        {TubeNoiseGain, 0.5f, -36.0f}, {TubeNoiseGain, 0.8f, 0.0f},
        {PreprocessInputGain, 0.51f, 0.6f},
        // Within half a degree of 360 there is no wrap to 0.
        {PhaseOffset, 359.6f / 360.0f, 360.0f}, {StereoPhase, 359.6f / 360.0f, 360.0f},
        {Tempo, 3.0f, 30.0f}, // beyond the pole the formula turns negative
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertFrom0to1(uint32_t(c.index), c.normalised), c.expected)
            << "index " << c.index << " normalised " << c.normalised;

    // Switches have two values, and the midpoint itself already counts as on.
    for (ParamIndex sw : {MasterOnOff, RateMode, TempoSync, VolumeComp, HQMode})
    {
        EXPECT_EQ(convertFrom0to1(uint32_t(sw), 0.49f), 0.0f) << sw;
        EXPECT_EQ(convertFrom0to1(uint32_t(sw), 0.5f), 1.0f) << sw;
    }
}

TEST(ParamConversion, ValuesOutsideZeroToOneGiveTheBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& spec : paramSpecs)
    {
        const auto i = uint32_t(spec.index);
        EXPECT_EQ(convertFrom0to1(i, -0.5f), spec.minValue) << spec.id;
        EXPECT_EQ(convertFrom0to1(i, 1.5f), spec.maxValue) << spec.id;
        EXPECT_EQ(convertFrom0to1(i, nan), spec.minValue) << spec.id;
        EXPECT_EQ(convertFrom0to1(i, -1e10f), spec.minValue) << spec.id;
        EXPECT_EQ(convertFrom0to1(i, -inf), spec.minValue) << spec.id;
        // Tempo's formula turns negative beyond its pole at 2 (and is not a
        // number at infinity): far above 1 it gives the minimum.
        const float farAbove = spec.index == Tempo ? spec.minValue : spec.maxValue;
        EXPECT_EQ(convertFrom0to1(i, 1e10f), farAbove) << spec.id;
        EXPECT_EQ(convertFrom0to1(i, inf), farAbove) << spec.id;
    }
    // Close to the pole the grid count leaves the 32-bit range.
    EXPECT_EQ(convertFrom0to1(Tempo, std::nextafter(2.0f, 0.0f)), 300.0f);
    // One float below the pole still gives the maximum; at the pole the result drops to the
    // minimum.
    EXPECT_EQ(convertFrom0to1(Tempo, 2.0f), 30.0f);
    // numParams is the first index past the table. Both conversions answer 0 for it, whereas
    // snapToParamGrid throws.
    EXPECT_EQ(convertFrom0to1(uint32_t(numParams), 0.5f), 0.0f);
    EXPECT_EQ(convertTo0to1(uint32_t(numParams), 5.0f), 0.0f);
}

TEST(ParamConversion, InverseMapsRangesOntoZeroToOneUnclamped)
{
    for (const auto& spec : paramSpecs)
    {
        const auto i = uint32_t(spec.index);
        EXPECT_EQ(convertTo0to1(i, spec.minValue), 0.0f) << spec.id;
        EXPECT_EQ(convertTo0to1(i, spec.maxValue), 1.0f) << spec.id;
    }
    EXPECT_EQ(convertTo0to1(Tempo, 120.0f), 0.5f);
    // Inverting the Tempo curve by hand gives (2 * 90 - 60) / (90 + 240) = 120 / 330 = 4/11.
    EXPECT_FLOAT_EQ(convertTo0to1(Tempo, 90.0f), 4.0f / 11.0f);
    EXPECT_EQ(convertFrom0to1(Tempo, convertTo0to1(Tempo, 90.0f)), 90.0f);
    EXPECT_LT(convertTo0to1(InputTrim, -30.0f), 0.0f);
    EXPECT_GT(convertTo0to1(Depth, 150.0f), 1.0f);
}

// Every point of every fine grid survives the trip to normalised and back,
// so presets and host automation never move a value off its grid point.
TEST(ParamConversion, EveryFineGridPointRoundTrips)
{
    for (const auto& spec : paramSpecs)
    {
        const auto i = uint32_t(spec.index);
        int points = 0;
        // The loop has no condition of its own; it leaves once v reaches the maximum, before the
        // last increment, so points counts steps rather than grid points.
        for (float v = spec.minValue;; ++points)
        {
            ASSERT_EQ(snapToParamGrid(spec, granularityFine, v), v) << spec.id << " off grid " << v;
            ASSERT_EQ(convertFrom0to1(i, convertTo0to1(i, v)), v) << spec.id << " at " << v;
            if (v >= spec.maxValue)
                break;
            const StepRatio s = paramGridStep(spec, granularityFine, v);
            // Snapping after each addition keeps rounding errors from building up over thousands
            // of steps.
            const float next = snapToParamGrid(spec, granularityFine,
                                               v + float(s.numerator) / float(s.denominator));
            // Must be fatal: a step that snapped back to the same point would loop forever.
            ASSERT_GT(next, v) << spec.id;
            v = next;
        }
        // Depth's grid is tenfold finer below 10: 100 points there, 91 from 10 up.
        const float fine = float(spec.steps[0]) / float(spec.steps[1]);
        // Rounded because a step such as 0.1 is inexact in float. Tempo has 270 / 0.1 = 2700 steps
        // and so 2701 points.
        const int expected = spec.index == Depth ? 191
                                                 : int(std::lround((spec.maxValue - spec.minValue) / fine)) + 1;
        EXPECT_EQ(points + 1, expected) << spec.id;
    }
}
} // namespace
