/*
 * Small helpers around text: unit names become single glyphs, strings get quotes, a component's
 * pixel density is measured, and styled runs are gathered into paragraphs. They keep no state
 * between calls.
 */
#include "framework/ui/text/QelTextHelpers.h"

#include <array>
#include <cmath>

juce::String unitSymbolText(const juce::String& unit, int mode)
{
    struct Glyphs
    {
        const char* unit;
        // A 0 in mode1 or mode2 means the unit has no such variant, and `other` is used instead:
        // "dB" in mode 2 gives 0xEC03, "BPM" in mode 2 gives 0xE808.
        juce::juce_wchar mode1, mode2, other;
    };
    static constexpr std::array<Glyphs, 11> table{{
        {"dB/Oct", 0xEB00, 0xEC00, 0xE800},
        {"kHz", 0xEB01, 0xEC01, 0xE801},
        {"Hz", 0xEB02, 0xEC02, 0xE802},
        {"dB", 0xEB03, 0xEC03, 0xE803},
        {"%", 0xEB04, 0xEC04, 0xE804},
        {"s", 0xEB05, 0xEC05, 0xE805},
        {"ms", 0xEB06, 0xEC06, 0xE806},
        {"BPM", 0, 0, 0xE808},
        {"x", 0, 0, 0xE809},
        {"#", 0, 0, 0x266F},
        {"b", 0, 0, 0x266D},
    }};
    for (const Glyphs& g : table)
        if (unit == g.unit)
        {
            const juce::juce_wchar glyph = mode == 1 && g.mode1 ? g.mode1 : mode == 2 && g.mode2 ? g.mode2 : g.other;
            return juce::String::charToString(glyph);
        }
    return unit;
}

juce::String addCurlyQuotes(const juce::String& text)
{
    return juce::String::charToString(0x201C) + text + juce::String::charToString(0x201D);
}

float componentPixelScale(juce::Component* component)
{
    if (component == nullptr || component->getWidth() == 0) return 0;
    auto* peer = component->getPeer();
    if (peer == nullptr) return 0;
    const auto local = component->getLocalBounds();
    const auto onScreen = component->localAreaToGlobal(local);
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(onScreen);
    if (display == nullptr) return 0;
    const auto inWindow = peer->getComponent().getLocalArea(component, local.toFloat());
    // Rounding up counts a partly covered pixel as a whole one. With no transforms and a display
    // scale of 1.25, a width of 100 gives 125 / 100 = 1.25, and a width of 101 gives 127 / 101,
    // about 1.257. The width test at the top keeps this division from dividing by 0.
    return float(std::ceil(inWindow.getWidth() * display->scale)) / float(component->getWidth());
}

void buildParagraphsFromRuns(const std::vector<StyledRun>& runs, std::vector<QelParagraph>& paragraphs, uint32_t colour)
{
    bool added = false;
    int lastAlignment = 0;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const StyledRun& run = runs[i];
        std::string t = run.text.toStdString();
        // The last run of an alignment group is cut from its last line break on, so "Total\n"
        // becomes "Total" and the paragraph does not end in a blank line.
        if (i + 1 == runs.size() || runs[i + 1].style.alignment != run.style.alignment)
            if (const auto cut = t.rfind('\n'); cut != std::string::npos) t.resize(cut);
        // The first text never joins a filled paragraph the caller passed in. An empty last
        // paragraph is used as it stands, so it must already have had its reset, or addText has no
        // builder to write to.
        if (!added || run.style.alignment != lastAlignment)
            if (paragraphs.empty() || !paragraphs.back().isEmpty())
            {
                paragraphs.emplace_back();
                paragraphs.back().reset(false);
            }
        // A run left empty does not count as the last alignment, but a paragraph opened for it
        // stays and takes the next text.
        if (t.empty()) continue;
        QelTextStyle style = run.style;
        style.colour = colour;
        paragraphs.back().addText(t, style);
        added = true;
        lastAlignment = run.style.alignment;
    }
}
