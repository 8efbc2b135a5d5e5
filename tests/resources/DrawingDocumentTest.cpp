// The panel's drawing and the translations file, read as JSON alone: the
// structure the interface looks values up in, and elements it can draw.

#include "ResourceTestSupport.h"

#include "product/TWLPanelLayout.h"
#include "product/TWLParamDescriptors.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cmath>
#include <functional>

using Json = nlohmann::json;

namespace
{
// Compares two parsed documents, the drawing and its translations, with the parameter and layout
// tables compiled into the product. Layout rectangles become corner boxes, and the points of each
// element list are then tested against the box of the area or control they belong to. A recursive
// walk applies the same element checks wherever a list occurs. The tests share the parsed
// documents and alter only copies of them, so they may run in any order.
struct Box
{
    float x0, y0, x1, y1;
    // The slack of 0.01 absorbs float rounding: with x1 = 100, a point at 100.005 is held and one
    // at 100.02 is not.
    bool holds(float x, float y) const { return x >= x0 - 0.01f && x <= x1 + 0.01f && y >= y0 - 0.01f && y <= y1 + 0.01f; }
};

Box boxOf(const ProductRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// The parameters whose values the drawing carries: the choices, and Note as
// note symbols.
const std::vector<int> valueDrawnParameters{0, 1, 2, 4, 12, 18, 20};

// Every element list of a document with the name of the place it was found.
void forEachList(const Json& doc, const std::function<void(const std::string&, const Json&)>& visit)
{
    // A path ends at the first array, so the point and verb arrays inside an element are not
    // visited as lists of their own. The lambda sits in a std::function because it has to call
    // itself.
    std::function<void(const std::string&, const Json&)> walk = [&](const std::string& where, const Json& value) {
        if (value.is_array()) visit(where, value);
        else if (value.is_object())
            for (const auto& [key, child] : value.items()) walk(where + "/" + key, child);
    };
    // Top-level names carry no leading slash, so a place reads like "param-labels/7/en".
    for (const auto& [key, value] : doc.items())
        if (key != "md5") walk(key, value);
}

// The verbs' points: move 1, line 1, quad 2, cubic 3, close 0; conics (3) and
// unknown verbs are faults.
int pointsNeeded(const Json& verbs)
{
    // Indexed by the verb number. Verbs 0, 1, 4, 5 need 1 + 1 + 3 + 0 = 5 points.
    static const int perVerb[] = {1, 1, 2, -1, 3, 0};
    int total = 0;
    for (const Json& v : verbs)
    {
        const int verb = v.get<int>();
        // The range test must come first, since it guards the table index. A result of -1 equals
        // no point count, so the caller's comparison fails.
        if (verb < 0 || verb > 5 || perVerb[verb] < 0) return -1;
        total += perVerb[verb];
    }
    return total;
}

// The parser stores a whole number without a minus sign as unsigned, so -1, 1.0 and strings are
// refused. The bound keeps the value within 32 bits: 4294967295 passes, 4294967296 does not.
bool isColour(const Json& c) { return c.is_number_unsigned() && c.get<uint64_t>() <= 0xFFFFFFFFull; }

// Writes two lower-case digits for each byte, the high half first, so 0x3A gives "3a" and the 16
// bytes of an MD5 give 32 characters.
std::string md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
    {
        static const char digits[] = "0123456789abcdef";
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// The panel area that holds a control, in the control's own coordinates.
Box parameterArea(int index)
{
    const ParamDescriptor& d = paramDescriptors[size_t(index)];
    // The first area that holds both opposite corners wins, so the order decides wherever areas
    // overlap.
    for (const ProductRect& area : {sidebarBounds, advancedPaneBounds, mainToolbarBounds, bottomBarBounds, mainPanelBounds})
    {
        const Box a = boxOf(area), c = boxOf(d.bounds);
        // Moves the area's edges to the control's origin: an area from 0 to 200 and a control at x
        // = 50 give -50 to 150. A label may therefore reach outside its control, but not outside
        // the area.
        if (a.holds(c.x0, c.y0) && a.holds(c.x1, c.y1))
            return {a.x0 - c.x0, a.y0 - c.y0, a.x1 - c.x0, a.y1 - c.y0};
    }
    ADD_FAILURE() << "parameter " << index << " lies in no panel area";
    return {};
}

// Curve control points are tested like end points, which is stricter than testing the visible ink.
// The assertion leaves only this function, so the first stray point ends this list and the caller
// goes on to the next.
void expectPointsInside(const Json& list, const Box& area, const std::string& where)
{
    for (const Json& element : list)
        for (const Json& p : element["sk_pts"])
            ASSERT_TRUE(area.holds(p[0].get<float>(), p[1].get<float>())) << where << ": " << p.dump();
}

// Points' extent of a list that a control centres in its box.
void expectFitsBox(const Json& list, float width, float height, const std::string& where)
{
    // The limits start reversed so that the first point sets all four. A list without points keeps
    // a negative extent and passes; whether lists are empty is checked in other tests.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Json& element : list)
        for (const Json& p : element["sk_pts"])
        {
            x0 = std::min(x0, p[0].get<float>()); x1 = std::max(x1, p[0].get<float>());
            y0 = std::min(y0, p[1].get<float>()); y1 = std::max(y1, p[1].get<float>());
        }
    // Only the extent counts, not the position: points from x = 5 to x = 25 need a box 20 wide.
    EXPECT_LE(x1 - x0, width) << where;
    EXPECT_LE(y1 - y0, height) << where;
}
} // namespace

TEST(DrawingDocument, HoldsEveryTopLevelKeyWithItsType)
{
    const Json& doc = drawingDocument();
    // The exact count makes an unexpected extra key fail. Six of the ten keys are read in this
    // test, the three parameter maps and the HUD's in the next.
    EXPECT_EQ(doc.size(), 10u);
    EXPECT_TRUE(doc.at("bg").is_array() && !doc["bg"].empty());
    EXPECT_TRUE(doc.at("bg-adv").is_array() && !doc["bg-adv"].empty());
    for (const char* list : {"clump-labels", "clump-labels-adv"})
        EXPECT_FALSE(doc.at(list).at("en").empty()) << list;
    EXPECT_EQ(doc.at("flags"), Json::parse(R"({"arm": []})"));
    const std::string md5 = doc.at("md5").get<std::string>();
    // Only the form of the checksum is tested here; its value is compared in a test of its own.
    EXPECT_EQ(md5.size(), 32u);
    EXPECT_EQ(md5.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(DrawingDocument, CarriesEveryParameterAndEveryValueInEnglish)
{
    const Json& doc = drawingDocument();
    // With the count equal to numParams and every number from 0 upwards found below, the keys can
    // be nothing but those numbers.
    ASSERT_EQ(doc.at("param-bgs").size(), size_t(numParams));
    ASSERT_EQ(doc.at("param-labels").size(), size_t(numParams));
    for (int i = 0; i < numParams; ++i)
    {
        const std::string key = std::to_string(i);
        EXPECT_FALSE(doc["param-bgs"].at(key).empty()) << i;
        EXPECT_FALSE(doc["param-labels"].at(key).at("en").empty()) << i;
    }
    ASSERT_EQ(doc.at("param-string-translations").size(), valueDrawnParameters.size());
    for (int i : valueDrawnParameters)
    {
        const Json& values = doc["param-string-translations"].at(std::to_string(i));
        // The values are keyed by their index as text, and there must be as many as the descriptor
        // has names. A value added to the product without a drawing fails here.
        ASSERT_EQ(values.size(), paramDescriptors[size_t(i)].valueNames.size()) << i;
        for (size_t v = 0; v < values.size(); ++v) EXPECT_FALSE(values.at(std::to_string(v)).at("en").empty());
    }
    // Pinned apart from the descriptor table, so a change that shortens both together still fails.
    EXPECT_EQ(doc["param-string-translations"]["12"].size(), 9u);
    for (const char* state : {"0", "1"}) EXPECT_FALSE(doc.at("hud-controls").at("0").at(state).at("en").empty());
}

TEST(DrawingDocument, EveryElementIsDrawableAsTheReadersBuildIt)
{
    // A failed assertion leaves only the lambda, so the walk still reports faults in the lists
    // that follow.
    for (const Json* doc : {&drawingDocument(), &translationsDocument()})
        forEachList(*doc, [](const std::string& where, const Json& list) {
            for (const Json& e : list)
            {
                ASSERT_TRUE(e.is_object() && e.contains("default")) << where;
                ASSERT_TRUE(e.contains("sk_pts") && e.contains("sk_verbs")) << where;
                // Conics and unknown verbs fail here too, because pointsNeeded answers -1 for
                // them.
                ASSERT_EQ(pointsNeeded(e["sk_verbs"]), int(e["sk_pts"].size())) << where;
                for (const Json& p : e["sk_pts"])
                    ASSERT_TRUE(p.size() == 2 && std::isfinite(p[0].get<double>()) && std::isfinite(p[1].get<double>()))
                        << where;
                // The default variant was required above, while the dark one may be absent. A fill
                // is a pair of "f" and a colour; a stroke has its colour first.
                for (const char* variant : {"default", "dark"})
                {
                    if (!e.contains(variant)) continue;
                    const Json& v = e[variant];
                    EXPECT_TRUE(!v.contains("fill") || (v["fill"][0] == "f" && isColour(v["fill"][1]))) << where;
                    EXPECT_TRUE(!v.contains("stroke") || isColour(v["stroke"][0])) << where;
                }
            }
        });
}

TEST(DrawingDocument, EveryCoordinateLiesInsideItsPanelArea)
{
    const Json& doc = drawingDocument();
    // Reaches from the panel's left edge to the sidebar's right edge over the editor's full
    // height.
    const Box left{0, 0, sidebarBounds.x + sidebarBounds.width, editorHeight};
    const Box advanced = boxOf(advancedPaneBounds);
    for (const Json* d : {&doc, &translationsDocument()})
    {
        // A document without backgrounds gets an empty list here, which passes.
        expectPointsInside(d->value("bg", Json::array()), left, "bg");
        expectPointsInside(d->value("bg-adv", Json::array()), advanced, "bg-adv");
        for (const auto& [code, list] : d->at("clump-labels").items()) expectPointsInside(list, left, "clump-labels/" + code);
        for (const auto& [code, list] : d->at("clump-labels-adv").items())
            expectPointsInside(list, advanced, "clump-labels-adv/" + code);
        for (int i = 0; i < numParams; ++i)
        {
            const std::string key = std::to_string(i);
            if (d->contains("param-bgs")) expectPointsInside((*d)["param-bgs"].at(key), parameterArea(i), "param-bgs/" + key);
            for (const auto& [code, list] : d->at("param-labels").at(key).items())
                expectPointsInside(list, parameterArea(i), "param-labels/" + key + "/" + code);
        }
        for (int i : valueDrawnParameters)
        {
            const ParamDescriptor& p = paramDescriptors[size_t(i)];
            // valueRects are in panel coordinates and activeArea in the control's own, but the mix
            // does no harm because only width and height are used.
            const ProductRect& box = p.valueRects.empty() ? p.activeArea : p.valueRects.front();
            for (const auto& [value, languages] : d->at("param-string-translations").at(std::to_string(i)).items())
                for (const auto& [code, list] : languages.items())
                    expectFitsBox(list, box.width, box.height, "values/" + std::to_string(i) + "/" + value + "/" + code);
        }
        // The HUD's points are measured from the item's own corner, so its box starts at 0, 0.
        const ProductRect& hud = hudSpec.items.at(0).bounds;
        for (const auto& [state, languages] : d->at("hud-controls").at("0").items())
            for (const auto& [code, list] : languages.items())
                expectPointsInside(list, {0, 0, hud.width, hud.height}, "hud/" + state + "/" + code);
    }
}

TEST(DrawingDocument, LightAndDarkSchemesDiffer)
{
    const Json& background = drawingDocument()["bg"][0];
    ASSERT_TRUE(background.contains("dark"));
    EXPECT_NE(background["default"]["fill"][1], background["dark"]["fill"][1]);
    // The HUD draws only its default variant: white, then white at alpha 0x33.
    const Json& hud = drawingDocument()["hud-controls"]["0"];
    EXPECT_EQ(hud["0"]["en"][0]["default"]["fill"][1].get<uint32_t>(), 0xFFFFFFFFu);
    EXPECT_EQ(hud["1"]["en"][0]["default"]["fill"][1].get<uint32_t>(), 0x33FFFFFFu);
}

TEST(DrawingDocument, Md5IsTheChecksumOfTheDocumentWithoutIt)
{
    // The checksum cannot cover itself, so it is removed from a copy before hashing. dump() writes
    // sorted keys and no white space, so the hash depends on the content and not on how the file
    // was laid out.
    Json copy = drawingDocument();
    const std::string stored = copy.at("md5").get<std::string>();
    copy.erase("md5");
    EXPECT_EQ(stored, md5Hex(copy.dump()));
}

TEST(TranslationsFile, AddsFrenchAndSpanishEverywhereWithoutTouchingEnglish)
{
    const Json& t = translationsDocument();
    for (const char* code : {"fr", "es"})
    {
        SCOPED_TRACE(code);
        // A translation must have as many elements as the English list, so a label left out in one
        // language is noticed.
        EXPECT_EQ(t.at("clump-labels").at(code).size(), drawingDocument()["clump-labels"]["en"].size());
        EXPECT_EQ(t.at("clump-labels-adv").at(code).size(), drawingDocument()["clump-labels-adv"]["en"].size());
        for (int i = 0; i < numParams; ++i) EXPECT_FALSE(t.at("param-labels").at(std::to_string(i)).at(code).empty());
        for (int i : valueDrawnParameters)
            for (size_t v = 0; v < paramDescriptors[size_t(i)].valueNames.size(); ++v)
                EXPECT_FALSE(t["param-string-translations"].at(std::to_string(i)).at(std::to_string(v)).at(code).empty());
        for (const char* state : {"0", "1"}) EXPECT_FALSE(t.at("hud-controls").at("0").at(state).at(code).empty());
    }
    // Searching the whole text finds an "en" key at any depth.
    EXPECT_EQ(t.dump().find("\"en\""), std::string::npos);

    // Merged the way the interface merges it, English stays and French joins it.
    Json merged = drawingDocument();
    // The second argument merges nested objects. Without it each top-level object would be
    // replaced whole and "en" would be lost from the labels.
    merged.update(t, true);
    EXPECT_EQ(merged["clump-labels"]["en"], drawingDocument()["clump-labels"]["en"]);
    EXPECT_TRUE(merged["param-labels"]["7"].contains("fr"));
}
