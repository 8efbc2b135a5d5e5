#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The member `key` of a JSON object, or a null value when `value` is no
// object or has no such member: lookups into the drawing never throw.
const nlohmann::json& jsonMember(const nlohmann::json& value, std::string_view key);

// The member of a language's code in an object of texts by language; the
// English one ("en") where that language has none, as when the installed
// translations file is missing or damaged.
const nlohmann::json& languageMember(const nlohmann::json& byLanguage, std::string_view code);

// The panel's vector drawing, parsed from the compiled-in gzip JSON, with the
// installed translations merged in at most once. The document is copy on
// write: a reader keeps a consistent document for as long as it holds the
// pointer it loaded, while a merge on another thread publishes a new one.
class QeDrawingJSON
{
public:
    // Parses the compiled-in drawing.
    QeDrawingJSON();
    // Parses a gzip-compressed drawing from memory.
    QeDrawingJSON(const void* gzipData, size_t size);

    // The process-wide drawing while some owner keeps it alive, else a new one.
    static std::shared_ptr<QeDrawingJSON> getShared();

    // The current document (null when the drawing did not parse).
    std::shared_ptr<const nlohmann::json> document() const { return std::atomic_load(&json); }

    // Merges the installed translations file, once per drawing; every reader
    // calls it before it looks up a language other than English.
    void mergeTranslationsOnce();
    // The merge itself, from a file: a missing, unreadable, oversized or
    // corrupt file merges nothing.
    void mergeTranslations(const std::string& path);

    std::once_flag translationsOnce;

private:
    std::shared_ptr<const nlohmann::json> json;
};

// The handle that the layout components share (one per process while alive):
// holding it keeps the parsed drawing alive.
struct QeDrawingData
{
    std::shared_ptr<QeDrawingJSON> json;

    static std::shared_ptr<QeDrawingData> getShared();
};

// Inflates gzip data and parses it as JSON. Null for empty input, data that
// does not inflate or parse, more than `maxInflatedBytes` of inflated text,
// or nesting deeper than QelOutsideInput::maxNesting; never throws.
nlohmann::json decompressJSON(const void* data, size_t size, size_t maxInflatedBytes = 64u << 20);

// Merges the translations document into the drawing document: objects merge
// key by key, other values replace the drawing's, new keys are added. Where
// the two disagree on the kind of value at a key (an object or a number where
// the drawing holds a list, say), the drawing's value is kept.
void mergeTranslationDocument(nlohmann::json& drawing, nlohmann::json&& translations);
