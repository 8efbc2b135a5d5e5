#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Text that came from outside the process (another client's clipboard, an
// input method) can hold bytes that are not UTF-8, and JUCE's per-character
// stepping runs past the end of a cut sequence. These helpers look at the
// raw bytes only and hand back text that is safe to index.

// The bytes with every invalid sequence (a stray continuation byte, a cut or
// overlong sequence, a surrogate, a value above U+10FFFF) replaced by U+FFFD.
std::string qelValidUtf8(const char* bytes, size_t count);

// The text, checked on its raw bytes; the same object when it was valid.
juce::String qelSanitisedText(const juce::String& text);

// What a single-line field takes from the clipboard: valid UTF-8, every line
// break and other control character a space, leading and trailing white
// space removed.
juce::String qelSingleLineText(const juce::String& text);

// The UTF-16 offset of every code-point index of a valid text, the end
// included (size: code points + 1): a paragraph counts UTF-16 units, the
// field counts code points, and they meet only through this table.
class QelCodePointMap
{
public:
    void build(const juce::String& text);

    int codePoints() const { return int(offsets.size()) - 1; }
    // A code-point index (clamped) as a UTF-16 offset.
    int toUtf16(int codePoint) const;
    // A UTF-16 offset as the code-point index at or before it: an offset
    // inside a surrogate pair lands before the pair.
    int fromUtf16(int utf16) const;

private:
    std::vector<int> offsets{0};
};
