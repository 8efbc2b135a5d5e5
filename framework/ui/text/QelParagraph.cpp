/*
 * Sets a block of styled text with Skia's paragraph module and places the finished block in a
 * rectangle. Text collects in a builder, layout turns it into a paragraph of one width, and paint
 * only positions that result. The remembered width doubles as the sign that the layout is current:
 * reset and addText clear it, layout sets it and paint reads it.
 */
#include "framework/ui/text/QelParagraph.h"

#include "framework/ui/text/QelFonts.h"
#include "product/TWLFontFamilyNames.h"

#include <mutex>

using namespace skia::textlayout;

sk_sp<FontCollection> qelFontCollection()
{
    static std::once_flag once;
    static sk_sp<FontCollection> collection;
    // Threads that arrive during the first call wait here until the collection is filled.
    std::call_once(once, [] {
        auto provider = sk_make_sp<TypefaceFontProvider>();
        // Ids 10 and 12 are not registered: their text falls back.
        for (int id : {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13, 11})
            if (auto typeface = getTypeface(id))
                provider->registerTypeface(std::move(typeface), SkString(fontFamilyNames[size_t(id)].c_str()));
        collection = sk_make_sp<FontCollection>();
        collection->setDefaultFontManager(SkFontMgr::RefDefault());
        collection->setAssetFontManager(std::move(provider));
    });
    return collection;
}

void QelParagraph::reset(bool ellipsis)
{
    layoutWidth.invalidate();
    alignment = 1;
    empty = true;
    ParagraphStyle style;
    if (ellipsis) style.setEllipsis(SkString("\xE2\x80\xA6"));
    paragraph.reset();
    builder = ParagraphBuilder::make(style, qelFontCollection());
}

void QelParagraph::addText(const std::string& text, const QelTextStyle& style)
{
    if (builder == nullptr) return;
    TextStyle textStyle;
    const int id = style.fontId >= 0 && style.fontId < QelFontIdCount ? style.fontId : 0;
    textStyle.setFontFamilies({SkString(fontFamilyNames[size_t(id)].c_str())});
    textStyle.setColor(style.colour);
    textStyle.setFontSize(style.size);
    textStyle.addFontFeature(SkString("tnum"), 1);
    // One alignment serves the whole paragraph, so the text added last decides it.
    alignment = style.alignment;
    builder->pushStyle(textStyle);
    builder->addText(text);
    builder->pop();
    layoutWidth.invalidate();
    empty = false;
}

void QelParagraph::layout(float width)
{
    if (empty || builder == nullptr) return;
    if (layoutWidth.isValid() && layoutWidth.get() == width) return;
    layoutWidth.set(width);
    paragraph = builder->Build();
    ++builds;
    if (paragraph == nullptr) return;
    // The builder got its paragraph style in reset, before any text brought an alignment, so the
    // alignment is set on the built paragraph, ahead of the layout that applies it.
    paragraph->updateTextAlign(alignment == 1 ? TextAlign::kCenter : alignment == 2 ? TextAlign::kRight : TextAlign::kLeft);
    paragraph->layout(width);
}

void QelParagraph::paint(SkCanvas* canvas, int horizontalAlignment, int verticalAlignment, SkRect rect) const
{
    if (paragraph == nullptr || empty) return;
    const float width = layoutWidth.get();
    // The block placed here is as wide as the layout width, not as its longest line. With a
    // rectangle from 0 to 200 and a layout width of 120, x is 0, 80 or 40 for alignments 0, 2 and
    // 1.
    const float x = horizontalAlignment == 0   ? rect.fLeft
                    : horizontalAlignment == 2 ? rect.fRight - width
                                               : rect.fLeft + (rect.width() - width) * 0.5f;
    const float height = paragraph->getHeight();
    const float y = verticalAlignment == 0   ? rect.fTop
                    : verticalAlignment == 2 ? rect.fBottom - height
                                             : rect.fTop + (rect.height() - height) * 0.5f;
    paragraph->paint(canvas, x, y);
}
