#include "framework/processor/QelBundleResources.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

namespace fs = std::filesystem;

fs::path bundleResourceFolderFor(const fs::path& binary)
{
    const fs::path folder = binary.parent_path();
    const fs::path contents = folder.parent_path();
    if (!folder.empty() && contents.filename() == "Contents")
        return contents / "Resources";
    return folder;
}

namespace
{

// The binary that holds this function. The loader's record of the module
// names a plug-in by the path it was opened with; the main program has an
// empty name there (dladdr would give argv[0], which may be relative or a
// bare name found through PATH), so it is read from /proc instead.
fs::path ownBinary()
{
    Dl_info info{};
    link_map* module = nullptr;
    if (dladdr1(reinterpret_cast<const void*>(&ownBinary), &info, reinterpret_cast<void**>(&module),
                RTLD_DL_LINKMAP) == 0 || module == nullptr || module->l_name == nullptr)
        return {};

    std::error_code ec;
    if (module->l_name[0] == '\0')
        return fs::read_symlink("/proc/self/exe", ec);
    return fs::weakly_canonical(fs::absolute(module->l_name, ec), ec);
}

} // namespace

fs::path bundleResourceFolder()
{
    const fs::path binary = ownBinary();
    return binary.empty() ? fs::path{} : bundleResourceFolderFor(binary);
}
