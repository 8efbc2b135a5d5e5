#include "product/TWLParamGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int32_t F = granularityFine;
constexpr int32_t S = granularityStandard;
constexpr int32_t C = granularityCoarse;

struct SnapCase
{
    ParamIndex index;
    int32_t granularity;
    float value;
    float expected;
};

TEST(ParamGrid, SnapsTheListedValuesAtEachGranularity)
{
    const std::vector<SnapCase> cases{
        {Tempo, F, 123.46f, 123.5f}, {Tempo, S, 123.46f, 123.0f}, {Tempo, C, 123.46f, 120.0f},
        {Tempo, C, 125.0f, 130.0f}, // halves away from zero
        {Tempo, F, 301.0f, 300.0f}, {Tempo, S, 301.0f, 300.0f}, {Tempo, C, 301.0f, 300.0f},
        {Tempo, F, 29.96f, 30.0f}, {Tempo, S, 29.96f, 30.0f}, {Tempo, C, 29.96f, 30.0f},
        {Swing, S, -12.5f, -13.0f}, {Swing, S, 12.5f, 13.0f},
        {InputTrim, F, -3.33f, -3.3f}, {InputTrim, S, -3.3f, -3.5f}, {InputTrim, C, -3.3f, -3.0f},
        {InputTrim, C, -4.5f, -6.0f},
        {PhaseOffset, F, 37.4f, 37.0f}, {PhaseOffset, S, 37.4f, 35.0f}, {PhaseOffset, C, 37.4f, 30.0f},
        {PhaseOffset, C, 359.0f, 360.0f},
        {PhaseOffset, F, 365.0f, 360.0f}, {PhaseOffset, S, 365.0f, 360.0f}, {PhaseOffset, C, 365.0f, 360.0f},
        {Depth, F, 9.96f, 10.0f}, {Depth, S, 9.96f, 10.0f},
        {Depth, F, 7.34f, 7.3f}, {Depth, S, 7.34f, 7.3f}, {Depth, C, 7.34f, 7.0f},
        {Depth, F, 47.6f, 48.0f}, {Depth, C, 47.6f, 50.0f}, {Depth, F, 10.04f, 10.0f},
        {Rate, F, 4.567f, 4.57f}, {Rate, S, 4.567f, 4.6f}, {Rate, C, 4.567f, 5.0f},
        {Rate, C, 0.42f, 0.4f}, {Rate, C, 0.96f, 1.0f},
        {Rate, F, 20.004f, 20.0f}, {Rate, S, 20.004f, 20.0f}, {Rate, C, 20.004f, 20.0f},
        // Any granularity other than 0 and 2 counts as standard.
        {Tempo, 7, 123.46f, 123.0f}, {Tempo, -1, 123.46f, 123.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapToParamGrid(uint32_t(c.index), c.granularity, c.value), c.expected)
            << "index " << c.index << " granularity " << c.granularity << " value " << c.value;
}

// Rate and Depth refine their steps in parts of the range; every other
// parameter keeps the steps of its row everywhere.
TEST(ParamGrid, StepsFollowTheRowExceptWhereRateAndDepthRefine)
{
    auto step = [](ParamIndex i, int32_t g, float v) {
        const StepRatio s = paramGridStep(paramSpecs[i], g, v);
        return double(s.numerator) / double(s.denominator);
    };
    for (const auto& spec : paramSpecs)
    {
        if (spec.index == Rate || spec.index == Depth)
            continue;
        for (float v : {spec.minValue, spec.defaultValue, spec.maxValue, 0.5f, -0.5f, 9.5f})
        {
            EXPECT_EQ(step(ParamIndex(spec.index), F, v), double(spec.steps[0]) / spec.steps[1]);
            EXPECT_EQ(step(ParamIndex(spec.index), C, v), double(spec.steps[2]) / spec.steps[3]);
            EXPECT_EQ(step(ParamIndex(spec.index), S, v), double(spec.steps[4]) / spec.steps[5]);
        }
    }
    for (float v : {0.0f, 0.5f, 0.99f, 1.0f, 9.99f, 10.0f, 19.99f, 20.0f})
    {
        EXPECT_DOUBLE_EQ(step(Rate, F, v), 0.01) << v;
        EXPECT_DOUBLE_EQ(step(Rate, S, v), 0.1) << v;
        EXPECT_DOUBLE_EQ(step(Rate, C, v), v < 1.0f ? 0.1 : 1.0) << v;
    }
    for (float v : {0.0f, 5.0f, 9.99f, 10.0f, 50.0f, 100.0f})
    {
        EXPECT_DOUBLE_EQ(step(Depth, F, v), v < 10.0f ? 0.1 : 1.0) << v;
        EXPECT_DOUBLE_EQ(step(Depth, S, v), v < 10.0f ? 0.1 : 1.0) << v;
        EXPECT_DOUBLE_EQ(step(Depth, C, v), v < 10.0f ? 1.0 : 10.0) << v;
    }
}

// Values from pasted settings or preset files may be anything: not a number
// gives the minimum and a value beyond the range the nearer bound, with no
// out-of-range integer conversion on the way (a float-cast-overflow sanitizer
// build reports one).
TEST(ParamGrid, NotANumberAndHugeValuesClampToTheRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& spec : paramSpecs)
        for (int32_t g : {F, S, C})
        {
            EXPECT_EQ(snapToParamGrid(spec, g, nan), spec.minValue) << spec.id;
            EXPECT_EQ(snapToParamGrid(spec, g, -nan), spec.minValue) << spec.id;
            EXPECT_EQ(snapToParamGrid(spec, g, 1e10f), spec.maxValue) << spec.id;
            EXPECT_EQ(snapToParamGrid(spec, g, 3e38f), spec.maxValue) << spec.id;
            EXPECT_EQ(snapToParamGrid(spec, g, inf), spec.maxValue) << spec.id;
            EXPECT_EQ(snapToParamGrid(spec, g, -1e10f), spec.minValue) << spec.id;
            EXPECT_EQ(snapToParamGrid(spec, g, -3e38f), spec.minValue) << spec.id;
            EXPECT_EQ(snapToParamGrid(spec, g, -inf), spec.minValue) << spec.id;
        }
}

TEST(ParamGrid, IndexAboveTheTableIsRejected)
{
    EXPECT_THROW(snapToParamGrid(uint32_t(numParams), F, 1.0f), std::out_of_range);
}

// The product sets only decadeSteps and fineBelowTen; the other flags of the
// rule are checked on rows made for the purpose.
TEST(ParamGrid, FlagsUnusedByTheProductFollowTheRule)
{
    ParamSpec base{0, -1000.f, 1000.f, 0.f, {1, 100, 1, 1, 1, 10}, 0, 0, 0, -1.f, "x", 0, 0, 0, 0.f};

    ParamSpec fixedFine = base;
    fixedFine.decadeSteps = 1;
    fixedFine.fixedFineStep = 1;
    fixedFine.maxValue = 100000.f;
    // The fine step never scales with the decade; the standard step does.
    EXPECT_EQ(snapToParamGrid(fixedFine, F, 54321.6f), 54321.6f);
    EXPECT_EQ(snapToParamGrid(fixedFine, S, 543.216f), 543.2f);
    EXPECT_EQ(snapToParamGrid(fixedFine, S, 54321.6f), 54320.f);
    fixedFine.fineBelowTen = 1;
    EXPECT_EQ(snapToParamGrid(fixedFine, F, 5.4321f), 5.432f);
    EXPECT_EQ(snapToParamGrid(fixedFine, F, 54.321f), 54.32f);

    ParamSpec decade = base;
    decade.decadeSteps = 1;
    decade.maxValue = 100000.f;
    EXPECT_EQ(snapToParamGrid(decade, F, 54321.6f), 54322.f);
    // No decade below zero: the logarithm is undefined there.
    EXPECT_EQ(snapToParamGrid(decade, F, -543.216f), -543.22f);
    // A coarse step larger than the value turns tenfold finer, without decades.
    EXPECT_EQ(snapToParamGrid(decade, C, 0.42f), 0.4f);

    ParamSpec belowOne = base;
    belowOne.steps = {1, 100, 1, 1, 1, 2};
    belowOne.fineBelowOneA = 1;
    EXPECT_EQ(snapToParamGrid(belowOne, S, 0.37f), 0.35f);
    EXPECT_EQ(snapToParamGrid(belowOne, C, 0.37f), 0.4f);
    EXPECT_EQ(snapToParamGrid(belowOne, C, 1.37f), 1.0f);
    EXPECT_EQ(snapToParamGrid(belowOne, F, 0.374f), 0.37f);
    belowOne.fineBelowOneA = 0;
    belowOne.fineBelowOneB = 1;
    // A tenth of the standard step (0.05) would be finer than the fine step.
    belowOne.steps = {1, 10, 1, 1, 1, 2};
    EXPECT_EQ(snapToParamGrid(belowOne, S, 0.37f), 0.5f);
    EXPECT_EQ(snapToParamGrid(belowOne, C, 0.37f), 0.4f);

    // Octave steps apply where the chosen step is exactly 1 (coarse here).
    ParamSpec octave = base;
    octave.octaveSteps = 1;
    EXPECT_EQ(snapToParamGrid(octave, C, 100.f), 128.f);
    EXPECT_EQ(snapToParamGrid(octave, C, 0.3f), 0.25f);
    EXPECT_EQ(snapToParamGrid(octave, C, -3.f), -3.f);
    EXPECT_EQ(snapToParamGrid(octave, C, 0.f), 0.f);
    EXPECT_EQ(snapToParamGrid(octave, S, 0.34f), 0.3f);
    EXPECT_EQ(snapToParamGrid(octave, F, 0.304f), 0.3f);

    ParamSpec divided = base;
    divided.rangeDivisor = 4.f;
    EXPECT_EQ(snapToParamGrid(divided, F, 900.f), 250.f);
    EXPECT_EQ(snapToParamGrid(divided, F, -900.f), -250.f);
    EXPECT_EQ(snapToParamGrid(divided, F, std::nanf("")), -250.f);
}
} // namespace
