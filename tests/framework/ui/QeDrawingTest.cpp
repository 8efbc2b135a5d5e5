// The panel drawing: the element parser's rules and its defence against a
// malformed translations file, the translations merge, the process-wide
// drawing, and one picture of every element style.

#include "DrawingTestSupport.h"
#include "GoldenImage.h"
#include "framework/processor/QelInstalledFiles.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <random>

using nlohmann::json;

namespace
{
// A closed 10 by 10 square. The numbers in sk_verbs are Skia's path verbs: 0 moves, 1 draws a line
// and 5 closes, so one move and three lines use up the four points and the close needs none.
const json square = json::parse(R"({"sk_pts": [[0, 0], [10, 0], [10, 10], [0, 10]], "sk_verbs": [0, 1, 1, 1, 5]})");

// Builds a valid element and lays the given members over it. The update is shallow: a "default" in
// extra replaces the empty one whole, and a "sk_pts" replaces the square's points, so cases that
// change points usually give verbs too.
json element(const json& extra)
{
    json e = square;
    e["default"] = json::object();
    e.update(extra);
    return e;
}

// Wraps the element in a one-entry list, since the parser takes lists. An element that is itself
// an array, such as [1, 2], arrives as [[1, 2]] and is judged as one bad entry, not as two.
QeDrawingLayer parseOne(const json& e, const std::string& variant = "default", const std::set<int>& hidden = {})
{
    return QeDrawingLayer::fromJSON(json::array({e}), variant, hidden);
}

// Returns the text, not parsed JSON, so each caller parses a copy of its own. The drawing is a
// list of 9 elements, a count the merge cases rely on to tell an untouched "bg" from a replaced
// one.
std::string fixtureDrawing()
{
    return readFile(std::filesystem::path(TWL_GRAPHICS_REFERENCE_DIR) / "drawing_styles.json");
}

// A small drawing in the shape of the real one.
std::string smallDrawing()
{
    // The three members differ in depth on purpose: "bg" is a plain list, "clump-labels" maps a
    // language to a list, and "param-labels" maps a parameter number to such a language map. The
    // merge has to treat each level rightly.
    json d;
    d["bg"] = json::parse(fixtureDrawing());
    d["clump-labels"] = {{"en", json::array({element({{"tag", "en"}})})}};
    d["param-labels"] = {{"3", {{"en", json::array()}}}};
    return d.dump();
}
} // namespace

TEST(QeDrawingLayer, ElementRules)
{
    // One row of the table: the element to parse, the scheme variant and set of hidden parameters
    // to parse it with, and a check that receives the resulting layer.
    struct Case
    {
        const char* name;
        json element;
        std::string variant;
        std::set<int> hidden;
        std::function<void(const QeDrawingLayer&)> check;
    };
    // Throws instead of asserting because ASSERT macros need a function returning void. The
    // explicit reference return type avoids copying the element; the reference is good only while
    // the layer lives.
    auto one = [](const QeDrawingLayer& l) -> const QeDrawingElement& {
        if (l.elements.size() != 1) throw std::runtime_error("expected one element");
        return l.elements[0];
    };
    auto none = [](const QeDrawingLayer& l) { EXPECT_TRUE(l.empty()); };
    auto kept = [](const QeDrawingLayer& l) { EXPECT_EQ(l.elements.size(), 1u); };
    // The shadow list holds radius, opacity, a clip rectangle of four numbers, then the colour.
    // Only the radius varies here, to probe its limit.
    auto shadowRadius = [&](int radius) {
        return element({{"default", {{"shadow", {radius, 0.5, {1, 2, 3, 4}, 0}}}}});
    };
    // Expects the opacity to replace the colour's own alpha byte: 0xFF123456 at opacity 0.5
    // becomes 0x80123456. Scaled by 255, 0.3 gives 76.5 and 0.5 gives 127.5, yet 76 and 128 are
    // expected, so neither cutting off nor rounding halves upwards fits both. Opacities outside 0
    // to 1 are clamped: -2 gives 0 and 7 gives 255.
    auto shadowAlpha = [&](double opacity, uint32_t alpha) {
        // The check captures by value because opacity and alpha are parameters of this lambda and
        // are gone by the time the table runs. Radius 1.5 and clip width 3.9 also show that
        // fractions are dropped, not rounded.
        return Case{"shadow opacity", element({{"default", {{"shadow", {1.5, opacity, {1, 2, 3.9, 4}, 0xFF123456u}}}}}),
                    "default", {}, [=](const QeDrawingLayer& l) {
                        const auto& e = one(l);
                        ASSERT_TRUE(e.shadow) << opacity;
                        EXPECT_EQ(e.shadow->colour, (alpha << 24) | 0x123456u) << opacity;
                        EXPECT_EQ(e.shadow->radius, 1);
                        EXPECT_EQ(e.shadow->clipWidth, 3);
                        EXPECT_EQ(e.fillColour, 0u);
                    }};
    };
    // The two variants differ only in fill colour, 1 for default and 2 for dark, so the colour
    // tells which one was picked.
    const json darkAndDefault = element({{"default", {{"fill", {"f", 1}}}}, {"dark", {{"fill", {"f", 2}}}}});
    // Bad input has two outcomes. A member of the wrong type, a list too short or a number out of
    // range drops the element, while an unknown verb, or verbs that ask for more points or weights
    // than there are, keep it with an empty path. For hideIfParametersVisible, an element stays
    // only if every listed parameter is hidden: [3, 4] stays with 3, 4 and 9 hidden, goes with
    // just 3 hidden, and an empty list hides nothing.
    const std::vector<Case> cases = {
        {"dark variant in the dark scheme", darkAndDefault, "dark", {}, [&](auto& l) { EXPECT_EQ(one(l).fillColour, 2u); }},
        {"default variant in the light scheme", darkAndDefault, "default", {}, [&](auto& l) { EXPECT_EQ(one(l).fillColour, 1u); }},
        {"no dark variant: default in the dark scheme", element({{"default", {{"fill", {"f", 1}}}}}), "dark", {},
         [&](auto& l) { EXPECT_EQ(one(l).fillColour, 1u); }},
        shadowAlpha(0.3, 76), shadowAlpha(0.5, 128), shadowAlpha(0, 0), shadowAlpha(-2, 0), shadowAlpha(1, 255),
        shadowAlpha(7, 255),
        {"hidden parameters: all listed hidden", element({{"hideIfParametersVisible", {3, 4}}}), "default", {3, 4, 9},
         [&](auto& l) { EXPECT_EQ(l.elements.size(), 1u); }},
        {"hidden parameters: one listed visible", element({{"hideIfParametersVisible", {3, 4}}}), "default", {3}, none},
        {"hidden parameters: empty list", element({{"hideIfParametersVisible", json::array()}}), "default", {},
         [&](auto& l) { EXPECT_EQ(l.elements.size(), 1u); }},
        {"shake after dash", element({{"default", {{"dash", {{4, 2}, 0}}}}, {"shake", {6, 2}}}), "default", {},
         [&](auto& l) {
             // Effects cannot be compared directly, so both are applied to the same square and the
             // outlines compared. The expected one is a shake alone, with seed 0: the shake takes
             // the dash's place instead of being combined with it.
             SkPath shaken, expected;
             ASSERT_NE(one(l).pathEffect, nullptr);
             one(l).pathEffect->filterPath(&shaken, one(l).path);
             SkDiscretePathEffect::Make(6, 2, 0)->filterPath(&expected, one(l).path);
             EXPECT_TRUE(shaken == expected);
         }},
        {"gradient clears the flat fill", element({{"default", {{"fill", {"g", {{1, {0, 0}}, {2, {1, 0}}}}}}}}), "default",
         {}, [&](auto& l) {
             // The shader and the flat colour exclude each other: with a gradient the colour must
             // stay 0.
             EXPECT_NE(one(l).shader, nullptr);
             EXPECT_EQ(one(l).fillColour, 0u);
         }},
        {"unknown fill kind", element({{"default", {{"fill", {"x", 5}}}}}), "default", {},
         [&](auto& l) { EXPECT_EQ(one(l).fillColour, 0u); }},
        {"bounds and stroke", element({{"bounds", {1, 2, 3, 4}}, {"default", {{"stroke", {7, 1.5}}}}}), "default", {},
         [&](auto& l) {
             // Shows that the fourth number of bounds is a height, not a bottom edge: with y at 2,
             // a bottom edge of 4 would give a height of 2.
             EXPECT_FLOAT_EQ(one(l).bounds.height, 4);
             ASSERT_TRUE(one(l).stroke);
             EXPECT_EQ(one(l).stroke->colour, 7u);
             EXPECT_FLOAT_EQ(one(l).stroke->width, 1.5f);
         }},
        {"verbs needing more points: empty path",
         json::parse(R"({"default": {}, "sk_pts": [[0, 0], [1, 1]], "sk_verbs": [0, 4]})"), "default", {},
         [&](auto& l) { EXPECT_TRUE(one(l).path.isEmpty()); }},
        {"conic without weights: empty path",
         json::parse(R"({"default": {}, "sk_pts": [[0, 0], [1, 1], [2, 0]], "sk_verbs": [0, 3]})"), "default", {},
         [&](auto& l) { EXPECT_TRUE(one(l).path.isEmpty()); }},
        {"unknown verb: empty path", json::parse(R"({"default": {}, "sk_pts": [[0, 0]], "sk_verbs": [0, 77]})"), "default",
         {}, [&](auto& l) { EXPECT_TRUE(one(l).path.isEmpty()); }},
        // Malformed elements are left out.
        {"no default", json::parse(R"({"dark": {}, "sk_pts": [], "sk_verbs": []})"), "default", {}, none},
        {"points without verbs", json::parse(R"({"default": {}, "sk_pts": [[0, 0]]})"), "default", {}, none},
        {"element not an object", json::array({1, 2}), "default", {}, none},
        {"variant not an object", element({{"default", "f"}}), "default", {}, none},
        {"fill colour a string", element({{"default", {{"fill", {"f", "red"}}}}}), "default", {}, none},
        {"short fill", element({{"default", {{"fill", {"f"}}}}}), "default", {}, none},
        {"short gradient", element({{"default", {{"fill", {"g", {{1, {0, 0}}}}}}}}), "default", {}, none},
        {"short stroke", element({{"default", {{"stroke", {1}}}}}), "default", {}, none},
        {"short shadow", element({{"default", {{"shadow", {1, 0.5, {1, 2, 3}, 0}}}}}), "default", {}, none},
        {"dash phase missing", element({{"default", {{"dash", {{4, 2}}}}}}), "default", {}, none},
        {"short shake", element({{"shake", {6}}}), "default", {}, none},
        {"empty blur", element({{"blur", json::array()}}), "default", {}, none},
        {"short bounds", element({{"bounds", {1, 2, 3}}}), "default", {}, none},
        {"point pair short", json::parse(R"({"default": {}, "sk_pts": [[0]], "sk_verbs": [0]})"), "default", {}, none},
        {"non-finite point", element({{"sk_pts", {{NAN, 0}}}, {"sk_verbs", {0}}}), "default", {}, none},
        {"infinite stroke width", element({{"default", {{"stroke", {1, INFINITY}}}}}), "default", {}, none},
        {"huge shadow radius", element({{"default", {{"shadow", {1e300, 0.5, {1, 2, 3, 4}, 0}}}}}), "default", {}, none},
        {"hidden list not a list", element({{"hideIfParametersVisible", 3}}), "default", {}, none},
        // Past these a single element keeps the render thread for minutes.
        {"blur at the limit", element({{"blur", {32}}}), "default", {}, kept},
        {"blur past the limit", element({{"blur", {3000, 0}}}), "default", {}, none},
        {"shadow at the limit", shadowRadius(32), "default", {}, kept},
        {"shadow past the limit", shadowRadius(3000), "default", {}, none},
        {"dash pattern at the shortest", element({{"default", {{"dash", {{0.5, 0.5}, 0}}}}}), "default", {}, kept},
        {"dash pattern too short", element({{"default", {{"dash", {{1e-4, 1e-4}, 0}}}}}), "default", {}, none},
        {"shake at the shortest", element({{"shake", {1, 2}}}), "default", {}, kept},
        {"shake too short", element({{"shake", {1e-3, 2}}}), "default", {}, none},
    };
    // Each row is parsed afresh, and the trace puts its name into any failure, including one
    // raised inside a check.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QeDrawingLayer layer;
        // Malformed elements have to disappear quietly, so an exception here is a failure even in
        // the rows that expect an empty layer.
        ASSERT_NO_THROW(layer = parseOne(c.element, c.variant, c.hidden));
        EXPECT_FLOAT_EQ(layer.opacity, 1.0f);
        c.check(layer);
    }
}

TEST(QeDrawingLayer, ListsAreArraysOrObjectsInKeyOrder)
{
    const json e1 = element({{"default", {{"fill", {"f", 1}}}}});
    const json e2 = element({{"default", {{"fill", {"f", 2}}}}});
    // Both pairs start with a string, so the braces make a JSON object, whose keys are kept
    // sorted. "a" therefore comes first although "b" is written first, giving colours 1 then 2.
    const auto fromObject = QeDrawingLayer::fromJSON({{"b", e2}, {"a", e1}}, "default", {});
    ASSERT_EQ(fromObject.elements.size(), 2u);
    EXPECT_EQ(fromObject.elements[0].fillColour, 1u);
    EXPECT_EQ(fromObject.elements[1].fillColour, 2u);
    for (const json& notAList : {json(), json(3), json("bg")})
        EXPECT_TRUE(QeDrawingLayer::fromJSON(notAList, "default", {}).empty());
    // A bad element costs only itself.
    const auto mixed = QeDrawingLayer::fromJSON(json::array({e1, json::array(), element({{"bounds", 1}}), e2}), "default", {});
    // Of the four entries, the empty array and the element whose bounds is a number are dropped,
    // and e1 and e2 on either side of them survive.
    EXPECT_EQ(mixed.elements.size(), 2u);
}

TEST(QeDrawingLayer, EveryElementStyleMatchesTheReference)
{
    for (const char* variant : {"default", "dark"})
    {
        TestImage image(240, 160);
        // Starts from full transparency, so pixels no element touches have alpha 0 in the
        // comparison.
        image.canvas()->clear(SK_ColorTRANSPARENT);
        QeDrawingLayer::fromJSON(json::parse(fixtureDrawing()), variant, {}).draw(image.canvas());
        const auto result = compareWithReference(image, std::string("drawing_styles_") + variant);
        EXPECT_TRUE(result.ok) << result.message;
    }
    // A gradient fill ignores the element's blur: nothing shows outside the path.
    TestImage image(240, 160);
    // Draws only the fixture's second element, the gradient one, so that no neighbour can cover
    // the pixels read below.
    image.canvas()->clear(SK_ColorTRANSPARENT);
    QeDrawingLayer::fromJSON(json::array({json::parse(fixtureDrawing())[1]}), "default", {}).draw(image.canvas());
    EXPECT_EQ(image.rgba(60, 6)[3], 0);
    // The opaque pixel inside the path proves that the element was drawn at all; without it, the
    // transparent pixel above would also pass on an empty image.
    EXPECT_EQ(image.rgba(60, 30)[3], 255);
}

TEST(QeDrawingJSON, CompiledInDrawingParsesAndIsSharedWhileHeld)
{
    auto drawing = QeDrawingJSON::getShared();
    // This holds the document, not the drawing, so keeping it to the end of the test does not stop
    // the drawing from expiring below.
    const auto document = drawing->document();
    ASSERT_TRUE(document->is_object());
    // The parser drops bad elements without a word, so comparing counts is what reveals a
    // compiled-in element it refuses.
    for (const char* list : {"bg", "bg-adv"})
        EXPECT_EQ(QeDrawingLayer::fromJSON((*document)[list], "default", {}).elements.size(), (*document)[list].size());
    EXPECT_EQ(QeDrawingJSON::getShared().get(), drawing.get());
    auto data = QeDrawingData::getShared();
    EXPECT_EQ(data->json.get(), drawing.get());
    EXPECT_EQ(QeDrawingData::getShared().get(), data.get());

    // The data object holds the drawing as well, so both references have to be released before the
    // drawing can expire. Expiry shows that nothing else in the process keeps it alive, and the
    // next request has to build a new one.
    std::weak_ptr<QeDrawingJSON> weak = drawing;
    drawing.reset();
    data.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_NE(QeDrawingJSON::getShared(), nullptr);
}

TEST(QeDrawingJSON, DecompressGivesNullForWhatIsNotGzipJson)
{
    const std::string text = R"({"bg": []})";
    EXPECT_TRUE(decompressJSON(gzipText(text).data(), gzipText(text).size()).is_object());
    // Leading spaces are valid JSON, so this 3 MiB text parses under the default limit. With the
    // limit at 1 MiB the same bytes give null, which pins the refusal on the inflated size and not
    // on the content.
    const std::string bomb = gzipText(std::string(3 << 20, ' ') + "{}", 9);
    EXPECT_TRUE(decompressJSON(bomb.data(), bomb.size()).is_object());
    EXPECT_TRUE(decompressJSON(bomb.data(), bomb.size(), 1 << 20).is_null()) << "inflates beyond the limit";
    // 300 nested arrays, correctly closed, are well-formed JSON; null here can only come from a
    // bound on nesting.
    const std::string deep = gzipText(std::string(300, '[') + std::string(300, ']'));
    EXPECT_TRUE(decompressJSON(deep.data(), deep.size()).is_null());
    // A gzip header alone takes at least 10 bytes and the trailer 8 more, so 12 bytes cannot hold
    // a complete stream.
    const std::string truncated = gzipText(text).substr(0, 12);
    // Four different stages fail here: no input, no gzip signature, a stream that ends early, and
    // a complete stream whose JSON is unfinished.
    for (const std::string& bad : {std::string(), std::string("not gzip"), truncated, gzipText("{\"bg\": [")})
        EXPECT_TRUE(decompressJSON(bad.data(), bad.size()).is_null());
    EXPECT_TRUE(decompressJSON(nullptr, 10).is_null());
}

// Texts of a language the translations never brought are drawn in English.
TEST(QeDrawingJSON, ALanguageWithoutTextsFallsBackToEnglish)
{
    const json byLanguage = {{"en", "Depth"}, {"fr", "Profondeur"}};
    struct Case
    {
        json entry;
        const char* code;
        json expected;
    };
    // The order of choice is the asked language, then English, then null. "de" gives "Depth" when
    // English is there and null when only French is. An entry that is not an object gives null for
    // whatever code is asked.
    for (const Case& c : {Case{byLanguage, "fr", "Profondeur"}, Case{byLanguage, "de", "Depth"},
                          Case{byLanguage, "en", "Depth"}, Case{{{"fr", "Profondeur"}}, "de", nullptr},
                          Case{json::array({1}), "en", nullptr}, Case{nullptr, "fr", nullptr}})
        EXPECT_EQ(languageMember(c.entry, c.code), c.expected) << c.entry.dump() << " " << c.code;
}

TEST(QeDrawingJSON, TranslationsMerge)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("twl-merge-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string base = gzipText(smallDrawing());
    struct Case
    {
        const char* name;
        std::string fileBytes;
        std::function<void(const json&)> check;
    };
    const json fr = json::array({element({{"tag", "fr"}})});
    // Objects merge member by member and a list replaces a list, but where one side has an object
    // and the other a list, the drawing's own value stays. The corrupt file begins with gzip's two
    // signature bytes, so a look at the signature alone would accept it. The oversized file is a
    // valid stream followed by 16 MiB of zeros: its text is that of the list case, which leaves
    // one element in "bg", so finding 9 means it was not merged.
    const std::vector<Case> cases = {
        {"adds a language and keeps English", gzipText(json{{"clump-labels", {{"fr", fr}}}}.dump()),
         [&](const json& d) {
             EXPECT_EQ(d["clump-labels"]["fr"], fr);
             EXPECT_EQ(d["clump-labels"]["en"].size(), 1u);
         }},
        {"a list replaces the drawing's list", gzipText(json{{"bg", fr}}.dump()),
         [&](const json& d) { EXPECT_EQ(d["bg"], fr); }},
        {"nested objects merge", gzipText(json{{"param-labels", {{"3", {{"fr", fr}}}}}}.dump()),
         [&](const json& d) {
             EXPECT_EQ(d["param-labels"]["3"]["fr"], fr);
             EXPECT_TRUE(d["param-labels"]["3"].contains("en"));
         }},
        {"an object where the drawing holds a list keeps the drawing's",
         gzipText(json{{"bg", {{"x", fr}}}, {"clump-labels", json::array()}}.dump()),
         [&](const json& d) {
             EXPECT_TRUE(d["bg"].is_array());
             EXPECT_EQ(d["bg"].size(), 9u);
             EXPECT_TRUE(d["clump-labels"].is_object());
         }},
        {"not an object merges nothing", gzipText("[1, 2]"), [&](const json& d) { EXPECT_EQ(d, json::parse(smallDrawing())); }},
        {"corrupt file merges nothing", "\x1f\x8b garbage", [&](const json& d) { EXPECT_EQ(d, json::parse(smallDrawing())); }},
        {"oversized file is ignored", gzipText(json{{"bg", fr}}.dump()) + std::string(16 << 20, '\0'),
         [&](const json& d) { EXPECT_EQ(d["bg"].size(), 9u); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeFile(dir / "i18n.gz", c.fileBytes);
        // A new drawing for each case keeps one merge from building on the one before.
        QeDrawingJSON drawing(base.data(), base.size());
        // Taken before the merge and compared after it: a merge must publish a new document and
        // leave the one a reader already holds as it was.
        const auto before = drawing.document();
        drawing.mergeTranslations((dir / "i18n.gz").string());
        c.check(*drawing.document());
        EXPECT_EQ(*before, json::parse(smallDrawing())) << "a reader's document never changes";
    }
    // A path with no file and an empty path are both ordinary situations: the drawing keeps its
    // document and nothing is thrown.
    QeDrawingJSON missing(base.data(), base.size());
    missing.mergeTranslations((dir / "none.gz").string());
    missing.mergeTranslations("");
    EXPECT_EQ(*missing.document(), json::parse(smallDrawing()));
    std::filesystem::remove_all(dir);
}

TEST(QeDrawingJSON, InstalledTranslationsAddFrenchAndSpanishOnce)
{
    // Uses a drawing of its own instead of the shared one, so the French and Spanish texts are not
    // merged into an object other tests may get.
    QeDrawingJSON drawing;
    // Confirms that French is absent at first; otherwise finding it after the merge would prove
    // nothing.
    EXPECT_FALSE((*drawing.document())["clump-labels"].contains("fr"));
    drawing.mergeTranslationsOnce();
    const auto merged = drawing.document();
    EXPECT_FALSE(QeDrawingLayer::fromJSON((*merged)["clump-labels"]["fr"], "default", {}).empty());
    EXPECT_FALSE(QeDrawingLayer::fromJSON((*merged)["clump-labels"]["es"], "default", {}).empty());
    drawing.mergeTranslationsOnce();
    // Compares addresses, not contents, as merging the same file twice could give equal text.
    // Since merged still holds the first document, its address cannot be reused by a new one.
    EXPECT_EQ(drawing.document().get(), merged.get()) << "merged once only";
}

TEST(QeDrawingJSON, MutatedTranslationsFilesNeverThrowOrCrash)
{
    const auto dir = std::filesystem::temp_directory_path() / ("twl-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string baseText = smallDrawing();
    const std::string base = gzipText(baseText);
    json seed = json::parse(baseText);
    // Adds a French list to what gets mutated, so damage also lands in a language the base drawing
    // lacks and the merge has to add.
    seed["clump-labels"]["fr"] = seed["bg"];

    // A fixed seed makes every run produce the same files, so the number in a failure message is
    // enough to find the file again.
    std::mt19937 random(24);
    // Gives 0 to n - 1. Raising n to at least 1 avoids a division by zero for an empty range,
    // where the result is 0.
    auto pick = [&](size_t n) { return size_t(random() % std::max<size_t>(n, 1)); };
    // Besides wrong types, these hold numbers that break conversions: 1e308 is finite as a double
    // but too large for a float, and the long integer is the largest unsigned 64-bit value, which
    // no signed type of that size can hold.
    const std::vector<json> replacements = {json(), json("x"), json(-1), json(1e308), json(-1e308),
                                            json(18446744073709551615ull), json::array(), json::object(),
                                            json::array({json::array()}), json(true), json(0.5)};
    // Replaces one value somewhere in the document by a wrong one.
    std::function<void(json&, int)> mutate = [&](json& v, int depth) {
        if ((v.is_array() || v.is_object()) && !v.empty() && depth < 8 && pick(4) != 0)
        {
            // Stepping an iterator works for objects as well as arrays, while a numeric index
            // would serve arrays only.
            auto it = v.begin();
            std::advance(it, long(pick(v.size())));
            mutate(*it, depth + 1);
            return;
        }
        if (v.is_array() && !v.empty() && pick(2) == 0)
            v.erase(v.size() - 1); // a list shorter than stated
        else
            v = replacements[pick(replacements.size())];
    };
    // 70 MiB of opening brackets that compress to a small file. It is built once, outside the
    // loop, because making it is slow.
    const std::string bomb = gzipText(std::string(70 << 20, '['), Z_BEST_SPEED);

    rusage usage{};
    for (int i = 0; i < 2000; ++i)
    {
        std::string bytes;
        json doc = seed;
        // Applies 1 to 6 mutations. The count is drawn once, in the loop's first clause; drawing
        // it in the condition would pick a new one on every pass.
        for (int m = 0, n = 1 + int(pick(6)); m < n; ++m)
            mutate(doc, 0);
        const std::string text = doc.dump();
        // Five of every ten files are damaged as text, as a stream or by nesting; the other five
        // are intact gzip and JSON with wrong values inside, the only kind sure to get past
        // decompression and reach the merge. The big file comes up when i % 400 is 4, so 5 times
        // in 2000.
        switch (i % 10)
        {
        case 0: bytes = gzipText(text.substr(0, pick(text.size()))); break; // truncated text
        case 1: bytes = gzipText(text).substr(0, pick(text.size())); break;  // truncated stream
        // The mask is 1 to 255 and never 0, so the chosen byte really changes.
        case 2: bytes = gzipText(text); bytes[pick(bytes.size())] ^= char(1 + pick(255)); break;
        case 3: bytes = gzipText(std::string(1000 + pick(100000), '[') + text); break; // deep nesting
        case 4: bytes = i % 400 == 4 ? bomb : gzipText("{\"bg\": " + std::string(pick(5000), '[')); break;
        default: bytes = gzipText(text); break;
        }
        writeFile(dir / "i18n.gz", bytes);
        QeDrawingJSON drawing(base.data(), base.size());
        ASSERT_NO_THROW(drawing.mergeTranslations((dir / "i18n.gz").string())) << "file " << i;
        const auto document = drawing.document();
        // Every member is parsed as a list, objects included, since the parser accepts both.
        // Members of objects are then parsed as lists of their own and drawn onto a null canvas,
        // which has to be tolerated.
        for (const auto& [key, value] : document->items())
        {
            ASSERT_NO_THROW(QeDrawingLayer::fromJSON(value, "default", {}));
            if (value.is_object())
                for (const auto& [code, list] : value.items())
                    ASSERT_NO_THROW(QeDrawingLayer::fromJSON(list, "dark", {3}).draw(nullptr));
        }
    }
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss counts kilobytes, so 2 << 20 is 2 GiB. It is the peak of the whole
    // process, with earlier tests and the 70 MiB string above included, hence the wide margin.
    EXPECT_LT(usage.ru_maxrss, 2L << 20) << "peak resident kilobytes";
    std::filesystem::remove_all(dir);
}
