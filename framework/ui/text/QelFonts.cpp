/*
 * Maps a font id to a slot and fills that slot on first use, from embedded font data, an installed
 * font file or a design position of the installed variable text font. getTypeface is the cached
 * way in; the two make functions build a new typeface on each call.
 */
#include "framework/ui/text/QelFonts.h"

#include "framework/processor/QelInstalledFiles.h"
#include "framework/ui/QelFontId.h"
#include "resources/BinaryData.h"

#include <array>
#include <mutex>

namespace
{
struct Instance
{
    float weight, width, slant;
};

// One cached value per distinct typeface: ids 3, 4 and 5 share one slot, and
// every id outside 1..13 uses the slot of id 0.
int slotOf(int fontId)
{
    if (fontId < 1 || fontId >= QelFontIdCount) return QelTextRegular;
    if (fontId == QelNumbers || fontId == QelNumbersNarrow) return QelSymbols;
    return fontId;
}

sk_sp<SkTypeface> makeForSlot(int slot)
{
    // Indexed by slot, so the rows must stay in the order of the font ids; the empty rows keep the
    // later ones in place.
    static constexpr std::array<Instance, QelFontIdCount> instances{{
        {600, 90, 0},   // QelTextRegular
        {500, 90, -10}, // QelTextItalic
        {800, 100, 0},  // QelTextBold
        {}, {}, {}, {},
        {800, 60, 0},   // QelTextBoldNarrow
        {800, 50, 0},   // QelTextBoldNumbers
        {500, 50, -10}, // QelTextNarrowest
        {550, 80, 0},   // QelTextTableNumbers
        {700, 50, 0},   // QelSwissNumbers
        {}, {},
    }};
    switch (slot)
    {
    case QelSymbols:
        return makeTypefaceFromData(BinaryData::TwlNumbersCompressed_ttf, BinaryData::TwlNumbersCompressed_ttfSize);
    case QelPluginSymbols:
        return makeTypefaceFromData(BinaryData::PluginSymbols_otf, BinaryData::PluginSymbols_otfSize);
    case QelCustomEmbed:
        return makeTypefaceFromData(BinaryData::CustomEmbedFont_ttf, BinaryData::CustomEmbedFont_ttfSize);
    case QelTextVariable:
        return SkTypeface::MakeFromFile(installedFilePaths().textFont2.c_str(), 0);
    default:
    {
        const Instance& i = instances[size_t(slot)];
        return makeVariableInstance(i.weight, i.width, i.slant);
    }
    }
}

struct Slot
{
    std::once_flag once;
    sk_sp<SkTypeface> typeface;
};
} // namespace

sk_sp<SkTypeface> getTypeface(int fontId)
{
    static std::array<Slot, QelFontIdCount> slots;
    const int slot = slotOf(fontId);
    Slot& s = slots[size_t(slot)];
    // Threads asking for the same slot wait until it is filled, which makes the read below free of
    // races. A null result also counts as done, so a font file installed later is not picked up by
    // this process.
    std::call_once(s.once, [&] { s.typeface = makeForSlot(slot); });
    return s.typeface;
}

sk_sp<SkTypeface> makeVariableInstance(float weight, float width, float slant)
{
    const sk_sp<SkTypeface> file = SkTypeface::MakeFromFile(installedFilePaths().textFont.c_str(), 0);
    if (file == nullptr) return nullptr;
    const SkFontArguments::VariationPosition::Coordinate coordinates[] = {
        {SkSetFourByteTag('w', 'g', 'h', 't'), weight},
        {SkSetFourByteTag('w', 'd', 't', 'h'), width},
        {SkSetFourByteTag('s', 'l', 'n', 't'), slant},
    };
    SkFontArguments args;
    // args only points at the coordinates, so the array must live until makeClone has returned.
    // The count has to match the number of axes listed above.
    args.setVariationDesignPosition({coordinates, 3});
    return file->makeClone(args);
}

sk_sp<SkTypeface> makeTypefaceFromData(const void* data, size_t size)
{
    return SkTypeface::MakeFromData(SkData::MakeWithCopy(data, size), 0);
}
