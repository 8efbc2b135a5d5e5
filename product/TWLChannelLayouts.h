#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

// Channel count of each product channel-layout index (-1 none, 0 mono,
// 1 stereo ... 24 for 9.1.6). The entry -1 -> -1 lets a search for the
// largest layout start from "none". Per source file copy, built at load.
static const std::map<int32_t, int32_t> layoutChannelCounts{
    {-1, -1}, {0, 1},  {1, 2},   {2, 3},   {3, 4},   {4, 4},   {5, 5},   {6, 6},   {7, 8},
    {8, 10},  {9, 6},  {10, 7},  {11, 7},  {12, 7},  {13, 9},  {14, 11}, {15, 13}, {16, 8},
    {17, 8},  {18, 10}, {19, 12}, {20, 14}, {21, 13}, {22, 15}, {23, 14}, {24, 16},
};

// The (input layout, output layout) pairs the product supports, in the order
// in which the processor considers them: mono to mono, mono to stereo,
// stereo to stereo.
constexpr std::array<std::pair<int32_t, int32_t>, 3> supportedLayoutPairs{{{0, 0}, {0, 1}, {1, 1}}};
