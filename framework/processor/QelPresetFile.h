#pragma once

// Reading and writing preset files: the writing format, atomic replacement
// and the lock that serialises read-modify-write cycles between instances.

#include "framework/processor/QelAtomicFile.h"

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
// target, so the old file stays whole until the new one is complete; a
// symbolic link stays and its target is replaced. A target without any write
// permission is refused and left as it is.
juce::Result writeAtomically(const juce::File& file, const std::string& text);

// The lock held for one read-modify-write cycle of a preset file.
class Lock : public QelAtomicFile::Lock
{
public:
    explicit Lock(const juce::File& presetFile);
};

// What the user reads when the preset file could not be locked or written:
// a read-only folder or disk is told apart from another program's lock.
juce::String failureText(const QelAtomicFile::Failure& failure, const juce::File& file);

} // namespace QelPresetFile
