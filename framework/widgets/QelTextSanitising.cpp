/*
 * Checks and repairs UTF-8 on its raw bytes, and maps code points to UTF-16 offsets. One sequence
 * checker decides validity for both the repair and the quick test that lets valid text through
 * unchanged. The single-line filter repairs first, because its byte patterns hold only on valid
 * input. The map steps through characters with JUCE's own pointer, so its text must already be
 * valid.
 */
#include "framework/widgets/QelTextSanitising.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr char replacement[] = "\xEF\xBF\xBD";

// Length of the valid sequence at p (1..4), or 0 when it is not one.
size_t validSequence(const unsigned char* p, size_t left)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;
    size_t n;
    unsigned lowest, value;
    if ((c & 0xE0) == 0xC0)
    {
        n = 2;
        value = c & 0x1F;
        lowest = 0x80;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        n = 3;
        value = c & 0x0F;
        lowest = 0x800;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        n = 4;
        value = c & 0x07;
        lowest = 0x10000;
    }
    else
        return 0;
    // Tested before the continuation bytes are read, so a sequence cut off at the end is never
    // read past.
    if (left < n)
        return 0;
    for (size_t i = 1; i < n; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // The lower limit rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes
    // must reach.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return n;
}
} // namespace

std::string qelValidUtf8(const char* bytes, size_t count)
{
    std::string out;
    if (bytes == nullptr)
        return out;
    out.reserve(count);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < count)
    {
        const size_t n = validSequence(p + i, count - i);
        if (n == 0)
        {
            // One mark stands for the whole broken sequence: E2 82 41 gives one U+FFFD, 82 is
            // skipped and the 41 stays as "A".
            out += replacement;
            ++i;
            // The continuation bytes of a broken sequence go with it.
            while (i < count && (p[i] & 0xC0) == 0x80)
                ++i;
            continue;
        }
        out.append(bytes + i, n);
        i += n;
    }
    return out;
}

juce::String qelSanitisedText(const juce::String& text)
{
    const char* raw = text.toRawUTF8();
    const size_t count = std::strlen(raw);
    const auto* p = reinterpret_cast<const unsigned char*>(raw);
    for (size_t i = 0; i < count;)
    {
        const size_t n = validSequence(p + i, count - i);
        if (n == 0)
        {
            const std::string valid = qelValidUtf8(raw, count);
            return juce::String::fromUTF8(valid.data(), int(valid.size()));
        }
        i += n;
    }
    return text;
}

juce::String qelSingleLineText(const juce::String& text)
{
    const char* raw = text.toRawUTF8();
    std::string bytes = qelValidUtf8(raw, std::strlen(raw));
    // On valid UTF-8 every control character is found by its bytes: C0 and
    // DEL are one byte, C1 is C2 80..9F, the line and paragraph separators
    // are E2 80 A8 and A9.
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F)
            out += ' ';
        else if (c == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F)
        {
            // The second byte of a valid C2 sequence is at least 80, so the upper limit alone
            // picks out C1. Both bytes become one space, whereas CR LF becomes two.
            out += ' ';
            ++i;
        }
        else if (c == 0xE2 && i + 2 < bytes.size() && bytes[i + 1] == '\x80'
                 && (bytes[i + 2] == '\xA8' || bytes[i + 2] == '\xA9'))
        {
            out += ' ';
            i += 2;
        }
        else
            out += char(c);
    }
    return juce::String::fromUTF8(out.data(), int(out.size())).trim();
}

void QelCodePointMap::build(const juce::String& text)
{
    offsets.clear();
    offsets.push_back(0);
    int utf16 = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        // An "a", a character above U+FFFF and a "b" give the offsets 0, 1, 3, 4.
        utf16 += c >= 0x10000 ? 2 : 1;
        offsets.push_back(utf16);
    }
}

int QelCodePointMap::toUtf16(int codePoint) const
{
    // The table holds at least the leading 0, so the clamped index exists even for empty text.
    return offsets[size_t(std::clamp(codePoint, 0, codePoints()))];
}

int QelCodePointMap::fromUtf16(int utf16) const
{
    // Steps back from the first larger offset. With 0, 1, 3, 4, offset 2 lies inside the pair and
    // gives index 1; a negative offset gives 0 and one past the end gives the last index.
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), utf16);
    return std::max(0, int(it - offsets.begin()) - 1);
}
