#pragma once

// Typed entry of the parameter controls: which characters a
// mode takes, and the value a committed text stands for. Pure; JUCE-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace QelTypedEntry
{
// Entry modes (QelControl::EntryMode).
enum Mode : int32_t
{
    none = 0,
    number = 1,
    singleKeystroke = 2,
    numberOrNote = 3,
    ratio = 4,
};

// Whether the mode holds typed text until it is committed (number,
// numberOrNote and ratio); a single keystroke commits on its own.
bool holdsText(int32_t mode);

// The longest typed text. libstdc++'s std::regex recurses once per
// character, so an unbounded text could exhaust the stack; no value needs
// more than a few characters.
constexpr size_t maxTextLength = 64;

// Whether the candidate text (typed text plus the new character) matches the
// mode's pattern; false past maxTextLength and in modes 0 and 2.
bool accepts(int32_t mode, bool acceptsNoteValues, const std::string& candidate);

// What the parse needs of the control.
struct Context
{
    int32_t mode = number;
    int32_t valueKind = 0;
    bool acceptsNoteValues = false;
    std::optional<double> hostTempo;            // BPM; none or 0 when the host gives none
    const std::vector<std::regex>* patterns = nullptr; // entryPatterns
    const std::vector<float>* valueList = nullptr;     // entryValues (ascending)
    float minValue = 0, maxValue = 0;
};

// The value (real units, not yet limited to the range) of a committed text in
// modes 1, 3 and 4; none when the text fails: no digit, a note number above
// 143, a non-positive duration for a hertz parameter, or a result that is
// not a finite number (a ratio over zero, a number past the float range).
std::optional<double> parse(const std::string& text, const Context& context);

// The frequency of a note name ("A4", "C#0", "Bb", "A-1"); none when the text
// does not start with a note letter or names a note above 143.
std::optional<double> noteNameFrequency(const std::string& text);

// The index a number selects in an ascending list: below the first entry the
// minimum, above the last the maximum, else the nearer neighbour's index (the
// lower on a tie, an exact entry itself).
double valueListIndex(const std::vector<float>& list, double x, float minValue, float maxValue);

// Single-keystroke entry: whether the control waits for a second digit. With
// an excluded-integer list of size N: when the largest allowed value below N
// is 9 or more; without one, for parameters 2, 3, 5, 7-11, 13-17, 19, 21, 22.
bool waitsForSecondDigit(uint32_t index, const std::vector<bool>& excludedIntegers);

// The index a single-keystroke text selects before the allowed-value search
// (digits count from 1; 0 and 1 select the first item); none for a text that
// is not a finite number.
std::optional<float> singleKeystrokeIndex(const std::string& text);

// The numeric value of a text: its leading number (readLeadingNumber).
double numericValue(const std::string& text);
} // namespace QelTypedEntry
