#include "framework/processor/QelBundleResources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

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
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(bundleResourceFolder(), executable.parent_path());

    const fs::path before = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    EXPECT_EQ(bundleResourceFolder(), executable.parent_path());
    fs::current_path(before);
}
