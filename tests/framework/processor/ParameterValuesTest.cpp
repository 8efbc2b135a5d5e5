/*
 * Checks how parameter values are put on their grid, shown as text, read back from text and
 * allowed or refused. Each test runs a table of parameter, input and expected result through free
 * functions that take a parameter index, apart from the plain number reader, which takes only
 * text. The display table is shared by two tests, one in the current locale and one under a
 * decimal comma, so both must give the same texts. The last test closes the circle by formatting
 * each value name and reading it back.
 */
#include "framework/processor/QelParameterValues.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace
{

struct SnapCase
{
    // Results are compared for exact equality, so a snapped value must be the very float the
    // decimal literal gives, not merely one close to it.
    ParamIndex index;
    float value;
    float expected;
};

TEST(ParameterValues, SnapToGridPutsValuesOnTheGridAndInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The grid can depend on the value: Depth goes from 5.55 to 5.6 in tenths, but from 55.5 to 56
    // in whole steps. Values outside the range end at its nearer limit, as with Rate from 25 to
    // 20, a half such as 6.5 goes up to 7, and NaN becomes the lower limit.
    const SnapCase cases[] = {
        {Rate, 2.469f, 2.47f},      {Depth, 5.55f, 5.6f},  {Depth, 55.5f, 56.0f}, {Depth, 150.0f, 100.0f},
        {InputTrim, -30.0f, -24.0f}, {Tempo, 29.0f, 30.0f}, {Tempo, 120.04f, 120.0f}, {Swing, nan, -100.0f},
        {TremType, 6.5f, 7.0f},     {Rate, 25.0f, 20.0f},
    };
    for (const SnapCase& c : cases)
        EXPECT_EQ(snapToGrid(uint32_t(c.index), c.value), c.expected) << c.index << " " << c.value;
}

struct TextCase
{
    ParamIndex index;
    float value;
    const char* text;
    const char* unit;
    bool fromLabel;
};

// The unit of a labelled value is empty; the label is whatever the table has.
std::string noiseOffLabel()
{
    return paramDescriptors[TubeNoiseGain].valueLabels.at(0).label;
}

void expectValueTexts()
{
    // The table below keeps pointers into this string, so it has to live as long as the cases do.
    const std::string offLabel = noiseOffLabel();
    // A value just beside a labelled one still takes the label, as -95.995 does for -96, while -95
    // is shown as a number. For parameters with named values the number is a position in the list:
    // RateMultiplier 2 is shown as 1 with the unit x.
    const TextCase cases[] = {
        {Depth, 5.6f, "5.6", "%", false},
        {Depth, 50.0f, "50", "%", false},
        {Depth, 0.0f, "0", "%", false},
        {PreprocessInputGain, 3.5f, "+3.5", "", false},
        {PreprocessInputGain, 0.0f, "0.0", "", false},
        {PreprocessInputGain, -3.5f, "-3.5", "", false},
        {TubeNoiseGain, -96.0f, offLabel.c_str(), "", true},
        {TubeNoiseGain, -95.995f, offLabel.c_str(), "", true},
        {TubeNoiseGain, -95.0f, "-95.0", "dB", false},
        {TremType, 2.0f, "Deep Harmonic", "", false},
        {RateMultiplier, 2.0f, "1", "x", false},
        {Rate, 4.0f, "4.00", "Hz", false},
        {Tempo, 97.5f, "97.5", "", false},
        {StereoPhase, 90.0f, "90", "\xC2\xB0", false},
        {InputTrim, -2.5f, "-2.5", "dB", false},
    };
    for (const TextCase& c : cases)
    {
        const auto [text, fromLabel] = formatValueText(uint32_t(c.index), c.value);
        EXPECT_EQ(text, c.text) << c.index << " " << c.value;
        EXPECT_EQ(fromLabel, c.fromLabel) << c.index << " " << c.value;
        EXPECT_EQ(getUnitText(uint32_t(c.index), c.value), c.unit) << c.index << " " << c.value;
    }
    // The separating space is added even when the unit is empty. Negative zero loses its sign, and
    // a comma ends a number, so 3,5 reads as 3.
    EXPECT_EQ(getValueTextWithUnit(TremType, 2.0f), "Deep Harmonic ");
    EXPECT_EQ(getValueTextWithUnit(Swing, -0.0f), "0 %");
    EXPECT_FLOAT_EQ(readLeadingNumber("3,5"), 3.0f);
    EXPECT_FLOAT_EQ(readLeadingNumber("3.5 dB"), 3.5f);
}

TEST(ParameterValues, ValueTextsUnitsAndLabels)
{
    expectValueTexts();
}

// Hosts may switch the whole process to a locale with a decimal comma; the
// texts (and the numbers read back) must not follow it.
TEST(ParameterValues, ValueTextsKeepTheDecimalPointUnderACommaLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 not installed (scripts/install-deps.sh generates it)";
    // Shows that printf really follows the new locale; without this the checks below could pass
    // without testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%0.1f", 2.5);
    EXPECT_STREQ(probe, "2,5") << "the locale should have a decimal comma";
    expectValueTexts();
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are non-fatal, so a failed one still reaches this line.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(ParameterValues, TextErrorsForBadIndexOrValueName)
{
    // Index 23 is past the parameters. For named values the number selects the name, so it must be
    // checked first: converting NaN to an integer is undefined in C++.
    EXPECT_THROW(formatValueText(23, 0.0f), std::out_of_range);
    EXPECT_THROW(getUnitText(23, 0.0f), std::out_of_range);
    EXPECT_THROW(formatValueText(TremType, 9.0f), std::out_of_range);
    EXPECT_THROW(formatValueText(TremType, -1.0f), std::out_of_range);
    EXPECT_THROW(formatValueText(TremType, std::numeric_limits<float>::quiet_NaN()), std::out_of_range);
}

struct AllowedCase
{
    uint32_t index;
    float value;
    // Chooses the exclusions passed in: none for stereo, and the mono set otherwise.
    bool stereoLayout;
    bool allowed;
};

TEST(ParameterValues, IsValueAllowedHonoursRangeAndLayoutExclusions)
{
    const std::set<float> monoExclusions{6.0f, 7.0f, 8.0f};
    const AllowedCase cases[] = {
        {Tempo, 29.9f, true, false},
        {Tempo, 30.0f, true, true},
        {Swing, -100.0f, true, true},
        {TremType, 7.0f, false, false},
        {TremType, 7.0f, true, true},
        {TremType, 5.0f, false, true},
        {Depth, std::numeric_limits<float>::quiet_NaN(), true, false},
        {23, 0.0f, true, true},
        {23, 1.0f, true, false},
    };
    for (const AllowedCase& c : cases)
        EXPECT_EQ(isValueAllowedFor(c.index, {}, c.stereoLayout ? std::set<float>{} : monoExclusions, c.value),
                  c.allowed)
            << c.index << " " << c.value;
    // The value 2.2 is matched to entry 2 of the flags, which is set, so it is refused. In the
    // next check -0.0 and 0.0 compare equal, so excluding one excludes the other.
    EXPECT_FALSE(isValueAllowedFor(Note, {false, false, true}, {}, 2.2f));
    EXPECT_FALSE(isValueAllowedFor(Swing, {}, {0.0f}, -0.0f));
}

TEST(ParameterValues, ReadLeadingNumber)
{
    // Leading spaces and an exponent are accepted, so -3e1x gives -30. Text without a number at
    // the front gives 0, and so does inf, which strtof would accept.
    const std::pair<const char*, float> cases[] = {
        {"  12.5 Hz", 12.5f}, {"-3e1x", -30.0f}, {"+4", 4.0f}, {".5", 0.5f},
        {"abc", 0.0f},        {"", 0.0f},        {"inf", 0.0f}, {"- 3", 0.0f},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_FLOAT_EQ(readLeadingNumber(text), expected) << text;
}

// The texts the parameters show read back as their values; any other text
// (numbers included) is left to the leading-number rule.
TEST(ParameterValues, ReadValueName)
{
    struct Case
    {
        int index;
        const char* text;
        // An empty optional means that the text is no name of this parameter, which differs from a
        // name whose value is 0.
        std::optional<float> expected;
    };
    // Letter case and outer spaces do not matter, but the whole text must match, unit included.
    // For RateMultiplier "2 x" is the name of value 3, while a bare 2 matches nothing.
    const Case cases[] = {
        {TremType, "Harmonic", 1.0f},      {TremType, "  deep HARMONIC\t", 2.0f}, {TremType, "Harmonix", {}},
        {HQMode, "On", 1.0f},              {HQMode, "off", 0.0f},                 {MasterOnOff, "ON ", 1.0f},
        {Note, "1/2 D", 1.0f},             {Note, "1", 0.0f},                     {Note, "1/32", 15.0f},
        {RateMultiplier, "2 x", 3.0f},     {RateMultiplier, "1/4 X", 0.0f},       {RateMultiplier, "2", {}},
        {TempoSync, "synced", 1.0f},       {RateMode, "Hz", 1.0f},                {TubeNoiseGain, "Off", -96.0f},
        {Depth, "50 %", {}},               {Depth, "On", {}},                     {TremType, "", {}},
        {TremType, "Harmonic extra", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readValueName(uint32_t(c.index), c.text), c.expected) << c.index << " \"" << c.text << "\"";

    // Every name of every parameter as it is shown.
    for (uint32_t i = 0; i < uint32_t(numParams); ++i)
        for (size_t k = 0; k < paramDescriptors[i].valueNames.size(); ++k)
        {
            const std::string unit = getUnitText(i, float(k));
            const std::string shown = formatValueText(i, float(k)).first + (unit.empty() ? "" : " " + unit);
            // Two names of one parameter that were shown alike would fail here, since one text can
            // read back as only one position.
            EXPECT_EQ(readValueName(i, shown), float(k)) << shown;
        }
}

} // namespace
