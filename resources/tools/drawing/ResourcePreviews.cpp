/*
 * Draws the panel picture and the font sheets onto a canvas the caller supplies. drawPanelPreview
 * walks the drawing JSON beside the product's parameter table: lookup finds each list by its key
 * path and drawElements paints it, treating a missing list as nothing to draw. The sheets go
 * through drawGlyphSheet, which picks a sheet function by name. Those names and the picture sizes
 * come from glyphSheets, so the two functions must be changed together.
 */
#include "ResourcePreviews.h"

#include "product/TWLPanelLayout.h"
#include "product/TWLParamDescriptors.h"

#include <cstdio>
#include <stdexcept>

namespace
{
// Follows the keys one object level at a time and returns a reference into j, so j must outlive
// the result. A missing key, or a step through something that is not an object, gives the shared
// null value rather than an exception.
const Json& lookup(const Json& j, std::initializer_list<std::string> keys)
{
    static const Json none;
    const Json* at = &j;
    for (const std::string& key : keys)
    {
        if (!at->is_object() || !at->contains(key)) return none;
        at = &(*at)[key];
    }
    return *at;
}

void drawText(SkCanvas* canvas, const std::string& text, const SkFont& font, float x, float y, SkColor colour,
              const std::vector<SkFourByteTag>& features = {})
{
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    SkPath path;
    outlineText(text, font, features).path.offset(x, y, &path);
    canvas->drawPath(path, paint);
}

// Encodes one code point in one, two or three bytes, which covers values up to 0xFFFF; the sheets
// go no higher than 0xEC06. For example 0x2212 becomes E2 88 92.
std::string utf8(uint32_t c)
{
    std::string s;
    if (c < 0x80) s += char(c);
    else if (c < 0x800) s += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    else s += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    return s;
}

constexpr SkColor ink = 0xFF202020, note = 0xFF808080;

void textSheet(SkCanvas* canvas, const DrawingFonts& fonts)
{
    float y = 30;
    for (const TextInstance& at : textFontInstances)
    {
        char caption[64];
        std::snprintf(caption, sizeof caption, "id %d  wght %.0f wdth %.0f slnt %.0f", at.fontId, at.weight, at.width,
                      at.slant);
        drawText(canvas, caption, fonts.font(4, 10), 10, y - 14, note);
        // The literal is split before "al" because a hex escape takes every hex digit that
        // follows: unsplit, the a would be read as part of \xB1.
        drawText(canvas, "Depth Wave Bias Tube Color 0123456789 \xC3\x89t\xC3\xA9 Se\xC3\xB1" "al", fonts.font(at.fontId, 18), 10, y + 6, ink);
        y += 44;
    }
}

void numbersSheet(SkCanvas* canvas, const DrawingFonts& fonts)
{
    // The ranges and lists below add up to 155 codes, in the order they appear on the sheet.
    // Adding codes can add a row and push the sample lines down, so check the height in
    // glyphSheets.
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x21; c < 0x7F; ++c) codes.push_back(c);
    for (uint32_t c : {0xB0u, 0xD7u, 0x2212u, 0x221Eu, 0x266Fu, 0x266Du, 0x2714u}) codes.push_back(c);
    for (uint32_t c = 0xE800; c <= 0xE80D; ++c) if (c != 0xE807) codes.push_back(c);
    for (uint32_t block : {0xEB00u, 0xEC00u})
        for (uint32_t c = block; c <= block + 6; ++c) codes.push_back(c);
    for (uint32_t c : {0xE104u, 0xE110u, 0xE111u, 0xE113u, 0xE114u, 0xE118u, 0xE11Bu, 0xE11Cu, 0xE11Du, 0xE11Eu,
                       0xE11Fu, 0xE120u, 0xE207u, 0xE208u, 0xE238u, 0xE23Au, 0xE23Bu, 0xE906u, 0xE907u})
        codes.push_back(c);
    for (uint32_t c = 0xE300; c <= 0xE307; ++c) codes.push_back(c);
    const SkFont font = fonts.font(4, 20);
    const int columns = 16;
    for (size_t i = 0; i < codes.size(); ++i)
    {
        // Cells fill row by row, 44 wide and 40 high. Column 15 puts x at 670, and its cell ends
        // at 710, inside the sheet's width of 720.
        const float x = 10 + float(i % columns) * 44, y = 34 + float(i / columns) * 40;
        SkPaint cell;
        cell.setColor(0xFFEEEEEE);
        canvas->drawRect(SkRect::MakeXYWH(x - 2, y - 22, 42, 30), cell);
        drawText(canvas, utf8(codes[i]), font, x, y, ink);
    }
    // Rounds the row count up so a partly filled last row still gets its space: 155 codes make
    // (155 + 15) / 16 = 10 rows, so y is 444 and the last sample line sits at 534 of 560.
    const float y = 34 + float((codes.size() + columns - 1) / columns) * 40 + 10;
    drawText(canvas, "0123456789 proportional", font, 10, y, ink);
    drawText(canvas, "0123456789 tnum", font, 10, y + 30, ink, {SkSetFourByteTag('t', 'n', 'u', 'm')});
    drawText(canvas, "0123456789 ss01", font, 10, y + 60, ink, {SkSetFourByteTag('s', 's', '0', '1')});
    drawText(canvas, "12.5 kHz -3.0 dB 120 BPM 250 ms", font, 10, y + 90, ink, {SkSetFourByteTag('l', 'i', 'g', 'a')});
}

void symbolsSheet(SkCanvas* canvas, const DrawingFonts& fonts)
{
    const SkFont font = fonts.font(6, 62);
    float x = 16;
    for (const char* letter : {"A", "D", "G"})
    {
        SkPaint back;
        back.setColor(0xFF1D5969);
        canvas->drawRect(SkRect::MakeXYWH(x - 6, 10, 74, 74), back);
        drawText(canvas, letter, font, x, 66, 0xFFFFFFFF);
        x += 90;
    }
}

void sampleSheet(SkCanvas* canvas, const DrawingFonts& fonts, int fontId)
{
    const char* lines[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789 !\"#$%&'()*+,-./:;<=>?@[]^_{|}~"};
    float y = 34;
    for (const char* line : lines)
    {
        drawText(canvas, line, fonts.font(fontId, 22), 10, y, ink);
        y += 34;
    }
}
} // namespace

// Each element is filled before it is stroked, so the outline stays visible on top of its own
// fill. A list that is not an array is skipped, which is what makes lookup's null result harmless
// here.
void drawElements(SkCanvas* canvas, const Json& list, bool dark)
{
    if (!list.is_array()) return;
    for (const Json& element : list)
    {
        // An element without a dark variant keeps its default look in the dark scheme.
        const Json& variant = dark && element.contains("dark") ? element["dark"] : element.at("default");
        const SkPath path = loadPath(element);
        SkPaint paint;
        paint.setAntiAlias(true);
        // The fill's first entry is a kind tag; kinds other than "f" are left undrawn.
        if (variant.contains("fill") && variant["fill"].at(0) == "f")
        {
            paint.setColor(variant["fill"].at(1).get<uint32_t>());
            canvas->drawPath(path, paint);
        }
        if (variant.contains("stroke"))
        {
            paint.setStroke(true);
            paint.setColor(variant["stroke"].at(0).get<uint32_t>());
            paint.setStrokeWidth(variant["stroke"].at(1).get<float>());
            canvas->drawPath(path, paint);
        }
    }
}

void drawPanelPreview(SkCanvas* canvas, const Json& drawing, bool dark, const std::string& language)
{
    drawElements(canvas, drawing["bg-adv"], dark);
    drawElements(canvas, drawing["bg"], dark);
    drawElements(canvas, lookup(drawing, {"clump-labels-adv", language}), dark);
    drawElements(canvas, lookup(drawing, {"clump-labels", language}), dark);
    for (const ParamDescriptor& d : paramDescriptors)
    {
        const std::string index = std::to_string(d.index);
        canvas->save();
        // The move comes before the clip, so the clip rectangle starts at the control's own
        // corner. The restore at the end of the loop undoes both, and the centring move too.
        canvas->translate(d.bounds.x, d.bounds.y);
        // A control draws inside its own bounds only.
        canvas->clipRect(SkRect::MakeWH(d.bounds.width, d.bounds.height));
        drawElements(canvas, lookup(drawing, {"param-bgs", index}), dark);
        drawElements(canvas, lookup(drawing, {"param-labels", index, language}), dark);
        // Value texts are centred in the box that shows them, as the controls do.
        const Json& value = lookup(drawing, {"param-string-translations", index, std::to_string(int(d.defaultValue))});
        // Falls back to the English texts when the language has none; if those are missing as
        // well, the result is null and no value is drawn.
        const Json& texts = value.contains(language) ? value[language] : lookup(value, {"en"});
        if (!texts.is_null())
        {
            const ProductRect& r = d.valueRects.empty() ? d.activeArea : d.valueRects[size_t(d.defaultValue)];
            // valueRects are in panel coordinates, so the control's position, already applied to
            // the canvas, is taken off again. activeArea is used as it stands.
            const float x = d.valueRects.empty() ? r.x : r.x - d.bounds.x, y = d.valueRects.empty() ? r.y : r.y - d.bounds.y;
            const Json& b = texts.at(0).at("bounds");
            // Centres by the size in the first element's bounds, which stands for the whole text:
            // a 40 wide text in a 60 wide box moves 10 to the right.
            canvas->translate(x + (r.width - b[2].get<float>()) / 2, y + (r.height - b[3].get<float>()) / 2);
            drawElements(canvas, texts, dark);
        }
        canvas->restore();
    }
    canvas->save();
    canvas->translate(hudSpec.bounds.x, hudSpec.bounds.y);
    // The HUD label is drawn last, over the panel, and keeps its default variant in both schemes.
    drawElements(canvas, lookup(drawing, {"hud-controls", "0", "0", language}), false);
    canvas->restore();
}

std::vector<GlyphSheet> glyphSheets()
{
    return {{"font_textv", 640, 360}, {"font_text2v", 640, 120}, {"font_numbers", 720, 560},
            {"font_symbols", 280, 96}, {"font_embed", 640, 120}};
}

void drawGlyphSheet(SkCanvas* canvas, const std::string& name, const DrawingFonts& fonts)
{
    canvas->clear(0xFFFFFFFF);
    if (name == "font_textv") textSheet(canvas, fonts);
    else if (name == "font_text2v") sampleSheet(canvas, fonts, 13);
    else if (name == "font_numbers") numbersSheet(canvas, fonts);
    else if (name == "font_symbols") symbolsSheet(canvas, fonts);
    else if (name == "font_embed") sampleSheet(canvas, fonts, 12);
    else throw std::out_of_range("no glyph sheet " + name);
}
