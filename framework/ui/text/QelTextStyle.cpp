/*
 * Builds the SkFont once, when the style is made, from the typeface of the font id and the size.
 * Changing fontId or size afterwards leaves the font as it was.
 */
#include "framework/ui/text/QelTextStyle.h"

#include "framework/ui/text/QelFonts.h"

QelTextStyle::QelTextStyle(int fontId_, uint32_t colour_, int alignment_, uint32_t outlineColour_, int outlineWidth_,
                           float size_, const std::vector<Coordinate>& extraAxes)
    : fontId(fontId_), size(size_), colour(colour_), alignment(alignment_), outlineColour(outlineColour_),
      outlineWidth(outlineWidth_)
{
    sk_sp<SkTypeface> typeface = getTypeface(fontId);
    if (typeface != nullptr && !extraAxes.empty())
    {
        SkFontArguments args;
        args.setVariationDesignPosition({extraAxes.data(), int(extraAxes.size())});
        // The clone is a new typeface, so the one other styles share keeps its own axis positions.
        typeface = typeface->makeClone(args);
    }
    font = SkFont(std::move(typeface), size);
    font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
    font.setHinting(SkFontHinting::kNone);
    font.setSubpixel(true);
}
