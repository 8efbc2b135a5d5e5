#include "product/TWLParamConversion.h"

#include "product/TWLParamGrid.h"
#include "product/TWLParamSpec.h"

#include <array>

namespace
{
// A row's mapping from normalised to real, derived from its range. Linear:
// a x span + min. Curved: the hyperbola (p a + q) / (a + r) through
// (0, min), (0.5, centre) and (1, max), its pole beyond the range (Tempo:
// p = -240, q = -60, r = -2, so 0.5 gives exactly 120).
struct Mapping
{
    bool curved;
    float min, span;
    float p, q, r;
};

constexpr Mapping mappingOf(const ParamSpec& s)
{
    if (s.centreValue == 0.0f)
        return {false, s.minValue, s.maxValue - s.minValue, 0.0f, 0.0f, 0.0f};
    const float r = (s.centreValue - s.maxValue) / (s.maxValue + s.minValue - 2.0f * s.centreValue);
    const float q = s.minValue * r;
    return {true, 0.0f, 0.0f, s.maxValue * (1.0f + r) - q, q, r};
}

constexpr std::array<Mapping, numParams> mappings = [] {
    std::array<Mapping, numParams> m{};
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = mappingOf(paramSpecs[i]);
    return m;
}();

constexpr float curveAt(const Mapping& m, float a) { return (m.p * a + m.q) / (a + m.r); }

constexpr bool curvesMeetTheirRows()
{
    for (size_t i = 0; i < mappings.size(); ++i)
    {
        const ParamSpec& s = paramSpecs[i];
        const Mapping& m = mappings[i];
        if (m.curved && (curveAt(m, 0.0f) != s.minValue || curveAt(m, 0.5f) != s.centreValue ||
                         curveAt(m, 1.0f) != s.maxValue || (-m.r >= 0.0f && -m.r <= 1.0f)))
            return false;
    }
    return true;
}
static_assert(curvesMeetTheirRows(), "a curved mapping misses its row's ends or centre, or has its pole inside");
} // namespace

// Single precision throughout; the linear form multiplies first, then adds.
float formulaFrom0to1(uint32_t index, float a) noexcept
{
    if (index >= uint32_t(numParams))
        return 0.0f;
    const Mapping& m = mappings[index];
    if (m.curved)
        return curveAt(m, a);
    // A zero minimum is not added: -0 + 0 would turn -0 into +0.
    const float scaled = a * m.span;
    return m.min == 0.0f ? scaled : scaled + m.min;
}

float convertFrom0to1(uint32_t index, float normalised) noexcept
{
    if (index >= uint32_t(numParams))
        return 0.0f;
    return snapToParamGrid(paramSpecs[index], granularityFine, formulaFrom0to1(index, normalised));
}

float convertTo0to1(uint32_t index, float x) noexcept
{
    if (index >= uint32_t(numParams))
        return 0.0f;
    const Mapping& m = mappings[index];
    if (m.curved)
        return (m.r * x - m.q) / (m.p - x);
    return (x - m.min) / m.span;
}
