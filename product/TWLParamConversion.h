#pragma once

#include <cstdint>

// Every mapping is read from the parameter's paramSpecs row: its range, and
// for a curved one the value at 0.5.

// Normalised (0..1, as the host and the controls exchange it) to real value in
// the parameter's units, on its fine grid and limited to its range. An index
// outside 0..22 gives 0. Pure: any thread, no allocation, no exception.
float convertFrom0to1(uint32_t index, float normalised) noexcept;

// The formula of convertFrom0to1 alone: neither snapped to a grid nor limited
// (a normalised value outside 0..1 gives a real value outside the range). For
// callers that snap at their own granularity, or draw the plain mapping. An
// index outside 0..22 gives 0.
float formulaFrom0to1(uint32_t index, float normalised) noexcept;

// The algebraic inverse of the formula of convertFrom0to1, not limited: a real
// value outside the range gives a normalised value outside 0..1. An index
// outside 0..22 gives 0.
float convertTo0to1(uint32_t index, float real) noexcept;
