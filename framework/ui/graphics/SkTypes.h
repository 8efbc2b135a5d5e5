/*
 * Packs colours and four-character tags into 32-bit integers and defines the scalar types and
 * enums that the drawing code shares. Two colour forms exist: a packed one with alpha in the top
 * byte, and a float one with channels from 0 to 1. FromColor and toSkColor convert between them.
 * Everything here is a plain value with no shared state.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

using SkScalar = float;
using SkColor = uint32_t;    // ARGB, unpremultiplied
using SkAlpha = uint8_t;
using SkGlyphID = uint16_t;
using SkUnichar = int32_t;
using SkFourByteTag = uint32_t;

constexpr SkFourByteTag SkSetFourByteTag(char a, char b, char c, char d)
{
    // Each character passes through uint8_t first, since a signed char above 0x7F would otherwise
    // spread ones over the higher bytes. The first character lands highest: 'Z', 'y', 'y', 'y'
    // gives 0x5A797979.
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

constexpr SkColor SkColorSetARGB(unsigned a, unsigned r, unsigned g, unsigned b)
{
    // Channels are masked, not clamped, so 256 becomes 0 and callers must bring values into 0 to
    // 255 first.
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
constexpr unsigned SkColorGetA(SkColor c) { return (c >> 24) & 0xFF; }
constexpr unsigned SkColorGetR(SkColor c) { return (c >> 16) & 0xFF; }
constexpr unsigned SkColorGetG(SkColor c) { return (c >> 8) & 0xFF; }
constexpr unsigned SkColorGetB(SkColor c) { return c & 0xFF; }
constexpr SkColor SkColorSetA(SkColor c, unsigned a) { return (c & 0x00FFFFFF) | ((a & 0xFF) << 24); }

constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xFF000000;
constexpr SkColor SK_ColorWHITE = 0xFFFFFFFF;
constexpr SkColor SK_ColorRED = 0xFFFF0000;
constexpr SkColor SK_ColorGREEN = 0xFF00FF00;
constexpr SkColor SK_ColorBLUE = 0xFF0000FF;

// Unpremultiplied float colour.
template <int Unused = 0>
struct SkRGBA4f
{
    float fR = 0, fG = 0, fB = 0, fA = 0;

    static SkRGBA4f FromColor(SkColor c)
    {
        return {SkColorGetR(c) / 255.0f, SkColorGetG(c) / 255.0f, SkColorGetB(c) / 255.0f, SkColorGetA(c) / 255.0f};
    }
    SkColor toSkColor() const
    {
        // Out-of-range channels are clamped before scaling, which keeps the mask in SkColorSetARGB
        // from wrapping them. Rounding to nearest turns 0.5 (127.5) into 128.
        auto byte = [](float v) { return unsigned(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        return SkColorSetARGB(byte(fA), byte(fR), byte(fG), byte(fB));
    }
    bool operator==(const SkRGBA4f& o) const { return fR == o.fR && fG == o.fG && fB == o.fB && fA == o.fA; }
    bool operator!=(const SkRGBA4f& o) const { return !(*this == o); }
};
using SkColor4f = SkRGBA4f<>;

// Clear and source replace the destination only where the shape covers it.
enum class SkBlendMode
{
    kClear, kSrc, kSrcOver,
};

enum SkColorType
{
    kUnknown_SkColorType,
    kRGBA_8888_SkColorType,
    kBGRA_8888_SkColorType,
};

enum SkAlphaType
{
    kUnknown_SkAlphaType,
    kPremul_SkAlphaType,
};

enum class SkTextEncoding { kUTF8, kUTF16, kUTF32, kGlyphID };

enum class SkClipOp { kDifference, kIntersect };

enum class SkTileMode { kClamp, kRepeat, kMirror, kDecal };

inline bool SkScalarIsFinite(float v) { return std::isfinite(v); }
// An empty array counts as finite.
inline bool SkScalarsAreFinite(const float* v, size_t n)
{
    return std::all_of(v, v + n, [](float x) { return std::isfinite(x); });
}
