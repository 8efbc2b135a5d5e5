#pragma once

// The Info page of the diagnostics report and the Diagnostics menu that shows
// it: one custom item whose two load figures stay current while it is open,
// and which copies the full report to the clipboard when clicked.

#include "framework/editor/diagnostics/QelDiagnosticsReport.h"
#include "framework/ui/text/QelTextHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace QelDiagnostic
{
// One styled run of the page; a line ends with a run that ends in "\n".
using InfoLine = StyledRun;
using CPUUsage = QelAudioProcessor::CPUUsage;

// The page of a report (brief or full) with the two load figures. The menu
// form is a title, the facts and a "Click to Copy to Clipboard" footer; the
// clipboard form adds the host, presets, rate, settings, system, preference
// and test lines under Markdown-style headings. A missing key shows "?", a
// null record or one without a measurement "Loading...".
std::vector<InfoLine> buildInfoLines(const QelDiagnosticsReport& report, const CPUUsage* dspUsage,
                                     const CPUUsage* gpuUsage, bool forMenu);

// The run texts joined: what the clipboard gets.
juce::String joinedText(const std::vector<InfoLine>& lines);

// Layout width (the widest line + 20) and height (paragraph heights with
// 8-pixel gaps) of a page, from each paragraph's {longest line, height}.
struct PageSize
{
    float layoutWidth = 0;
    float contentHeight = 0;
    // The item's size: 4 pixels of margin on each axis, truncated.
    int itemWidth() const { return int(layoutWidth) + 4; }
    int itemHeight() const { return int(contentHeight) + 4; }
};
PageSize measurePage(const std::vector<std::pair<float, float>>& paragraphSizes);

// The menu of one diagnostics item (result id 351, which does nothing), in
// the editor's look. Building it switches both load records on; the editor's
// menu result handler switches them off. The item takes its colours from the
// menu it is shown in.
juce::PopupMenu getPopupMenu(QelDiagnosticsReport report, std::shared_ptr<CPUUsage> dspUsage,
                             std::shared_ptr<CPUUsage> gpuUsage, juce::LookAndFeel& lookAndFeel,
                             std::function<void()> copyAction);
} // namespace QelDiagnostic

// Puts the clipboard form of the full report on the system clipboard.
void copyDiagnosticsToClipboard(const QelDiagnosticsSources& sources);
