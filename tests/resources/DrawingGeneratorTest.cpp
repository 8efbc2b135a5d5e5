// The drawing generator's refusals: a description it cannot draw faithfully
// stops it with a message naming the place, before anything is written.

#include "PanelDrawing.h"
#include "ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace
{
// Feeds damaged panel descriptions to the drawing builder and looks for the expected words in the
// error it throws. Each case parses the description afresh and makes one change, so no fault
// carries over into the next case. A run that throws nothing yields an empty text, which contains
// none of the expected messages.
Json panelSource()
{
    std::ifstream stream(resourcesDir() / "tools" / "drawing" / "panel.json");
    return Json::parse(stream);
}

// Catches std::runtime_error alone. The JSON library's own exceptions are of another family and
// would escape, so the missing key passes only if the builder reports it as a runtime error that
// names the place.
std::string refusal(const std::function<void()>& run)
{
    try
    {
        run();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}
} // namespace

TEST(DrawingGenerator, RefusesWhatItCannotDrawFaithfully)
{
    const DrawingFonts fonts(resourcesDir());
    const struct
    {
        const char* fault;
        std::function<void(Json&)> change;
        const char* message;
    } cases[] = {
        {"box beyond the panel", [](Json& s) { s["bg"][0]["box"]["inset"] = -4; }, "bg item 0: reaches outside its panel area"},
        {"glyph the font lacks", [](Json& s) { s["clump-labels"][0]["text"] = "TIMING \xE2\x9C\x94"; }, "lacks a glyph"},
        {"text too long for its place", [](Json& s) { s["clump-labels"][2]["text"] = "VACUUMTUBECOLOUR"; },
         "clump-labels label 2: \"VACUUMTUBECOLOUR\" does not fit"},
        {"label too small to read", [](Json& s) { s["param-labels"]["5"]["size"] = 8; },
         "param-labels 5: its cap height"},
        {"unknown colour", [](Json& s) { s["bg"][1]["fill"] = "mauve"; }, "bg item 1: no colour \"mauve\""},
        {"unknown parameter", [](Json& s) { s["bg"][1]["box"] = {{"params", {23}}}; }, "no parameter 23"},
        {"missing key", [](Json& s) { s["bg"][1].erase("box"); }, "bg item 1:"},
    };
    for (const auto& c : cases)
    {
        Json source = panelSource();
        c.change(source);
        EXPECT_NE(refusal([&] { buildDrawing(source, fonts); }).find(c.message), std::string::npos) << c.fault;
    }
    // Here the constructor itself must throw, before any drawing is asked for.
    EXPECT_NE(refusal([] { DrawingFonts missing("/nonexistent"); }).find("missing or unreadable font"), std::string::npos);
}
