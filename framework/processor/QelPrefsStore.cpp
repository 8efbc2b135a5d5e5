#include "framework/processor/QelPrefsStore.h"

#include "framework/processor/QelOutsideInput.h"
#include "product/TWLProductIdentity.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using nlohmann::json;

struct Domain
{
    json values = json::object();
    json unsaved = json::object();
    bool loaded = false;
};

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

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Temporary file beside the target, flushed to disk, then renamed over it:
// readers see the old file or the new one, never a part.
bool writeFileAtomically(const std::filesystem::path& path, const json& values)
{
    static std::atomic<unsigned> counter{0};
    const std::string text = values.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    const std::filesystem::path temporary =
        path.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

// Serialises synchronisations of one domain across processes.
class FileLock
{
public:
    explicit FileLock(const std::filesystem::path& path)
        : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~FileLock()
    {
        if (fd >= 0)
            ::close(fd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd;
};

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
    if (std::isnan(v))
        return 0;
    const double limited = std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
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
    FileLock fileLock(folder / (fileName + ".lock"));
    json merged = readFile(folder / fileName);
    bool written = true;
    if (!domain.unsaved.empty())
    {
        for (const auto& [key, value] : domain.unsaved.items())
            merged[key] = value;
        written = writeFileAtomically(folder / fileName, merged);
    }
    if (written)
    {
        domain.values = std::move(merged);
        domain.unsaved = json::object();
    }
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
    return prefsFolder() / fileNameFor(appId);
}
