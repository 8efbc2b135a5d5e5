/*
 * Checks how preferences are read, repaired and saved in one JSON file per domain, one global and
 * one for the product. Tests put a domain file into a temporary folder, construct a Prefs or
 * PrefType, then parse the file themselves, so that what the store holds in memory and what
 * reached the disk are compared separately. Calling setPrefsFolder makes the store forget its
 * memory, so it has to follow any change made to the files by hand. Later tests use child
 * processes, symbolic links, a pipe and a held lock to see how saving merges, follows links and
 * reports failure.
 */
#include "framework/processor/QelLanguageSelection.h"
#include "framework/processor/QelPrefsStore.h"
#include "framework/processor/QelUserPrefs.h"
#include "product/TWLProductIdentity.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using nlohmann::json;
using Prefs = QelUserPrefs;

// Points the store at a fresh temporary folder, never the user's own.
struct UserPrefsStore : ::testing::Test
{
    fs::path folder;
    const std::string global = makePrefsAppId("");
    const std::string product = makePrefsAppId(productNumber);

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "twl-prefs-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the buffer itself, so pattern holds the real folder
        // name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setPrefsFolder(folder);
    }
    void TearDown() override
    {
        setPrefsFolder({});
        fs::remove_all(folder);
    }

    // Reads the disk directly, past the store, so a value held only in memory does not show up
    // here.
    json file(const std::string& domain) const { return parsed(folder / (domain + ".json")); }
    // Never throws on bad JSON: with exceptions turned off, a missing, empty or broken file gives
    // a discarded value, which is_object() reports as false.
    static json parsed(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return json::parse(text.str(), nullptr, false);
    }
    // Replaces a domain file before the store has read it.
    void writeFile(const std::string& domain, const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the store is told to forget its copy.
        std::ofstream(folder / (domain + ".json")) << text;
        setPrefsFolder(folder); // forget what the process held
    }
};

TEST_F(UserPrefsStore, FreshStoreWritesTheDefaultsIntoTheirDomains)
{
    const Prefs prefs;
    // Construction alone writes the files. Two product entries and nine global ones make up the
    // eleven in the registry.
    EXPECT_EQ(file(product), (json{{"AlwaysOpenAdvPane", 0}, {"UIScale", 100}}));
    EXPECT_EQ(file(global), (json{{"DarkMode", 2}, {"DoubleClickKeyEntry", 0}, {"GPUAcceleration", 1},
                                  {"Granularity", 0}, {"HoverMarkers", 1}, {"Language", "None"},
                                  {"Metering", 1}, {"Scrolling", 1}, {"Tooltips", 1}}));
    EXPECT_EQ(prefs.alwaysOpenAdvPane.value, Prefs::Toggle::off);
    EXPECT_EQ(prefs.darkMode.value, Prefs::DarkModeValue::automatic);
    EXPECT_EQ(prefs.language.value, QelLanguage::None);
    EXPECT_EQ(prefs.uiScale.value, 100);
    EXPECT_EQ(prefs.gpuAcceleration.value, Prefs::GPUValue::enabled);
    EXPECT_EQ(prefs.registry.size(), 11u);
    EXPECT_EQ(prefs.registry.at(Prefs::Prefs::UIScale)->getCurrentValueText(), "Standard (1.0x)");
    // A stored None names no language of its own; it is resolved through the tag passed in.
    EXPECT_EQ(QelLanguage::resolveLanguage(prefs.language.value, "en"), QelLanguage::English);
}

TEST_F(UserPrefsStore, StoredValuesAreRepairedAndWrittenBack)
{
    struct Case
    {
        const char* key;
        json stored;
        json repaired; // what the store holds afterwards
        bool productDomain;
    };
    // A value that does not fit its entry is replaced by that entry's default, not by the nearest
    // allowed one: DarkMode 5 and -1 both become 2. Metering defaults to 1, so among its rows only
    // 0.0 shows a converted value. Language names must match exactly in case, which is why
    // "french" falls back to None. 4294967296.0 is 2 to the power of 32, a whole number but too
    // large for a 32-bit int.
    const Case cases[] = {
        {"DarkMode", 5, 2, false},
        {"DarkMode", -1, 2, false},
        {"DarkMode", 0, 0, false},
        {"Metering", "1", 1, false},
        {"Metering", 1.5, 1, false},
        {"Metering", 0.0, 0, false}, // an exact int stored as a real number converts
        {"Metering", true, 1, false},
        {"Tooltips", 2, 1, false},
        {"Granularity", -1, 0, false},
        {"Language", "Hebrew", "Hebrew", false},
        {"Language", "french", "None", false},
        {"Language", "ChineseTraditional", "ChineseTraditional", false},
        {"Language", 4, "None", false},
        {"UIScale", 150, 150, true},
        {"UIScale", 0, 100, true},
        {"UIScale", -20, 100, true},
        {"UIScale", 100000, 100, true},
        {"UIScale", 4294967296.0, 100, true},
        {"AlwaysOpenAdvPane", 7, 0, true},
    };
    for (const Case& c : cases)
    {
        const std::string domain = c.productDomain ? product : global;
        // Only the key under test is in the file, so each case starts without the others.
        writeFile(domain, json{{c.key, c.stored}}.dump());
        const Prefs prefs;
        EXPECT_EQ(file(domain)[c.key], c.repaired) << c.key << " " << c.stored;
    }
}

TEST_F(UserPrefsStore, ValuesReadBackWithTheirTypesAndTexts)
{
    writeFile(global, R"({"DarkMode":0,"Language":"ChineseTraditional","DoubleClickKeyEntry":1})");
    writeFile(product, R"({"UIScale":150})");
    const Prefs prefs;
    EXPECT_EQ(prefs.darkMode.value, Prefs::DarkModeValue::off);
    EXPECT_EQ(prefs.language.value, QelLanguage::ChineseTraditional);
    // 150 has no named size, so the text says Custom and shows the percentage divided by 100.
    EXPECT_EQ(prefs.uiScale.getCurrentValueText(), "Custom (1.5x)");
    // Gives the text for the value passed in; the current one stays 150.
    EXPECT_EQ(prefs.uiScale.getValueText(80), "Small (0.8x)");
    EXPECT_EQ(prefs.doubleClickKeyEntry.getCurrentValueText(), "Double-Click");
    EXPECT_EQ(prefs.darkMode.getCurrentValueText(), "Off");
    EXPECT_EQ(prefs.alwaysOpenAdvPane.getValueText(1), "Open in New Instances");
}

TEST_F(UserPrefsStore, AdvancedPaneFallsBackToTheGlobalDomainOnly)
{
    // Both keys sit in the global file, but only the pane setting is looked up there. The UIScale
    // of 150 is ignored and the product gets its default of 100.
    writeFile(global, R"({"AlwaysOpenAdvPane":1,"UIScale":150})");
    {
        const Prefs prefs;
        EXPECT_EQ(prefs.alwaysOpenAdvPane.value, Prefs::Toggle::on);
        EXPECT_EQ(prefs.uiScale.value, 100);
        // The inherited value is used without being copied into the product file.
        EXPECT_FALSE(file(product).contains("AlwaysOpenAdvPane"));
        EXPECT_EQ(file(product)["UIScale"], 100);
    }
    // An invalid global value: the default goes into the product domain.
    fs::remove(folder / (product + ".json"));
    // writeFile also resets the store, so it forgets the product file removed just above.
    writeFile(global, R"({"AlwaysOpenAdvPane":3})");
    {
        const Prefs prefs;
        EXPECT_EQ(prefs.alwaysOpenAdvPane.value, Prefs::Toggle::off);
        EXPECT_EQ(file(product)["AlwaysOpenAdvPane"], 0);
        // The fallback only reads: the invalid 3 stays in the global file.
        EXPECT_EQ(file(global)["AlwaysOpenAdvPane"], 3);
    }
}

TEST_F(UserPrefsStore, SetStoresUnvalidatedUntilTheNextConstruction)
{
    {
        Prefs prefs;
        // set() accepts any number, and 7 reaches the file with no synchronise call in this test.
        prefs.darkMode.set(Prefs::DarkModeValue(7));
        prefs.language.set(QelLanguage::Arabic);
        EXPECT_EQ(prefs.darkMode.getCurrentValueText(), "On");
        EXPECT_EQ(file(global)["DarkMode"], 7);
        EXPECT_EQ(file(global)["Language"], "Arabic");
    }
    const Prefs again;
    // Construction is where validation happens: 7 turns into the default 2, while Arabic is a
    // known name and stays.
    EXPECT_EQ(again.darkMode.value, Prefs::DarkModeValue::automatic);
    EXPECT_EQ(file(global)["DarkMode"], 2);
    EXPECT_EQ(again.language.value, QelLanguage::Arabic);
}

TEST_F(UserPrefsStore, CorruptOrUnreadableFilesReadAsEmptyAndAreRepaired)
{
    // Nested past any stack: refused before the store copies or writes it.
    const std::string deep = "{\"DarkMode\":0,\"zz\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // The first and the last text both contain a DarkMode of 0. Getting automatic instead shows
    // that such a file is rejected whole and not read as far as it goes.
    for (const std::string& text : {std::string("{\"DarkMode\":0"), std::string("[1,2]"), std::string(),
                                     std::string("\xff\xfe garbage"), deep})
    {
        // Keeps failure messages short, as the nested text is over 400,000 characters long.
        const std::string shown = text.substr(0, 20);
        writeFile(global, text);
        const Prefs prefs;
        EXPECT_EQ(prefs.darkMode.value, Prefs::DarkModeValue::automatic) << shown;
        const json repaired = file(global);
        ASSERT_TRUE(repaired.is_object()) << shown;
        // Nine is the number of global defaults, so nothing of the rejected content, such as "zz",
        // is carried over.
        EXPECT_EQ(repaired.size(), 9u);
    }
}

TEST_F(UserPrefsStore, EntriesReportWhetherAnExactValueWasFound)
{
    // Each key fails a different way as an int: 3000000000 is above the int maximum of 2147483647,
    // 2.5 has a fraction and "x" is text.
    writeFile(global, R"({"i":-3,"big":3000000000,"half":2.5,"s":"x","long":")" + std::string(8192, 'a') + "\"}");
    PrefType i(global, "i"), big(global, "big"), half(global, "half"), s(global, "s"), missing(global, "none"),
        longText(global, "long");
    EXPECT_EQ(i.getInt(), -3);
    EXPECT_TRUE(i.found);
    big.getInt();
    EXPECT_FALSE(big.found);
    half.getInt();
    EXPECT_FALSE(half.found);
    EXPECT_EQ(s.getInt(), 0);
    EXPECT_FALSE(s.found);
    EXPECT_EQ(s.getString(), "x");
    // found describes the latest read, so the same entry goes from false to true when asked for
    // the right type.
    EXPECT_TRUE(s.found);
    EXPECT_EQ(missing.getString(), "");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(longText.getString(), "");
    // A text this long comes back empty although the key was found, so found alone does not tell a
    // caller that it received the text.
    EXPECT_TRUE(longText.found);

    // Written values are read back at once, and from the file after synchronising.
    missing.setInt(12);
    EXPECT_TRUE(missing.found);
    // A second entry object sees the new value from the store's memory; the file gets it only
    // through synchronizePrefs.
    EXPECT_EQ(PrefType(global, "none").getInt(), 12);
    EXPECT_FALSE(file(global).contains("none"));
    EXPECT_TRUE(synchronizePrefs(global));
    EXPECT_EQ(file(global)["none"], 12);
    // Saving keeps the keys it did not change, including those that cannot be read as an int.
    EXPECT_EQ(file(global)["half"], 2.5);
}

// A host that runs plug-ins in separate processes: what another instance
// set is seen by the next construction here, in both domains.
TEST_F(UserPrefsStore, TheNextConstructionSeesEveryChangeOfAnotherProcess)
{
    {
        Prefs first;
        EXPECT_EQ(first.darkMode.value, Prefs::DarkModeValue(2));
        EXPECT_EQ(first.alwaysOpenAdvPane.value, Prefs::Toggle(0));
    }
    // The child starts with a copy of the store's memory as the first construction left it. Its
    // changes can reach the parent only through the files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        Prefs other;
        other.darkMode.set(Prefs::DarkModeValue(0));
        other.alwaysOpenAdvPane.set(Prefs::Toggle(1));
        other.metering.set(Prefs::Toggle(0));
        other.uiScale.set(140);
        // _exit skips destructors and the rest of the test run, so the child cannot reach TearDown
        // and delete the folder the parent still uses.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // There is no setPrefsFolder call before this: construction itself has to read both files
    // again.
    Prefs next;
    EXPECT_EQ(next.darkMode.value, Prefs::DarkModeValue(0));
    EXPECT_EQ(next.alwaysOpenAdvPane.value, Prefs::Toggle(1));
    EXPECT_EQ(next.metering.value, Prefs::Toggle(0));
    EXPECT_EQ(next.uiScale.value, 140);
}

TEST_F(UserPrefsStore, TwoProcessesWritingAtOnceLeaveAValidFileWithBothValues)
{
    constexpr int rounds = 200;
    pid_t children[2];
    for (int child = 0; child < 2; ++child)
    {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0)
        {
            // Each writer has its own keys, so a save that wrote back only what its own process
            // knew would lose the other's values.
            const std::string key = "Writer" + std::to_string(child);
            for (int round = 1; round <= rounds; ++round)
            {
                PrefType(global, key).setInt(round);
                // The text grows from 10 to 2000 characters, so the file's length keeps changing
                // while both processes save.
                PrefType(global, key + "Text").setString(std::string(size_t(round) * 10, 'x'));
                synchronizePrefs(global);
            }
            _exit(0);
        }
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const json result = file(global);
    ASSERT_TRUE(result.is_object());
    EXPECT_EQ(result["Writer0"], rounds);
    EXPECT_EQ(result["Writer1"], rounds);
    // Saves must not leave temporary files behind, even when two processes overlap.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
}

// A domain file kept with the user's other settings elsewhere and linked
// into place: every save reaches the link's target, and the link stays.
TEST_F(UserPrefsStore, SavesThroughSymbolicLinksReachTheirTargets)
{
    // This is the name the store opens; hop takes part only in the chain case.
    const fs::path linked = folder / (global + ".json");
    const fs::path hop = folder / "hop.json";
    const fs::path target = folder / "elsewhere" / "real.json";
    fs::create_directory(target.parent_path());
    struct Case
    {
        const char* what;
        fs::path pointsAt;
        bool throughHop; // linked -> hop -> target
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute link", target, false, true},
        {"relative link", "elsewhere/real.json", false, true},
        {"chain of links", "elsewhere/real.json", true, true},
        {"link to a file not made yet", target, false, false},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removing a link deletes the link itself and not what it points at, so all three paths
        // are cleared one by one. A path that does not exist is no error.
        for (const fs::path& p : {linked, hop, target})
            fs::remove(p);
        if (c.targetExists)
            std::ofstream(target) << R"({"Kept":1})";
        // A relative link is resolved from the folder that holds it, so "elsewhere/real.json"
        // works from either linked or hop.
        fs::create_symlink(c.pointsAt, c.throughHop ? hop : linked);
        if (c.throughHop)
            fs::create_symlink(hop.filename(), linked);
        // Must come after the links are made, so the store forgets the previous case and reads
        // through the new ones.
        setPrefsFolder(folder);

        PrefType(global, "Saved").setInt(++round);
        ASSERT_TRUE(synchronizePrefs(global));
        // The second save shows that the first one left the link usable; in the last case the
        // first save also has to create the target.
        PrefType(global, "Saved").setInt(++round);
        ASSERT_TRUE(synchronizePrefs(global));
        EXPECT_TRUE(fs::is_symlink(linked));
        EXPECT_EQ(fs::is_symlink(hop), c.throughHop);
        const json saved = parsed(target);
        EXPECT_EQ(saved["Saved"], round);
        EXPECT_EQ(saved.contains("Kept"), c.targetExists);
    }
    // Looks beside the link and beside the target, since a temporary file could be left in either
    // folder.
    for (const fs::path& inFolder : {folder, target.parent_path()})
        for (const auto& entry : fs::directory_iterator(inFolder))
            EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
}

// A link that ends on something other than a file (here a pipe; a device
// would be replaced just the same by a privileged user) is left as it is:
// the save fails instead of renaming a file over the node.
TEST_F(UserPrefsStore, ALinkToAnythingButAFileIsNeverReplaced)
{
    const fs::path linked = folder / (global + ".json");
    const fs::path pipe = folder / "pipe";
    // Opening a pipe that has no writer normally blocks, so this test would hang if the store
    // simply opened it to read.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink(pipe, linked);
    setPrefsFolder(folder);

    PrefType(global, "Saved").setInt(1);
    EXPECT_FALSE(synchronizePrefs(global));
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// An instance stuck while holding a domain's lock: synchronising gives up,
// keeps the value in memory unsaved, and saves it once the lock is free.
TEST_F(UserPrefsStore, AHeldLockMakesSynchronisingGiveUp)
{
    PrefType entry(global, "Held");
    entry.setInt(1);
    ASSERT_TRUE(synchronizePrefs(global));
    // Opened without O_CREAT, so this relies on the synchronise above having made the lock file.
    // The lock is taken on this file and not on the domain file.
    const int held = ::open((folder / (global + ".json.lock")).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock belongs to the open file, not to the process, so this descriptor shuts out the store's
    // own one and no second process is needed. Closing it releases the lock.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    entry.setInt(2);
    EXPECT_FALSE(synchronizePrefs(global));
    EXPECT_EQ(file(global)["Held"], 1);
    // Disk and memory differ here: the file still says 1 while the store answers 2.
    EXPECT_EQ(PrefType(global, "Held").getInt(), 2);
    ::close(held);
    EXPECT_TRUE(synchronizePrefs(global));
    EXPECT_EQ(file(global)["Held"], 2);
}
} // namespace
