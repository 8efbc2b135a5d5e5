#pragma once

// The per-user preferences store: typed values (numbers and texts) by key in
// named domains, one JSON file per domain under the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config).
//
// Like a platform preferences store, a process keeps what it read and wrote
// in memory: reads see this process's writes at once, and synchronising a
// domain merges its unsaved writes into the file and reads the file back
// (values that other processes saved meanwhile become visible then). The file
// is replaced atomically (temporary file, then rename) under an advisory file
// lock, so concurrent writers never leave a broken or half-written file; a
// file that is a symbolic link is written at its target. A file that cannot
// be read or parsed reads as an empty domain.

#include <filesystem>
#include <string>

// One entry of the store: a key in a domain. `found` is false at
// construction, set by each read (whether a usable value was there) and by
// each write (true).
class PrefType
{
public:
    PrefType(std::string appId, std::string key);

    // 0 and found false when the entry is missing or not a number; found false
    // also when the number is no exact int (1.5, 1e12), with the value
    // truncated into int range.
    int getInt();
    // Empty and found false when missing or not a text; a text of 8192 bytes
    // or more reads as empty with found true.
    std::string getString();
    void setInt(int value);
    void setString(const std::string& value);

    std::string key;
    std::string appId;
    bool found = false;
};

// Writes the domain's unsaved values to its file and reads the file back.
// False when the file could not be written, or its lock stayed held by
// another instance for seconds (the values stay in memory, unsaved).
bool synchronizePrefs(const std::string& appId);

// The maker's global domain when the scope name is empty, else the global
// domain + "." + name.
std::string makePrefsAppId(const std::string& scopeName);

// Folder of the domain files. An empty folder restores the default; setting
// one forgets what the process holds in memory (tests point it at a
// temporary folder).
void setPrefsFolder(const std::filesystem::path& folder);
std::filesystem::path prefsFolder();
std::filesystem::path prefsFileFor(const std::string& appId);
