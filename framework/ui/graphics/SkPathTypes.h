#pragma once

#include <cstdint>

// The path enums on their own, for geometry code that walks a path's verbs
// without needing the path class.
enum class SkPathFillType { kWinding, kEvenOdd };

enum class SkPathVerb : uint8_t { kMove, kLine, kQuad, kConic, kCubic, kClose };

enum class SkPathDirection { kCW, kCCW };
