/*
 * Inflates gzipped JSON into an immutable drawing document, shares it among its users through weak
 * singletons, and can overlay an installed translations file on it. Failures while unpacking yield
 * a null JSON value instead of an exception, and the lookup helpers accept such a value, so
 * callers can chain them without checks. A merge works on a copy and publishes it with one atomic
 * store, so a reader holding the earlier document keeps it unchanged.
 */
#include "framework/ui/drawing/QeDrawingJSON.h"

#include "framework/processor/QelInstalledFiles.h"
#include "framework/processor/QelOutsideInput.h"
#include "resources/BinaryData.h"

#include <zlib.h>

#include <thread>
#include <vector>

namespace
{
class SpinLock
{
public:
    explicit SpinLock(std::atomic_flag& f) : flag(f)
    {
        while (flag.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~SpinLock() { flag.clear(std::memory_order_release); }

private:
    std::atomic_flag& flag;
};

template <typename T, typename Make>
std::shared_ptr<T> weakSingleton(Make make)
{
    // These statics exist once per instantiation, so the drawing data's factory can call the
    // JSON's getShared while its own lock is held without deadlock.
    static std::atomic_flag lock = ATOMIC_FLAG_INIT;
    static std::weak_ptr<T> weak;
    SpinLock held(lock);
    // Only a weak reference is kept: the object dies with its last user, and the next call makes a
    // new one. The lock is held through the making, so that concurrent first callers receive the
    // same object.
    if (auto live = weak.lock()) return live;
    auto made = make();
    weak = made;
    return made;
}

bool sameKind(const nlohmann::json& a, const nlohmann::json& b)
{
    // The library gives integers, unsigned integers and floats different types, yet 12 and 12.5
    // must be able to replace each other.
    return a.type() == b.type() || (a.is_number() && b.is_number());
}

std::shared_ptr<const nlohmann::json> parseCompressed(const void* data, size_t size)
{
    return std::make_shared<const nlohmann::json>(decompressJSON(data, size));
}
} // namespace

const nlohmann::json& jsonMember(const nlohmann::json& value, std::string_view key)
{
    // A static null, so that a reference to it stays valid after the return. Found members are
    // references into the value and live no longer than it does.
    static const nlohmann::json missing;
    if (!value.is_object())
        return missing;
    const auto found = value.find(key);
    return found == value.end() ? missing : *found;
}

const nlohmann::json& languageMember(const nlohmann::json& byLanguage, std::string_view code)
{
    const nlohmann::json& texts = jsonMember(byLanguage, code);
    // A missing or null entry falls back to English; an empty string is not null and is returned
    // as it is.
    return texts.is_null() ? jsonMember(byLanguage, "en") : texts;
}

nlohmann::json decompressJSON(const void* data, size_t size, size_t maxInflatedBytes)
{
    if (data == nullptr || size == 0) return nullptr;
    try
    {
        z_stream stream{};
        // 16 + window bits: gzip framing only.
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return nullptr;
        std::string text;
        std::vector<char> chunk(1 << 16);
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        size_t remaining = size;
        int result = Z_OK;
        while (result != Z_STREAM_END)
        {
            if (stream.avail_in == 0)
            {
                if (remaining == 0) break;
                // The input counter of zlib is narrower than size_t on 64-bit platforms, so large
                // input is fed in slices of at most 1 GiB: 2.5 GiB goes in as 1, 1 and 0.5.
                stream.avail_in = uInt(std::min<size_t>(remaining, 1u << 30));
                remaining -= stream.avail_in;
            }
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) break;
            text.append(chunk.data(), chunk.size() - stream.avail_out);
            // Checked after each chunk, so the text passes the limit by at most 64 KiB before
            // unpacking stops.
            if (text.size() > maxInflatedBytes)
            {
                // Replaces a possible end-of-stream result, so that oversized text is rejected
                // even when its last chunk crossed the limit.
                result = Z_DATA_ERROR;
                break;
            }
        }
        inflateEnd(&stream);
        // Input that runs out early leaves the loop without the end mark, so a truncated stream
        // gives null and not a partial document.
        if (result != Z_STREAM_END || text.empty()) return nullptr;
        nlohmann::json parsed = QelOutsideInput::parseJson(text);
        if (parsed.is_discarded()) return nullptr;
        return parsed;
    }
    catch (...)
    {
        return nullptr;
    }
}

void mergeTranslationDocument(nlohmann::json& drawing, nlohmann::json&& translations)
{
    if (!drawing.is_object() || !translations.is_object()) return;
    for (auto& [key, value] : translations.items())
    {
        auto existing = drawing.find(key);
        // A null in the drawing counts as absent and takes a value of whatever kind.
        if (existing == drawing.end() || existing->is_null())
            drawing[key] = std::move(value);
        else if (existing->is_object() && value.is_object())
            mergeTranslationDocument(*existing, std::move(value));
        else if (sameKind(*existing, value))
            *existing = std::move(value);
    }
}

QeDrawingJSON::QeDrawingJSON()
    : QeDrawingJSON(BinaryData::QeDrawing_json_gz, size_t(BinaryData::QeDrawing_json_gzSize))
{
}

QeDrawingJSON::QeDrawingJSON(const void* gzipData, size_t size) : json(parseCompressed(gzipData, size)) {}

std::shared_ptr<QeDrawingJSON> QeDrawingJSON::getShared()
{
    return weakSingleton<QeDrawingJSON>([] { return std::make_shared<QeDrawingJSON>(); });
}

std::shared_ptr<QeDrawingData> QeDrawingData::getShared()
{
    return weakSingleton<QeDrawingData>([] {
        auto data = std::make_shared<QeDrawingData>();
        // The data holds its own shared reference, so the JSON lives at least as long as the data
        // does.
        data->json = QeDrawingJSON::getShared();
        return data;
    });
}

void QeDrawingJSON::mergeTranslationsOnce()
{
    // A translations file that is absent or unreadable still uses up the one attempt, because
    // mergeTranslations then returns normally.
    std::call_once(translationsOnce, [this] { mergeTranslations(installedFilePaths().translations); });
}

void QeDrawingJSON::mergeTranslations(const std::string& path)
{
    try
    {
        std::string bytes;
        if (path.empty() || !QelOutsideInput::readFile(path, bytes) || bytes.empty()) return;

        nlohmann::json translations = decompressJSON(bytes.data(), bytes.size());
        if (!translations.is_object()) return;
        auto current = document();
        if (current == nullptr || !current->is_object()) return;
        // The published document is const and may be in use elsewhere, so the merge changes a full
        // copy; an exception before the store leaves the old one in place.
        auto copy = std::make_shared<nlohmann::json>(*current);
        mergeTranslationDocument(*copy, std::move(translations));
        std::atomic_store(&json, std::shared_ptr<const nlohmann::json>(std::move(copy)));
    }
    catch (...)
    {
        // Out of memory while copying: the drawing stays as it was.
    }
}
