/*
 * Holds the drawing's storage format: colours, paths and boxes go to and from JSON, and a finished
 * document is hashed and written compressed. Elements are built by filledElement() through
 * storePath(), which rounds coordinates, so a path read back with loadPath() is the rounded one.
 * The file writer compresses in memory first and touches the disk only once that has worked.
 */
#include "DrawingJson.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

uint32_t parseArgb(const std::string& text)
{
    // Checked first because stoul alone would also take a sign, leading spaces or "0x"; eight
    // digits always fit in 32 bits.
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::runtime_error("colour \"" + text + "\" is not AARRGGBB in hexadecimal");
    return uint32_t(std::stoul(text, nullptr, 16));
}

namespace
{
// Coordinates keep three decimals: far below a pixel, and the file stays small.
double rounded(float v)
{
    const double r = std::round(double(v) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r; // no "-0" in the file
}
} // namespace

void storePath(Json& element, const SkPath& path)
{
    Json points = Json::array();
    for (const SkPoint& p : path.points()) points.push_back({rounded(p.fX), rounded(p.fY)});
    Json verbs = Json::array();
    for (SkPathVerb v : path.verbs())
    {
        if (v == SkPathVerb::kConic) throw std::runtime_error("a drawing path may not hold conic segments");
        // Verbs are stored as Skia's own numbers, which loadPath hands back to SkPath::Make
        // unchanged.
        verbs.push_back(int(v));
    }
    element["sk_pts"] = std::move(points);
    element["sk_verbs"] = std::move(verbs);
}

SkPath loadPath(const Json& element)
{
    if (!element.contains("sk_pts") || !element.contains("sk_verbs")) return {};
    std::vector<SkPoint> points;
    for (const Json& p : element["sk_pts"]) points.push_back({p.at(0).get<float>(), p.at(1).get<float>()});
    std::vector<uint8_t> verbs;
    for (const Json& v : element["sk_verbs"]) verbs.push_back(v.get<uint8_t>());
    // The fill type isn't stored, so paths come back as winding; no conic weights are passed, as
    // storePath refuses conics.
    return SkPath::Make(points.data(), int(points.size()), verbs.data(), int(verbs.size()), nullptr, 0,
                        SkPathFillType::kWinding);
}

Json filledElement(const SkPath& path, const SchemeColour& fill, const std::string& tag)
{
    Json element;
    // The fill becomes an array, such as ["f", 4278190080] for FF000000.
    element["default"] = {{"fill", {"f", fill.light}}};
    if (fill.dark) element["dark"] = {{"fill", {"f", *fill.dark}}};
    storePath(element, path);
    element["tag"] = tag;
    return element;
}

void storeBounds(Json& element, const SkRect& b)
{
    element["bounds"] = {rounded(b.fLeft), rounded(b.fTop), rounded(b.width()), rounded(b.height())};
}

SkPath roundedRect(const SkRect& r, float radius)
{
    SkPath path;
    // A radius over half the shorter side would make the corners overlap: 8 in a 20 by 10 box
    // becomes 5.
    const float rad = std::min({radius, r.width() / 2, r.height() / 2});
    if (rad <= 0) return path.addRect(r);
    const float k = rad * 0.5522847f; // cubic handle of a quarter circle
    const float l = r.fLeft, t = r.fTop, rt = r.fRight, b = r.fBottom;
    path.moveTo(l + rad, t);
    path.lineTo(rt - rad, t);
    path.cubicTo(rt - rad + k, t, rt, t + rad - k, rt, t + rad);
    path.lineTo(rt, b - rad);
    path.cubicTo(rt, b - rad + k, rt - rad + k, b, rt - rad, b);
    path.lineTo(l + rad, b);
    path.cubicTo(l + rad - k, b, l, b - rad + k, l, b - rad);
    path.lineTo(l, t + rad);
    path.cubicTo(l, t + rad - k, l + rad - k, t, l + rad, t);
    path.close();
    return path;
}

std::string drawingMd5(const Json& document)
{
    // Dropping the key from a copy gives the same digest before and after the caller stores it,
    // since keys are written in sorted order.
    Json copy = document;
    copy.erase("md5");
    const std::string text = copy.dump();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

void writeGzipAtomically(const fs::path& file, const std::string& storedName, const std::string& bytes)
{
    z_stream stream{};
    // Window bits 15 + 16 asks zlib for a gzip wrapper; level 9 for the smallest file.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: cannot start compressing");
    std::string name = storedName;
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(name.data());
    header.time = 0;  // reproducible output
    header.os = 3;    // Unix, whatever machine writes it
    // zlib keeps pointers to the header and the name, so both must outlive deflate, and they must
    // be set before its first call.
    deflateSetHeader(&stream, &header);

    // The single Z_FINISH call below has to fit everything, hence the spare room for the stored
    // name.
    std::string out(deflateBound(&stream, uLong(bytes.size())) + name.size() + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Tested after deflateEnd, so that a failure doesn't leak the stream.
    if (result != Z_STREAM_END) throw std::runtime_error("zlib: compressing " + file.string() + " failed");

    fs::create_directories(file.parent_path());
    // In the same folder, so that the rename stays within one file system and the target is
    // replaced by a complete file.
    const fs::path temporary = file.parent_path() / (".tmp-" + file.filename().string());
    std::ofstream written(temporary, std::ios::binary | std::ios::trunc);
    written.write(out.data(), std::streamsize(out.size()));
    // Buffered bytes may fail only when flushed, so the stream is closed before its state is
    // tested.
    written.close();
    if (!written)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, file);
}
