#pragma once

// A parameter value's place on its grid, whether it is allowed, and its text.
// Pure readers of the product tables: any thread; only snapToGrid is for the
// audio thread (the text functions allocate).

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The value on the index's grid (halves away from zero), clamped to its range;
// not a number gives the minimum. The index must be 0..22.
float snapToGrid(uint32_t index, float real) noexcept;

// False for a value whose rounded integer is flagged in excludedIntegers or
// that is one of excludedValues (+0 and -0 alike), else whether it lies in
// the index's range (not a number: false). Above 22 only 0 is allowed.
bool isValueAllowedFor(uint32_t index, const std::vector<bool>& excludedIntegers,
                       const std::set<float>& excludedValues, float real);

// The value text without unit, and whether it is a fixed label. Value names
// take the value truncated to an integer; a number past the list throws
// std::out_of_range, as does an index above 22. Formatted numbers always use
// a decimal point, whatever the process locale.
std::pair<std::string, bool> formatValueText(uint32_t index, float value);

// The unit to show after the value; empty for a labelled value or a row
// without unit. An index above 22 throws std::out_of_range.
std::string getUnitText(uint32_t index, float value);

// Value text, a space, unit text (the space also without a unit); a zero of
// either sign reads as +0.
std::string getValueTextWithUnit(uint32_t index, float value);

// The value whose own text the text is: a value name as shown (followed by a
// space and the unit where the row has one), a name that does not look like a
// number without its unit, or a fixed label; compared without surrounding
// spaces and without regard to ASCII case. None for any other text.
std::optional<float> readValueName(uint32_t index, const std::string& text);
// The decimal number at the start of a text (leading spaces, sign, digits,
// point, exponent; the rest ignored), 0 when there is none.
float readLeadingNumber(const std::string& text);
