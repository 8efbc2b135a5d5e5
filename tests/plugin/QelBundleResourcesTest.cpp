/*
 * Checks how the plug-in finds its resource files: the folder derived from the binary's path, the
 * search through XDG data folders, and the fallback to the copies in the bundle. The first tests
 * work on path strings and on the running program. The later ones build a scratch tree and point
 * environment variables at it, then compare the resolved paths with the expected ones. Both
 * helpers undo their work in their destructors, so a failed expectation leaves no folders or
 * variables behind for the next test.
 */
#include "framework/processor/QelBundleResources.h"
#include "framework/processor/QelInstalledFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A binary whose folder sits directly inside Contents maps to the Resources folder next to it; any
// other binary maps to its own folder. Thus Contents/MacOS/Ondalis gives Contents/Resources, while
// Contents/a/b/Ondalis.so, one level too deep, gives Contents/a/b.
TEST(BundleResources, FolderFollowsTheBundleLayoutOfTheBinary)
{
    const struct
    {
        const char* binary;
        const char* folder;
    } cases[] = {
        {"/home/u/.vst3/Ondalis.vst3/Contents/x86_64-linux/Ondalis.so", "/home/u/.vst3/Ondalis.vst3/Contents/Resources"},
        {"/Library/Audio/Plug-Ins/Components/Ondalis.component/Contents/MacOS/Ondalis",
         "/Library/Audio/Plug-Ins/Components/Ondalis.component/Contents/Resources"},
        {"/home/u/.lv2/Ondalis.lv2/libOndalis.so", "/home/u/.lv2/Ondalis.lv2"},
        {"/opt/tarnwell/Ondalis", "/opt/tarnwell"},
        {"/Ondalis", "/"},
        // A folder named Contents higher up does not make a bundle.
        {"/srv/Contents/a/b/Ondalis.so", "/srv/Contents/a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundleResourceFolderFor(c.binary), fs::path(c.folder)) << c.binary;
}

// The test program itself is the binary here: an executable's resources lie
// beside it, whatever the working folder or the name it was started by.
TEST(BundleResources, FolderOfTheRunningProgramIsBesideIt)
{
    // The kernel keeps this link to the running binary, so the expected value depends on neither
    // argv nor the working folder.
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(bundleResourceFolder(), executable.parent_path());

    // The working folder belongs to the whole process, so it is put back for later tests.
    // EXPECT_EQ carries on after a mismatch, which lets the restoring line run.
    const fs::path before = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    EXPECT_EQ(bundleResourceFolder(), executable.parent_path());
    fs::current_path(before);
}

namespace
{
// A scratch folder with files made on request, removed afterwards.
struct Scratch
{
    // The process id keeps test programs running at the same time apart. Two Scratch objects alive
    // in one process would share a root, and each would delete the other's files.
    Scratch() : root(fs::temp_directory_path() / ("twl-installed-" + std::to_string(::getpid())))
    {
        // Clears what a killed run with the same process id may have left, since a stray file
        // could win the search.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Scratch() { fs::remove_all(root); }
    // The argument must be relative: joining an absolute path would discard root and write outside
    // the scratch tree.
    fs::path file(const fs::path& relative)
    {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // the path is returned.
        std::ofstream(path) << "x";
        return path;
    }
    fs::path folder(const fs::path& relative)
    {
        fs::create_directories(root / relative);
        return root / relative;
    }
    fs::path root;
};

// Sets environment variables for one test and restores them.
struct Environment
{
    // Each name may appear once. A repeated name would be saved a second time with the test's own
    // value, and the destructor would restore that value last.
    explicit Environment(std::vector<std::pair<std::string, std::string>> values)
    {
        for (const auto& [name, value] : values)
        {
            const char* old = std::getenv(name.c_str());
            // The old value is copied before setenv runs, because setenv may invalidate the
            // pointer from getenv. An unset variable is stored as nullopt, which keeps it distinct
            // from one set to an empty text.
            saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Paths below a data folder, in the order asList returns them; the comparison is by position.
const char* const installedFiles[] = {"Tarnwell/.assets/.textv.1", "Tarnwell/.assets/.text2v.1",
                                      "Tarnwell/v3.15.0/0004_i18n.gz"};

std::vector<std::string> asList(const InstalledFilePaths& p) { return {p.textFont, p.textFont2, p.translations}; }
} // namespace

TEST(InstalledFiles, EmptyDataFoldersLeaveTheBundleCopies)
{
    // Declared before the Environment, so it is destroyed after it: the variables stop naming
    // these folders before the folders go.
    Scratch scratch;
    Environment env({{"XDG_DATA_HOME", scratch.folder("home").string()},
                     {"XDG_DATA_DIRS", scratch.folder("a").string() + ":" + scratch.folder("b").string()}});
    // The bundle copies lie flat: Tarnwell/v3.15.0/0004_i18n.gz is expected as 0004_i18n.gz
    // directly in the resource folder.
    const fs::path bundle = bundleResourceFolder();
    EXPECT_EQ(asList(resolveInstalledFilePaths()),
              (std::vector<std::string>{bundle / ".textv.1", bundle / ".text2v.1", bundle / "0004_i18n.gz"}));
}

TEST(InstalledFiles, UserDataFolderWinsOverTheBundle)
{
    Scratch scratch;
    std::vector<std::string> expected;
    // Creates the files as it lists them, and only under home, so a match can come from no other
    // folder.
    for (const char* file : installedFiles) expected.push_back(scratch.file(fs::path("home") / file));
    Environment env({{"XDG_DATA_HOME", (scratch.root / "home").string()},
                     {"XDG_DATA_DIRS", scratch.folder("system").string()}});
    EXPECT_EQ(asList(resolveInstalledFilePaths()), expected);
}

TEST(InstalledFiles, FirstFolderHoldingTheFileWins)
{
    Scratch scratch;
    const fs::path user = scratch.folder("user"), first = scratch.folder("first"), second = scratch.folder("second");
    // The test never creates this folder, so the fallback is a composed path, not the result of a
    // lookup.
    const fs::path bundle = "/bundle/Resources";
    const std::string font = "/Library/Application Support/Tarnwell/.assets/.textv.1";
    const std::vector<fs::path> folders{user, first, second};

    EXPECT_EQ(resolveInstalledFile(font, folders, bundle), "/bundle/Resources/.textv.1");
    // Files are added from the lowest priority to the highest, so each new one must displace the
    // previous answer.
    scratch.file("second/Tarnwell/.assets/.textv.1");
    EXPECT_EQ(resolveInstalledFile(font, folders, bundle), (second / "Tarnwell/.assets/.textv.1").string());
    scratch.file("first/Tarnwell/.assets/.textv.1");
    EXPECT_EQ(resolveInstalledFile(font, folders, bundle), (first / "Tarnwell/.assets/.textv.1").string());
    // A folder of the file's name is no file.
    scratch.folder("user/Tarnwell/.assets/.textv.1");
    EXPECT_EQ(resolveInstalledFile(font, folders, bundle), (first / "Tarnwell/.assets/.textv.1").string());
    EXPECT_EQ(resolveInstalledFile(font, {}, {}), "");
}

TEST(InstalledFiles, DataFoldersFollowTheXdgDefaults)
{
    // The folders need not exist; the list comes from the variables alone. In the last case the
    // relative home gives way to the default under HOME, and of the four entries only /d/a stays,
    // which is enough to keep the system defaults out.
    const struct
    {
        const char* dataHome;
        const char* dataDirs;
        std::vector<fs::path> folders;
    } cases[] = {
        {"", "", {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
        {"/d/home", "/d/a:/d/b", {"/d/home", "/d/a", "/d/b"}},
        // Relative entries are not XDG folders; empty entries name nothing.
        {"relative", "relative:/d/a::", {"/home/u/.local/share", "/d/a"}},
    };
    for (const auto& c : cases)
    {
        // HOME is fixed so that the expected default does not depend on who runs the test. The
        // object lives for one pass, so each case starts from the original variables.
        Environment env({{"HOME", "/home/u"}, {"XDG_DATA_HOME", c.dataHome}, {"XDG_DATA_DIRS", c.dataDirs}});
        EXPECT_EQ(xdgDataFolders(), c.folders) << c.dataHome << " | " << c.dataDirs;
    }
}
