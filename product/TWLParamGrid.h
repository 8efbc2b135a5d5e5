#pragma once

#include "product/TWLParamSpec.h"

#include <cstdint>

// Granularities, numbered as the controls' granularity mode. Any other number
// counts as standard.
constexpr int32_t granularityFine = 0;
constexpr int32_t granularityStandard = 1;
constexpr int32_t granularityCoarse = 2;

// A step as an integer rational. 64-bit so that the decade scaling of huge
// values cannot overflow.
struct StepRatio
{
    int64_t numerator;
    int64_t denominator;
};

// The step of a parameter at a granularity for a value in real units.
// Pure and allocation-free: called for every parameter in every audio block.
StepRatio paramGridStep(const ParamSpec& spec, int32_t granularity, float value) noexcept;

// Puts a real value on the parameter's grid at a granularity (single
// precision, halves away from zero) and clamps it to the range. Not a number
// gives the minimum; a value beyond the range gives the nearer bound.
float snapToParamGrid(const ParamSpec& spec, int32_t granularity, float value) noexcept;

// The same for a parameter index; an index above 22 throws std::out_of_range.
float snapToParamGrid(uint32_t index, int32_t granularity, float value);
