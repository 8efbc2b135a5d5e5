#pragma once

#include "framework/processor/TWLChecked.h"
#include "framework/ui/graphics/textlayout/Paragraph.h"
#include "framework/ui/text/QelTextStyle.h"

#include <memory>
#include <string>

// A paragraph of styled text laid out with the product's font collection. It
// goes reset -> addText (any number of times) -> layout -> paint; text added
// after a layout must be laid out again before it is painted.
class QelParagraph
{
public:
    void reset(bool ellipsis);
    void addText(const std::string& text, const QelTextStyle& style);
    // Builds from all text since the reset; nothing when already laid out at this width.
    void layout(float width);
    // Alignments 0 start, 1 centre, 2 end. Nothing before the first layout;
    // throws std::runtime_error "TWLChecked: value not valid" when text was
    // added after the last layout.
    void paint(SkCanvas* canvas, int horizontalAlignment, int verticalAlignment, SkRect rect) const;

    bool isEmpty() const { return empty; }
    bool isLaidOut() const { return paragraph != nullptr; }
    // Laid out, and no text added since: paint will not throw.
    bool hasCurrentLayout() const { return paragraph != nullptr && !empty && layoutWidth.isValid(); }
    // 0 without a layout.
    float getHeight() const { return paragraph ? paragraph->getHeight() : 0.0f; }
    float getLongestLine() const { return paragraph ? paragraph->getLongestLine() : 0.0f; }
    skia::textlayout::Paragraph* getParagraph() const { return paragraph.get(); }
    // How many times the paragraph was built since it was made.
    int buildCount() const { return builds; }

private:
    std::unique_ptr<skia::textlayout::Paragraph> paragraph;
    std::unique_ptr<skia::textlayout::ParagraphBuilder> builder;
    TWLChecked<float> layoutWidth;
    int32_t alignment = 1;
    bool empty = true;
    int builds = 0;
};

// The collection every paragraph uses: the product typefaces under their
// family names, then the system's fonts. Made once per process.
sk_sp<skia::textlayout::FontCollection> qelFontCollection();
