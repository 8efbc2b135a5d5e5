// Every text the panel's drawing colours, and every value text a control
// writes over a box the drawing paints, stands out from what lies behind it by
// at least 4.5:1 (relative luminance, as the accessibility guidelines count
// it), in the light scheme and in the dark one.

#include "DrawingJson.h"
#include "ResourceTestSupport.h"

#include "framework/ui/QelControlColour.h"
#include "product/TWLParamDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr double contrastMinimum = 4.5;

double channelLuminance(uint32_t c)
{
    const double v = double(c & 0xFF) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t argb)
{
    return 0.2126 * channelLuminance(argb >> 16) + 0.7152 * channelLuminance(argb >> 8) + 0.0722 * channelLuminance(argb);
}

// The colour seen where `top` is drawn over the opaque `ground`.
uint32_t over(uint32_t top, uint32_t ground)
{
    const double a = double(top >> 24) / 255.0;
    uint32_t seen = 0xFF000000u;
    for (int shift : {16, 8, 0})
    {
        const double mixed = a * double((top >> shift) & 0xFF) + (1 - a) * double((ground >> shift) & 0xFF);
        seen |= uint32_t(std::lround(mixed)) << shift;
    }
    return seen;
}

double contrast(uint32_t text, uint32_t ground)
{
    const double a = luminance(over(text, ground)) + 0.05, b = luminance(ground) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

uint32_t fillOf(const Json& element, bool dark)
{
    const Json& variant = dark && element.contains("dark") ? element["dark"] : element.at("default");
    return variant.at("fill").at(1).get<uint32_t>();
}

// The controls' own colour (their palette, not the drawing's).
uint32_t accentOf(const ParamDescriptor& d, bool dark) { return qelControlColour(d.index, dark ? 1 : 0); }

SkRect panelBounds(const ParamDescriptor& d)
{
    return SkRect::MakeXYWH(d.bounds.x, d.bounds.y, d.bounds.width, d.bounds.height);
}

// What the drawing paints at a point of the panel: a control's background
// over the layout's, the later element of a list over the earlier.
uint32_t groundAt(SkPoint p, bool dark)
{
    const Json& doc = drawingDocument();
    for (const ParamDescriptor& d : paramDescriptors)
        for (const Json& element : doc.at("param-bgs").at(std::to_string(d.index)))
            if (element.value("tag", "") == "parameter-edges"
                && loadPath(element).getBounds().makeOffset(d.bounds.x, d.bounds.y).contains(p.fX, p.fY))
                return fillOf(element, dark);
    std::optional<uint32_t> found;
    for (const char* list : {"bg", "bg-adv"})
        for (const Json& element : doc.at(list))
            if (loadPath(element).getBounds().contains(p.fX, p.fY)) found = fillOf(element, dark);
    if (!found) ADD_FAILURE() << "nothing drawn at " << p.fX << ", " << p.fY;
    return found.value_or(0xFF000000u);
}

struct Checked
{
    std::string what;
    double worst = 1e9;
};

// The weakest contrast of a text against the drawing under the corners and
// the centre of its ink (in panel coordinates).
void checkOverDrawing(Checked& c, const Json& text, SkPoint origin, bool dark)
{
    const SkRect ink = loadPath(text).getBounds().makeOffset(origin.fX, origin.fY);
    for (const SkPoint p : {SkPoint{ink.fLeft, ink.fTop}, SkPoint{ink.fRight, ink.fTop}, SkPoint{ink.fLeft, ink.fBottom},
                            SkPoint{ink.fRight, ink.fBottom}, SkPoint{ink.centerX(), ink.centerY()}})
        c.worst = std::min(c.worst, contrast(fillOf(text, dark), groundAt(p, dark)));
}

// Where a control centres a value drawing: in its first value button, else
// in its active area (panel coordinates).
SkRect valueBoxIn(const ParamDescriptor& d)
{
    if (!d.valueRects.empty())
    {
        const ProductRect& r = d.valueRects.front();
        return SkRect::MakeXYWH(r.x, r.y, r.width, r.height);
    }
    return SkRect::MakeXYWH(d.bounds.x + d.activeArea.x, d.bounds.y + d.activeArea.y, d.activeArea.width,
                            d.activeArea.height);
}

// Values whose control fills the box under them with its accent colour (the
// controls' palette): Trem Type always, Tempo Sync when synced.
bool valueOnAccent(int index, size_t value) { return index == TremType || (index == TempoSync && value == 1); }

std::vector<Checked> checkScheme(bool dark)
{
    const Json& doc = drawingDocument();
    std::vector<Checked> all;
    for (const char* list : {"clump-labels", "clump-labels-adv"})
        for (const Json& text : doc.at(list).at("en"))
        {
            all.push_back({list});
            checkOverDrawing(all.back(), text, {0, 0}, dark);
        }
    for (const ParamDescriptor& d : paramDescriptors)
    {
        const SkRect bounds = panelBounds(d);
        all.push_back({std::string("label of ") + d.name});
        for (const Json& text : doc.at("param-labels").at(std::to_string(d.index)).at("en"))
            checkOverDrawing(all.back(), text, {bounds.fLeft, bounds.fTop}, dark);

        const std::string key = std::to_string(d.index);
        if (doc.at("param-string-translations").contains(key))
            for (size_t v = 0; v < d.valueNames.size(); ++v)
            {
                all.push_back({std::string("value ") + d.name + " " + d.valueNames[v]});
                const Json& text = doc["param-string-translations"][key].at(std::to_string(v)).at("en").at(0);
                const SkRect box = valueBoxIn(d);
                const SkPoint centre{box.centerX(), box.centerY()};
                const uint32_t ground = valueOnAccent(d.index, v) ? accentOf(d, dark) : groundAt(centre, dark);
                all.back().worst = contrast(fillOf(text, dark), ground);
            }
        // Value texts the control writes in its accent colour straight on
        // the drawing (the gain readouts).
        if (d.controlKind == 6 && d.controlStyle == 9)
        {
            const SkRect box = valueBoxIn(d);
            all.push_back({std::string("readout of ") + d.name});
            all.back().worst = contrast(accentOf(d, dark), groundAt({box.centerX(), box.centerY()}, dark));
        }
    }
    return all;
}
} // namespace

TEST(DrawingContrast, EveryTextStandsOutFromWhatIsBehindItInBothSchemes)
{
    for (const bool dark : {false, true})
    {
        SCOPED_TRACE(dark ? "dark" : "light");
        for (const Checked& c : checkScheme(dark))
            EXPECT_GE(c.worst, contrastMinimum) << c.what;
    }
}
