#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The colour-id space: 0x03xxxxxx the toolkit's own ids, 0x01xxxxxx JUCE's
// ColourIds, small ids private slots of a component's override palette.
namespace QelColourId
{
enum : int
{
    dragHandle = 0x03000001,
    modalBackdrop = 0x03000002,
    whiteStrong = 0x03000003,
    whiteSoft = 0x03000004,
    text = 0x03000005,
    background = 0x03000006,
    highlight = 0x03000007,
    panel = 0x03000008,
    toolbar = 0x03000009,
    window = 0x0300000B,
};
}

// The default palette: without a scheme the colours both schemes share; with
// one the dark values for 1 and the light ones for any other value.
std::vector<std::pair<int, uint32_t>> qelDefaultColours(std::optional<int> scheme);
