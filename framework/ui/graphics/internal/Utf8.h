#pragma once

#include <cstddef>
#include <cstdint>

namespace twlgfx
{
constexpr int32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at text[i] and advances i. A byte that does not start a
// well-formed sequence (overlong, surrogate, above U+10FFFF, cut short) yields
// U+FFFD and advances by one byte, so decoding never reads past `size`.
inline int32_t nextUtf8(const uint8_t* text, size_t size, size_t& i)
{
    const uint8_t b0 = text[i];
    if (b0 < 0x80) { ++i; return b0; }
    int need = 0;
    int32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) { need = 1; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { need = 2; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { need = 3; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return kReplacementCharacter; }
    if (i + size_t(need) >= size) { ++i; return kReplacementCharacter; }
    for (int k = 1; k <= need; ++k)
    {
        const uint8_t b = text[i + size_t(k)];
        if ((b & 0xC0) != 0x80) { ++i; return kReplacementCharacter; }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return kReplacementCharacter; }
    i += size_t(need) + 1;
    return cp;
}

inline size_t utf16Length(int32_t cp) { return cp >= 0x10000 ? 2 : 1; }
} // namespace twlgfx
