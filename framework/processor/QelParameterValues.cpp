#include "framework/processor/QelParameterValues.h"

#include "product/TWLParamDescriptors.h"
#include "product/TWLParamGrid.h"
#include "product/TWLParamSpec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <regex>
#include <stdexcept>
#include <string_view>

namespace
{
// The grid of these functions is the first step rational of the row, which
// the grid functions call the fine granularity.
constexpr int32_t valueGrid = granularityFine;

const ParamDescriptor& descriptorAt(uint32_t index)
{
    return paramDescriptors.at(index); // throws "array::at" above 22
}

const char* matchingLabel(const ParamDescriptor& d, float value)
{
    for (const auto& label : d.valueLabels)
        if (std::fabs(value - label.value) < 0.01f)
            return label.label != nullptr && label.label[0] != '\0' ? label.label : nullptr;
    return nullptr;
}

// printf in the "C" locale for this thread only: a host may have set a
// comma-decimal locale for the whole process.
std::string formatNumber(const std::string& format, double value)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    char text[64];
    const int length = std::snprintf(text, sizeof text, format.c_str(), value);
    uselocale(previous);
    if (length < 0)
        return {};
    if (size_t(length) < sizeof text)
        return std::string(text, size_t(length));
    std::string longer(size_t(length) + 1, '\0');
    uselocale(cLocale);
    std::snprintf(longer.data(), longer.size(), format.c_str(), value);
    uselocale(previous);
    longer.resize(size_t(length));
    return longer;
}
} // namespace

float snapToGrid(uint32_t index, float real) noexcept
{
    return snapToParamGrid(paramSpecs[index], valueGrid, real);
}

bool isValueAllowedFor(uint32_t index, const std::vector<bool>& excludedIntegers,
                       const std::set<float>& excludedValues, float real)
{
    if (isExcludedInteger(excludedIntegers, real))
        return false;
    if (excludedValues.count(real) != 0) // std::less<float> treats -0 and +0 as one key
        return false;
    if (index >= uint32_t(numParams))
        return real == 0.0f;
    return paramMinValues[index] <= real && real <= paramMaxValues[index];
}

std::pair<std::string, bool> formatValueText(uint32_t index, float value)
{
    const ParamDescriptor& d = descriptorAt(index);
    if (!d.valueNames.empty())
    {
        // Truncated toward zero; negative and not-a-number values name no entry.
        const double truncated = std::trunc(double(value));
        if (!(truncated >= 0.0 && truncated < double(d.valueNames.size())))
            throw std::out_of_range("value text index out of range");
        return {d.valueNames[size_t(truncated)], false};
    }
    if (const char* label = matchingLabel(d, value))
        return {label, true};

    std::string format = d.format != nullptr ? d.format : "";
    if (value <= 0.0f && !format.empty() && format[0] == '+')
        format.erase(0, 1);

    const StepRatio step = paramGridStep(paramSpecs[index], valueGrid, value);
    const double logStep = std::log10(double(step.numerator) / double(step.denominator));
    const int decimals = logStep < 0.0 ? int(std::ceil(-logStep)) : 0;
    if (value != 0.0f && d.fineBelowTen && std::fabs(value) < 10.0f)
    {
        static const std::regex precision(R"(\.(\d+)f)");
        format = std::regex_replace(format, precision, "." + std::to_string(decimals) + "f");
    }
    return {formatNumber(format, double(value)), false};
}

std::string getUnitText(uint32_t index, float value)
{
    const ParamDescriptor& d = descriptorAt(index);
    if (matchingLabel(d, value) != nullptr)
        return {};
    return d.unit != nullptr ? d.unit : "";
}

std::string getValueTextWithUnit(uint32_t index, float value)
{
    if (value == 0.0f)
        value = 0.0f;
    return formatValueText(index, value).first + " " + getUnitText(index, value);
}

std::optional<float> readValueName(uint32_t index, const std::string& text)
{
    const ParamDescriptor& d = descriptorAt(index);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t first = 0, last = text.size();
    while (first < last && isSpace(text[first]))
        ++first;
    while (last > first && isSpace(text[last - 1]))
        --last;
    const std::string_view trimmed(text.data() + first, last - first);
    // ASCII only: the bytes of a UTF-8 sequence compare as they are.
    const auto equal = [trimmed](std::string_view other) {
        return trimmed.size() == other.size() &&
               std::equal(trimmed.begin(), trimmed.end(), other.begin(), [](char a, char b) {
                   const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
                   return lower(a) == lower(b);
               });
    };
    // A name is shown with the unit after it ("2 x"). Without the unit a name
    // that looks like a number ("2") keeps reading as that number.
    const std::string unit = d.unit != nullptr && d.unit[0] != '\0' ? std::string(" ") + d.unit : std::string();
    const auto looksLikeNumber = [](const char* name) {
        return (name[0] >= '0' && name[0] <= '9') || name[0] == '.' || name[0] == '+' || name[0] == '-';
    };
    for (size_t i = 0; i < d.valueNames.size(); ++i)
    {
        const char* name = d.valueNames[i];
        const bool shown = unit.empty() ? equal(name) : equal(std::string(name) + unit);
        if (shown || (!unit.empty() && !looksLikeNumber(name) && equal(name)))
            return float(i);
    }
    for (const auto& label : d.valueLabels)
        if (label.label != nullptr && label.label[0] != '\0' && equal(label.label))
            return label.value;
    return std::nullopt;
}

float readLeadingNumber(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }
    // Only digits or a point may start the number: from_chars would also take
    // "inf" and "nan".
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return 0.0f;
    float value = 0.0f;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0f;
    // Out of range: from_chars leaves the value untouched; take the infinity.
    if (result.ec == std::errc::result_out_of_range)
        value = HUGE_VALF;
    return negative ? -value : value;
}
