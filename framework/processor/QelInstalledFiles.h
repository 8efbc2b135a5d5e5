#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files that the maker's installer puts beside the plug-in: the variable
// text font, the second text font and the translations. On macOS they are the
// product's fixed paths. Elsewhere each path is looked up by its part after
// "/Library/Application Support/" (for example "Tarnwell/.assets/.textv.1")
// in the XDG data folders, the user's first, and otherwise taken from the
// loaded bundle's resources, where the build copies the three files flat: a
// bundle copied by hand still draws its real fonts.
struct InstalledFilePaths
{
    std::string textFont;     // font ids 0-2 and 7-11
    std::string textFont2;    // font id 13
    std::string translations; // merged into the panel drawing
};

// $XDG_DATA_HOME (else ~/.local/share), then each folder of $XDG_DATA_DIRS
// (else /usr/local/share and /usr/share). Relative entries are not XDG folders
// and are skipped.
std::vector<std::filesystem::path> xdgDataFolders();

// One product path: the first regular file under the data folders, else the
// bundle's copy (even when that is missing too: its reader then finds no
// file, as it would on a Mac without the installer); empty when the bundle
// folder is unknown.
std::string resolveInstalledFile(const std::string& productPath, const std::vector<std::filesystem::path>& dataFolders,
                                 const std::filesystem::path& bundleFolder);

// The three paths resolved now, from the environment and this binary's bundle.
InstalledFilePaths resolveInstalledFilePaths();

// Resolved once, on first use, and the same for the life of the process: the
// typeface cache and the translations merge both read these.
const InstalledFilePaths& installedFilePaths();
