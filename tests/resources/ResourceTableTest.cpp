// The compiled-in resource table: lookups by name, the arrays' terminating
// zero byte, and the drawing's bytes as the interface inflates them.

#include "ResourceTestSupport.h"

#include "resources/BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Holds the compiled-in arrays against a local table that pairs each lookup name with its data,
// size and file. The table must keep the order of the resource list, because the first test
// compares the two by index. Further tests look up exact names, names that must miss, and altered
// names with an equal hash. The last one unpacks the drawing and parses it.
struct Entry
{
    const char* name;
    const char* data;
    int size;
    const char* fileName;
};

const Entry table[] = {
    {"QeDrawing_json_gz", BinaryData::QeDrawing_json_gz, BinaryData::QeDrawing_json_gzSize, "QeDrawing.json.gz"},
    {"TwlNumbersCompressed_ttf", BinaryData::TwlNumbersCompressed_ttf, BinaryData::TwlNumbersCompressed_ttfSize,
     "TwlNumbersCompressed.ttf"},
    {"PluginSymbols_otf", BinaryData::PluginSymbols_otf, BinaryData::PluginSymbols_otfSize, "PluginSymbols.otf"},
    {"CustomEmbedFont_ttf", BinaryData::CustomEmbedFont_ttf, BinaryData::CustomEmbedFont_ttfSize, "CustomEmbedFont.ttf"},
};

// Computes h = 31 * h + c modulo 2^32, so "AB" gives 31 * 65 + 66 = 2081. The cast through signed
// char makes bytes above 127 count as negative on every platform.
uint32_t nameHash(const std::string& name)
{
    uint32_t h = 0;
    for (char c : name) h = 31u * h + uint32_t(int32_t(static_cast<signed char>(c)));
    return h;
}
} // namespace

TEST(ResourceTable, ListsTheFourResourcesInOrderWithTheirFiles)
{
    // Asserted because the loop below indexes the lists up to 4.
    ASSERT_EQ(BinaryData::namedResourceListSize, 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(table[i].name);
        EXPECT_STREQ(BinaryData::namedResourceList[i], table[i].name);
        EXPECT_STREQ(BinaryData::originalFilenames[i], table[i].fileName);
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(table[i].name), table[i].fileName);
        // The arrays hold the checked-in files, and one zero byte that the size leaves out.
        const std::string file = readBytes(resourcesDir() / table[i].fileName);
        // The sizes must agree before memcmp, which reads file.size() bytes from both sides.
        ASSERT_EQ(size_t(table[i].size), file.size());
        EXPECT_EQ(std::memcmp(table[i].data, file.data(), file.size()), 0);
        EXPECT_EQ(table[i].data[table[i].size], 0);
    }
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("CustomEmbedFont_ttf"), std::string("CustomEmbedFont.ttf"));
    // Lookup goes by the identifier with underscores; the file's own name finds nothing.
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("CustomEmbedFont.ttf"), nullptr);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(""), nullptr);
}

TEST(ResourceTable, NamedLookupGivesEachResourceWithItsGeneratedSize)
{
    for (const Entry& e : table)
    {
        // Starts at -1 so that a lookup which leaves the size unwritten is noticed.
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(e.name, size), e.data) << e.name;
        EXPECT_EQ(size, e.size) << e.name;
    }
}

TEST(ResourceTable, UnknownNamesGiveNullAndZero)
{
    for (const char* name : {"QeDrawing.json.gz", "", static_cast<const char*>(nullptr), "qedrawing_json_gz",
                             "PluginSymbols_otf_", "PluginSymbols"})
    {
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr) << (name ? name : "(null)");
        EXPECT_EQ(size, 0);
    }
}

TEST(ResourceTable, TheHashAloneSelects)
{
    // Raising one character by 1 and lowering the next by 31 keeps 31 * h + c.
    for (const Entry& e : table)
    {
        std::string twin = e.name;
        twin[0] = char(twin[0] + 1);
        // For "QeDrawing_json_gz", Q and e (81, 101) become R and F (82, 70): 31 * 81 + 101 and 31
        // * 82 + 70 are both 2612.
        twin[1] = char(twin[1] - 31);
        ASSERT_NE(twin, e.name);
        ASSERT_EQ(nameHash(twin), nameHash(e.name));
        int size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(twin.c_str(), size), e.data) << twin;
        EXPECT_EQ(size, e.size);
    }
}

TEST(ResourceTable, DrawingInflatesToItsTrailerSizeAndParses)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(BinaryData::QeDrawing_json_gz);
    const int size = BinaryData::QeDrawing_json_gzSize;
    // A gzip file has a 10-byte header and an 8-byte trailer, so anything useful is longer than
    // 18.
    ASSERT_GT(size, 18);
    ASSERT_EQ(bytes[0], 0x1F);
    ASSERT_EQ(bytes[1], 0x8B);
    // This flag says that a file name is stored; it is then read right after the fixed header, at
    // byte 10.
    ASSERT_TRUE(bytes[3] & 0x08) << "no stored file name";
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 10), "QeDrawing.json");

    const std::string json = gunzip(bytes, size_t(size));
    // The last four bytes hold the unpacked size, lowest byte first: 0x10, 0x27, 0, 0 means 10000.
    const uint32_t trailer = uint32_t(bytes[size - 4]) | uint32_t(bytes[size - 3]) << 8 | uint32_t(bytes[size - 2]) << 16 |
                             uint32_t(bytes[size - 1]) << 24;
    EXPECT_EQ(json.size(), trailer);
    EXPECT_TRUE(nlohmann::json::parse(json).is_object());
}
