#pragma once

// The one guard for text from outside the process (a host's state chunk, user
// files, the installed translations): what a reader cannot hold safely is
// refused before any parser or recursive walk sees it. JSON parsing is
// iterative, but copies, comparisons and dumps of a document recurse, and so
// do JUCE's XML reader and its elements' copies and destructors: nesting is
// checked on the text, before anything is built from it. JUCE-free.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace QelOutsideInput
{
// Our documents nest a few levels (the drawing a few dozen); a recursive walk
// of this depth uses a small part of any thread's stack.
constexpr int maxNesting = 256;
// No user file of ours comes near this size; anything larger is not ours.
constexpr size_t maxFileBytes = 16u << 20;

// Whether the JSON text's arrays and objects nest at most `limit` deep
// (brackets inside strings do not count).
bool nestingWithin(std::string_view text, int limit = maxNesting);

// The document of a JSON text (comments not allowed), or a discarded value
// when the text nests deeper than maxNesting or does not parse. Throws only
// when memory runs out.
nlohmann::json parseJson(std::string_view text);

// Whether an XML text may be given to JUCE's XML reader: no DOCTYPE or
// other declaration (entities expand recursively, and may load files),
// elements nested at most maxNesting deep, every comment, section and tag
// closed. Tags must have the plain shape that the reader and this check read
// alike (ASCII names, quoted values) and references must end in ';'.
// Comments, CDATA sections and processing instructions are allowed.
bool xmlAcceptable(std::string_view text);

// Reads a user file whole into `text`. False (and `text` empty) when the path
// is missing or no regular file (a FIFO, a device, a directory, also behind a
// symbolic link), holds more than maxFileBytes, or cannot be read. A FIFO is
// never waited on.
bool readFile(const std::filesystem::path& path, std::string& text);
} // namespace QelOutsideInput
