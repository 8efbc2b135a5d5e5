/*
 * Loads gzip-compressed JSON resources for the tests: the bytes are read from disk, inflated in
 * memory by zlib, then parsed. A parsed document stays in a function-local static, so later
 * callers share one object; if loading throws, the next call tries again.
 */
#include "ResourceTestSupport.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(stream), {}};
}

std::string gunzip(const void* data, size_t size)
{
    z_stream stream{};
    // Window bits of 15 plus 16 accept a gzip wrapper only, not a bare zlib stream.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) throw std::runtime_error("zlib: cannot start inflating");
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = uInt(size);
    std::string out;
    char buffer[1 << 16];
    int result = Z_OK;
    while (result == Z_OK)
    {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        // Truncated input ends the loop too: inflate then makes no progress and returns
        // Z_BUF_ERROR, not Z_OK.
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("not a complete gzip stream");
    if (trailing) throw std::runtime_error("more than one gzip member");
    return out;
}

const nlohmann::json& drawingDocument()
{
    static const nlohmann::json document = nlohmann::json::parse(gunzip(readBytes(resourcesDir() / "QeDrawing.json.gz")));
    return document;
}

const nlohmann::json& translationsDocument()
{
    static const nlohmann::json document =
        nlohmann::json::parse(gunzip(readBytes(resourcesDir() / "plugin" / "0004_i18n.gz")));
    return document;
}
