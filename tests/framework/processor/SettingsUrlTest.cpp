/*
 * Checks both directions of the settings URL: values encoded as a query behind the product page
 * address, and pasted text decoded into a processor's parameters. The encoding tests work on a
 * plain array of values, with no processor involved. The paste tests build processors through the
 * fixture and read back real values and the undo history. Between them they fix the paste
 * contract: accepted text sets each parameter, to its default where the query is silent, while
 * refused text leaves values and history alone.
 */
#include "PresetFixture.h"

#include "framework/processor/QelSettingsUrl.h"
#include "product/TWLProductIdentity.h"

#include <clocale>
#include <cmath>
#include <random>

namespace
{
// What the encoder returns when it has nothing to write. The version is part of the path, so this
// text must change together with the version the encoder writes.
const std::string base = productPageUrl + "/3.15.0";

TEST(SettingsUrl, EncodesChangedValuesOnly)
{
    auto values = PresetFixture::defaults();
    EXPECT_EQ(encodeSettingsUrl(values).toStdString(), base);
    // Switching the master off leaves no trace in the URL, although pasting accepts a "power" key
    // for it, as a case further down shows.
    values[MasterOnOff] = 0.0f;
    EXPECT_EQ(encodeSettingsUrl(values).toStdString(), base);
    values[Tempo] = 96.0f;
    EXPECT_EQ(encodeSettingsUrl(values).toStdString(), base + "?tmp=96");
    values[Depth] = 50.0f;
    values[Swing] = -20.0f;
    values[Rate] = 4.25f;
    values[InputTrim] = -24.0f;
    values[Bias] = 0.01f;
    values[Note] = NAN;
    // The keys come out in an order of the encoder's own, not the order of the assignments above:
    // Tempo was set first, yet "n" precedes "tmp". A NaN is written as "nan" and not skipped.
    EXPECT_EQ(encodeSettingsUrl(values).toStdString(),
              base + "?n=nan&tmp=96&rt=4.25&dp=50&bs=0.01&swg=-20&in=-24");
}

TEST(SettingsUrl, EncodingIgnoresTheProcessLocale)
{
    // The string must be copied: setlocale returns a pointer to storage that the next call may
    // overwrite.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale installed";
    auto values = PresetFixture::defaults();
    values[Rate] = 4.25f;
    const std::string url = encodeSettingsUrl(values).toStdString();
    // Put back before the check, because the locale belongs to the whole process and later tests
    // would inherit it. Under the German locale, printf-style formatting would give "4,25".
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(url, base + "?rt=4.25");
}

// A suite name of its own, because GoogleTest does not let TEST and TEST_F share one.
struct SettingsUrlPaste : PresetFixture
{
};

TEST_F(SettingsUrlPaste, ParsesBothNotationsAndResetsTheRest)
{
    struct Case
    {
        std::string query;
        std::vector<std::pair<int, float>> expected; // all others at their defaults
    };
    // Worth noting: "nt" is read for Note although the encoder writes "n", the last of two equal
    // keys wins, keys are case-sensitive ("TMP" is ignored), a key without a value reads as 0, and
    // text that is no number gives Tempo its minimum of 30.
    const std::vector<Case> cases{
        {"?tmp=96", {{Tempo, 96.0f}}},
        {"?nt=9", {{Note, 9.0f}}},
        {"?tmp=96&tmp=100", {{Tempo, 100.0f}}},
        {"?tmp:96/dp:50", {{Tempo, 96.0f}, {Depth, 50.0f}}},
        {"?tmp=abc", {{Tempo, 30.0f}}},
        {"?TMP=96&x=1&=&&dp", {{Depth, 0.0f}}},
        {"?power=0&rt=3.5", {{MasterOnOff, 0.0f}, {Rate, 3.5f}}},
        {"", {}}, // the address alone
    };
    for (const Case& c : cases)
    {
        auto processor = makeProcessor();
        // Parameters are moved first, so that those missing from the query have to be written back
        // and not merely left alone.
        for (int i = 0; i < numParams; ++i)
            processor->getParameterAt(size_t(i)).setValue(i == Tempo ? 0.9f : 0.3f);
        ASSERT_TRUE(pasteSettingsUrl(*processor, juce::String(base + c.query)));
        for (int i = 0; i < numParams; ++i)
        {
            float expected = paramSpecs[size_t(i)].defaultValue;
            for (const auto& [index, value] : c.expected)
                if (index == i)
                    expected = value;
            EXPECT_EQ(processor->getParameterAt(size_t(i)).getRealValue(), expected) << c.query << " index " << i;
        }
    }
}

TEST_F(SettingsUrlPaste, PasteIsOneUndoStep)
{
    auto processor = makeProcessor();
    processor->getParameterAt(Depth).setValue(0.25f);
    processor->getParameterAt(Tempo).setValue(0.7f);
    std::array<float, numParams> before{};
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = processor->getParameterAt(i).getRealValue();
    ASSERT_TRUE(pasteSettingsUrl(*processor, juce::String(base + "?tmp=96&dp=50")));
    // The setValue calls above add no undo step, so the single one counted here is the paste,
    // however many parameters it changed.
    EXPECT_EQ(processor->undoManager->sets.size(), 1u);
    EXPECT_EQ(makeSettingsUrl(*processor).toStdString(), base + "?tmp=96&dp=50");
    ASSERT_TRUE(processor->undoManager->undo());
    // Undo returns to the values held just before the paste, such as Depth at 25, and not to the
    // defaults.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(processor->getParameterAt(i).getRealValue(), before[i]) << i;
}

TEST_F(SettingsUrlPaste, TextThatNamesNoParameterChangesNothing)
{
    auto processor = makeProcessor();
    processor->getParameterAt(Depth).setValue(0.25f);
    // A bare "?" after the address is refused, although the address without it is accepted. Long
    // names such as "depth" are not keys either.
    const std::vector<std::string> refused{"ondalis", "", "see " + productPageUrl + " for help", base + "?",
                                           base + "?depth=20&TT=3&=5", "?x:1/y:2", "??" + base};
    for (const std::string& text : refused)
    {
        EXPECT_FALSE(pasteSettingsUrl(*processor, juce::String(text))) << text;
        EXPECT_EQ(processor->getParameterAt(Depth).getRealValue(), 25.0f) << text;
        EXPECT_TRUE(processor->undoManager->sets.empty()) << text;
    }
    // The address alone, with or without the blanks a copy may add, is the
    // URL of every default.
    for (const std::string& text : std::vector<std::string>{base, " " + base + "\n", productPageUrl + "/3.14.0"})
    {
        // Moved away again for each text, or the first accepted paste would leave Depth at 100 and
        // hide a later one that did nothing.
        processor->getParameterAt(Depth).setValue(0.25f);
        EXPECT_TRUE(pasteSettingsUrl(*processor, juce::String(text))) << text;
        EXPECT_EQ(processor->getParameterAt(Depth).getRealValue(), 100.0f) << text;
    }
}

TEST_F(SettingsUrlPaste, HostileTextChangesNothingButClampedValues)
{
    auto processor = makeProcessor();
    processor->getParameterAt(Depth).setValue(0.25f);
    // About a million empty fields behind a valid address: still no parameter named, so the paste
    // must fail.
    const std::string huge = base + "?" + std::string(1 << 20, '&');
    EXPECT_FALSE(pasteSettingsUrl(*processor, juce::String(huge)));
    EXPECT_EQ(processor->getParameterAt(Depth).getRealValue(), 25.0f);
    EXPECT_TRUE(processor->undoManager->sets.empty());

    std::vector<juce::String> texts{"?tmp=1e999&dp=-1e999&rt=nan&tt=-5&n=inf&swg=1e38",
                                    "?\"tmp=96?dp=5\"&sp=%00&in=0x7fffffff",
                                    "??????&&&&====////::::",
                                    "?rt=4.5.6&dp=50abc&tc=+-3&tng=--96"};
    // Clipboard text arrives as a string of code points; any of them.
    std::mt19937 random(7);
    // Characters that mean something to the query or number parser. Half of the noise is drawn
    // from them, so that random text reaches beyond the first separator.
    const std::string separators = "?&=/:\"0123456789.-e";
    for (int i = 0; i < 50; ++i)
    {
        juce::String noise = "?";
        for (int k = 0; k < 200; ++k)
        {
            // Gives 1 to 0x10FFFF; 0 is left out because it would end the string. Surrogates are
            // not characters in their own right, so they are replaced below.
            juce::juce_wchar c = juce::juce_wchar(1 + random() % 0x10FFFF);
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 'x';
            noise += juce::String::charToString(random() % 2 ? c : juce::juce_wchar(separators[random() % separators.size()]));
        }
        texts.push_back(noise);
    }
    for (const juce::String& text : texts)
    {
        // The result is ignored because noise may happen to name a parameter. What must hold
        // either way is that each value stays finite and within its range.
        pasteSettingsUrl(*processor, text);
        for (size_t i = 0; i < size_t(numParams); ++i)
        {
            const float v = processor->getParameterAt(i).getRealValue();
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, paramSpecs[i].minValue) << text;
            EXPECT_LE(v, paramSpecs[i].maxValue) << text;
        }
    }
}
} // namespace
