#pragma once

#include "framework/ui/QelColorPalette.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/text/QelParagraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The one look of the process: the palette every Skia painter reads (through
// its component's render node) in a light and a dark scheme, copied into
// JUCE's colour table for the widgets JUCE paints itself.
class QelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // A text in a style; outline colour and width do not count.
    struct TextCacheKey
    {
        std::string text;
        QelTextStyle style;
        bool operator<(const TextCacheKey& other) const;
    };

    // Laid-out paragraphs of the last `capacity` distinct texts, first in
    // first out; message thread only. Entries are shared, so a paragraph a
    // caller holds survives its eviction.
    class TextCache
    {
    public:
        explicit TextCache(int capacity_) : capacity(capacity_) {}
        // The paragraph of the text, laid out at width 300 (wider text wraps).
        std::shared_ptr<QelParagraph> get(const std::string& text, const QelTextStyle& style);
        size_t size() const { return entries.size(); }
        bool contains(const std::string& text, const QelTextStyle& style) const;

    private:
        int capacity;
        std::deque<TextCacheKey> order;
        std::map<TextCacheKey, std::shared_ptr<QelParagraph>> entries;
    };

    QelLookAndFeel();

    // The paragraph of a tooltip or menu text: regular text font, size 14, left.
    static std::shared_ptr<QelParagraph> makeTooltipParagraph(TextCache& cache, const std::string& text, uint32_t colour);
    // The UTF-8 of the symbol font's icon for a menu item text; empty for none.
    static std::string menuIconGlyph(const std::string& text, bool isHeader);

    // Plain, 0.7 of the button's height, for the text buttons JUCE paints.
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;
    void getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight,
                                              const juce::PopupMenu::Options& options) override;
    void getIdealMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                              int& idealHeight, const juce::PopupMenu::Options& options, bool isHeader);
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                      const juce::PopupMenu::Item& item, const juce::PopupMenu::Options& options) override;
    void drawMenuItem(SkCanvas* canvas, const juce::Rectangle<int>& area, bool isHighlighted,
                      const juce::PopupMenu::Item& item, bool isHeader);

    static std::vector<std::pair<int, uint32_t>> defaultColours(std::optional<int> scheme)
    {
        return qelDefaultColours(scheme);
    }

    // Message thread. 1 dark, any other value light; painters see the new
    // colours at their next lookup.
    void setColourScheme(int scheme);

    // Opaque ARGB of the control of a parameter in the current scheme; any
    // thread. Throws std::out_of_range "array::at" for an index above 22.
    uint32_t getControlColour(int parameterIndex) const;

    // 0 light, 1 dark, 2 not chosen yet (drawn as light).
    std::atomic<int> colourScheme{2};
    // Window scale in percent, written by the editor.
    std::atomic<int> uiScalePercent{100};
    TextCache tooltipTextCache{2};
    TextCache menuTextCache{20};
    QelColorPalette palette;

private:
    void copyPaletteIntoJuce();
};

// Runs a Skia drawing on a raster surface over a JUCE ARGB image with one
// pixel per physical pixel of the context, then draws the image at `origin`
// in logical units. A size of 0 draws nothing and makes no image.
void drawSkiaIntoGraphics(juce::Graphics& g, const std::function<void(SkCanvas*)>& draw, juce::Point<float> origin,
                          juce::Point<float> size);

// Holder of the shared look-and-feel: while it lives, its look-and-feel is
// JUCE's default. Every Skia component's render node holds a reference.
class QelLookAndFeelWrapper
{
public:
    // The process's record of the shared instance.
    struct SharedRecord
    {
        std::atomic<int> spinLock{0};
        QelLookAndFeelWrapper* raw = nullptr;
        std::weak_ptr<QelLookAndFeelWrapper> weak;
    };

    QelLookAndFeelWrapper();
    ~QelLookAndFeelWrapper();
    QelLookAndFeelWrapper(const QelLookAndFeelWrapper&) = delete;
    QelLookAndFeelWrapper& operator=(const QelLookAndFeelWrapper&) = delete;

    // The live instance, or a new one (with scheme 2 and scale 100) when the
    // last reference has gone; making one changes JUCE's default
    // look-and-feel, so the first render node is made on the message thread. Whichever thread drops the last reference,
    // the instance is destroyed on the message thread: JUCE's default
    // look-and-feel may change only there.
    static std::shared_ptr<QelLookAndFeelWrapper> getShared(SharedRecord& record = processRecord());
    static SharedRecord& processRecord();
    // Drops the process record's weak reference (at process exit).
    static void releaseLookAndFeelHolder(SharedRecord& record = processRecord());

    QelLookAndFeel lookAndFeel;
};
