#pragma once

#include "framework/ui/graphics/SkTypeface.h"

#include <cstddef>

// The process-wide typeface cache of the font ids (QelFontId). Each id's
// typeface is made on its first request, on whichever thread asks, exactly
// once, and kept for the life of the process. Null when it could not be made
// (an installed font file missing): text in that id then falls back.
sk_sp<SkTypeface> getTypeface(int fontId);

// The installed variable text font at one design position ('wght', 'wdth',
// 'slnt' in that order); null when the file cannot be loaded.
sk_sp<SkTypeface> makeVariableInstance(float weight, float width, float slant);

// A typeface over a copy of the bytes (face 0).
sk_sp<SkTypeface> makeTypefaceFromData(const void* data, size_t size);
