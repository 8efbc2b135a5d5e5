#pragma once

#include "framework/ui/text/QelParagraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The glyph text of a unit in the numbers font: mode 1 and 2 pick the two
// alternative glyph sets of the units that have them; any unit not in the
// table (letter case counts) comes back unchanged.
juce::String unitSymbolText(const juce::String& unit, int mode);

// The text between curly double quotes.
juce::String addCurlyQuotes(const juce::String& text);

// Physical pixels per unit of the component's width on its display; 0 for a
// null component, one without a window or display, or one of width 0.
float componentPixelScale(juce::Component* component);

// One piece of a styled text, such as a line of the diagnostics report.
struct StyledRun
{
    juce::String text;
    QelTextStyle style;
};

// Turns styled runs into paragraphs: a new paragraph wherever the alignment
// changes (an empty last paragraph is reused), the line break that ends each
// alignment group dropped, every run in the given colour. The caller lays out
// and paints them.
void buildParagraphsFromRuns(const std::vector<StyledRun>& runs, std::vector<QelParagraph>& paragraphs, uint32_t colour);
