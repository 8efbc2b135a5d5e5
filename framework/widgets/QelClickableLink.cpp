/*
 * Shows a line of underlined text and opens its URL on a click. setLink hands the text to the
 * painter through an atomic shared pointer and a dirty flag, and the next paint shapes it. Later
 * paints reuse the shaped run and work out only its place, so a resize needs no new shaping.
 */
#include "framework/widgets/QelClickableLink.h"

#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkPaint.h"

void QelClickableLink::Painter::paint(SkCanvas* canvas)
{
    // The flag is cleared before the text is loaded. A text stored in between raises it again and
    // is shaped by the next paint at the latest.
    if (textDirty.exchange(false))
    {
        if (const auto text = std::atomic_load(&linkText))
        {
            run.shape(*text, QelTextStyle(QelTextBold, 0xFFFFFFFF, 1, 0xFF111111, 0, 20), {0, 0});
            ++shapes;
        }
    }
    if (canvas == nullptr || node == nullptr)
        return;
    const float w = float(node->nodeData.boundsInParent.getWidth());
    const float h = float(node->nodeData.boundsInParent.getHeight());
    const float l = run.bounds.fLeft, t = run.bounds.fTop, r = run.bounds.fRight, b = run.bounds.fBottom;
    float x;
    if (run.style.alignment == 0)
        x = -l;
    else if (run.style.alignment == 2)
        x = w - r;
    else
        x = w / 2 - l - (r - l) / 2;
    // The capitals centred, then the text 2 px higher.
    const float y = h / 2 - t - (b - t) / 2 - 2;

    SkPaint underline;
    underline.setAntiAlias(true);
    underline.setStyle(SkPaint::kStroke_Style);
    underline.setStrokeWidth(2);
    underline.setColor(0x55FFFFFF);
    // b + y is the baseline. With a height of 30 and a cap height of 14, y is 15 + 14 - 7 - 2 =
    // 20, so the line is centred at 23 and covers 22 to 24.
    canvas->drawLine(l + x, b + y + 3, r + x, b + y + 3, underline);
    run.draw(canvas, {x, y}, SkRect::MakeEmpty());
}

QelClickableLink::QelClickableLink() : painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
}

void QelClickableLink::setLink(const std::string& text, const std::string& newUrl)
{
    url = juce::URL(juce::String::fromUTF8(newUrl.c_str()));
    // The text must be stored before the flag is set; the other way round, paint could clear the
    // flag, shape the old text and miss the new one.
    std::atomic_store(&painter->linkText, std::make_shared<std::string>(text));
    painter->textDirty = true;
    scaffold->dirty = true;
}

void QelClickableLink::mouseMove(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void QelClickableLink::mouseDown(const juce::MouseEvent&)
{
    // A link without an address ignores clicks; the event is not passed on.
    if (url.toString(true).isNotEmpty())
        url.launchInDefaultBrowser();
}
