#pragma once

// The step grid of the parameter controls: granularity from the
// modifier keys, step ratios, snapping, quantisation of normalised values,
// the fine walk between grid points and the next value up or down. Pure
// functions of the product tables; JUCE-free. The step ratios come only from
// paramGridStep and the snap from snapToParamGrid (product/TWLParamGrid.h):
// the same rules the processor stores values with.

#include "product/TWLParamGrid.h"

#include <cstdint>
#include <vector>

namespace QelControlGrid
{
// Granularity of an event's keyboard modifiers (mouse buttons removed).
// `command` is ModifierKeys::isCommandDown (Ctrl on Linux). granularityPref:
// 0 standard, 1 coarse.
int32_t granularityFor(bool command, bool shift, bool alt, int granularityPref);

// The mode's step at a real value. Index above 22: std::out_of_range.
StepRatio stepRatio(uint32_t index, int32_t mode, float value);
// The real value on the mode's grid, clamped to the range.
float snapToStep(uint32_t index, int32_t mode, float real);

// The nearest entry of an ascending list: below the first gives the first,
// above the last the last; a tie between two neighbours goes to the lower.
// An empty list gives x.
float nearestCoarseValue(const std::vector<float>& list, float x);

// A normalised value snapped at the mode's granularity: the unsnapped formula
// value (formulaFrom0to1), the mode's grid, in coarse mode the nearest
// entry of `coarseValues` when it is not empty, -0 as 0, back through the
// inverse formula. Index above 22: std::out_of_range "array::at".
float quantizeValue(uint32_t index, int32_t mode, float normalised, const std::vector<float>& coarseValues);

struct Step
{
    StepRatio ratio;
    float value;
};
// The fine walk from a real value to the next fine grid point up or down.
Step nextStep(uint32_t index, bool up, float real);

// The next value above (up) or below a real value at the mode's granularity.
float nextValue(uint32_t index, int32_t mode, bool up, float real, bool wrapAround,
                const std::vector<float>& coarseValues);

// Whether a step is taken (acceptsStep): in coarse mode the note
// values of Note (index 2) and Rate Multiplier (6) up to their maxima, on a
// control with valueKind 10 and controlKind 8, move only within a family of
// three.
bool acceptsStep(uint32_t index, int32_t valueKind, int32_t controlKind, int32_t mode, float from, float to);
} // namespace QelControlGrid
