#pragma once

#include <array>
#include <cstdint>

// Opaque ARGB of a control from its parameter's colour (red, green, blue in
// 0..1): each channel 0 at or below 0, 255 at or above 1, else rounded.
uint32_t qelControlColourFromChannels(const std::array<float, 3>& rgb);

// The colour of the control of parameter `index` in colour scheme `scheme`
// (1 dark, anything else light). Throws std::out_of_range "array::at" for an
// index outside the parameter table.
uint32_t qelControlColour(int index, int scheme);
