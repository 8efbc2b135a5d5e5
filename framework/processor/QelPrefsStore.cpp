/*
 * Holds preference domains in one process-wide store behind a mutex and synchronises them with
 * JSON files. A domain is read from its file at first use; from then on reads and writes work in
 * memory, where written keys are also collected as unsaved. synchronizePrefs reads the file again
 * under a file lock, lays the unsaved keys over it, writes the result and takes it as the new
 * state in memory. A write that is never synchronised does not reach the file.
 */
#include "framework/processor/QelPrefsStore.h"

#include "framework/processor/QelAtomicFile.h"
#include "framework/processor/QelOutsideInput.h"
#include "product/TWLProductIdentity.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace
{
using nlohmann::json;

// values is what reads see; unsaved holds the keys written since the last successful
// synchronisation, which are in values as well.
struct Domain
{
    json values = json::object();
    json unsaved = json::object();
    bool loaded = false;
};

// The mutex guards the folder and the domains, so a Domain reference may be used only while it is
// held.
struct Store
{
    std::mutex mutex;
    std::filesystem::path folder; // empty: the default
    std::map<std::string, Domain> domains;
};

Store& store()
{
    static Store instance;
    return instance;
}

std::filesystem::path defaultFolder()
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        if (const passwd* entry = getpwuid(getuid()))
            home = entry->pw_dir;
    return std::filesystem::path(home != nullptr ? home : "/tmp") / ".config";
}

std::filesystem::path folderLocked(const Store& s)
{
    return s.folder.empty() ? defaultFolder() : s.folder;
}

// Domain names become file names: anything but letters, digits, '.', '-'
// and '_' is replaced, and a leading dot too, so no name leaves the folder.
std::string fileNameFor(const std::string& appId)
{
    std::string name = appId.empty() ? std::string("_") : appId;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    // The name "../x" is ".._x" by now and becomes "_._x", so its file is "_._x.json".
    if (name[0] == '.')
        name[0] = '_';
    return name + ".json";
}

// The file's object, or an empty one when it is missing, refused by the
// outside-input guard, not JSON or not an object.
json readFile(const std::filesystem::path& path)
{
    std::string text;
    if (!QelOutsideInput::readFile(path, text))
        return json::object();
    json parsed = QelOutsideInput::parseJson(text);
    if (!parsed.is_object())
        return json::object();
    return parsed;
}

Domain& loadedDomain(Store& s, const std::string& appId)
{
    Domain& domain = s.domains[appId];
    if (!domain.loaded)
    {
        domain.values = readFile(folderLocked(s) / fileNameFor(appId));
        domain.loaded = true;
    }
    return domain;
}

std::optional<json> copyValue(const std::string& appId, const std::string& key)
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Domain& domain = loadedDomain(s, appId);
    const auto found = domain.values.find(key);
    if (found == domain.values.end())
        return std::nullopt;
    // A copy leaves the scope of the lock, so another thread may change the domain meanwhile.
    return *found;
}

void setValue(const std::string& appId, const std::string& key, json value)
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    Domain& domain = loadedDomain(s, appId);
    domain.values[key] = value;
    domain.unsaved[key] = std::move(value);
}
} // namespace

PrefType::PrefType(std::string domain, std::string entryKey)
    : key(std::move(entryKey))
    , appId(std::move(domain))
{
}

int PrefType::getInt()
{
    const std::optional<json> value = copyValue(appId, key);
    found = false;
    if (!value || !value->is_number())
        return 0;
    // Tested before is_number_integer, which is true for unsigned numbers as well: read as
    // int64_t, a value above that range would turn negative.
    if (value->is_number_unsigned())
    {
        const uint64_t v = value->get<uint64_t>();
        found = v <= uint64_t(std::numeric_limits<int>::max());
        return found ? int(v) : std::numeric_limits<int>::max();
    }
    if (value->is_number_integer())
    {
        const int64_t v = value->get<int64_t>();
        found = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
        return found ? int(v) : (v < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
    }
    const double v = value->get<double>();
    // Not a number passes through clamp unchanged, and converting it to int is undefined.
    if (std::isnan(v))
        return 0;
    const double limited = std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    // 3.0 gives 3 with found true; 1.5 gives 1 with found false, because trunc changes it.
    found = limited == v && std::trunc(v) == v;
    return int(limited);
}

std::string PrefType::getString()
{
    constexpr size_t bufferSize = 8192; // the longest text read is one byte shorter
    const std::optional<json> value = copyValue(appId, key);
    found = value && value->is_string();
    if (!found)
        return {};
    const auto& text = value->get_ref<const std::string&>();
    return text.size() < bufferSize ? text : std::string();
}

void PrefType::setInt(int value)
{
    setValue(appId, key, value);
    found = true;
}

void PrefType::setString(const std::string& value)
{
    setValue(appId, key, value);
    found = true;
}

bool synchronizePrefs(const std::string& appId)
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::filesystem::path folder = folderLocked(s);
    const std::string fileName = fileNameFor(appId);
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    Domain& domain = s.domains[appId];
    // Replacing the file is atomic, so reading needs no lock; merging and
    // writing back do, and are given up when another holds it too long.
    const QelAtomicFile::Lock fileLock(folder / fileName);
    json merged = readFile(folder / fileName);
    bool written = true;
    if (!domain.unsaved.empty())
    {
        // The file may hold newer values from other processes: keys written here win, the others
        // keep the file's value.
        for (const auto& [key, value] : domain.unsaved.items())
            merged[key] = value;
        // The replace handler puts a replacement character where a text is not valid UTF-8; dump
        // would throw otherwise.
        written = fileLock.isLocked() &&
                  !QelAtomicFile::write(folder / fileName,
                                        merged.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
    }
    // After a failed write the values and the unsaved keys stay as they are, so the next call
    // tries them again.
    if (written)
    {
        domain.values = std::move(merged);
        domain.unsaved = json::object();
    }
    // Unsaved keys exist only in a domain that setValue has loaded, so a failed write cannot mark
    // an unread domain as loaded.
    domain.loaded = true;
    return written;
}

std::string makePrefsAppId(const std::string& scopeName)
{
    return scopeName.empty() ? makerPrefsDomain : makerPrefsDomain + "." + scopeName;
}

void setPrefsFolder(const std::filesystem::path& folder)
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Clearing the domains also discards unsaved writes; a domain is read from the new folder at
    // its next use.
    s.folder = folder;
    s.domains.clear();
}

std::filesystem::path prefsFolder()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return folderLocked(s);
}

std::filesystem::path prefsFileFor(const std::string& appId)
{
    // prefsFolder takes the mutex, which is not recursive, so this must not be called while it is
    // held.
    return prefsFolder() / fileNameFor(appId);
}
