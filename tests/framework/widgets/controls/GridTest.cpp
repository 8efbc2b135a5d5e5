// The step grid without a control: one table of stepping cases.

#include "framework/widgets/controls/QelControlGrid.h"

#include "product/TWLParamConversion.h"
#include "product/TWLParamSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace QelControlGrid;

// Preference 1 swaps coarse and standard: Shift alone then gives standard, and no modifier gives
// coarse. Command alone gives fine under both preferences, and the two pairs of modifiers tried
// here fall back to standard.
TEST(QelControlGrid, ModifiersChooseTheGranularity)
{
    // command, shift, alt, preference -> mode
    EXPECT_EQ(granularityFor(true, false, false, 0), granularityFine);
    EXPECT_EQ(granularityFor(true, false, false, 1), granularityFine);
    EXPECT_EQ(granularityFor(false, true, false, 0), granularityCoarse);
    EXPECT_EQ(granularityFor(false, true, false, 1), granularityStandard);
    EXPECT_EQ(granularityFor(false, false, false, 0), granularityStandard);
    EXPECT_EQ(granularityFor(false, false, false, 1), granularityCoarse);
    EXPECT_EQ(granularityFor(true, true, false, 0), granularityStandard);
    EXPECT_EQ(granularityFor(false, true, true, 0), granularityStandard);
}

// One call of nextValue without wrap and without a coarse list; from and expected are in the
// parameter's real units, not normalised.
struct SteppingCase
{
    ParamIndex index;
    int32_t mode;
    bool up;
    float from;
    float expected;
    const char* what;
};

TEST(QelControlGrid, SteppingTable)
{
    // A step goes to the next grid point instead of adding the step size: 120.46 becomes 121, not
    // 121.46. Depth's fine step is 0.1 below ten and 1 above it, and at ten the direction decides:
    // 10.0 falls to 9.9, not to 9.
    const SteppingCase cases[] = {
        {Tempo, granularityStandard, true, 120.0f, 121.0f, "Tempo standard step"},
        {Tempo, granularityFine, true, 120.0f, 120.1f, "Tempo Ctrl-step"},
        {Tempo, granularityCoarse, true, 120.0f, 130.0f, "Tempo Shift-step"},
        {Tempo, granularityStandard, false, 120.0f, 119.0f, "Tempo standard step down"},
        {Tempo, granularityStandard, true, 120.46f, 121.0f, "off-grid value steps to the next grid point"},
        {Rate, granularityFine, true, 4.0f, 4.01f, "Rate fine"},
        {Rate, granularityStandard, true, 4.0f, 4.1f, "Rate standard"},
        {Rate, granularityCoarse, true, 4.0f, 5.0f, "Rate coarse"},
        {Depth, granularityFine, true, 5.0f, 5.1f, "Depth fine below ten"},
        {Depth, granularityFine, true, 50.0f, 51.0f, "Depth fine above ten"},
        {Depth, granularityFine, true, 9.9f, 10.0f, "Depth fine into the coarser decade"},
        {Depth, granularityFine, false, 10.0f, 9.9f, "Depth fine down into the finer decade"},
        {Depth, granularityStandard, true, 100.0f, 100.0f, "at the maximum without wrap the value stays"},
        {Tempo, granularityCoarse, true, 300.0f, 300.0f, "Tempo at its maximum"},
        {Swing, granularityStandard, false, -100.0f, -100.0f, "at the minimum stepping down stays"},
        {PhaseOffset, granularityCoarse, true, 0.0f, 15.0f, "phase coarse"},
        {InputTrim, granularityStandard, true, 0.0f, 0.5f, "trim standard"},
    };
    for (const SteppingCase& c : cases)
        EXPECT_FLOAT_EQ(nextValue(uint32_t(c.index), c.mode, c.up, c.from, false, {}), c.expected) << c.what;
}

TEST(QelControlGrid, WrapAroundContinuesAtTheOtherEnd)
{
    // With wrap on, a step past 8 or below 0 comes out at the opposite end, where the table above
    // expects the value to stay. The step from 3 to 4 shows that values inside the range are not
    // affected.
    EXPECT_EQ(nextValue(TremType, granularityStandard, true, 8.0f, true, {}), 0.0f);
    EXPECT_EQ(nextValue(TremType, granularityStandard, false, 0.0f, true, {}), 8.0f);
    EXPECT_EQ(nextValue(TremType, granularityStandard, true, 3.0f, true, {}), 4.0f);
}

TEST(QelControlGrid, CoarseListsStepAndResolveTiesToTheLowerEntry)
{
    const std::vector<float> list{1, 2, 4, 8};
    EXPECT_EQ(nearestCoarseValue(list, 3.0f), 2.0f) << "tie between 2 and 4";
    EXPECT_EQ(nearestCoarseValue(list, 3.1f), 4.0f);
    EXPECT_EQ(nearestCoarseValue(list, 0.0f), 1.0f);
    EXPECT_EQ(nearestCoarseValue(list, 100.0f), 8.0f);
    EXPECT_EQ(nearestCoarseValue(list, 4.0f), 4.0f);
    // A distance to NaN is NaN too and compares false, so no entry can win as the nearest; the
    // first one is expected. An empty list hands the input back.
    EXPECT_EQ(nearestCoarseValue(list, std::nanf("")), 1.0f);
    EXPECT_EQ(nearestCoarseValue({}, 3.0f), 3.0f);
    // Stepping through a list (Tempo: 30..300).
    const std::vector<float> tempos{60, 90, 120, 150};
    // Stepping takes the next entry in the direction asked for, not the nearest: up from 100 gives
    // 120 although 90 is closer. From 200, above the whole list, up lands on the last entry, 150.
    EXPECT_EQ(nextValue(Tempo, granularityCoarse, true, 100.0f, false, tempos), 120.0f);
    EXPECT_EQ(nextValue(Tempo, granularityCoarse, true, 120.0f, false, tempos), 150.0f);
    EXPECT_EQ(nextValue(Tempo, granularityCoarse, true, 200.0f, false, tempos), 150.0f);
    EXPECT_EQ(nextValue(Tempo, granularityCoarse, false, 120.0f, false, tempos), 90.0f);
    EXPECT_EQ(nextValue(Tempo, granularityCoarse, false, 100.0f, false, tempos), 90.0f);
    // Quantisation in coarse mode snaps to the coarse grid, then takes the
    // nearest list entry: 104 snaps to 100, midway between 90 and 110.
    const std::vector<float> tie{60, 90, 110, 150};
    // The order of the two stages shows here: without the first snap 104 would go to 110, which is
    // 6 away against 14 for 90. From 100 the tie goes to the lower entry.
    EXPECT_FLOAT_EQ(quantizeValue(Tempo, granularityCoarse, convertTo0to1(Tempo, 104.0f), tie),
                    convertTo0to1(Tempo, 90.0f));
    EXPECT_FLOAT_EQ(quantizeValue(Tempo, granularityCoarse, convertTo0to1(Tempo, 106.0f), tie),
                    convertTo0to1(Tempo, 110.0f));
}

TEST(QelControlGrid, QuantizeSnapsTheUnsnappedFormulaValueOnce)
{
    // Snapping the fine-grid value again would turn 120.46 into 120.5 and
    // then 121.
    const float n = convertTo0to1(Tempo, 120.46f);
    EXPECT_FLOAT_EQ(formulaFrom0to1(Tempo, quantizeValue(Tempo, granularityStandard, n, {})), 120.0f);
    EXPECT_FLOAT_EQ(formulaFrom0to1(Tempo, quantizeValue(Tempo, granularityCoarse, n, {})), 120.0f);
    EXPECT_FLOAT_EQ(formulaFrom0to1(Tempo, quantizeValue(Tempo, granularityFine, n, {})), 120.5f);
    EXPECT_EQ(quantizeValue(Swing, granularityStandard, 0.5f, {}), 0.5f);
    // 0.4999 lies just below the middle, where rounding to zero can leave a negative zero. That
    // equals 0.0 under ==, so the sign bit is tested instead.
    EXPECT_FALSE(std::signbit(formulaFrom0to1(Swing, quantizeValue(Swing, granularityStandard, 0.4999f, {}))));
    EXPECT_EQ(quantizeValue(Depth, granularityStandard, 2.0f, {}), 1.0f) << "limited to the range";
    EXPECT_THROW(quantizeValue(23, granularityStandard, 0.5f, {}), std::out_of_range);
}

TEST(QelControlGrid, NextStepWalksTheFineGrid)
{
    const Step s = nextStep(Depth, true, 9.9f);
    EXPECT_EQ(s.ratio.numerator, 1);
    EXPECT_EQ(s.ratio.denominator, 10);
    EXPECT_FLOAT_EQ(s.value, 10.0f);
    const Step d = nextStep(Depth, false, 10.0f);
    EXPECT_EQ(d.ratio.denominator, 10) << "the finer ratio below ten replaces the coarser one";
    EXPECT_FLOAT_EQ(d.value, 9.9f);
    EXPECT_EQ(nextStep(Depth, true, 100.0f).value, 100.0f);
}

TEST(QelControlGrid, AcceptsStepKeepsNoteFamiliesInCoarseMode)
{
    // The last two arguments are the old and the new value. In coarse mode 3 to 6 passes, while 3
    // to 4 and 14 to 16 are refused because they are not three apart. From 16 to 17 passes
    // although it is a single step, so the rule is not purely a multiple of three.
    EXPECT_TRUE(acceptsStep(Note, 10, 8, granularityCoarse, 3, 6));
    EXPECT_FALSE(acceptsStep(Note, 10, 8, granularityCoarse, 3, 4));
    EXPECT_FALSE(acceptsStep(Note, 10, 8, granularityCoarse, 14, 16));
    EXPECT_TRUE(acceptsStep(Note, 10, 8, granularityCoarse, 16, 17));
    EXPECT_TRUE(acceptsStep(Note, 10, 8, granularityStandard, 3, 4));
    EXPECT_TRUE(acceptsStep(Depth, 1, 0, granularityCoarse, 3, 4));
    EXPECT_TRUE(acceptsStep(RateMultiplier, 0, 0, granularityCoarse, 3, 4));
    // Note in coarse mode steps by families of three through nextValue.
    float v = 1.0f;
    // One coarse call moves 1 to 2, a single step; filtering by family is left to acceptsStep.
    v = nextValue(Note, granularityCoarse, true, v, false, {});
    EXPECT_EQ(v, 2.0f) << "nextValue itself does not know families; the control loops";
}

TEST(QelControlGrid, NonFiniteInputsStayInRange)
{
    // 1e30 is finite but too large for a 64-bit integer, so casting a grid index derived from it
    // could be undefined. A NaN result would fail the range check as well, because both of its
    // comparisons are false.
    for (float x : {std::nanf(""), INFINITY, -INFINITY, 1e30f})
        for (int32_t mode : {granularityFine, granularityStandard, granularityCoarse})
            for (bool up : {true, false})
            {
                const float v = nextValue(Tempo, mode, up, x, false, {});
                EXPECT_TRUE(v >= 30.0f && v <= 300.0f) << x << " " << mode << " " << up << " -> " << v;
            }
}
