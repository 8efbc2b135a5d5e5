// The look-and-feel's Skia drawing of tooltips and popup-menu items, with the
// paragraph caches they measure and paint from.
#include "framework/ui/QelLookAndFeel.h"

#include "framework/ui/QelFontId.h"
#include "framework/ui/graphics/SkSurface.h"
#include "framework/ui/text/TextRun.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace
{
constexpr uint32_t outlineColour = 0xFF111111;

// Bold where ordinary menu text is regular, so a header and an item with the same text are
// separate cache entries.
QelTextStyle headerStyle(uint32_t colour) { return QelTextStyle(QelTextBold, colour, 0, outlineColour, 0, 14); }

uint32_t withAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }

// Alpha multiplied and rounded to nearest (ties to even), at most 255.
uint32_t scaleAlpha(uint32_t argb, float factor)
{
    // An alpha of 255 times 0.5 is 127.5, which goes to the even 128.
    const float alpha = std::nearbyint(float(argb >> 24) * factor);
    return withAlpha(argb, uint32_t(std::clamp(alpha, 0.0f, 255.0f)));
}

// Converting a double outside the range of int is undefined behaviour, so the value is clamped
// before the cast.
int saturate(double value) { return int(std::clamp(value, double(INT_MIN), double(INT_MAX))); }

bool hasSubMenu(const juce::PopupMenu::Item& item)
{
    if (item.subMenu == nullptr) return false;
    // An item with ID 0 counts as a submenu even when that menu is empty. One with its own ID
    // needs at least one entry that is not a separator.
    if (item.itemID == 0) return true;
    for (juce::PopupMenu::MenuItemIterator it(*item.subMenu); it.next();)
        if (!it.getItem().isSeparator) return true;
    return false;
}
} // namespace

bool QelLookAndFeel::TextCacheKey::operator<(const TextCacheKey& other) const
{
    // Colour is part of the key, so the normal, highlighted and disabled forms of one menu text
    // take separate entries when their colours differ.
    return std::tie(text, style.fontId, style.size, style.colour, style.alignment) <
           std::tie(other.text, other.style.fontId, other.style.size, other.style.colour, other.style.alignment);
}

bool QelLookAndFeel::TextCache::contains(const std::string& text, const QelTextStyle& style) const
{
    return entries.count({text, style}) != 0;
}

std::shared_ptr<QelParagraph> QelLookAndFeel::TextCache::get(const std::string& text, const QelTextStyle& style)
{
    TextCacheKey key{text, style};
    // A hit does not move its key in the order, so frequent use does not delay eviction. With
    // capacity 2, asking for A, B, A and then C evicts A.
    if (auto hit = entries.find(key); hit != entries.end()) return hit->second;
    while (!order.empty() && int(order.size()) >= capacity)
    {
        // The order and the map hold the same keys, so both must lose the entry together. The key
        // in the queue is still needed for the erase, hence the pop comes second.
        entries.erase(order.front());
        order.pop_front();
    }
    auto paragraph = std::make_shared<QelParagraph>();
    paragraph->reset(false);
    paragraph->addText(text, style);
    paragraph->layout(300);
    // With a capacity of 0 or less nothing is stored and each call lays out a new paragraph.
    if (capacity > 0)
    {
        // The map copies the key before the queue takes it by move; in the reverse order the map
        // would get a moved-from key.
        entries.emplace(key, paragraph);
        order.push_back(std::move(key));
    }
    return paragraph;
}

std::shared_ptr<QelParagraph> QelLookAndFeel::makeTooltipParagraph(TextCache& cache, const std::string& text,
                                                                   uint32_t colour)
{
    return cache.get(text, QelTextStyle(QelTextRegular, colour, 0, outlineColour, 0, 14));
}

// Icons are chosen by the visible text, case-sensitively, so rewording a menu item can lose its
// icon. Exact names are tried first, then one ending and one beginning.
std::string QelLookAndFeel::menuIconGlyph(const std::string& text, bool isHeader)
{
    if (isHeader) return {};
    static const std::pair<const char*, const char*> exact[] = {
        {"Language", "\xEE\x84\x9C"},    // U+E11C
        {"MIDI Learn", "\xEE\x84\xA0"},  // U+E120
        {"Diagnostics", "\xEE\x84\x9E"}, // U+E11E
        {"Preferences", "\xEE\x84\x84"}, // U+E104
        {"Reset Meters", "\xEE\x84\x9F"} // U+E11F
    };
    for (const auto& [name, glyph] : exact)
        if (text == name) return glyph;
    const std::string manual = "Manual", copyUrl = "Copy as URL";
    // The length test must come first: for a shorter text the unsigned subtraction would wrap and
    // compare would throw std::out_of_range. "User Manual" matches, "Manual page" does not.
    if (text.size() >= manual.size() && text.compare(text.size() - manual.size(), manual.size(), manual) == 0)
        return "\xEE\x84\x9B"; // U+E11B
    if (text.size() >= copyUrl.size() && text.compare(0, copyUrl.size(), copyUrl) == 0) return "\xEE\x84\x9D"; // U+E11D
    return {};
}

// Puts the tooltip to the lower right of the pointer and flips it to the left or above when it
// would cross the right or bottom edge. The parent area is first divided by the window scale, so
// the comparison is made in scaled units.
juce::Rectangle<int> QelLookAndFeel::getTooltipBounds(const juce::String& text, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    // Measuring runs in JUCE's timer callback: nothing may be thrown out of it.
    std::shared_ptr<QelParagraph> paragraph;
    try
    {
        // Colour 0 will do for measuring. As colour is part of the key, this entry is separate
        // from the one drawTooltip paints in another colour, and the tooltip cache's capacity of 2
        // holds both.
        paragraph = makeTooltipParagraph(tooltipTextCache, text.toStdString(), 0);
    }
    catch (...)
    {
        paragraph = std::make_shared<QelParagraph>();
    }
    // The 10 and 2 extra units are twice the 5 and 1 at which drawTooltip places the text.
    const int w = int(paragraph->getLongestLine() + 10), h = int(paragraph->getHeight() + 2);

    // The window-size percentage arrives from several places; one that is not
    // a scale is taken as 100 rather than divided by.
    const int percent = uiScalePercent.load();
    // At 150 percent a parent area 1920 wide becomes 1280.
    const double s = percent > 0 ? percent * 0.01 : 1.0;
    // Near edges round down and far edges round up, so rounding never makes the area smaller.
    const int left = saturate(std::floor(parentArea.getX() / s));
    const int top = saturate(std::floor(parentArea.getY() / s));
    const int right = saturate(std::ceil(parentArea.getX() / s + parentArea.getWidth() / s));
    const int bottom = saturate(std::ceil(parentArea.getY() / s + parentArea.getHeight() / s));

    // A pointer outside the area is first moved to the nearest edge.
    const int cx = screenPos.x < left ? left : std::min(screenPos.x, right);
    const int cy = screenPos.y < top ? top : std::min(screenPos.y, bottom);
    // The sum is made in 64 bits because the coordinates may have been saturated near the limits
    // of int. With right 1000 and w 120, a pointer at 900 would end at 1028, so x becomes 900 -
    // 120 - 8 = 772.
    const int x = int64_t(cx) + 8 + w <= right ? cx + 8 : cx - w - 8;
    const int y = int64_t(cy) + 18 + h <= bottom ? cy + 18 : cy - h - 8;
    return {x, y, w, h};
}

void QelLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    drawSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            SkPaint background;
            background.setAntiAlias(true);
            background.setColor(palette.get(juce::TooltipWindow::backgroundColourId));
            canvas->drawRect(SkRect::MakeWH(float(width), float(height)), background);
            const auto paragraph = makeTooltipParagraph(tooltipTextCache, text.toStdString(),
                                                        palette.get(juce::TooltipWindow::textColourId));
            if (paragraph->isLaidOut())
                paragraph->paint(canvas, 0, 0, SkRect::MakeXYWH(5, 1, float(width), float(height)));
        },
        {0, 0}, {float(width), float(height)});
}

void QelLookAndFeel::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                                          int standardMenuItemHeight, int& idealWidth,
                                                          int& idealHeight, const juce::PopupMenu::Options& options)
{
    getIdealMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight, options, false);
}

void QelLookAndFeel::getIdealMenuItemSize(const juce::String& text, bool isSeparator, int, int& idealWidth,
                                          int& idealHeight, const juce::PopupMenu::Options& options, bool isHeader)
{
    if (isSeparator)
    {
        // A separator's height of 8 leaves room for the line drawMenuItem draws at y 5.
        idealWidth = 50;
        idealHeight = 8;
        return;
    }
    const uint32_t colour = palette.get(juce::PopupMenu::textColourId);
    const std::string utf8 = text.toStdString();
    const auto paragraph = isHeader ? menuTextCache.get(utf8, headerStyle(colour))
                                    : makeTooltipParagraph(menuTextCache, utf8, colour);
    // The extra height covers the top offset at which drawMenuItem paints the text, 4 for a header
    // and 2 otherwise.
    idealHeight = int(paragraph->getHeight()) + (isHeader ? 7 : 4);
    // An item with an icon gets 30 units for it in place of the menu's minimum width: a text 80
    // wide with an icon needs 80 + 34 + 30 = 144.
    idealWidth = int(paragraph->getLongestLine()) + 34 +
                 (menuIconGlyph(utf8, isHeader).empty() ? options.getMinimumWidth() : 30);
}

void QelLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  bool isHighlighted, const juce::PopupMenu::Item& item,
                                                  const juce::PopupMenu::Options&)
{
    const auto clip = g.getClipBounds();
    drawSkiaIntoGraphics(
        g, [&](SkCanvas* canvas) { drawMenuItem(canvas, area, isHighlighted, item, false); }, {0, 0},
        {float(clip.getWidth()), float(clip.getHeight())});
}

// Splits the row from the outside in: tick column on the left, submenu arrow at the right edge,
// icon beside the arrow, and the text right after the tick column. QelDrawableCustomComponent
// calls this too and draws its layer on top.
void QelLookAndFeel::drawMenuItem(SkCanvas* canvas, const juce::Rectangle<int>& area, bool isHighlighted,
                                  const juce::PopupMenu::Item& item, bool isHeader)
{
    if (canvas == nullptr) return;
    const int w = area.getWidth();
    const bool subMenu = hasSubMenu(item);
    SkPaint paint;
    paint.setAntiAlias(true);

    if (item.isSeparator)
    {
        uint32_t text = 0;
        // The text colour's own alpha is replaced, not scaled. If the palette has no text colour,
        // the line is black at the same alpha.
        paint.setColor(palette.lookup(juce::PopupMenu::textColourId, text) ? withAlpha(text, 0x26) : 0x26000000u);
        paint.setStyle(SkPaint::kStroke_Style);
        paint.setStrokeWidth(1);
        canvas->drawLine(10, 5, float(w - 10), 5, paint);
        return;
    }

    const uint32_t itemColour = item.colour.getARGB();
    // An ARGB of 0 is what a default juce::Colour holds, so it means the item brings no colour of
    // its own.
    const uint32_t base = itemColour != 0 ? itemColour : palette.get(juce::PopupMenu::textColourId);
    // One unit is taken off each side; the lower limit of 0 keeps a tiny area from giving a
    // negative size.
    const auto inner = juce::Rectangle<int>(area.getX() + 1, area.getY() + 1, std::max(0, area.getWidth() - 2),
                                            std::max(0, area.getHeight() - 2));
    uint32_t textColour;
    // A disabled item is not shown as highlighted: it takes the other branch and is drawn at half
    // alpha.
    if (isHighlighted && item.isEnabled)
    {
        paint.setColor(palette.get(juce::PopupMenu::highlightedBackgroundColourId));
        canvas->drawRect(SkRect::MakeXYWH(float(inner.getX()), float(inner.getY()), float(inner.getWidth()),
                                          float(inner.getHeight())),
                         paint);
        textColour = palette.get(juce::PopupMenu::highlightedTextColourId);
    }
    else
        textColour = scaleAlpha(base, item.isEnabled ? 1.0f : 0.5f);

    // The side margin is a twentieth of the width up to 5, so 60 gives 3 and anything from 100 up
    // gives 5.
    const int d = std::min(w / 20, 5);
    const int rx = inner.getX() + d;
    const int rw = std::max(0, inner.getWidth() - 2 * d);
    const float top = float(inner.getY()), bottom = float(inner.getBottom());
    // The tick column is kept free even when the item is not ticked, so ticked and unticked texts
    // start at the same x.
    const int tickW = std::min(rw, isHeader ? 4 : 14);
    if (item.isTicked)
        drawSymbolGlyphs(canvas, "\xE2\x9C\x94", textColour, SkRect::MakeLTRB(float(rx - 2), top, float(rx + tickW - 2), bottom),
                         16);
    // For an area at x 0 and 200 wide, rx is 6, rw 188 and tickW 14, which leaves 174. An arrow
    // takes 178 to 194 and leaves 158, so an icon then lies at 162 to 178, right against the
    // arrow.
    int rem = rw - tickW;
    if (subMenu)
    {
        const int arrowW = std::min(rem, 16);
        drawSymbolGlyphs(canvas, "\xEE\x88\xB8", textColour, SkRect::MakeLTRB(float(rx + rw - arrowW), top, float(rx + rw), bottom),
                         16);
        rem -= arrowW;
    }
    const int textX = rx + tickW;
    const std::string text = item.text.toStdString();
    if (const std::string glyph = menuIconGlyph(text, isHeader); !glyph.empty())
    {
        const int gw = std::min(rem, subMenu ? 16 : 30);
        drawSymbolGlyphs(canvas, glyph.c_str(), scaleAlpha(textColour, 0.75f),
                         SkRect::MakeLTRB(float(textX + rem - gw), top, float(textX + rem), bottom), 14);
    }
    // Uses the same styles as getIdealMenuItemSize, so an item drawn in the palette's text colour
    // can reuse the paragraph it was measured with.
    const auto paragraph = isHeader ? menuTextCache.get(text, headerStyle(textColour))
                                    : makeTooltipParagraph(menuTextCache, text, textColour);
    // The 300 below is the width at which the cache lays paragraphs out.
    if (paragraph->isLaidOut())
        paragraph->paint(canvas, 0, 0,
                         SkRect::MakeXYWH(float(textX), float(area.getY() + (isHeader ? 4 : 2)), 300, 1000));
}

void drawSkiaIntoGraphics(juce::Graphics& g, const std::function<void(SkCanvas*)>& draw, juce::Point<float> origin,
                          juce::Point<float> size)
{
    // Called from JUCE's paint callbacks, which no exception may leave.
    try
    {
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The negated comparisons also reject NaN, which would pass a plain test for 0 or less.
    if (size.x == 0 || size.y == 0 || !(s > 0) || !std::isfinite(s) || !(size.x > 0) || !(size.y > 0)) return;
    // Both steps round up so that no edge is cut off: 10.2 units at scale 1.5 become 11, then
    // 16.5, then 17 pixels.
    const int W = int(std::ceil(std::ceil(size.x) * s)), H = int(std::ceil(std::ceil(size.y) * s));
    // The image starts cleared, so whatever the drawing leaves untouched stays transparent.
    juce::Image image(juce::Image::ARGB, W, H, true, juce::NativeImageType());
    {
        // The scope ends the pixel access before the image is drawn below, as a native image may
        // take over the written pixels only then.
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
        // JUCE's ARGB image is premultiplied BGRA in memory.
        const auto surface = SkSurface::MakeRasterDirect(
            SkImageInfo::Make(W, H, kBGRA_8888_SkColorType, kPremul_SkAlphaType), pixels.data, size_t(pixels.lineStride));
        if (surface == nullptr || surface->getCanvas() == nullptr) return;
        // Lets the callback draw in logical units whatever the display scale.
        surface->getCanvas()->scale(s, s);
        draw(surface->getCanvas());
    }
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    juce::Graphics::ScopedSaveState state(g);
    // The target size comes from the rounded pixel counts, not from the requested size, so pixels
    // are not stretched: 17 pixels at scale 1.5 cover 11.33 units.
    g.drawImage(image, juce::Rectangle<float>(origin.x, origin.y, float(W) / s, float(H) / s),
                juce::RectanglePlacement::stretchToFit);
    }
    catch (...)
    {
    }
}
