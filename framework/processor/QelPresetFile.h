#pragma once

// Reading and writing preset files: the writing format, atomic replacement
// and the lock that serialises read-modify-write cycles between instances.

#include <juce_core/juce_core.h>

#include <nlohmann/json.hpp>

#include <string>

namespace QelPresetFile
{

// The section that a user file without sections starts with.
nlohmann::json userSectionTemplate();

// The document in the writing format: 4-space indent, keys in byte order,
// UTF-8 unescaped, CR LF line ends, no line end after the closing brace.
std::string serialise(const nlohmann::json& document);

// The file's bytes. False when the file exists but cannot be read or is
// refused by the outside-input guard (no regular file, too large); a missing
// file reads as empty text.
bool readBytes(const juce::File& file, std::string& text);

// Creates the folder with its parents; another instance creating it at the
// same time is no failure.
juce::Result ensureFolder(const juce::File& folder);

// Writes into a temporary file beside the target and renames it over the
// target, so the old file stays whole until the new one is complete. A
// target without any write permission is refused and left as it is.
juce::Result writeAtomically(const juce::File& file, const std::string& text);

// An exclusive lock on a companion file next to the preset file, held for
// one read-modify-write cycle. Separate instances, in one process or in
// several, exclude each other.
class Lock
{
public:
    explicit Lock(const juce::File& presetFile);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool isLocked() const { return descriptor >= 0; }

private:
    int descriptor = -1;
};

} // namespace QelPresetFile
