#pragma once

#include "SkPath.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

using Json = nlohmann::json;

// A colour of the drawing in the light ("default") scheme and, when it
// differs, the dark one. 32-bit ARGB.
struct SchemeColour
{
    uint32_t light = 0;
    std::optional<uint32_t> dark;
};

// "AARRGGBB" in hexadecimal; throws std::runtime_error on anything else.
uint32_t parseArgb(const std::string& text);

// The path as the drawing stores it: "sk_pts" and "sk_verbs". Conic segments
// throw: the readers build paths without conic weights.
void storePath(Json& element, const SkPath& path);
// Rebuilds the path of an element; empty when the element has none or its
// verbs need more points than it has.
SkPath loadPath(const Json& element);

// A filled element; "dark" only when the scheme colour has one.
Json filledElement(const SkPath& path, const SchemeColour& fill, const std::string& tag);
// The element's box, [x, y, width, height].
void storeBounds(Json& element, const SkRect& bounds);

// A rounded rectangle of cubic corners (never conics).
SkPath roundedRect(const SkRect& r, float radius);

// The MD5 (32 lower-case hexadecimal digits) of the document's compact JSON
// text written without its "md5" key.
std::string drawingMd5(const Json& document);

// Writes one gzip member holding `bytes`, with `storedName` as the stored file
// name and modification time 0, through a temporary file renamed into place.
void writeGzipAtomically(const std::filesystem::path& file, const std::string& storedName, const std::string& bytes);
