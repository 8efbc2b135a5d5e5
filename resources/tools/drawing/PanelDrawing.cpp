/*
 * Builds the drawing document and its translations from a JSON description, the layout tables and
 * the fonts. Boxes are resolved from parameter and area bounds, texts are laid out as outlines in
 * them, and each result becomes a filled element under its list, parameter or value key and, for
 * texts, its language code. Whatever doesn't fit, is too small to read or leaves its panel area
 * stops the build with an error that names the place. Layout lists use editor coordinates, while a
 * control's own elements start at its top left corner. buildDrawing() adds symbol values before
 * the marks copied from them, and the digest last.
 */
#include "PanelDrawing.h"

#include "product/TWLPanelLayout.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace
{
SkRect toRect(const ProductRect& r) { return SkRect::MakeXYWH(r.x, r.y, r.width, r.height); }

// Built once from the layout tables. The keys are the names a description may use under "area",
// and areaHolding() searches the same boxes.
const std::map<std::string, SkRect>& areas()
{
    static const std::map<std::string, SkRect> named{
        {"mainPanel", toRect(mainPanelBounds)},       {"sidebar", toRect(sidebarBounds)},
        {"advancedPane", toRect(advancedPaneBounds)}, {"mainToolbar", toRect(mainToolbarBounds)},
        {"bottomBar", toRect(bottomBarBounds)},
    };
    return named;
}

bool inside(const SkRect& outer, const SkRect& inner)
{
    // The slack absorbs float error and the rounding of stored coordinates: against a right edge
    // of 100, 100.005 passes and 100.02 is refused.
    constexpr float slack = 0.01f;
    return inner.fLeft >= outer.fLeft - slack && inner.fTop >= outer.fTop - slack &&
           inner.fRight <= outer.fRight + slack && inner.fBottom <= outer.fBottom + slack;
}

// Errors read "place: reason". Being noreturn lets functions such as areaHolding() end with this
// call instead of a made-up return value.
[[noreturn]] void refuse(const std::string& where, const std::string& why) { throw std::runtime_error(where + ": " + why); }

const ParamDescriptor& descriptor(const Json& index, const std::string& where)
{
    const int i = index.get<int>();
    // The range is tested before the cast, as a negative index would turn into a huge one. Callers
    // use the index freely after this call.
    if (i < 0 || i >= numParams) refuse(where, "no parameter " + std::to_string(i));
    return paramDescriptors[size_t(i)];
}

// The areas tile the window, so at most one holds a box.
SkRect areaHolding(const SkRect& box, const std::string& where)
{
    for (const auto& [name, area] : areas())
        if (inside(area, box)) return area;
    refuse(where, "lies outside every panel area");
}

// A missing or mistyped key of the description, reported with its place.
template <typename Make>
auto described(const std::string& where, Make make)
{
    try
    {
        return make();
    }
    catch (const Json::exception& e)
    {
        refuse(where, e.what());
    }
}

SkRect unionOf(const Json& indices, const std::string& where)
{
    SkRect u = SkRect::MakeEmpty();
    // Joining to an empty box just takes the other box, so the first parameter sets the start: 10
    // to 50 and then 60 to 100 across give 10 to 100.
    for (const Json& i : indices) u.join(toRect(descriptor(i, where).bounds));
    if (u.isEmpty()) refuse(where, "names no parameter");
    return u;
}

// Boxes in editor coordinates, named through the layout tables.
SkRect resolveBox(const Json& spec, const std::string& where)
{
    SkRect box;
    // The first key found decides, in the order of these branches; further box keys in the same
    // description are ignored.
    if (spec.contains("area"))
    {
        const auto found = areas().find(spec["area"].get<std::string>());
        if (found == areas().end()) refuse(where, "no area " + spec["area"].dump());
        box = found->second;
    }
    else if (spec.contains("params"))
        box = unionOf(spec["params"], where);
    else if (spec.contains("header") || spec.contains("column"))
    {
        // From the top of the controls' area down to the controls (header) or through them (column).
        const bool header = spec.contains("header");
        const SkRect u = unionOf(header ? spec["header"] : spec["column"], where);
        const SkRect area = areaHolding(u, where);
        // For controls from (20, 100) to (80, 160) in an area whose top is 40, a header spans y 40
        // to 100 and a column y 40 to 160, both x 20 to 80.
        box = SkRect::MakeLTRB(u.fLeft, area.fTop, u.fRight, header ? u.fTop : u.fBottom);
    }
    else if (spec.contains("gap"))
    {
        // The first group must lie above the second. With bottom 100 and top 120 the gap is 20
        // high; in the wrong order the box turns inside out and the empty test below refuses it.
        const SkRect above = unionOf(spec["gap"].at(0), where), below = unionOf(spec["gap"].at(1), where);
        box = SkRect::MakeLTRB(std::min(above.fLeft, below.fLeft), above.fBottom, std::max(above.fRight, below.fRight),
                               below.fTop);
    }
    else if (spec.contains("row"))
    {
        const SkRect u = unionOf(spec["row"], where);
        const SkRect area = areaHolding(u, where);
        // As wide as the whole area but only as high as the controls, so a row's band reaches both
        // edges of its area.
        box = SkRect::MakeLTRB(area.fLeft, u.fTop, area.fRight, u.fBottom);
    }
    else if (spec.contains("beside"))
    {
        // A strip of the given extent left of, right of or below a control,
        // 2 pixels off it (below: touching it), as long as its side.
        const SkRect c = toRect(descriptor(spec["beside"].at(0), where).bounds);
        const float extent = spec.at("extent").get<float>();
        const std::string side = spec["beside"].at(1).get<std::string>();
        // With the control's left edge at 50 and an extent of 10, the strip runs from x 38 to 48.
        if (side == "left") box = SkRect::MakeLTRB(c.fLeft - 2 - extent, c.fTop, c.fLeft - 2, c.fBottom);
        else if (side == "right") box = SkRect::MakeLTRB(c.fRight + 2, c.fTop, c.fRight + 2 + extent, c.fBottom);
        else if (side == "below") box = SkRect::MakeLTRB(c.fLeft, c.fBottom, c.fRight, c.fBottom + extent);
        else refuse(where, "no side \"" + side + "\"");
    }
    else
        refuse(where, "a box needs one of area, params, header, column, gap, row or beside");
    if (box.isEmpty()) refuse(where, "the box is empty");
    // Taken off all four sides after the empty test: 4 turns a 60 by 20 box into 52 by 12, and a
    // negative inset widens it.
    const float inset = spec.value("inset", 0.0f);
    return box.makeInset(inset, inset);
}

// The description's named colours, parsed up front, so a malformed colour stops the build even
// when nothing uses it. Lookups return references into the map, which stay good only while the
// palette lives.
struct Palette
{
    std::map<std::string, SchemeColour> colours;

    explicit Palette(const Json& source)
    {
        for (const auto& [name, value] : source.at("colours").items())
        {
            SchemeColour c{parseArgb(value.at("default").get<std::string>()), std::nullopt};
            // Without a "dark" value the field stays unset, and filledElement() then writes no
            // dark variant.
            if (value.contains("dark")) c.dark = parseArgb(value["dark"].get<std::string>());
            colours[name] = c;
        }
    }
    const SchemeColour& operator()(const Json& name, const std::string& where) const
    {
        const auto found = colours.find(name.get<std::string>());
        if (found == colours.end()) refuse(where, "no colour " + name.dump());
        return found->second;
    }
};

struct TextStyle
{
    int fontId = 0;
    float size = 12;
    SchemeColour fill;
};

// Each key is looked up in the spec first, then in the defaults. Callers that pass an empty object
// as defaults thereby require font, size and fill in the spec itself.
TextStyle styleFrom(const Json& spec, const Json& defaults, const Palette& palette, const std::string& where)
{
    // The explicit return type keeps this a reference into the description instead of a copy. The
    // contains() tests come first because reading a missing key of a const JSON object isn't
    // allowed.
    auto pick = [&](const char* key) -> const Json& {
        if (spec.contains(key)) return spec[key];
        if (defaults.contains(key)) return defaults[key];
        refuse(where, std::string("no ") + key);
    };
    return {pick("font").get<int>(), pick("size").get<float>(), palette(pick("fill"), where)};
}

// Lines of text laid out in a box: each line centred (or pushed to one side),
// the block's cap heights centred vertically. Empty when it does not fit.
enum class Align { left, centre, right };

// Needs at least one line, since the block height counts lines minus one. y grows downwards, and a
// line's fit is judged by its advance, not by its ink.
std::optional<SkPath> layText(const std::vector<std::string>& lines, const SkFont& font, const SkRect& box, Align align)
{
    SkFontMetrics metrics;
    font.getMetrics(&metrics);
    const float pitch = font.getSize() * 1.1f;
    const float blockHeight = metrics.fCapHeight + pitch * float(lines.size() - 1);
    // With size 10, cap height 7 and two lines, the pitch is 11 and the block 18 high; in a box 30
    // high starting at 0 the baselines fall at 13 and 24.
    float baseline = box.fTop + (box.height() - blockHeight) / 2 + metrics.fCapHeight;
    SkPath all;
    for (const std::string& line : lines)
    {
        const TextOutline text = outlineText(line, font);
        if (text.advance > box.width()) return std::nullopt;
        float x = box.fLeft + (box.width() - text.advance) / 2;
        if (align == Align::left) x = box.fLeft;
        if (align == Align::right) x = box.fRight - text.advance;
        all.addPath(text.path, x, baseline);
        baseline += pitch;
    }
    // Descenders may push the block up, as long as its top stays in the box.
    const SkRect ink = all.computeTightBounds();
    // Ink that reaches 32 in a box ending at 30 is lifted by 2. If the ink's top was at 1 it would
    // then stand at -1, above a box starting at 0, and the text counts as not fitting.
    const float lift = std::max(0.0f, ink.fBottom - box.fBottom);
    if (ink.fTop - lift < box.fTop) return std::nullopt;
    SkPath lifted;
    all.offset(0, -lift, &lifted);
    return lifted;
}

// The text on one line, or broken at the one space that fits it best.
SkPath layLabel(const std::string& text, const SkFont& font, const SkRect& box, Align align, const std::string& where)
{
    // One line wins whenever it fits, even if two would be narrower.
    if (auto one = layText({text}, font, box, align)) return *one;
    std::optional<SkPath> best;
    float bestWidth = 0;
    // Each space is tried as the break and dropped from the text. Only one break is made, so a
    // label never takes more than two lines.
    for (size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', space + 1))
    {
        auto two = layText({text.substr(0, space), text.substr(space + 1)}, font, box, align);
        // The break with the narrowest ink wins, which favours lines of similar length; on a tie
        // the earlier space stays.
        if (two && (!best || two->computeTightBounds().width() < bestWidth))
        {
            bestWidth = two->computeTightBounds().width();
            best = two;
        }
    }
    if (!best) refuse(where, "\"" + text + "\" does not fit its place");
    return *best;
}

// Capitals this tall in pixels at 100 % are the least a text of the panel may
// have and still be read.
constexpr float minimumCapHeight = 7;

void checkLegible(const SkFont& font, const std::string& where)
{
    SkFontMetrics metrics;
    font.getMetrics(&metrics);
    // Cap height grows with the font size: a font with capitals of 0.7 em gives 6.3 at size 9 and
    // is refused, but 7.7 at size 11 and passes.
    if (metrics.fCapHeight < minimumCapHeight)
        refuse(where, "its cap height " + std::to_string(metrics.fCapHeight) + " px is below " +
                          std::to_string(minimumCapHeight) + " px");
}

Json textElement(const std::string& text, const TextStyle& style, const SkRect& box, Align align,
                 const DrawingFonts& fonts, const std::string& where)
{
    checkLegible(fonts.font(style.fontId, style.size), where);
    // The style must be legible as given: a text too long for its box is broken or refused, never
    // shrunk.
    const SkPath path = layLabel(text, fonts.font(style.fontId, style.size), box, align, where);
    return filledElement(path, style.fill, "?");
}

void checkInside(const Json& element, const SkRect& region, const std::string& where)
{
    // Reads the path back from the element, so the rounded coordinates that get written are the
    // ones tested. getBounds() also counts curve handles, so a shape can be refused though only a
    // handle sticks out.
    const SkPath path = loadPath(element);
    if (!inside(region, path.getBounds())) refuse(where, "reaches outside its panel area");
}

// Layout lists ------------------------------------------------------------------

Json layoutElement(const Json& item, const std::string& list, const Palette& palette, const std::string& where)
{
    const SchemeColour& fill = palette(item.at("fill"), where);
    SkPath path;
    if (item.contains("divider"))
    {
        const SkRect a = resolveBox(item["divider"].at(0), where), b = resolveBox(item["divider"].at(1), where);
        const float half = item.at("width").get<float>() / 2, trim = item.value("trim", 0.0f);
        // The edges must be exactly equal, and the first box has to be the left or the upper one.
        // Boxes ending and starting at x 200 with width 2 give a bar from 199 to 201, along the
        // height both share, less the trim at each end.
        if (a.fRight == b.fLeft)
            path.addRect(SkRect::MakeLTRB(a.fRight - half, std::max(a.fTop, b.fTop) + trim, a.fRight + half,
                                          std::min(a.fBottom, b.fBottom) - trim));
        else if (a.fBottom == b.fTop)
            path.addRect(SkRect::MakeLTRB(std::max(a.fLeft, b.fLeft) + trim, a.fBottom - half,
                                          std::min(a.fRight, b.fRight) - trim, a.fBottom + half));
        else
            refuse(where, "the two boxes of a divider share no edge");
    }
    else
        path = roundedRect(resolveBox(item.at("box"), where), item.value("radius", 0.0f));
    Json element = filledElement(path, fill, item.value("tag", "?"));
    // Dividers and boxes alike are held to the list's region, so neither can spill over from one
    // list's part of the window into another's.
    checkInside(element, layoutRegion(list), where);
    return element;
}

Json layoutList(const Json& items, const std::string& list, const Palette& palette)
{
    Json out = Json::array();
    for (size_t i = 0; i < items.size(); ++i)
    {
        const Json& item = items[i];
        const std::string where = list + " item " + std::to_string(i);
        // The element is built inside described(), so a missing key is reported as, for example,
        // "bg item 3", counted from 0.
        out.push_back(described(where, [&] { return layoutElement(item, list, palette, where); }));
    }
    return out;
}

// The items give place and style while the texts give the words, paired by position. The same
// items thus serve English and each translation, and there must be a text for each item.
Json clumpLabels(const Json& items, const std::vector<std::string>& texts, const std::string& list, const Palette& palette,
                 const DrawingFonts& fonts)
{
    Json out = Json::array();
    for (size_t i = 0; i < items.size(); ++i)
    {
        const std::string where = list + " label " + std::to_string(i);
        out.push_back(described(where, [&] {
            // The empty defaults mean that each label carries its own font, size and fill.
            const TextStyle style = styleFrom(items[i], Json::object(), palette, where);
            Json element = textElement(texts.at(i), style, resolveBox(items[i].at("box"), where), Align::centre, fonts, where);
            checkInside(element, layoutRegion(list), where);
            return element;
        }));
    }
    return out;
}

std::vector<std::string> sourceTexts(const Json& items)
{
    std::vector<std::string> texts;
    for (const Json& item : items) texts.push_back(item.at("text").get<std::string>());
    return texts;
}

// Parameters ------------------------------------------------------------------

const Json& entryFor(const Json& section, int index)
{
    const std::string key = std::to_string(index);
    return section.contains(key) ? section[key] : section.at("default");
}

// Where a parameter's name goes, in control coordinates: inside the control
// beside its active area (or one of its value buttons), or just outside it.
SkRect labelBox(const ParamDescriptor& d, const Json& spec, const std::string& where, Align& align)
{
    const float w = d.bounds.width, h = d.bounds.height;
    SkRect ref = toRect(d.activeArea);
    if (spec.contains("of"))
    {
        const size_t n = spec["of"].get<size_t>();
        if (n >= d.valueRects.size()) refuse(where, "no value button " + std::to_string(n));
        // Value buttons are in editor coordinates, unlike the active area, so the control's origin
        // is taken off: a button at x 130 in a control at 100 moves to 30.
        ref = toRect(d.valueRects[n]).makeOffset(-d.bounds.x, -d.bounds.y);
    }
    const std::string side = spec.at("side").get<std::string>();
    // Only the sides outside the control use the extent. Left at 0 it leaves no room there, and a
    // visible label is then refused.
    const float extent = spec.value("extent", 0.0f);
    align = Align::centre;
    // In a control 60 by 80 with an active area from (10, 20) to (50, 60), "top" gives the full
    // width from y 0 to 20 and "bottom" from y 60 to 80.
    if (side == "top") return SkRect::MakeLTRB(0, 0, w, ref.fTop);
    if (side == "bottom") return SkRect::MakeLTRB(0, ref.fBottom, w, h);
    if (side == "left") return SkRect::MakeLTRB(0, ref.fTop, ref.fLeft, ref.fBottom);
    if (side == "right") return SkRect::MakeLTRB(ref.fRight, ref.fTop, w, ref.fBottom);
    if (side == "below") return SkRect::MakeLTRB(0, h, w, h + extent);
    if (side == "above") return SkRect::MakeLTRB(0, -extent, w, 0);
    // Set before the side is known to be valid, which does no harm as an unknown side ends in
    // refuse(). Text on the left is pushed right, so that it ends 2 pixels from the control.
    align = side == "beside-left" ? Align::right : Align::left;
    if (side == "beside-left") return SkRect::MakeLTRB(-extent - 2, 0, -2, h);
    if (side == "beside-right") return SkRect::MakeLTRB(w + 2, 0, w + 2 + extent, h);
    refuse(where, "no side \"" + side + "\"");
}

Json parameterLabel(int index, const std::string& text, const Json& section, const Palette& palette,
                    const DrawingFonts& fonts)
{
    const std::string where = "param-labels " + std::to_string(index);
    const ParamDescriptor& d = paramDescriptors[size_t(index)];
    return described(where, [&] {
        Json spec = section.at("default");
        // Overlaid key by key, so an entry that gives only "side" keeps the default font, size and
        // fill. A parameter without an entry merges the default with itself.
        spec.update(entryFor(section, index));
        Align align;
        const SkRect box = labelBox(d, spec, where, align);
        Json element = textElement(text, styleFrom(spec, Json::object(), palette, where), box, align, fonts, where);
        // The limit is the panel area seen from the control, not the control itself, because a
        // label may stand outside its control.
        checkInside(element, parameterRegion(index), where);
        return Json::array({element});
    });
}

// A value text drawn on its own: baseline at the cap height, starting at x 0,
// its box the advance by the cap height, which the control centres.
Json valueText(int index, const std::string& text, const TextStyle& style, const DrawingFonts& fonts)
{
    const std::string where = "param-string-translations " + std::to_string(index) + " \"" + text + "\"";
    const SkFont font = fonts.font(style.fontId, style.size);
    checkLegible(font, where);
    SkFontMetrics metrics;
    font.getMetrics(&metrics);
    const TextOutline outline = outlineText(text, font);
    const SkRect box = valueBox(index);
    // Leaves 4 pixels of width: a box 40 wide takes an advance of up to 36. Height counts capitals
    // only, so descenders may hang below the stored bounds.
    if (outline.advance > box.width() - 4 || metrics.fCapHeight > box.height())
        refuse(where, "does not fit the value box");
    SkPath path;
    // The outline has its baseline at y 0 with capitals above it, at negative y. Moving it down by
    // the cap height puts their tops at 0.
    path.addPath(outline.path, 0, metrics.fCapHeight);
    Json element = filledElement(path, style.fill, "?");
    storeBounds(element, SkRect::MakeWH(outline.advance, metrics.fCapHeight));
    return Json::array({element});
}

// A note value ("1", "1/8 D", "1/16 T") in the symbols font's note glyphs:
// the note, then its dot or its triplet mark.
std::string noteSymbols(const std::string& name, const std::string& where)
{
    static const std::map<std::string, std::string> notes{{"1", "\uE300"},  {"1/2", "\uE301"},  {"1/4", "\uE302"},
                                                          {"1/8", "\uE303"}, {"1/16", "\uE304"}, {"1/32", "\uE305"}};
    static const std::map<std::string, std::string> marks{{"", ""}, {"D", "\uE306"}, {"T", "\uE307"}};
    const size_t space = name.find(' ');
    // "1/8 D" splits at the space into "1/8" and "D". Without a space the whole name is the note
    // and the empty mark adds nothing.
    const auto note = notes.find(name.substr(0, space));
    const auto mark = marks.find(space == std::string::npos ? "" : name.substr(space + 1));
    if (note == notes.end() || mark == marks.end()) refuse(where, "no note symbol for \"" + name + "\"");
    return note->second + mark->second;
}

// A value drawn as symbols, in the font and size of the parameter's value
// texts: its ink moved to the origin and its ink box as its bounds, so that
// whoever centres it centres what is seen.
Json symbolValue(int index, size_t value, const SchemeColour& fill, const DrawingFonts& fonts)
{
    const ParamDescriptor& d = paramDescriptors[size_t(index)];
    const std::string where = "param-string-translations " + std::to_string(index) + " value " + std::to_string(value);
    // The parameter's first value style serves for all its symbols; only the fill comes from the
    // description.
    const ParamDescriptor::ValueTextStyle& style = d.valueTextStyles.at(0);
    const TextOutline outline =
        outlineText(noteSymbols(d.valueNames.at(value), where), fonts.font(int(style.fontId), style.fontSize));
    const SkRect box = valueBox(index);
    // Measured by ink and in both directions, unlike valueText(): a box of 40 by 24 takes symbols
    // up to 36 by 20.
    if (outline.ink.width() > box.width() - 4 || outline.ink.height() > box.height() - 4)
        refuse(where, "does not fit the value box");
    SkPath path;
    // Ink starting at (3, -12) moves by (-3, 12), so its top left corner lands on the origin and
    // matches the stored bounds.
    outline.path.offset(-outline.ink.fLeft, -outline.ink.fTop, &path);
    Json element = filledElement(path, fill, "?");
    storeBounds(element, SkRect::MakeWH(outline.ink.width(), outline.ink.height()));
    return Json::array({element});
}

// The symbol values again, each centred on its value button (rounded to
// whole pixels), for the control's background list: a grid whose buttons
// carry no labels of their own still shows what each one stands for.
Json withValueMarks(Json background, int index, const Json& values)
{
    const ParamDescriptor& d = paramDescriptors[size_t(index)];
    for (size_t v = 0; v < d.valueRects.size(); ++v)
    {
        Json mark = values.at(std::to_string(v)).at("en").at(0);
        const Json& b = mark.at("bounds");
        const ProductRect& r = d.valueRects[v];
        // A mark 15 wide on a button 40 wide at x 130, in a control at 100, gets 30 + 12.5 = 42.5,
        // which rounds to 43.
        const float x = std::round(r.x - d.bounds.x + (r.width - b[2].get<float>()) / 2);
        const float y = std::round(r.y - d.bounds.y + (r.height - b[3].get<float>()) / 2);
        SkPath path;
        loadPath(mark).offset(x, y, &path);
        storePath(mark, path);
        // The offset is now part of the path, so bounds at the origin would no longer match it.
        // This also ends the life of b, which must not be read after this.
        mark.erase("bounds");
        mark["tag"] = "value-marks";
        checkInside(mark, parameterRegion(index), "value marks " + std::to_string(index));
        background.push_back(mark);
    }
    return background;
}

// Calls back for each value of each symbol parameter with the shared fill; a section without
// "symbols" is simply skipped. The index is range-checked before the first callback, so callbacks
// may use it directly.
template <typename Each>
void forEachSymbolValue(const Json& section, const Palette& palette, Each each)
{
    if (!section.contains("symbols")) return;
    const Json& symbols = section["symbols"];
    const SchemeColour& fill = palette(symbols.at("fill"), "param-string-translations symbols");
    for (const Json& i : symbols.at("params"))
    {
        const int index = i.get<int>();
        const ParamDescriptor& d = descriptor(i, "param-string-translations symbols");
        for (size_t v = 0; v < d.valueNames.size(); ++v) each(index, v, fill);
    }
}

// A value's style: its parameter's, with the fill of the value's own entry in
// "fills" where the parameter has one.
TextStyle valueStyle(const Json& section, int index, size_t value, const Palette& palette)
{
    const std::string where = "param-string-translations " + std::to_string(index);
    // A copy, because the value's own fill may replace the parameter's below without changing the
    // description.
    Json spec = entryFor(section, index);
    if (spec.contains("fills"))
    {
        // With two fills, value 1 takes the second and value 2 is refused rather than falling back
        // to the common fill.
        if (value >= spec["fills"].size()) refuse(where, "no fill for value " + std::to_string(value));
        spec["fill"] = spec["fills"][value];
    }
    return styleFrom(spec, section.at("default"), palette, where);
}

// The HUD's states share one word ("Noise" of "Noise On" and "Noise Off").
std::string hudWord()
{
    const std::string label = hudSpec.items.at(0).states.at(0).label;
    // A label without a space is taken whole, since substr then runs to the end.
    return label.substr(0, label.find(' '));
}

Json hudLabel(const std::string& word, const Json& spec, size_t state, const Palette& palette, const DrawingFonts& fonts)
{
    const std::string where = "hud-controls state " + std::to_string(state);
    TextStyle style{spec.at("font").get<int>(), spec.at("size").get<float>(),
                    palette(spec.at("fills").at(state), where)};
    style.fill.dark.reset(); // the HUD draws only its default variant
    Json element = textElement(word, style, hudBox(), Align::centre, fonts, where);
    // The bounds are the whole box rather than the text's size, because the text is already
    // centred within it; value texts store their own size instead.
    storeBounds(element, hudBox());
    return Json::array({element});
}

// Visits the values of the listed parameters in order, with the index range-checked first.
// buildDrawing() and buildTranslations() share it, so both cover the same values.
template <typename Each>
void forEachValueParameter(const Json& section, Each each)
{
    for (const Json& i : section.at("params"))
    {
        const int index = i.get<int>();
        const ParamDescriptor& d = descriptor(i, "param-string-translations");
        for (size_t v = 0; v < d.valueNames.size(); ++v) each(index, v, d);
    }
}

const Json& lookupLanguage(const Json& translations, const std::string& code)
{
    return translations.at("languages").at(code);
}

// A missing language fails as a JSON error, a missing key with a message that says what to write.
// The reference points into the translations document, which must outlive it.
const Json& languageTexts(const Json& translations, const std::string& code, const std::string& key)
{
    const Json& texts = lookupLanguage(translations, code);
    if (!texts.contains(key)) refuse("translations " + code, "no \"" + key + "\" (write the English text where unsure)");
    return texts[key];
}
} // namespace

SkRect layoutRegion(const std::string& list)
{
    // These two lists may use everything from the window's left edge to the sidebar's right edge;
    // any other list name gets the advanced pane.
    if (list == "bg" || list == "clump-labels")
        return SkRect::MakeLTRB(0, 0, sidebarBounds.x + sidebarBounds.width, sidebarBounds.height);
    return toRect(advancedPaneBounds);
}

SkRect parameterRegion(int index)
{
    const ParamDescriptor& d = paramDescriptors.at(size_t(index));
    const SkRect control = toRect(d.bounds);
    // Moves the area into control coordinates: a control at (120, 50) in an area from (100, 0) to
    // (300, 400) gets a region from (-20, -50) to (180, 350).
    return areaHolding(control, "parameter " + std::to_string(index)).makeOffset(-control.fLeft, -control.fTop);
}

SkRect valueBox(int index)
{
    const ParamDescriptor& d = paramDescriptors.at(size_t(index));
    // The first button's size stands for all values of the parameter; without buttons the active
    // area is used. Only the size is returned, with the origin at 0.
    const ProductRect& r = d.valueRects.empty() ? d.activeArea : d.valueRects.front();
    return SkRect::MakeWH(r.width, r.height);
}

SkRect hudBox()
{
    const ProductRect& r = hudSpec.items.at(0).bounds;
    return SkRect::MakeWH(r.width, r.height);
}

Json buildDrawing(const Json& source, const DrawingFonts& fonts)
{
    // Made first, as each step below looks its colours up here.
    const Palette palette(source);
    Json doc;
    doc["bg"] = layoutList(source.at("bg"), "bg", palette);
    doc["bg-adv"] = layoutList(source.at("bg-adv"), "bg-adv", palette);
    for (const char* list : {"clump-labels", "clump-labels-adv"})
        doc[list]["en"] = clumpLabels(source.at(list), sourceTexts(source.at(list)), list, palette, fonts);

    const Json& bgs = source.at("param-bgs");
    for (int i = 0; i < numParams; ++i)
    {
        const std::string where = "param-bgs " + std::to_string(i);
        const ParamDescriptor& d = paramDescriptors[size_t(i)];
        const Json& spec = entryFor(bgs, i);
        if (spec.at("box") != "active") refuse(where, "a control's background is its active area");
        // Inset, so that neighbouring controls' backgrounds stay apart.
        const float inset = spec.value("inset", 0.0f);
        const SkRect box = toRect(d.activeArea).makeInset(inset, inset);
        // The corner shrinks with the inset so that it stays concentric with the control's own:
        // radius 6 with inset 2 becomes 4, and a larger inset ends in square corners.
        Json element = filledElement(roundedRect(box, std::max(0.0f, d.cornerRadius - inset)),
                                     palette(spec.at("fill"), where), "parameter-edges");
        checkInside(element, parameterRegion(i), where);
        doc["param-bgs"][std::to_string(i)] = Json::array({element});
        // The English label is the parameter's name from the product table, while its place and
        // style come from the description.
        doc["param-labels"][std::to_string(i)]["en"] = parameterLabel(i, d.name, source.at("param-labels"), palette, fonts);
    }

    const Json& values = source.at("param-string-translations");
    forEachValueParameter(values, [&](int index, size_t v, const ParamDescriptor& d) {
        doc["param-string-translations"][std::to_string(index)][std::to_string(v)]["en"] =
            valueText(index, d.valueNames[v], valueStyle(values, index, v, palette), fonts);
    });

    // Runs after the value texts, so a parameter listed in both places ends up with its symbols.
    forEachSymbolValue(values, palette, [&](int index, size_t v, const SchemeColour& fill) {
        doc["param-string-translations"][std::to_string(index)][std::to_string(v)]["en"] =
            symbolValue(index, v, fill, fonts);
    });
    if (values.contains("symbols"))
        for (const Json& i : values["symbols"].at("params"))
        {
            const std::string key = std::to_string(i.get<int>());
            // Needs both the background from the parameter loop and the symbols stored just above,
            // hence its place after them. The old list is copied in and then replaced by the
            // longer one.
            doc["param-bgs"][key] = withValueMarks(doc["param-bgs"][key], i.get<int>(), doc["param-string-translations"][key]);
        }

    for (size_t state = 0; state < 2; ++state)
        doc["hud-controls"]["0"][std::to_string(state)]["en"] =
            hudLabel(hudWord(), source.at("hud-controls"), state, palette, fonts);
    doc["flags"]["arm"] = Json::array();
    // Has to come last: any key added or changed afterwards would leave a digest that no longer
    // matches the document.
    doc["md5"] = drawingMd5(doc);
    return doc;
}

// Fills the same keys as buildDrawing() but under each language's code, so the result can be
// merged into the drawing. Places and styles come from the same description, so a translation that
// is too long for its place stops the build. No backgrounds, marks or digest are made here.
Json buildTranslations(const Json& source, const Json& translations, const DrawingFonts& fonts)
{
    const Palette palette(source);
    Json doc = Json::object();
    for (const auto& [code, unused] : translations.at("languages").items())
    {
        for (const char* list : {"clump-labels", "clump-labels-adv"})
        {
            const auto texts = languageTexts(translations, code, list).get<std::vector<std::string>>();
            // Tested before laying out, so that a surplus text is refused instead of silently left
            // out.
            if (texts.size() != source.at(list).size()) refuse("translations " + code, std::string("one text per ") + list);
            doc[list][code] = clumpLabels(source.at(list), texts, list, palette, fonts);
        }
        const auto names = languageTexts(translations, code, "param-labels").get<std::vector<std::string>>();
        // Names are matched to parameters by position alone, so the count is the only thing that
        // can be tested.
        if (names.size() != size_t(numParams)) refuse("translations " + code, "one parameter label per parameter");
        for (int i = 0; i < numParams; ++i)
            doc["param-labels"][std::to_string(i)][code] =
                parameterLabel(i, names[size_t(i)], source.at("param-labels"), palette, fonts);

        const Json& valueTexts = languageTexts(translations, code, "values");
        const Json& values = source.at("param-string-translations");
        forEachValueParameter(values, [&](int index, size_t v, const ParamDescriptor& d) {
            const Json& texts = valueTexts.at(std::to_string(index));
            // This must precede the read of texts[v] below, which does no range check of its own.
            if (texts.size() != d.valueNames.size())
                refuse("translations " + code, "one value text per value of parameter " + std::to_string(index));
            doc["param-string-translations"][std::to_string(index)][std::to_string(v)][code] =
                valueText(index, texts[v].get<std::string>(), valueStyle(values, index, v, palette), fonts);
        });

        // Symbols read the same in every language.
        forEachSymbolValue(values, palette, [&](int index, size_t v, const SchemeColour& fill) {
            doc["param-string-translations"][std::to_string(index)][std::to_string(v)][code] =
                symbolValue(index, v, fill, fonts);
        });

        // A translation gives the shared word directly, so nothing is cut from a state's label as
        // hudWord() does for English; both states draw the same word in their own fills.
        const std::string word = languageTexts(translations, code, "hud").get<std::string>();
        for (size_t state = 0; state < 2; ++state)
            doc["hud-controls"]["0"][std::to_string(state)][code] =
                hudLabel(word, source.at("hud-controls"), state, palette, fonts);
    }
    return doc;
}
