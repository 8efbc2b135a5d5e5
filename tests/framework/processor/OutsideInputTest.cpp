/*
 * Checks the guard that user documents pass before use: a file read with a size cap, then a scan
 * of XML text or a JSON parse with a nesting limit. The fixture gives the file cases a fresh
 * temporary folder, and passesGuard chains the read with the check for the document's kind, so a
 * refusal at either step counts as a refusal. The text tests skip the disk and hand strings
 * straight to the XML and JSON functions. Small builders produce nested text, so that the limit
 * cases can be placed exactly from the limits the class publishes.
 */
#include "framework/processor/QelOutsideInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;
constexpr size_t nestingLimit = size_t(QelOutsideInput::maxNesting);
constexpr size_t fileCap = QelOutsideInput::maxFileBytes;

std::string repeated(const std::string& part, size_t count)
{
    std::string text;
    text.reserve(part.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += part;
    return text;
}

const std::string ordinaryState = R"(<?xml version="1.0" encoding="UTF-8"?> <MYPLUGINSETTINGS _0="1.0" _7="0.5">)"
                                  R"(<PluginState MidiMap="[[[1,74],7]]" LastPresetRecorded=""/></MYPLUGINSETTINGS>)";

// The state text with `inner` placed inside the root element.
std::string stateWith(const std::string& inner)
{
    // The inner text goes in before the last closing root tag, so it follows PluginState as the
    // final content of the root.
    std::string text = ordinaryState;
    return text.insert(text.rfind("</MYPLUGINSETTINGS>"), inner);
}

std::string xmlNested(size_t depth)
{
    // The root encloses these elements, so the result is depth + 1 levels deep: a depth of 2 gives
    // the root, a and a.
    return stateWith(repeated("<a>", depth) + repeated("</a>", depth));
}

std::string jsonNested(size_t depth)
{
    return R"({"zz": )" + repeated("[", depth) + repeated("]", depth) + "}";
}

struct OutsideFiles : ::testing::Test
{
    fs::path folder;

    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
        // folder's name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "twl-outside-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary that closes at the end of this statement, so the text is
        // written out before the path is returned. Binary mode keeps the byte count exact, which
        // the size cap cases depend on.
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }
};

enum class Kind
{
    json,
    xml
};

// The path every user document takes: the file read, then its text checked
// (XML) or parsed (JSON).
bool passesGuard(const fs::path& path, Kind kind)
{
    std::string text;
    // A document that cannot be read is refused here whatever its kind, and its text is not
    // examined.
    if (!QelOutsideInput::readFile(path, text))
        return false;
    if (kind == Kind::xml)
        return QelOutsideInput::xmlAcceptable(text);
    return !QelOutsideInput::parseJson(text).is_discarded();
}

TEST_F(OutsideFiles, HostileDocumentsAreRefusedAndOrdinaryOnesAdmitted)
{
    struct Case
    {
        const char* name;
        // Runs when the loop reaches the case, so the file is made inside the test's own folder
        // just before it is read.
        std::function<fs::path()> make;
        Kind kind;
        bool admitted;
    };
    // In the two size cases the content is a valid JSON string, so that size alone decides: two
    // quotes around fileCap - 2 letters make exactly fileCap bytes, and fileCap - 1 letters make
    // one byte more.
    const Case cases[] = {
        {"ordinary state", [&] { return write("state.xml", ordinaryState); }, Kind::xml, true},
        {"ordinary preferences", [&] { return write("prefs.json", R"({"DarkMode": 0, "Language": "None"})"); },
         Kind::json, true},
        {"deep XML", [&] { return write("deep.xml", xmlNested(200000)); }, Kind::xml, false},
        {"entity XML",
         [&] {
             // The entity refers to itself, so a reader that expanded it would have no end to
             // reach.
             return write("entity.xml", R"(<?xml version="1.0"?><!DOCTYPE MYPLUGINSETTINGS [<!ENTITY a "x&a;">]>)"
                                        R"(<MYPLUGINSETTINGS _0="&a;"/>)");
         },
         Kind::xml, false},
        {"doctype XML", [&] { return write("doctype.xml", "<!DOCTYPE r SYSTEM \"/etc/passwd\"><r/>"); }, Kind::xml,
         false},
        {"deep JSON", [&] { return write("deep.json", jsonNested(200000)); }, Kind::json, false},
        {"FIFO",
         [&] {
             // Opening a FIFO for reading normally waits for a writer, and none comes here, so a
             // plain open would hang the test instead of failing it.
             const fs::path path = folder / "fifo.json";
             EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
             return path;
         },
         Kind::json, false},
        {"symbolic link to /dev/zero",
         [&] {
             // The device never reaches an end of file, so a reader has to stop for another reason
             // than running out of bytes.
             const fs::path path = folder / "zero.json";
             fs::create_symlink("/dev/zero", path);
             return path;
         },
         Kind::json, false},
        {"file at the size cap", [&] { return write("cap.json", '"' + std::string(fileCap - 2, 'x') + '"'); },
         Kind::json, true},
        {"file one byte over the size cap",
         [&] { return write("big.json", '"' + std::string(fileCap - 1, 'x') + '"'); }, Kind::json, false},
        {"folder",
         [&] {
             fs::create_directory(folder / "folder.json");
             return folder / "folder.json";
         },
         Kind::json, false},
        {"missing file", [&] { return folder / "missing.json"; }, Kind::json, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesGuard(c.make(), c.kind), c.admitted) << c.name;
}

TEST(OutsideInputText, XmlNestingCountsWhatTheReaderWouldNest)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool acceptable;
    };
    // Several texts are built so that a careless count goes wrong. In the comment case the root
    // and 200 elements are open when the comment starts; the 200 closing tags are inside it, so
    // 100 more elements give 301 levels. A count that took the comment's opening for its end would
    // fall back to 1 and finish at 101. In the self-closing case the mark is part of the value, so
    // all 1000 elements stay open.
    const Case cases[] = {
        {"ordinary state", ordinaryState, true},
        {"comments, CDATA, instructions and quoted markup",
         stateWith(R"(<!-- <a><a> --><?pi <a> ?><b v="a>b/>c" w='<'><![CDATA[<a><a>]]></b>)"), true},
        {"at the limit", xmlNested(nestingLimit - 1), true}, // the root is one level
        {"one beyond the limit", xmlNested(nestingLimit), false},
        {"many siblings", stateWith(repeated("<a/>", 1000) + repeated("<b x=\"1\"></b>", 1000)), true},
        {"references", stateWith("<b v=\"&amp;&#60;&#x3E;&quot;\" w='&apos;'>x &lt; y</b>"), true},
        {"elements inside a quoted value", stateWith("<b x=\"" + repeated("<a>", 1000) + "\"/>"), true},
        // Where JUCE's reader gives up on a tag (an unquoted value, a name
        // character it does not take), it reads on in the parent: the
        // elements that seem quoted here would nest there.
        {"an unquoted value", stateWith("<b x=y\">" + repeated("<a>", 1000) + "\">"), false},
        {"a name with a no-break space", stateWith("<b\xc2\xa0x=\"" + repeated("<a>", 1000) + "\"/>"), false},
        // The reader takes all up to the next ';' as the name of a reference.
        {"a reference without its semicolon", stateWith("<b x=\"&z\"/>" + repeated("</a>", 10) + ";"), false},
        {"a self-closing mark inside a quoted value", stateWith(repeated("<a x=\"/>\">", 1000)), false},
        {"lower-case doctype", "<!doctype r><r/>", false},
        {"entity declaration inside the root", stateWith("<!ENTITY a \"b\">"), false},
        {"more closing than opening tags", "<r></r></r>" + repeated("<a>", 300), false},
        {"unterminated comment", stateWith("<!-- "), false},
        {"a comment that seems closed by its own opening",
         "<r>" + repeated("<a>", 200) + "<!-->" + repeated("</a>", 200) + "-->" + repeated("<a>", 100), false},
        {"unterminated quoted value", "<r x=\"" + repeated("<a>", 300), false},
        {"zero byte ends the text", ordinaryState + std::string(1, '\0') + "<!DOCTYPE r>", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QelOutsideInput::xmlAcceptable(c.text), c.acceptable) << c.name;
}

TEST(OutsideInputText, JsonNestingIsCheckedBeforeParsing)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool parses;
    };
    // The arrays have no object around them here, so nestingLimit brackets are exactly
    // nestingLimit levels. In the string case the escaped quote does not end the string, so its
    // brackets are text and the real depth is two: the object and the array in b.
    const Case cases[] = {
        {"ordinary preset", R"({"OD3Q": {"sections": [{"section": "User", "presets": [{"values": {"7": 50}}]}]}})",
         true},
        {"at the limit", repeated("[", nestingLimit) + repeated("]", nestingLimit), true},
        {"one beyond the limit", repeated("[", nestingLimit + 1) + repeated("]", nestingLimit + 1), false},
        {"brackets inside strings", R"({"a": ")" + repeated("[{", 1000) + R"(\"[[", "b": [1]})", true},
        {"not JSON", "{\"a\": ", false},
        {"comments", "{} // note", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!QelOutsideInput::parseJson(c.text).is_discarded(), c.parses) << c.name;
}
} // namespace
