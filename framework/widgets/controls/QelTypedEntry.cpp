/*
 * Checks text typed into a control and turns it into a number for the parameter. accepts tests a
 * candidate text against the pattern of the entry mode, and parse converts a text by trying the
 * caller's patterns, then note names, then fractions, the K suffix and plain numbers. A value
 * list, when given, finally maps the number to a list index. The functions keep no state apart
 * from constant tables and regular expressions built once; an empty optional means that the text
 * has no usable value.
 */
#include "framework/widgets/controls/QelTypedEntry.h"

#include "framework/processor/QelParameterValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace QelTypedEntry
{
namespace
{
// Nearly every part is optional so that unfinished input such as "-" or "1/" still matches while
// it is being typed; parse rejects what never gains a digit.
const std::regex& patternFor(int32_t mode, bool acceptsNoteValues)
{
    static const std::regex numberWithNoteValues(R"(^\-?\d*[\.\/]?\d*[KkTtDd]?$)");
    static const std::regex plainNumber(R"(^\-?\d*\.?\d*[Kk]?$)");
    static const std::regex numberOrNotePattern(R"(^\-?\d*\.?\d*[Kk]?$|^[A-Ga-g][#b]?\-?\d*$)");
    static const std::regex ratioPattern(R"(^\d*\/?\d*$)");
    switch (mode)
    {
        case numberOrNote: return numberOrNotePattern;
        case ratio: return ratioPattern;
        default: return acceptsNoteValues ? numberWithNoteValues : plainNumber;
    }
}

bool hasDigit(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<double> finite(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

double numericValue(const std::string& text)
{
    return double(readLeadingNumber(text));
}

bool holdsText(int32_t mode)
{
    return mode == number || mode == numberOrNote || mode == ratio;
}

bool accepts(int32_t mode, bool acceptsNoteValues, const std::string& candidate)
{
    if (mode != number && mode != numberOrNote && mode != ratio)
        return false;
    // Checked before the match, so the regular expression only ever runs on short text.
    if (candidate.size() > maxTextLength)
        return false;
    return std::regex_match(candidate, patternFor(mode, acceptsNoteValues));
}

std::optional<double> noteNameFrequency(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    static const int semitones[7] = {69, 71, 60, 62, 64, 65, 67}; // A B C D E F G
    const char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int semitone = semitones[letter - 'A'];
    size_t k = 1;
    if (text.size() > 1 && text[1] == '#')
    {
        semitone += 1;
        k = 2;
    }
    else if (text.find('b') == 1)
    {
        // Only when the text's first "b" stands right after the letter: "bb"
        // is B, not B flat.
        semitone -= 1;
        k = 2;
    }
    // Without a valid octave the note stays in octave 4, so "A" gives 440 Hz, and so does "A11".
    int note = semitone;
    bool negative = false;
    if (k < text.size() && text[k] == '-')
    {
        negative = true;
        ++k;
    }
    const std::string digits = text.substr(std::min(k, text.size()));
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        // More than two digits is far outside -1..10 (and cannot overflow).
        const int octave = digits.size() > 2 ? 100 : std::stoi(digits);
        const int n = negative ? -octave : octave;
        // The table holds octave 4, hence the 48: "C#3" is 61 + 36 - 48 = 49, about 138.6 Hz.
        if (n >= -1 && n <= 10)
            note = semitone + 12 * n - 48;
    }
    // 143 is B10; "B#10" would be 144 and gives none.
    if (note > 143)
        return std::nullopt;
    // The constant is the twelfth root of two, one semitone; note 69 is 440 Hz.
    return 440.0 * std::pow(1.0594630943592953, double(note - 69));
}

// Finds the index of the nearest entry; the list must be ascending for the binary search. In {1,
// 2, 4, 8}, 5 is 3 below 8 and 1 above 4 and gives index 2, while 3 is a tie and takes the lower
// index 1. Numbers outside the list return minValue or maxValue directly.
double valueListIndex(const std::vector<float>& list, double x, float minValue, float maxValue)
{
    if (list.empty())
        return x;
    if (x < double(list.front()))
        return minValue;
    if (x > double(list.back()))
        return maxValue;
    const auto upper = std::lower_bound(list.begin(), list.end(), float(x));
    const size_t hi = size_t(upper - list.begin());
    if (upper == list.end())
        return double(list.size() - 1);
    if (double(*upper) == x || hi == 0)
        return double(hi);
    const double dHi = double(*upper) - x;
    const double dLo = x - double(*(upper - 1));
    return dHi < dLo ? double(hi) : double(hi - 1);
}

std::optional<double> parse(const std::string& text, const Context& context)
{
    if (text.empty())
        return std::nullopt;
    // A match returns its position at once and skips the value list below.
    if (context.patterns != nullptr)
        for (size_t i = 0; i < context.patterns->size(); ++i)
            if (std::regex_match(text, (*context.patterns)[i]))
                return double(i);

    std::optional<double> value;
    // Note names only where the mode takes them: in mode 1 a lone letter is a
    // suffix (K, T, D), never a note.
    if (context.mode == numberOrNote && std::string("ABCDEFGabcdefg").find(text[0]) != std::string::npos)
    {
        value = noteNameFrequency(text);
        if (!value)
            return std::nullopt;
    }
    else
    {
        if (!hasDigit(text))
            return std::nullopt;
        const size_t slash = text.find('/');
        const size_t kilo = text.find_first_of("Kk");
        if (slash != std::string::npos)
        {
            const std::string first = text.substr(0, slash);
            const std::string second = text.substr(slash + 1);
            const double a = numericValue(first);
            const double b = numericValue(second);
            const bool tempo = context.hostTempo.has_value() && *context.hostTempo != 0.0;
            if (context.acceptsNoteValues && tempo)
            {
                double r = a / b;
                const char last = second.empty() ? '\0' : second.back();
                if (last == 'T' || last == 't')
                    r *= 2.0 / 3.0;
                else if (last == 'D' || last == 'd')
                    r *= 1.5;
                // A note value over zero is no duration at all.
                if (!std::isfinite(r))
                    return std::nullopt;
                // A whole note lasts four beats, 240 / tempo seconds. At tempo 120, "1/4" is 0.5
                // s, which kind 8 turns into 500 and kind 5 into 2; "1/8T" is 0.125 x 2/3 x 2 =
                // 0.167 s.
                const double seconds = r * 240.0 / *context.hostTempo;
                if (context.valueKind == 8)
                    value = seconds * 1000.0;
                else if (context.valueKind == 5)
                {
                    if (!(seconds > 0.0))
                        return std::nullopt;
                    value = 1.0 / seconds;
                }
                else
                    value = seconds;
            }
            else
                value = a / b;
        }
        else if (kilo != std::string::npos)
            value = numericValue(text.substr(0, kilo)) * 1000.0;
        else
            value = numericValue(text);
    }
    // This also catches a plain fraction over zero, such as "1/0".
    value = finite(*value);
    if (!value)
        return std::nullopt;
    if (context.valueList != nullptr && !context.valueList->empty())
        value = valueListIndex(*context.valueList, *value, context.minValue, context.maxValue);
    return value;
}

bool waitsForSecondDigit(uint32_t index, const std::vector<bool>& excludedIntegers)
{
    if (!excludedIntegers.empty())
    {
        // Searches down for the highest integer not excluded, where position v stands for v + 1.
        // If that is 10 or more, a first digit may not be the whole entry; with 9 as the highest
        // the answer is false.
        for (size_t v = excludedIntegers.size(); v-- > 0;)
            if (!excludedIntegers[v])
                return v + 1 >= 10;
        return false;
    }
    switch (index)
    {
        case 2: case 3: case 5: case 7: case 8: case 9: case 10: case 11: case 13: case 14:
        case 15: case 16: case 17: case 19: case 21: case 22:
            return true;
        default:
            return false;
    }
}

std::optional<float> singleKeystrokeIndex(const std::string& text)
{
    const double n = numericValue(text);
    if (!std::isfinite(n))
        return std::nullopt;
    // Typed numbers count from 1 and indices from 0: "3" gives 2, and "0" is held at 0.
    return n - 1.0 > 0.0 ? float(n - 1.0) : 0.0f;
}
} // namespace QelTypedEntry
