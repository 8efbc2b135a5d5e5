// Typed entry without a control: patterns and the parse.

#include "framework/widgets/controls/QelTypedEntry.h"

#include "product/TWLParamDescriptors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QelTypedEntry;

namespace
{
// A parameter in hertz that also takes note values such as 1/8T. An empty tempo stands for a host
// that reports none.
Context rateContext(std::optional<double> tempo)
{
    Context c;
    c.mode = number;
    c.valueKind = 5;
    c.acceptsNoteValues = true;
    c.hostTempo = tempo;
    c.minValue = 0;
    c.maxValue = 20;
    return c;
}
} // namespace

TEST(QelTypedEntry, PatternsTakeOnlyTheirCharacters)
{
    // The second argument allows note values: with it 1/8T passes as a number, without it even 1/8
    // is refused.
    EXPECT_TRUE(accepts(number, true, "1/8T"));
    EXPECT_TRUE(accepts(number, true, "-2.5k"));
    EXPECT_FALSE(accepts(number, false, "1/8"));
    EXPECT_FALSE(accepts(number, true, "1/8/"));
    EXPECT_FALSE(accepts(number, false, "x"));
    EXPECT_TRUE(accepts(numberOrNote, false, "C#-1"));
    EXPECT_TRUE(accepts(numberOrNote, false, "bb"));
    EXPECT_FALSE(accepts(numberOrNote, false, "H"));
    EXPECT_TRUE(accepts(ratio, false, "3/4"));
    EXPECT_FALSE(accepts(ratio, false, "-3/4"));
    EXPECT_FALSE(accepts(singleKeystroke, false, "3"));
    EXPECT_FALSE(accepts(none, false, "3"));
    // The longest text allowed still passes, and one character more is refused, although both are
    // plain digits.
    EXPECT_TRUE(accepts(number, false, std::string(maxTextLength, '1')));
    EXPECT_FALSE(accepts(number, false, std::string(maxTextLength + 1, '1'))) << "the cap keeps std::regex's recursion shallow";
}

struct ParseCase
{
    const char* text;
    Context context;
    // Empty means that parse() must refuse the text. A tolerance of 0 asks for the exact value.
    std::optional<double> expected;
    double tolerance;
    const char* what;
};

TEST(QelTypedEntry, ParseTable)
{
    Context plain;
    plain.minValue = 0;
    // This maximum does not limit a plain number: 2.5k comes back as 2500. Only the value list
    // case below stops at its ends.
    plain.maxValue = 20;
    Context mode3 = plain;
    mode3.mode = numberOrNote;
    Context multiplier = plain;
    // With a value list the result is an index, not the number typed. 3 lies midway between the
    // entries 2 and 4 and gives 3, the index of 2; 8 gives 5. The maximum of 7 is therefore an
    // index as well.
    multiplier.valueList = &paramDescriptors.at(RateMultiplier).entryValues;
    multiplier.maxValue = 7;
    Context time = rateContext(120.0);
    time.valueKind = 8;
    // At 120 BPM a quarter lasts 0.5 s and an eighth 0.25 s. The triplet takes two thirds of that,
    // 1/6 s or 6 Hz; the dotted eighth takes one and a half, 0.375 s or 8/3 Hz. Note names count
    // from A4 = 69 at 440 Hz, so A-1 is 69 - 12 - 48 = 9, five octaves lower: 13.75 Hz.
    const ParseCase cases[] = {
        {"1/4", rateContext(120.0), 2.0, 1e-9, "a quarter at 120 BPM is 0.5 s: 2 Hz"},
        {"1/8T", rateContext(120.0), 6.0, 1e-9, "triplet eighth"},
        {"1/8d", rateContext(120.0), 8.0 / 3.0, 1e-9, "dotted eighth"},
        {"1/4", rateContext(std::nullopt), 0.25, 1e-9, "no tempo: the plain ratio"},
        {"1/4", rateContext(0.0), 0.25, 1e-9, "tempo 0 counts as none"},
        {"1/4", time, 500.0, 1e-9, "a time parameter takes milliseconds"},
        {"0/4", rateContext(120.0), std::nullopt, 0, "a non-positive duration for hertz"},
        {"2.5k", plain, 2500.0, 1e-9, "K suffix"},
        {"k", plain, std::nullopt, 0, "no digit"},
        {"-", plain, std::nullopt, 0, "no digit"},
        {"12.5", plain, 12.5, 1e-6, "plain number"},
        {"1/0", rateContext(std::nullopt), std::nullopt, 0, "a ratio over zero is not finite"},
        {"0/0", rateContext(std::nullopt), std::nullopt, 0, "zero over zero"},
        {"-1/0", rateContext(std::nullopt), std::nullopt, 0, "minus one over zero"},
        {"1/0", rateContext(120.0), std::nullopt, 0, "over zero with a tempo"},
        {"1234567890123456789012345678901234567890", plain, std::nullopt, 0, "past the float range"},
        {"3", multiplier, 3.0, 0, "Rate Multiplier: 3 selects the index of 2 (tie to the lower)"},
        {"40", multiplier, 7.0, 0, "above the last entry: the maximum"},
        {"0.1", multiplier, 0.0, 0, "below the first entry: the minimum"},
        {"8", multiplier, 5.0, 0, "an exact entry selects itself"},
        {"A-1", mode3, 13.75, 1e-9, "A-1"},
        {"C#0", mode3, 17.323914, 1e-5, "C sharp 0"},
        {"A-3", mode3, 440.0, 1e-9, "an octave outside -1..10 keeps octave 4"},
        {"bb", mode3, 493.8833, 1e-3, "bb is B, not B flat"},
        {"Bb", mode3, 466.1638, 1e-3, "Bb is B flat"},
        {"G9", mode3, 12543.854, 1e-2, "G9 is note 127"},
        {"12", mode3, 12.0, 0, "mode 3 still takes numbers"},
        {"d", rateContext(120.0), std::nullopt, 0, "in mode 1 a lone suffix letter is no note"},
    };
    for (const ParseCase& c : cases)
    {
        const auto got = parse(c.text, c.context);
        // Asserted first, because the comparison below dereferences both optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what << ": " << c.text;
        if (got)
        {
            EXPECT_NEAR(*got, *c.expected, c.tolerance) << c.what << ": " << c.text;
        }
    }
}

TEST(QelTypedEntry, NoteNumbersAbove143Fail)
{
    EXPECT_TRUE(noteNameFrequency("B10").has_value()); // 71 + 120 - 48 = 143
    // The octave is dropped rather than the whole name refused, which leaves C4, note 60.
    EXPECT_NEAR(*noteNameFrequency("C11"), 261.6256, 1e-3) << "octave 11 is outside -1..10: octave 4";
    EXPECT_FALSE(noteNameFrequency("H4").has_value());
    EXPECT_FALSE(noteNameFrequency("").has_value());
    // B#10 is 144.
    EXPECT_FALSE(noteNameFrequency("B#10").has_value());
}

TEST(QelTypedEntry, SingleKeystrokeWaitsOnlyWhereTwoDigitsExist)
{
    EXPECT_FALSE(waitsForSecondDigit(TremType, paramDescriptors.at(TremType).excludedIntegers)) << "9 items";
    // Among 16 values a typed 1 may be the start of 10 to 16, so the entry has to wait. With 9
    // items one digit settles it.
    EXPECT_TRUE(waitsForSecondDigit(Note, paramDescriptors.at(Note).excludedIntegers)) << "16 values, no bitset";
    EXPECT_FALSE(waitsForSecondDigit(RateMultiplier, paramDescriptors.at(RateMultiplier).excludedIntegers));
    EXPECT_FALSE(waitsForSecondDigit(HQMode, {}));
    EXPECT_TRUE(waitsForSecondDigit(0, std::vector<bool>(12, false)));
    // Twelve values with eleven excluded leave a single choice, so there is no second digit to
    // wait for.
    std::vector<bool> mostlyExcluded(12, true);
    mostlyExcluded[3] = false;
    EXPECT_FALSE(waitsForSecondDigit(0, mostlyExcluded));
    // Typed numbers count from one and indices from zero, so 3 gives 2. 0 is held at the first
    // index instead of becoming -1.
    EXPECT_EQ(singleKeystrokeIndex("3"), 2.0f);
    EXPECT_EQ(singleKeystrokeIndex("1"), 0.0f);
    EXPECT_EQ(singleKeystrokeIndex("0"), 0.0f);
    // 45 nines are about 1e45, beyond the largest float (about 3.4e38), so there is no index.
    EXPECT_FALSE(singleKeystrokeIndex(std::string(45, '9')).has_value());
}
