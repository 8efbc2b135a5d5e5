// The level meter's peak, ballistics, overload, mapping and colours.

#include "framework/ui/sketch/TWLLevelMeter.h"

#include "product/TWLParamConversion.h"
#include "tests/support/ParamSweep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The left channel alternates in sign and grows from zero to a magnitude of |left| at its last
// sample, so a meter that looks only at the start of a block or ignores the sign misses the peak.
// The right channel is constant. n must be at least 2, because the ramp divides by n - 1.
SharedMeterTypes::TWLAudioBufferMeter<float> blockOf(float left, float right, unsigned n = 64)
{
    SharedMeterTypes::TWLAudioBufferMeter<float> block(2, n);
    for (unsigned i = 0; i < n; ++i)
    {
        block.buffer.getChannel(0)[i] = (i % 2 == 0 ? 1.0f : -1.0f) * left * float(i) / float(n - 1);
        block.buffer.getChannel(1)[i] = right;
    }
    block.numSamples = n;
    return block;
}

// The tube meter as the product uses it: -96 .. 24 dB.
std::unique_ptr<TWLLevelMeter> productMeter()
{
    // The range is set before reset(), since reset() puts the displayed level at an end of the
    // range; the reversed-direction test below relies on this when it expects 24.
    auto meter = std::make_unique<TWLLevelMeter>(0, TWLLevelMeter::presetLayoutColour);
    meter->rangeMin = -96.0f;
    meter->rangeMax = 24.0f;
    meter->reset();
    return meter;
}
} // namespace

// The louder channel decides the target. A peak of 0.25 gives 20 * log10(0.25) = -12.04 dB,
// silence stops at the bottom of the range, and a peak of 100, which is +40 dB, stops at the top,
// 24.
TEST(LevelMeter, PeakInDecibels)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    // The return value is the number of samples in the block, not a level.
    EXPECT_EQ(meter.pushMeterData(blockOf(-1.0f, 0.25f)), 64u);
    EXPECT_NEAR(meter.targetLevel, 0.0f, 1e-5f) << "the negative full-scale sample counts by magnitude";
    meter.pushMeterData(blockOf(0.0f, 0.0f));
    EXPECT_EQ(meter.targetLevel, -96.0f);
    meter.pushMeterData(blockOf(0.25f, 0.0f));
    EXPECT_NEAR(meter.targetLevel, -12.0412f, 1e-3f);
    meter.pushMeterData(blockOf(100.0f, 0.0f));
    EXPECT_EQ(meter.targetLevel, 24.0f);
}

TEST(LevelMeter, NaNBlockReadsAsSilenceAndBallisticsStayFinite)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    // Both channels hold NaN throughout, the ramp's first sample too, since NaN times zero is NaN.
    meter.pushMeterData(blockOf(std::nanf(""), std::nanf("")));
    EXPECT_EQ(meter.targetLevel, -96.0f);
    // A NaN among real samples is passed over.
    auto mixed = blockOf(0.5f, 0.0f);
    // The right channel is otherwise silent, so the expected level is the left channel's peak of
    // 0.5, about -6.02 dB.
    mixed.buffer.getChannel(1)[3] = std::nanf("");
    meter.pushMeterData(mixed);
    EXPECT_NEAR(meter.targetLevel, 20.0f * std::log10(0.5f), 1e-3f);
    // A NaN that got into the smoothing would stay there, so several frames are run before the
    // displayed level is checked.
    for (int i = 0; i < 10; ++i)
        meter.updateFrame(1.0f / 60.0f);
    EXPECT_TRUE(std::isfinite(meter.displayLevel));
}

// Any payload type compiles here; the wrong one is refused only at run time.
TEST(LevelMeter, WrongPayloadThrowsBadCast)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    EXPECT_THROW(meter.pushMeterData(SharedMeterTypes::DataPoint<float>(1.0f)), std::bad_cast);
}

// Each frame multiplies the distance to the target by a constant: exp(-(1/60)/0.01) = 0.189 for
// the attack, exp(-(1/60)/0.25) = 0.936 for the release. From -96 to 0 the distance goes 96, 18.1,
// 3.4, 0.65, hence three frames. The release starts 95.35 dB above its target, and ln(95.35) * 15
// = 68.4, hence sixty-nine.
TEST(LevelMeter, AttackReachesWithinOneDecibelInThreeFramesAndReleaseInSixtyNine)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    meter.targetLevel = 0.0f;
    int frames = 0;
    while (std::fabs(meter.displayLevel) > 1.0f)
    {
        meter.updateFrame(1.0f / 60.0f);
        ++frames;
        // Ends the test if the level never arrives, where the loop would otherwise run for ever.
        ASSERT_LT(frames, 1000);
    }
    EXPECT_EQ(frames, 3);
    meter.targetLevel = -96.0f;
    frames = 0;
    while (meter.displayLevel > -95.0f)
    {
        meter.updateFrame(1.0f / 60.0f);
        ++frames;
        ASSERT_LT(frames, 1000);
    }
    EXPECT_EQ(frames, 69);
}

// A meter at rest asks for no drawing: only a visible step of its bar or
// tint marks its layer, however long the ballistics creep toward the target.
TEST(LevelMeter, OnlyAVisibleStepMarksTheLayer)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    meter.valueMapping = [](float dB) { return (dB + 96.0f) / 120.0f; }; // the whole range on the bar
    const auto frame = [&] {
        // The mark is cleared first, so a nonzero state afterwards can only come from this one
        // update.
        meter.layers[0].state = 0;
        meter.updateFrame(1.0f / 60.0f);
        return meter.layers[0].state != 0;
    };
    EXPECT_TRUE(frame()) << "never drawn";
    EXPECT_FALSE(frame()) << "at rest";

    // One attack frame brings the level to about -18.1 dB, and the release below starts from
    // there.
    meter.targetLevel = 0.0f;
    EXPECT_TRUE(frame()) << "the attack";
    meter.targetLevel = -96.0f;
    int marked = 0;
    // 2000 frames are about 33 seconds, far beyond the release time, so the last frame finds
    // nothing left to move.
    for (int n = 0; n < 2000; ++n)
        marked += frame() ? 1 : 0;
    EXPECT_GT(marked, 10) << "the release";
    EXPECT_FALSE(frame()) << "settled after the release";
}

TEST(LevelMeter, OverloadRisesAtFullScaleAndDecaysOverOneSecond)
{
    TWLLevelMeter meter(0, TWLLevelMeter::presetMonochrome);
    meter.rangeMin = -96.0f;
    meter.rangeMax = 24.0f;
    // The rest means nothing for a preset without the indicator, so the test stops here in that
    // case.
    ASSERT_TRUE(meter.overloadIndicator);
    meter.targetLevel = 0.0f;
    meter.updateFrame(1.0f / 60.0f);
    // One frame of an approach to 1 with a time constant of 10 ms: 1 - exp(-1.667) = 0.811.
    EXPECT_NEAR(meter.overload, 1.0f - std::exp(-100.0f / 60.0f), 1e-5f);
    for (int i = 0; i < 10; ++i)
        meter.updateFrame(1.0f / 60.0f);
    const float peak = meter.overload;
    // Just below full scale the indicator falls with a time constant of one second: sixty frames
    // leave exp(-1), about 0.368, of the peak and not zero.
    meter.targetLevel = -1.0f;
    for (int i = 0; i < 60; ++i)
        meter.updateFrame(1.0f / 60.0f);
    EXPECT_NEAR(meter.overload, peak * std::exp(-1.0f), 1e-4f);

    auto tubeOwner = productMeter();
    auto& tube = *tubeOwner;
    tube.targetLevel = 6.0f;
    tube.updateFrame(1.0f / 60.0f);
    EXPECT_EQ(tube.overload, 0.0f) << "the tube meter's preset shows no overload";
}

// With direction 1 the meter rests at the top and a falling level is the fast one. The checks
// compare the part of the distance that is left after a frame: 0.189 of 120 dB puts the level near
// -73.3, and the way back keeps 0.936 of its distance.
TEST(LevelMeter, ReversedDirectionSwapsAttackAndReleaseAndResetsToMaximum)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    meter.direction = 1;
    meter.reset();
    EXPECT_EQ(meter.displayLevel, 24.0f);
    meter.targetLevel = -96.0f; // falling: the attack time
    meter.updateFrame(1.0f / 60.0f);
    EXPECT_NEAR((meter.displayLevel + 96.0f) / 120.0f, 0.1888756f, 1e-5f);
    meter.targetLevel = 24.0f; // rising: the release time
    const float before = meter.displayLevel;
    meter.updateFrame(1.0f / 60.0f);
    EXPECT_NEAR((24.0f - meter.displayLevel) / (24.0f - before), 0.9355070f, 1e-5f);
}

TEST(LevelMeter, DisplayValueIsClampedWhateverTheMapping)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    // One value above the range, one below and a NaN. NaN fails both comparisons, so the checks
    // also prove that the display value is a number.
    for (const float mapped : {3.0f, -2.0f, std::nanf("")})
    {
        meter.valueMapping = [mapped](float) { return mapped; };
        meter.updateFrame(1.0f / 60.0f);
        EXPECT_GE(meter.displayValue, 0.0f);
        EXPECT_LE(meter.displayValue, 1.0f);
    }
    // Without a mapping, the bound parameter's formula: Tube Color / 200.
    meter.valueMapping = nullptr;
    // Without ballistics the display takes the target in one frame. The target is written
    // directly, so 100 is not held to the meter's 24 dB maximum, and 100 / 200 gives 0.5.
    meter.ballistics = false;
    meter.targetLevel = 100.0f;
    meter.updateFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(meter.displayValue, 0.5f);
    EXPECT_EQ(meter.layers[0].state, 1) << "redrawn every frame";
}

// Unmapped, the meter shows its parameter's level as the product's conversion
// normalises it, to the bit, over the range and beyond it.
TEST(LevelMeter, UnmappedDisplayValueIsTheProductConversion)
{
    TWLLevelMeter meter(0, TWLLevelMeter::presetLayoutColour);
    ASSERT_TRUE(meter.layout->hasParameter);
    const auto index = uint32_t(meter.layout->parameterIndex);
    meter.ballistics = false;
    // With clamping on, values beyond the range would stop at 0 or 1 and could not match the
    // conversion.
    meter.clampOutput = false;
    for (const float v : realValueSweep(paramSpecs.at(index)))
    {
        meter.targetLevel = v;
        meter.updateFrame(1.0f / 60.0f);
        ASSERT_TRUE(sameFloat(meter.displayValue, convertTo0to1(index, v))) << "at " << v;
    }
}

TEST(LevelMeter, ColourPresets)
{
    const auto tubeOwner = productMeter();
    const auto& tube = *tubeOwner;
    EXPECT_FLOAT_EQ(tube.lightSet.high.fR, 0.6313726f);
    EXPECT_FLOAT_EQ(tube.lightSet.high.fA, 0.5f);
    EXPECT_FLOAT_EQ(tube.darkSet.high.fA, 0.75f);
    EXPECT_FLOAT_EQ(tube.lightSet.low.fA, 0.25f);
    EXPECT_FALSE(tube.overloadIndicator);
    EXPECT_FALSE(tube.insideSidebarArea);

    // Preset 1: the parameter's colour at a lightness of at most 0.3.
    const TWLLevelMeter coloured(0, TWLLevelMeter::presetParameterColour);
    // The light set keeps its lightness at or below 0.3 and the dark set at or above it; 1e-5
    // allows for rounding in the conversion to HSL.
    EXPECT_LE(rgbToHSL(coloured.lightSet.low.fR, coloured.lightSet.low.fG, coloured.lightSet.low.fB).l, 0.3f + 1e-5f);
    EXPECT_GE(rgbToHSL(coloured.darkSet.low.fR, coloured.darkSet.low.fG, coloured.darkSet.low.fB).l, 0.3f - 1e-5f);

    // A preset number with no colours of its own leaves them fully transparent.
    const TWLLevelMeter none(0, 9);
    EXPECT_EQ(none.lightSet.low.fA, 0.0f);
    EXPECT_EQ(none.darkSet.over.fA, 0.0f);

    // A meter in the sidebar's rectangle lies inside the sidebar area.
    EXPECT_TRUE(TWLLevelMeter(1, TWLLevelMeter::presetMonochrome).insideSidebarArea);
}

TEST(LevelMeter, DrawsTheBarAtItsMappedHeight)
{
    auto meterOwner = productMeter();
    auto& meter = *meterOwner;
    meter.valueMapping = [](float) { return 0.5f; };
    // The mapping takes effect in updateFrame, so a frame has to run before drawing.
    meter.updateFrame(1.0f / 60.0f);
    // The surface draws straight into this array, so the array must outlive it.
    TWLArray<char> pixels(71 * 250 * 4, true);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(71, 250, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), 71 * 4);
    meter.drawLayers(surface->getCanvas(), true);
    // Track (0, 18, 71, 199): a bar 8 wide centred, from the bottom up by half.
    const auto alphaAt = [&](int x, int y) { return uint8_t(pixels[unsigned((y * 71 + x) * 4 + 3)]); };
    // The bar's top edge is at 117.5, rounded to 118. The probes at 119 and 116 keep clear of the
    // antialiased edge row, 216 is the track's last row, and x = 25 lies left of the bar, which
    // spans 31.5 to 39.5.
    const int top = int(std::lround(18 + 199 - 99.5f));
    EXPECT_GT(alphaAt(35, 216), 0);
    EXPECT_GT(alphaAt(35, top + 1), 0);
    EXPECT_EQ(alphaAt(35, top - 2), 0);
    EXPECT_EQ(alphaAt(25, 200), 0);
}
