/*
 * Turns the product's fixed file paths into paths that suit the running system. Apple builds use
 * them unchanged; elsewhere each is cut to a relative part, tried in the data folders in order,
 * and finally pointed at the bundle. The result is kept after the first use, so later changes to
 * the environment have no effect on it.
 */
#include "framework/processor/QelInstalledFiles.h"

#include "framework/processor/QelBundleResources.h"
#include "product/TWLProductIdentity.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
const std::string macSupportFolder = "/Library/Application Support/";

std::string environment(const char* name)
{
    // getenv returns null for an unset variable, which a std::string cannot be built from; unset
    // and empty read the same.
    const char* value = std::getenv(name);
    return value ? value : "";
}
} // namespace

std::vector<fs::path> xdgDataFolders()
{
    std::vector<fs::path> folders;
    const fs::path home = environment("XDG_DATA_HOME");
    // HOME counts only when XDG_DATA_HOME is unset, empty or relative.
    if (home.is_absolute())
        folders.push_back(home);
    else if (const fs::path user = environment("HOME"); user.is_absolute())
        folders.push_back(user / ".local" / "share");

    std::string system = environment("XDG_DATA_DIRS");
    if (system.empty()) system = "/usr/local/share:/usr/share";
    std::istringstream list(system);
    for (std::string entry; std::getline(list, entry, ':');)
        if (fs::path(entry).is_absolute()) folders.emplace_back(entry);
    return folders;
}

std::string resolveInstalledFile(const std::string& productPath, const std::vector<fs::path>& dataFolders,
                                 const fs::path& bundleFolder)
{
    // "/Library/Application Support/a/b.ttf" becomes "a/b.ttf"; a path without that prefix keeps
    // just its file name.
    const fs::path relative = productPath.rfind(macSupportFolder, 0) == 0
                                  ? fs::path(productPath.substr(macSupportFolder.size()))
                                  : fs::path(productPath).filename();
    std::error_code ec;
    // With the error code a folder that cannot be read counts as no match instead of throwing.
    for (const fs::path& folder : dataFolders)
        if (fs::is_regular_file(folder / relative, ec)) return (folder / relative).string();
    return bundleFolder.empty() ? std::string() : (bundleFolder / relative.filename()).string();
}

InstalledFilePaths resolveInstalledFilePaths()
{
#ifdef __APPLE__
    return {textFontPath, textFont2Path, translationsPath};
#else
    const auto folders = xdgDataFolders();
    const fs::path bundle = bundleResourceFolder();
    return {resolveInstalledFile(textFontPath, folders, bundle), resolveInstalledFile(textFont2Path, folders, bundle),
            resolveInstalledFile(translationsPath, folders, bundle)};
#endif
}

const InstalledFilePaths& installedFilePaths()
{
    static const InstalledFilePaths paths = resolveInstalledFilePaths();
    return paths;
}
