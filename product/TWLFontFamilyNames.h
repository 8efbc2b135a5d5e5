#pragma once

#include "framework/ui/QelFontId.h"

#include <array>
#include <string>

// Family name under which the typeface of each font id is registered for
// paragraph layout, indexed by QelFontId. One table for the whole plug-in
// (plain strings here: the graphics library is not part of this layer).
extern const std::array<std::string, QelFontIdCount> fontFamilyNames;
