/*
 * Turns a JSON element list into Skia paths, effects and colours, then paints them. fromJSON hands
 * each entry to parseElement, which fills a QeDrawingElement through small checked readers. A
 * reader that meets bad data throws Malformed, and parseElement catches it, so one bad element is
 * dropped and its neighbours stay. An element joins the layer after its last part has been read,
 * so no half-filled one is kept. draw works from the stored elements alone and does not go back to
 * the JSON.
 */
#include "framework/ui/drawing/QeDrawingLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
using json = nlohmann::json;

// Thrown by the readers below and caught in parseElement. It carries no detail because the only
// response is to drop the element; a reader called outside that try block would let it escape.
struct Malformed
{
};

const json& require(bool ok, const json& value)
{
    if (!ok) throw Malformed{};
    return value;
}

float number(const json& v)
{
    if (!v.is_number()) throw Malformed{};
    const double d = v.get<double>();
    // Tested before narrowing, as converting a double beyond float's range is undefined: 1e39 is a
    // finite double but is refused here.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) throw Malformed{};
    return float(d);
}

// Truncated toward zero, as the drawing's integers are written.
int32_t integer(const json& v)
{
    // A value that is no number becomes NaN, so the finite test below refuses both cases.
    const double d = v.is_number() ? v.get<double>() : std::nan("");
    // The limits are open by one because the fraction is cut off: 2147483647.9 still gives
    // INT32_MAX, while 2147483648 is refused.
    if (!std::isfinite(d) || d <= double(INT32_MIN) - 1.0 || d >= double(INT32_MAX) + 1.0) throw Malformed{};
    return int32_t(d);
}

// What an element may ask of the renderer. The file is outside input, and a
// blur costs its radius in work per pixel of an area that grows with it, while
// a dash or shake pattern costs a piece per length along the path: past these
// a single element would keep the render thread for minutes. In drawing units,
// far beyond what a panel drawing uses (blurs and shadows of a few units,
// dashes and shakes several units long).
constexpr int32_t maxBlurRadius = 32;
constexpr float minPatternLength = 1.0f;

template <typename T>
T atMost(T value, T limit)
{
    // Negated so that a NaN, for which every comparison is false, is refused too; atLeast does the
    // same.
    if (!(value <= limit)) throw Malformed{};
    return value;
}

float atLeast(float value, float limit)
{
    if (!(value >= limit)) throw Malformed{};
    return value;
}

// ARGB written as an unsigned number; the low 32 bits of an integer count.
uint32_t colour(const json& v)
{
    // Integers wrap to 32 bits, so a colour written as signed -16777216 becomes 0xFF000000, opaque
    // black.
    if (v.is_number_unsigned()) return uint32_t(v.get<uint64_t>());
    if (v.is_number_integer()) return uint32_t(v.get<int64_t>());
    const double d = v.is_number() ? v.get<double>() : std::nan("");
    // Colours written with a fraction or exponent go through int64_t, since a negative double has
    // no defined conversion to an unsigned type. The limit lies just under 2^63, about 9.22e18.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throw Malformed{};
    return uint32_t(int64_t(d));
}

// Checked access to a list entry: nlohmann's own operator[] on a const array does not test the
// index. The result refers into the caller's document and lives no longer than that.
const json& item(const json& list, size_t index)
{
    if (!list.is_array() || list.size() <= index) throw Malformed{};
    return list[index];
}

SkPoint point(const json& pair) { return {number(item(pair, 0)), number(item(pair, 1))}; }

// Each key is optional. The shadow has to come after the fill because it clears the flat colour
// that the fill may have set.
void parseVariant(const json& v, QeDrawingElement& element)
{
    require(v.is_object(), v);
    if (auto fill = v.find("fill"); fill != v.end())
    {
        // The first entry names the kind of fill: "f" is followed by a colour, "g" by two stops of
        // colour and point. Another kind leaves the element without a fill but does not drop it.
        const json& kind = item(*fill, 0);
        if (kind == "f")
            element.fillColour = colour(item(*fill, 1));
        else if (kind == "g")
        {
            const json& stops = item(*fill, 1);
            const SkPoint points[2] = {point(item(item(stops, 0), 1)), point(item(item(stops, 1), 1))};
            const SkColor colours[2] = {colour(item(item(stops, 0), 0)), colour(item(item(stops, 1), 0))};
            element.shader = SkGradientShader::MakeLinear(points, colours, nullptr, 2, SkTileMode::kClamp, 0, nullptr);
            // Zero sends drawFill to its gradient branch.
            element.fillColour = 0;
        }
    }
    // The list holds the colour first and the width second.
    if (auto stroke = v.find("stroke"); stroke != v.end())
        element.stroke = QeDrawingElement::Stroke{number(item(*stroke, 1)), colour(item(*stroke, 0))};
    if (auto dash = v.find("dash"); dash != v.end())
    {
        const json& list = item(*dash, 0);
        // Needed because a range-for over a single JSON number visits that number once, so a bare
        // value would pass as a one-entry list.
        require(list.is_array(), list);
        std::vector<float> intervals;
        for (const json& interval : list)
            intervals.push_back(number(interval));
        // The sum is one full period of the pattern: 0.5 and 0.5 just pass, 0.4 and 0.4 are
        // refused.
        atLeast(std::accumulate(intervals.begin(), intervals.end(), 0.0f), minPatternLength);
        element.pathEffect = SkDashPathEffect::Make(intervals.data(), int(intervals.size()), number(item(*dash, 1)));
    }
    if (auto shadow = v.find("shadow"); shadow != v.end())
    {
        // The list holds radius, opacity, clip rectangle and colour, in that order.
        const float opacity = number(item(*shadow, 1));
        // Single precision, nearest with ties to even, as the drawing was made.
        const uint32_t alpha = opacity <= 0 ? 0u : opacity >= 1 ? 255u : uint32_t(std::nearbyint(opacity * 255.0f));
        const json& clip = item(*shadow, 2);
        // The opacity replaces the colour's own alpha: 0x80112233 at opacity 1 becomes 0xFF112233.
        // As for rounding, 0.3 gives 76.5 and so 76, and 0.5 gives 127.5 and so 128.
        element.shadow = QeDrawingElement::Shadow{(colour(item(*shadow, 3)) & 0x00FFFFFFu) | (alpha << 24),
                                                  atMost(integer(item(*shadow, 0)), maxBlurRadius),
                                                  integer(item(clip, 0)),
                                                  integer(item(clip, 1)),
                                                  integer(item(clip, 2)),
                                                  integer(item(clip, 3))};
        // Drops a flat fill, leaving just the shadow inside the clip; a gradient sits in the
        // shader and is still painted under the shadow.
        element.fillColour = 0;
    }
}

// An element without points is kept with an empty path, whereas points without verbs make it
// malformed.
void parsePath(const json& e, QeDrawingElement& element)
{
    auto pts = e.find("sk_pts");
    if (pts == e.end()) return;
    auto verbs = e.find("sk_verbs");
    require(verbs != e.end() && pts->is_array() && verbs->is_array(), e);
    std::vector<SkPoint> points;
    points.reserve(pts->size());
    for (const json& pair : *pts)
        points.push_back(point(pair));
    std::vector<uint8_t> verbList;
    verbList.reserve(verbs->size());
    for (const json& verb : *verbs)
    {
        // The range is tested before the cast to a byte, otherwise 256 would turn into 0, a move.
        const int32_t value = integer(verb);
        // Unknown verbs make the path empty; they need not be told apart.
        verbList.push_back(uint8_t(value >= 0 && value <= 5 ? value : 255));
    }
    // No conic weights: a conic, or verbs needing more points, give an empty path.
    element.path = SkPath::Make(points.data(), int(points.size()), verbList.data(), int(verbList.size()), nullptr, 0,
                                SkPathFillType::kWinding, false);
}

// One listed parameter that is not hidden is enough to leave the element out: for the list 3, 5
// with only 3 hidden, the answer is false. A missing or empty list gives true.
bool visible(const json& e, const std::set<int>& hidden)
{
    auto list = e.find("hideIfParametersVisible");
    if (list == e.end()) return true;
    require(list->is_array(), *list);
    for (const json& index : *list)
        if (hidden.count(integer(index)) == 0) return false;
    return true;
}

void parseElement(const json& e, const std::string& variant, const std::set<int>& hidden, QeDrawingLayer& layer)
{
    if (!e.is_object()) return;
    try
    {
        if (!visible(e, hidden)) return;
        QeDrawingElement element;
        // A variant that the element lacks falls back to "default"; with neither, the element is
        // dropped.
        auto chosen = e.find(variant);
        if (chosen == e.end()) chosen = e.find("default");
        if (chosen == e.end()) return;
        parseVariant(*chosen, element);
        // There is one path effect per element, so a shake replaces a dash set by parseVariant.
        // The fixed seed gives the same wobble on each parse.
        if (auto shake = e.find("shake"); shake != e.end())
            element.pathEffect = SkDiscretePathEffect::Make(atLeast(number(item(*shake, 0)), minPatternLength),
                                                            number(item(*shake, 1)), 0);
        // The limit applies to the radius as written, which is then divided by 3 to give the
        // sigma: 6 becomes 2.
        if (auto blur = e.find("blur"); blur != e.end())
            element.maskFilter =
                SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, atMost(number(item(*blur, 0)), float(maxBlurRadius)) / 3.0f, true);
        parsePath(e, element);
        // draw does not use the bounds, yet a bad entry here still drops the element.
        if (auto bounds = e.find("bounds"); bounds != e.end())
            element.bounds = {number(item(*bounds, 0)), number(item(*bounds, 1)), number(item(*bounds, 2)),
                              number(item(*bounds, 3))};
        layer.elements.push_back(std::move(element));
    }
    catch (const Malformed&)
    {
    }
}

// A flat fill takes the path effect and the blur; a gradient is painted without either. With no
// flat colour and no shader nothing is drawn, so a flat fill written as colour 0 is skipped as
// well.
void drawFill(SkCanvas* canvas, const QeDrawingElement& element)
{
    SkPaint paint;
    paint.setAntiAlias(true);
    if (element.fillColour != 0)
    {
        paint.setColor(element.fillColour);
        paint.setShader(element.shader);
        paint.setPathEffect(element.pathEffect);
        paint.setMaskFilter(element.maskFilter);
        canvas->drawPath(element.path, paint);
    }
    else if (element.shader != nullptr)
    {
        paint.setShader(element.shader);
        canvas->drawPath(element.path, paint);
    }
}
} // namespace

QeDrawingLayer QeDrawingLayer::fromJSON(const json& list, const std::string& variant, const std::set<int>& hidden)
{
    QeDrawingLayer layer;
    if (!list.is_array() && !list.is_object()) return layer;
    // An object's values in key order, as an array's in index order.
    for (const json& e : list)
        parseElement(e, variant, hidden, layer);
    return layer;
}

void QeDrawingLayer::draw(SkCanvas* canvas) const
{
    if (canvas == nullptr) return;
    // Remembered so that the last line undoes both this save and the optional layer below.
    const int saveCount = canvas->save();
    // The elements are painted into a layer that is faded as a whole, so overlapping ones do not
    // show through each other. Opacity 0.5 gives alpha 128.
    if (opacity != 1.0f)
        canvas->saveLayerAlpha(nullptr, unsigned(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f)));
    for (const QeDrawingElement& element : elements)
    {
        if (element.shadow)
        {
            const auto& s = *element.shadow;
            // The clip holds for the fill and the shadow and is lifted before the stroke, which
            // may therefore reach outside it.
            canvas->save();
            canvas->clipRect(SkRect::MakeXYWH(float(s.clipX), float(s.clipY), float(s.clipWidth), float(s.clipHeight)),
                             true);
            drawFill(canvas, element);
            SkPaint shadow;
            shadow.setAntiAlias(true);
            shadow.setColor(s.colour);
            // Half the stored radius is converted: a radius of 4 goes in as 2.
            shadow.setMaskFilter(
                SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(float(s.radius) * 0.5f), true));
            canvas->drawPath(element.path, shadow);
            canvas->restore();
        }
        else
            drawFill(canvas, element);
        if (element.stroke)
        {
            SkPaint stroke;
            stroke.setAntiAlias(true);
            stroke.setStyle(SkPaint::kStroke_Style);
            stroke.setColor(element.stroke->colour);
            stroke.setStrokeWidth(element.stroke->width);
            // The stroke shares the dash or shake but not the blur, so its edge stays sharp.
            stroke.setPathEffect(element.pathEffect);
            canvas->drawPath(element.path, stroke);
        }
    }
    canvas->restoreToCount(saveCount);
}
