/*
 * Checks the table of parameter descriptors against the spec rows, the layout rectangles and
 * values written out here, then how a single record copies and assigns. Most table tests loop over
 * the rows to state a rule, then pin a few rows by value, so that a rule met by wrong data still
 * fails. Lists of expected values are read by position, which is the parameter index: adding or
 * moving a parameter means editing them together. The tests only read the shared tables and can
 * run in any order.
 */
#include "DescriptorCompare.h"
#include "OtherSourceFileTables.h"

#include "framework/ui/QelFontId.h"
#include "product/TWLProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace
{
TEST(DescriptorTable, HeadsFollowIndexOrderAndAgreeWithTheSpecRows)
{
    // The position of a name is the index expected for it. If numParams grows without a new name
    // here, the last entries are null and the string comparison fails; if it shrinks, the surplus
    // names no longer compile.
    const char* keys[numParams] = {"MasterOnOff", "RateMode", "Note", "Tempo", "TempoSync", "Rate",
                                   "RateMultiplier", "Depth", "Wave", "Symmetry", "Bias", "TubeColor",
                                   "TremType", "Swing", "PhaseOffset", "StereoPhase", "InputTrim",
                                   "OutputTrim", "VolumeComp", "TubeNoiseGain", "HQMode",
                                   "PreprocessInputGain", "PostprocessOutputGain"};
    for (int32_t i = 0; i < numParams; ++i)
    {
        const ParamDescriptor& d = paramDescriptors[size_t(i)];
        const ParamSpec& s = paramSpecs[size_t(i)];
        EXPECT_EQ(d.index, i);
        EXPECT_EQ(s.index, i);
        EXPECT_STREQ(d.key, keys[i]);
        EXPECT_EQ(d.defaultValue, s.defaultValue) << d.key;
        EXPECT_EQ(d.minValue, s.minValue) << d.key;
        EXPECT_EQ(d.maxValue, s.maxValue) << d.key;
        // The minimum and maximum arrays repeat the limits of the spec rows, so a changed limit
        // has to reach all three places.
        EXPECT_EQ(paramMinValues[size_t(i)], s.minValue) << d.key;
        EXPECT_EQ(paramMaxValues[size_t(i)], s.maxValue) << d.key;
        // Standard, fine, coarse here; fine, coarse, standard in the ParamSpec row.
        const std::array<int32_t, 6> reordered{s.steps[4], s.steps[5], s.steps[0], s.steps[1], s.steps[2], s.steps[3]};
        // Both sides hold step sizes as pairs, numerator then denominator. Tempo's row {1, 1, 1,
        // 10, 10, 1} reads standard 1, fine 1/10 and coarse 10, which its spec row stores as {1,
        // 10, 10, 1, 1, 1}.
        EXPECT_EQ(d.steps, reordered) << d.key;
        EXPECT_EQ(s.rangeDivisor, -1.0f);
        // The OR is zero only when all four flags are zero, so one expectation covers them.
        EXPECT_EQ(s.fixedFineStep | s.fineBelowOneA | s.octaveSteps | s.fineBelowOneB, 0);
        EXPECT_EQ(bool(s.fineBelowTen), d.fineBelowTen) << d.key;
    }
    EXPECT_EQ(paramDescriptors[Tempo].steps, (std::array<int32_t, 6>{1, 1, 1, 10, 10, 1}));
    EXPECT_STREQ(paramDescriptors[MasterOnOff].name, "Master On/Off");
    EXPECT_STREQ(paramDescriptors[PostprocessOutputGain].name, "Postprocess Output Gain");
    // The last valid index is 22; 23 is the first one past the end and must throw instead of
    // reading beyond the table.
    EXPECT_THROW((void)paramDescriptors.at(23), std::out_of_range);
}

TEST(DescriptorTable, ShortIdsAreUniqueAndLeadWithTheSpecId)
{
    // One set spans all parameters, so an id repeated inside a row is caught as well as one shared
    // by two rows.
    std::set<std::string> seen;
    for (const auto& d : paramDescriptors)
    {
        // An assertion, not an expectation, because the next line reads element 0, which an empty
        // list does not have.
        ASSERT_FALSE(d.shortIds.empty()) << d.key;
        EXPECT_STREQ(d.shortIds[0], paramSpecs[size_t(d.index)].id) << d.key;
        for (const char* id : d.shortIds)
            EXPECT_TRUE(seen.insert(id).second) << "short id used twice: " << id;
    }
    ASSERT_EQ(paramDescriptors[Note].shortIds.size(), 2u);
    EXPECT_STREQ(paramDescriptors[Note].shortIds[1], "nt");
    // One id for each of the 23 parameters plus the second one of Note gives 24.
    EXPECT_EQ(seen.size(), size_t(numParams) + 1);
}

TEST(DescriptorTable, DefaultsLieInsideTheRangeOnEveryGranularityGrid)
{
    for (const auto& s : paramSpecs)
    {
        EXPECT_LE(s.minValue, s.defaultValue) << s.id;
        EXPECT_LE(s.defaultValue, s.maxValue) << s.id;
        // A default that snapping moves on any of the three grids fails here, so changing a
        // default or a step size has to keep the default on the coarse grid too.
        for (int32_t g : {granularityFine, granularityStandard, granularityCoarse})
            EXPECT_EQ(snapToParamGrid(s, g, s.defaultValue), s.defaultValue) << s.id << " granularity " << g;
    }
}

// The host is told the number of points of the fine grid as stored, without
// the refinements of the step flags.
TEST(DescriptorTable, StepCountsFollowTheRangeAndTheStoredFineStep)
{
    for (const auto& d : paramDescriptors)
    {
        const ParamSpec& s = paramSpecs[size_t(d.index)];
        // Range divided by the fine step, plus one for the end point. For Tempo the fine step is
        // 1/10 and the range 270, so 270 * 10 / 1 + 1 = 2701. The result is compared exactly.
        const float expected = (s.maxValue - s.minValue) * float(s.steps[1]) / float(s.steps[0]) + 1.0f;
        EXPECT_EQ(d.numSteps, expected) << d.key;
        EXPECT_GE(d.numSteps, 2.0f) << d.key;
        // Just these two rows carry the higher hint. A further parameter is expected to have the
        // lower one unless it is added to this condition.
        const bool introducedLater = d.index == PreprocessInputGain || d.index == PostprocessOutputGain;
        EXPECT_EQ(d.versionHint, introducedLater ? 0x30C00 : 0x10105) << d.key;
    }
    EXPECT_EQ(paramDescriptors[Tempo].numSteps, 2701.0f);
    EXPECT_EQ(paramDescriptors[Rate].numSteps, 2001.0f);
    EXPECT_EQ(paramDescriptors[Depth].numSteps, 101.0f);
    EXPECT_EQ(paramDescriptors[TubeNoiseGain].numSteps, 1201.0f);
}

TEST(DescriptorTable, ChoiceParametersHaveOneNameTooltipAndButtonPerValue)
{
    for (const auto& d : paramDescriptors)
    {
        // Checked before the early continue, so a parameter without value names must have no
        // tooltips either.
        EXPECT_EQ(d.valueTooltips.size(), d.valueNames.size()) << d.key;
        if (d.valueNames.empty())
        {
            EXPECT_TRUE(d.valueRects.empty()) << d.key;
            EXPECT_TRUE(d.excludedIntegers.empty()) << d.key;
            continue;
        }
        // One name for each whole number from minimum to maximum, both included. Together with the
        // next line this also ties the names to the step count: a fine step smaller than 1 would
        // give more steps than names.
        EXPECT_EQ(d.valueNames.size(), size_t(d.maxValue - d.minValue) + 1) << d.key;
        EXPECT_EQ(d.valueNames.size(), size_t(d.numSteps)) << d.key;
        EXPECT_EQ(d.valueRects.size(), d.valueNames.size()) << d.key;
        if (!d.excludedIntegers.empty())
        {
            EXPECT_EQ(d.excludedIntegers.size(), d.valueNames.size()) << d.key;
        }
        // No flag is set anywhere in the table, so the rejecting side of the lists is tested
        // further down with lists made by hand.
        EXPECT_TRUE(std::none_of(d.excludedIntegers.begin(), d.excludedIntegers.end(), [](bool f) { return f; }));
        for (size_t v = 0; v < d.valueNames.size(); ++v)
            EXPECT_EQ(std::string(d.valueTooltips[v]), std::string(d.name) + ": " + d.valueNames[v]) << d.key;
    }
    EXPECT_STREQ(paramDescriptors[Note].valueNames[5], "1/2 T");
    EXPECT_STREQ(paramDescriptors[Note].valueNames[15], "1/32");
    EXPECT_STREQ(paramDescriptors[RateMultiplier].valueNames[2], "1");
    EXPECT_STREQ(paramDescriptors[TremType].valueTooltips[8], "Trem Type: Side Only");
    EXPECT_STREQ(paramDescriptors[RateMode].valueNames[0], "BPM");
    EXPECT_STREQ(paramDescriptors[VolumeComp].valueTooltips[1], "Volume Comp: On");
    std::vector<size_t> excludedCounts;
    for (const auto& d : paramDescriptors)
        excludedCounts.push_back(d.excludedIntegers.size());
    // Lists exist for RateMode (2), TempoSync (2), RateMultiplier (8) and TremType (9). Note has
    // 16 value names and still no list, so code that reads one must accept an empty list.
    EXPECT_EQ(excludedCounts, (std::vector<size_t>{0, 2, 0, 0, 2, 0, 8, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DescriptorTable, UnitsFormatsAndLabels)
{
    for (const auto& d : paramDescriptors)
    {
        ASSERT_NE(d.format, nullptr) << d.key;
        EXPECT_TRUE(d.translatedValueNames.empty() && d.showByValue.empty() && d.hideByValue.empty()) << d.key;
        // Comparing two truth values checks both directions: TubeNoiseGain must have labels, and
        // every other parameter must have none.
        EXPECT_EQ(d.valueLabels.empty(), d.index != TubeNoiseGain) << d.key;
    }
    const auto& noise = paramDescriptors[TubeNoiseGain];
    ASSERT_EQ(noise.valueLabels.size(), 1u);
    EXPECT_EQ(noise.valueLabels[0].value, -96.0f);
    EXPECT_STREQ(noise.valueLabels[0].label, "Off");
    // The two bytes are the degree sign in UTF-8.
    EXPECT_STREQ(paramDescriptors[PhaseOffset].unit, "\xC2\xB0");
    EXPECT_STREQ(paramDescriptors[PreprocessInputGain].format, "+%0.1f");
    EXPECT_EQ(paramDescriptors[PreprocessInputGain].unit, nullptr);
    EXPECT_STREQ(paramDescriptors[Rate].format, "%0.2f");
    EXPECT_STREQ(paramDescriptors[Tempo].format, "%0.1f");
}

TEST(DescriptorTable, InactiveTargetsAreTheUnionsOfTheirLists)
{
    for (const auto& d : paramDescriptors)
    {
        std::set<int32_t> targets;
        for (const auto& [value, list] : d.inactiveWhen)
        {
            // The keys are parameter values. A key off the fine grid could not equal a value that
            // has been snapped to that grid, and its list would never apply.
            EXPECT_EQ(snapToParamGrid(uint32_t(d.index), granularityFine, value), value) << d.key;
            EXPECT_EQ(std::set<int32_t>(list.begin(), list.end()).size(), list.size()) << d.key;
            targets.insert(list.begin(), list.end());
        }
        // Comparing as sets ignores order and repeats; the size check on the next line then rules
        // out repeats in the stored list.
        EXPECT_EQ(std::set<int32_t>(d.inactiveTargets.begin(), d.inactiveTargets.end()), targets) << d.key;
        EXPECT_EQ(d.inactiveTargets.size(), targets.size()) << d.key;
        EXPECT_EQ(targets.count(d.index), 0u) << d.key;
        for (int32_t t : targets)
            EXPECT_TRUE(t >= 0 && t < numParams) << d.key;

        // The same union rule for display elements, whose numbers are keys of sketchLayouts and
        // not parameter indices.
        std::set<int32_t> elements;
        for (const auto& [value, list] : d.displayInactiveWhen)
            elements.insert(list.begin(), list.end());
        EXPECT_EQ(std::set<int32_t>(d.displayInactiveElements.begin(), d.displayInactiveElements.end()), elements);
        EXPECT_EQ(d.displayInactiveElements.size(), elements.size()) << d.key;
        for (int32_t e : elements)
            EXPECT_EQ(sketchLayouts.count(e), 1u) << d.key;
    }
    // With the range and self checks above, 22 distinct targets mean every parameter except
    // MasterOnOff itself.
    EXPECT_EQ(paramDescriptors[MasterOnOff].inactiveTargets.size(), 22u);
    // At depth 0 the parameters left active are 0, 7 (Depth itself), 11, 16, 17 and 19 to 22. The
    // order of the list counts in this comparison.
    EXPECT_EQ(paramDescriptors[Depth].inactiveWhen.at(0.0f),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 18}));
    // RateMode switches between two parameters: value 0, named "BPM", makes Rate inactive, and
    // value 1 makes Note inactive.
    EXPECT_EQ(paramDescriptors[RateMode].inactiveWhen.at(0.0f), std::vector<int32_t>{Rate});
    EXPECT_EQ(paramDescriptors[RateMode].inactiveWhen.at(1.0f), std::vector<int32_t>{Note});
    EXPECT_EQ(paramDescriptors[TempoSync].inactiveWhen.at(1.0f), std::vector<int32_t>{Tempo});
}

TEST(DescriptorTable, LayoutRulesHoldStereoPhaseAndRestrictMidSide)
{
    for (const auto& d : paramDescriptors)
    {
        EXPECT_EQ(d.layoutOverrides.empty(), d.index != StereoPhase) << d.key;
        EXPECT_EQ(d.valueChannelConfigs.empty(), d.index != TremType) << d.key;
    }
    // at() throws when the key is missing, so a lost rule fails the test here instead of yielding
    // a default one.
    const auto& rule = paramDescriptors[StereoPhase].layoutOverrides.at({0, 0});
    EXPECT_EQ(rule.mode, 0);
    EXPECT_EQ(rule.value.get(), 0.0f);
    const std::vector<std::pair<int32_t, int32_t>> twoByTwo{{2, 2}};
    const auto& configs = paramDescriptors[TremType].valueChannelConfigs;
    EXPECT_EQ(configs, (std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>>{
                           {6, twoByTwo}, {7, twoByTwo}, {8, twoByTwo}}));
    // A try block is used because the message is checked along with the type. If get() returns,
    // FAIL() ends the test; an exception of another type passes this handler and is reported by
    // GoogleTest.
    try
    {
        (void)ParamDescriptor::LayoutOverride{}.value.get();
        FAIL() << "an invalid held value must not be readable";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "TWLChecked: value not valid");
    }
}

// The rectangle that a descriptor's panel number stands for. Numbers without a case of their own,
// 2 among them, get the advanced pane, so a mistyped number is not noticed here; the list of
// panels in the host attribute test pins the numbers themselves.
ProductRect panelBounds(int32_t panel)
{
    switch (panel)
    {
        case 0: return mainPanelBounds;
        case 1: return sidebarBounds;
        case 5: return bottomBarBounds;
        default: return advancedPaneBounds;
    }
}

TEST(DescriptorTable, RectanglesLieInsideTheirParents)
{
    const ProductRect window{0, 0, editorWidth, editorHeight};
    for (const auto& d : paramDescriptors)
    {
        // Two coordinate systems meet in this loop. Bounds and value rectangles are in window
        // coordinates, while the active area and the hover marker are relative to the control's
        // own top-left corner, hence an origin of 0, 0 here.
        const ProductRect local{0, 0, d.bounds.width, d.bounds.height};
        EXPECT_TRUE(inside(d.bounds, window)) << d.key;
        EXPECT_TRUE(inside(d.bounds, panelBounds(d.panel))) << d.key;
        EXPECT_TRUE(inside(d.activeArea, local)) << d.key;
        EXPECT_TRUE(inside(d.hoverMarkerRect, local)) << d.key;
        for (const auto& r : d.valueRects)
            EXPECT_TRUE(inside(r, d.bounds)) << d.key;
        EXPECT_FALSE(d.lockMarkerArea.present) << d.key;
        EXPECT_TRUE(d.passThroughRects.empty() && d.exclusiveIndices.empty() && d.notifyTargets.empty()) << d.key;
        // A corner radius never exceeds half the active area's smaller side.
        EXPECT_LE(d.cornerRadius, std::min(d.activeArea.width, d.activeArea.height) / 2.0f) << d.key;
    }
    // Circle and pills: radius of half the height.
    EXPECT_EQ(paramDescriptors[MasterOnOff].cornerRadius, 23.0f);
    EXPECT_EQ(paramDescriptors[TempoSync].cornerRadius, paramDescriptors[TempoSync].activeArea.height / 2.0f);
    EXPECT_EQ(paramDescriptors[TremType].cornerRadius, paramDescriptors[TremType].activeArea.height / 2.0f);
    // Note's buttons: three rows, columns 83/3 apart.
    const auto& note = paramDescriptors[Note].valueRects;
    // Rows are 28 apart (133, 105, 77) but 30 high, and columns 83/3 apart but 89/3 wide, so
    // neighbouring buttons overlap by 2. The rows start at x 10, 17 and 27; note[14] is in the
    // fifth column at 27 + 4 * 83/3, about 137.67. The sums are done in double and narrowed once,
    // and have to match the table exactly.
    EXPECT_EQ(note[0], (ProductRect{10, 133, float(89.0 / 3.0), 30}));
    EXPECT_EQ(note[4], (ProductRect{float(17.0 + 83.0 / 3.0), 105, float(89.0 / 3.0), 30}));
    EXPECT_EQ(note[14], (ProductRect{float(27.0 + 4 * 83.0 / 3.0), 77, float(89.0 / 3.0), 30}));
}

TEST(DescriptorTable, ColoursRoundTripToTheirEightBitValues)
{
    // The assertions return from the lambda only, so after a bad component the loop below still
    // goes on to the next colour.
    auto checkColour = [](const ParamDescriptor::Colour& c, const char* key) {
        for (float component : c)
        {
            ASSERT_GE(component, 0.0f) << key;
            ASSERT_LE(component, 1.0f) << key;
            // Scales to the nearest whole 0 to 255 and back. Rate's green component 0.5411765
            // gives 138, and 138 / 255 must be the very same float; a colour typed with too few
            // digits fails.
            const float k = std::nearbyint(component * 255.0f);
            EXPECT_EQ(float(k) / 255.0f, component) << key;
        }
    };
    for (const auto& d : paramDescriptors)
    {
        checkColour(d.lightColour, d.key);
        checkColour(d.darkColour, d.key);
    }
    EXPECT_EQ(paramDescriptors[Rate].lightColour[1], 0.5411765f);
    EXPECT_EQ(paramDescriptors[RateMode].darkColour, (ParamDescriptor::Colour{69.f / 255.f, 222.f / 255.f, 222.f / 255.f}));
}

TEST(DescriptorTable, ControlKindsAndHostAttributes)
{
    // Filled in index order and compared as whole lists after the loop, so a failure prints the
    // complete row of values.
    std::vector<int32_t> discrete, kinds, alignments, panels;
    for (const auto& d : paramDescriptors)
    {
        if (d.automationKind == 1)
            discrete.push_back(d.index);
        EXPECT_NE(d.automationKind, 2) << d.key;
        kinds.push_back(d.controlKind);
        alignments.push_back(d.valueTextAlignment);
        panels.push_back(d.panel);
        EXPECT_EQ(d.keepAboveIndex, -1);
        EXPECT_EQ(d.keepBelowIndex, -1);
        EXPECT_EQ(d.keepRatio, -1.0f);
        EXPECT_EQ(d.momentary, 0);
        EXPECT_EQ(d.sketchId, -1);
        ASSERT_EQ(d.valueTextStyles.size(), 1u) << d.key;
        EXPECT_EQ(d.valueTextStyles[0].fontVariations, (std::map<std::string, int32_t>{{"", 0}})) << d.key;
        // Container 0 is expected for panel 2 up to TubeNoiseGain, that is indices 13 to 19.
        // HQMode and the two gains after it are in the same panel but have -1.
        EXPECT_EQ(d.containerIndex, d.panel == 2 && d.index < HQMode ? 0 : -1) << d.key;
    }
    EXPECT_EQ(discrete, (std::vector<int32_t>{MasterOnOff, RateMode, Note, TempoSync, RateMultiplier, TremType,
                                              VolumeComp, HQMode}));
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 7, 8, 6, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 6, 6, 7, 6, 2, 6, 6}));
    EXPECT_EQ(alignments, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(panels, (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(paramDescriptors[Tempo].tapFactor, 60.0f);
    EXPECT_EQ(paramDescriptors[Rate].tapFactor, 1.0f);
    EXPECT_EQ(paramDescriptors[Tempo].formatMode, 6);
    EXPECT_EQ(paramDescriptors[Note].valueTextStyles[0].fontId, QelSymbols);
    EXPECT_EQ(paramDescriptors[PreprocessInputGain].valueTextStyles[0].fontId, QelNumbersNarrow);
}

TEST(DescriptorTable, ScaleMarksAndEntryValues)
{
    for (const auto& d : paramDescriptors)
        for (const auto& m : d.scaleMarks)
        {
            EXPECT_EQ(m.end, m.start + 16.0f) << d.key;
            EXPECT_EQ(snapToParamGrid(uint32_t(d.index), granularityFine, m.value), m.value) << d.key;
            // Marks run along the control's long direction as given by its orientation flag, so
            // their ends are held against the width or the height accordingly.
            const float axisLength = d.horizontal ? d.bounds.width : d.bounds.height;
            EXPECT_LE(m.end, axisLength) << d.key;
        }
    const auto& marks = paramDescriptors[RateMultiplier].scaleMarks;
    ASSERT_EQ(marks.size(), 8u);
    // Both end marks come first, then the inner ones, and the order is part of the comparison.
    // Starts are evenly spaced from 17 to 155 over 7 intervals, 138 / 7 each: value 1 starts at 17
    // + 19.714 = 36.714.
    const std::vector<ParamDescriptor::ScaleMark> expected{
        {0, 17, 33},
        {7, 155, 171},
        {1, 36.714287f, 52.714287f},
        {2, 56.42857f, 72.42857f},
        {3, 76.14286f, 92.14286f},
        {4, 95.85714f, 111.85714f},
        {5, 115.57143f, 131.57143f},
        {6, 135.28572f, 151.28572f},
    };
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(paramDescriptors[Wave].scaleMarks[1], (ParamDescriptor::ScaleMark{50, 109.5f, 125.5f}));
    // Position matches the parameter value: entry 2 is 1, just as value name 2 is "1". Names and
    // entry values have to change together.
    EXPECT_EQ(paramDescriptors[RateMultiplier].entryValues,
              (std::vector<float>{0.25f, 0.5f, 1, 2, 4, 8, 16, 32}));
    std::vector<size_t> markCounts;
    for (const auto& d : paramDescriptors)
        markCounts.push_back(d.scaleMarks.size());
    EXPECT_EQ(markCounts, (std::vector<size_t>{0, 0, 0, 0, 0, 3, 8, 5, 5, 5, 5, 5, 0, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0}));
}

// One case for the test below: position v of the flags tells whether the whole number v is
// excluded, and rejected is the answer expected for the value.
struct ExcludedCase
{
    std::vector<bool> flags;
    float value;
    bool rejected;
};

// Values from typed entry, presets and pasted URLs may be negative, huge or
// not a number; none of them may index the list.
TEST(DescriptorTable, ExcludedIntegerListRejectsOnlyFlaggedValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<bool> middle{false, true, false};
    const std::vector<bool> first{true, false};
    // Values count as the nearest whole number, halves upwards: 0.5 is 1 and rejected, 1.5 is 2
    // and not. Rounding halves to even would turn 0.5 into 0 and fail. Negative values are never
    // rejected, even -0.3 with position 0 flagged, but -0.0 counts as 0. 3.0 is the first position
    // past a list of three.
    const std::vector<ExcludedCase> cases{
        {paramDescriptors[TremType].excludedIntegers, 8.4f, false},
        {paramDescriptors[TremType].excludedIntegers, -0.6f, false},
        {middle, 1.0f, true},  {middle, 0.5f, true},   {middle, 1.49f, true}, {middle, 1.5f, false},
        {middle, 0.49f, false}, {middle, 3.0f, false}, {middle, 1e10f, false}, {middle, inf, false},
        {middle, -1.0f, false}, {middle, -1e10f, false}, {middle, -inf, false},
        {middle, std::numeric_limits<float>::quiet_NaN(), false},
        {first, 0.0f, true},   {first, -0.0f, true},  {first, -0.3f, false},
        {{}, 0.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isExcludedInteger(c.flags, c.value), c.rejected) << c.value << " of " << c.flags.size();
}

TEST(DescriptorRecord, DefaultRecordIsEmptyWithZeroOverOneSteps)
{
    const ParamDescriptor d;
    // Three step sizes of 0 over 1. Like the step count of 0 below, which no table row may have,
    // this makes a record that was never filled in recognisable.
    EXPECT_EQ(d.steps, (std::array<int32_t, 6>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(d.name, nullptr);
    EXPECT_EQ(d.format, nullptr);
    EXPECT_TRUE(d.shortIds.empty() && d.valueTextStyles.empty() && d.inactiveWhen.empty()
                && d.layoutOverrides.empty() && d.entryPatterns.empty() && d.languageOffsets.empty());
    EXPECT_EQ(d.numSteps, 0.0f);
    EXPECT_FALSE(d.lockMarkerArea.present);
}

TEST(DescriptorRecord, CopyOwnsItsContainersAndOutlivesTheSource)
{
    // Held on the heap so that it can be destroyed while the copy lives on.
    auto source = std::make_unique<ParamDescriptor>(paramDescriptors[Note]);
    const ParamDescriptor copy = *source;
    EXPECT_TRUE(sameDescriptor(copy, paramDescriptors[Note]));
    // Different addresses show that the copy has storage of its own; equal content alone would
    // not.
    EXPECT_NE(copy.valueNames.data(), source->valueNames.data());
    EXPECT_NE(copy.valueRects.data(), source->valueRects.data());
    // Texts are shared, never owned.
    EXPECT_EQ(copy.valueNames[0], source->valueNames[0]);
    // From here on the copy has to stand without its source. The texts it points to must outlive
    // both, since copying a record copies just the pointers.
    source.reset();
    EXPECT_TRUE(sameDescriptor(copy, paramDescriptors[Note]));
    EXPECT_EQ(copy.valueRects.size(), 16u);
}

TEST(DescriptorRecord, AssignmentReplacesEveryContainer)
{
    ParamDescriptor target = paramDescriptors[MasterOnOff];
    // Assigning an empty record over a filled one shows that old entries are dropped, not kept or
    // merged.
    target = ParamDescriptor{};
    EXPECT_TRUE(sameDescriptor(target, ParamDescriptor{}));
    EXPECT_TRUE(target.inactiveWhen.empty() && target.valueNames.empty() && target.shortIds.empty());

    // StereoPhase is the row with a layout override, so self-assignment is tried on that container
    // as well.
    ParamDescriptor self = paramDescriptors[StereoPhase];
    const ParamDescriptor& alias = self;
    self = alias;
    EXPECT_TRUE(sameDescriptor(self, paramDescriptors[StereoPhase]));

    ParamDescriptor grown = paramDescriptors[HQMode];
    grown = paramDescriptors[Note];
    EXPECT_TRUE(sameDescriptor(grown, paramDescriptors[Note]));
}

TEST(DescriptorTable, EverySourceFileBuildsAnEqualCopy)
{
    const ProductTableCopies other = otherSourceFileTables();
    // Without this the loop could compare the table with itself and prove nothing.
    ASSERT_NE(other.descriptors, &paramDescriptors);
    for (size_t i = 0; i < size_t(numParams); ++i)
        EXPECT_TRUE(sameDescriptor((*other.descriptors)[i], paramDescriptors[i])) << i;
    // A freshly built table must agree too; the temporary lives until the end of the full
    // expression, long enough for the comparison.
    EXPECT_TRUE(sameDescriptor(makeParamDescriptors()[Tempo], paramDescriptors[Tempo]));
}
} // namespace
