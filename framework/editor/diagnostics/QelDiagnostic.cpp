/*
 * Turns a diagnostics report into styled text runs that serve both as a painted menu page and as
 * clipboard text. For the menu, getPopupMenu switches the load records on, sizes a component once
 * and hands it to a menu item that refreshes it. Each paint rebuilds the runs from the stored
 * report and the load figures of that moment, so the report's facts stay fixed while the loads
 * move. The clipboard path shares only the run builder: it collects a new full report and joins
 * the run texts.
 */
#include "framework/editor/diagnostics/QelDiagnostic.h"

#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelPopupMenu.h"
#include "framework/processor/QelMenuItem.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>
#include <cmath>

#ifndef TWL_BUILD_REVISION
#define TWL_BUILD_REVISION "0000000"
#endif

namespace QelDiagnostic
{
namespace
{
juce::String lookUp(const QelDiagnosticsReport& report, const char* key)
{
    const auto found = report.find(key);
    return found != report.end() ? found->second : juce::String("?");
}

// A null record yields -1, the same marker getPopupMenu stores for "nothing measured yet", so both
// cases end in one "Loading..." text.
float percentOf(const CPUUsage* usage) { return usage != nullptr ? usage->percent.load() : -1.0f; }

juce::String dspUsageText(float percent)
{
    return percent >= 0 ? juce::String(percent, 1) + "%" : juce::String("Loading...");
}

juce::String gpuUsageText(float percent)
{
    // Written as a negated comparison so that NaN, too, reads as "Loading..." and never reaches
    // the integer cast. Otherwise the figure is cut, not rounded: 0.4 gives "< 1%" and 12.9 gives
    // "12%".
    if (!(percent >= 0)) return "Loading...";
    const float whole = std::floor(percent);
    return whole < 1 ? juce::String("< 1%") : juce::String(int64_t(whole)) + "%";
}

// Milliseconds with as many decimals as a value below 1 needs to show its
// first digit; whole milliseconds otherwise.
juce::String latencyNote(double samples, double kiloHertz)
{
    // Samples divided by kilohertz are milliseconds: 480 samples at 48 kHz are 10 ms. A rate of
    // zero counts as no latency.
    const double ms = kiloHertz != 0 ? samples / kiloHertz : 0;
    // 32 samples at 48 kHz are 0.667 ms; -log10 of that is about 0.18, rounded up to one decimal:
    // "0.7". 0.05 ms gets two decimals. From 1 ms on the count is 0 and the whole-number return
    // below takes over.
    if (ms > 0 && std::isfinite(ms))
        if (const int decimals = int(std::ceil(std::max(-std::log10(ms), 0.0))); decimals > 0)
            return juce::String(ms, decimals);
    return juce::String(int64_t(std::isfinite(ms) ? std::round(ms) : 0));
}
} // namespace

std::vector<InfoLine> buildInfoLines(const QelDiagnosticsReport& report, const CPUUsage* dspUsage,
                                     const CPUUsage* gpuUsage, bool forMenu)
{
    const QelTextStyle base(0, 0xff000000, 0, 0xff111111, 0, 14);
    auto derived = [&](int fontId, int alignment) {
        QelTextStyle style = base;
        style.fontId = fontId;
        style.alignment = alignment;
        return style;
    };
    const QelTextStyle heading = derived(1, 1), value = derived(2, 0), note = derived(1, 0), footer = derived(1, 1);
    const juce::String dspText = dspUsageText(percentOf(dspUsage));
    const juce::String gpuText = gpuUsageText(percentOf(gpuUsage));

    std::vector<InfoLine> lines;
    auto run = [&](const juce::String& text, const QelTextStyle& style) { lines.push_back({text, style}); };
    auto item = [&](const char* label, const juce::String& text) {
        run(label, base);
        run(text, value);
        run("\n", base);
    };
    // For lines in the part both forms share. Items after the menu's early return need no such
    // test.
    auto clipboardItem = [&](const char* label, const juce::String& text) {
        if (!forMenu) item(label, text);
    };
    auto clipboardHeading = [&](const char* text) {
        if (forMenu) return;
        run("\n", base);
        run(juce::String(text) + "\n", heading);
    };

    const juce::String product(productName);
    run((forMenu ? "" : "# ") + product + " Info\n", heading);
    item("Architecture: ", lookUp(report, "architecture"));
    item("Build: ", TWL_BUILD_REVISION);
    item("Channels: ", lookUp(report, "channels"));
    item("DSP Usage: ", dspText);
    item("GPU Usage: ", gpuText);
    clipboardItem("DAW: ", lookUp(report, "daw"));
    item("Format: ", lookUp(report, "format"));
    item("HiDPI: ", lookUp(report, "scale") + "x");
    // Without both values the whole line is left out instead of showing "?", since the
    // milliseconds need the two together.
    if (report.count("sampleRate") != 0 && report.count("latency") != 0)
    {
        const juce::String latency = report.at("latency");
        run("Latency: ", base);
        run(latency, value);
        // The report holds the rate in kilohertz already, as latencyNote expects: 512 samples at
        // 44.1 kHz add " (12 ms)".
        run(" (" + latencyNote(latency.getDoubleValue(), report.at("sampleRate").getDoubleValue()) + " ms)", note);
        run("\n", base);
    }
    item("Max Buffer Size: ", lookUp(report, "bufferSize"));
    clipboardItem("Presets: ", lookUp(report, "numFactoryPresets") + " (Factory), " +
                                   lookUp(report, "numUserPresets") + " (User)");
    item("Version: ", lookUp(report, "version"));
    if (forMenu)
    {
        run("Click to Copy to Clipboard", footer);
        return lines;
    }
    item("Sample Rate: ", lookUp(report, "sampleRate") + " kHz");
    item("Settings: ", lookUp(report, "setting"));
    clipboardHeading("### System Info");
    item("Model: ", lookUp(report, "model"));
    item("OS: ", lookUp(report, "os"));
    item("Processor: ", lookUp(report, "processor"));
    item("Processor Cores: ", lookUp(report, "cores"));
    clipboardHeading("### Preferences");
    // Added as a bare run because the preference text brings its own line ends; item() would
    // append an empty line.
    run(lookUp(report, "preferences"), base);
    clipboardHeading("### Tests");
    item("Prefs Test: ", lookUp(report, "prefsTest"));
    return lines;
}

juce::String joinedText(const std::vector<InfoLine>& lines)
{
    juce::String text;
    for (const InfoLine& line : lines)
        text += line.text;
    return text;
}

// Paragraphs of {200, 18} and {150, 36} give a layout width of 200 + 20 = 220 and a height of 18 +
// 8 + 36 = 62, hence an item of 224 by 66 pixels.
PageSize measurePage(const std::vector<std::pair<float, float>>& paragraphSizes)
{
    float width = 0, height = 0;
    for (const auto& [longestLine, paragraphHeight] : paragraphSizes)
    {
        // The same 8 pixels separate the paragraphs in TextCaches::draw; the two must change
        // together or the page no longer fits its item.
        if (height != 0) height += 8;
        width = std::max(width, longestLine);
        height += paragraphHeight;
    }
    return {width + 20, height};
}

namespace
{
// The item's content: paints the page with the two load figures read anew on
// every paint, and copies on a click.
class TextCaches : public juce::Component
{
public:
    TextCaches(QelDiagnosticsReport report_, const std::shared_ptr<CPUUsage>& dsp, const std::shared_ptr<CPUUsage>& gpu,
               std::function<void()> copyAction_)
        : report(std::move(report_)), dspUsage(dsp), gpuUsage(gpu), copyAction(std::move(copyAction_))
    {
        // Filled here because measure() needs the runs before any paint has built them.
        lines = buildInfoLines(report, dsp.get(), gpu.get(), true);
    }

    // Call once after construction: layoutWidth stays 0 until then, and draw() lays its paragraphs
    // out to that width. Later paints keep this size even when a load text grows longer.
    void measure()
    {
        std::vector<QelParagraph> paragraphs;
        buildParagraphsFromRuns(lines, paragraphs, 0xff000000);
        std::vector<std::pair<float, float>> sizes;
        for (QelParagraph& paragraph : paragraphs)
        {
            // A generous width, so that ordinary lines do not wrap and the longest one reports its
            // natural length.
            paragraph.layout(1000);
            sizes.emplace_back(paragraph.getLongestLine(), paragraph.getHeight());
        }
        const PageSize size = measurePage(sizes);
        layoutWidth = size.layoutWidth;
        contentHeight = size.contentHeight;
        setSize(size.itemWidth(), size.itemHeight());
    }

    void mouseDown(const juce::MouseEvent& event) override
    {
        // A JUCE callback: nothing may leave it. The notice shows either way.
        try
        {
            if (copyAction) copyAction();
        }
        catch (...)
        {
        }
        copied = true;
        repaint();
        // The hosting item closes the menus a moment later.
        if (auto* parent = getParentComponent()) parent->mouseDown(event.getEventRelativeTo(parent));
    }

    void paint(juce::Graphics& g) override
    {
        // The locked pointers keep the records alive while the runs are built. A record whose
        // owner is gone locks to null and shows "Loading...".
        const std::shared_ptr<CPUUsage> dsp = dspUsage.lock(), gpu = gpuUsage.lock();
        lines = buildInfoLines(report, dsp.get(), gpu.get(), true);
        drawSkiaIntoGraphics(
            g, [this](SkCanvas* canvas) { draw(canvas); }, {0, 0}, {float(getWidth()), float(getHeight())});
    }

    void draw(SkCanvas* canvas)
    {
        const float w = float(getWidth()), h = float(getHeight());
        const juce::Colour text = findColour(juce::PopupMenu::textColourId);
        // After a click the notice takes the place of the page; the early return leaves the
        // paragraphs undrawn.
        if (copied)
        {
            SkPaint background;
            background.setColor(findColour(juce::PopupMenu::backgroundColourId).withAlpha(juce::uint8(0xE6)).getARGB());
            canvas->drawRect(SkRect::MakeWH(w, h), background);
            QelParagraph notice;
            notice.reset(false);
            notice.addText("Diagnostics copied to clipboard", QelTextStyle(1, text.getARGB(), 1, 0xff111111, 0, 18));
            notice.layout(w - 20);
            notice.paint(canvas, 1, 1, SkRect::MakeWH(w, h));
            return;
        }
        // Built anew for each drawing, since the load texts and the text colour may have changed
        // since measure().
        std::vector<QelParagraph> paragraphs;
        buildParagraphsFromRuns(lines, paragraphs, text.getARGB());
        canvas->save();
        canvas->translate(4, 4);
        float y = 0;
        SkPaint rule;
        rule.setColor(text.withAlpha(juce::uint8(0x26)).getARGB());
        rule.setStroke(true);
        rule.setStrokeWidth(1);
        for (size_t i = 0; i < paragraphs.size(); ++i)
        {
            QelParagraph& paragraph = paragraphs[i];
            paragraph.layout(layoutWidth);
            float top = 0;
            if (i != 0)
            {
                // y is the bottom of the previous paragraph, so the rule runs through the middle
                // of the gap. After a first paragraph 18 high, the rule lies at 22 and the next
                // paragraph starts at 26.
                canvas->drawLine(0, y + 4, w - 8, y + 4, rule);
                top = y + 8;
            }
            paragraph.paint(canvas, 1, 1, SkRect::MakeLTRB(0, top, w - 4, top + paragraph.getHeight()));
            y = top + paragraph.getHeight();
        }
        canvas->restore();
    }

    const QelDiagnosticsReport report;
    // Set by the first click and not cleared again: the notice stays for the rest of this
    // component's life.
    bool copied = false;
    float layoutWidth = 0, contentHeight = 0;
    std::vector<InfoLine> lines;
    // Weak, so that an open menu does not prolong the life of the load records.
    std::weak_ptr<CPUUsage> dspUsage, gpuUsage;
    std::function<void()> copyAction;
};
} // namespace

juce::PopupMenu getPopupMenu(QelDiagnosticsReport report, std::shared_ptr<CPUUsage> dspUsage,
                             std::shared_ptr<CPUUsage> gpuUsage, juce::LookAndFeel& lookAndFeel,
                             std::function<void()> copyAction)
{
    // The two records are passed without a move because the loop below still needs them.
    auto content = std::make_unique<TextCaches>(std::move(report), dspUsage, gpuUsage, std::move(copyAction));
    // On from here: the producers restart their means, and the page shows
    // "Loading..." until each has published.
    for (const auto& usage : {dspUsage, gpuUsage})
        if (usage != nullptr)
        {
            usage->enabled.store(true);
            usage->percent.store(-1.0f);
        }
    // Has to come before the move into the item, which leaves `content` null.
    content->measure();

    auto item = std::make_unique<QelPopupMenu::CustomComponent>();
    item->dismissDelayMs = 850;
    item->setContent(std::move(content));
    // The load figures are read only while painting, so without a regular refresh they would stand
    // still in an open menu.
    item->startRefreshing(1000);

    juce::PopupMenu menu;
    menu.setLookAndFeel(&lookAndFeel);
    menu.addCustomItem(menuItemId(MenuAction::InfoItem, 0), std::move(item), nullptr, juce::String());
    return menu;
}
} // namespace QelDiagnostic

void copyDiagnosticsToClipboard(const QelDiagnosticsSources& sources)
{
    // Collected at the moment of copying, so these values can differ from the ones an open menu
    // shows. This also runs the preferences test again.
    const QelDiagnosticsReport report = collectDiagnostics(sources, false);
    const auto lines = QelDiagnostic::buildInfoLines(report, sources.processor.cpuUsage.get(),
                                                     sources.processor.gpuUsage.get(), false);
    juce::SystemClipboard::copyTextToClipboard(QelDiagnostic::joinedText(lines));
}
