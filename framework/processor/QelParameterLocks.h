#pragma once

// The text form of the parameter lock flags (which parameters keep their value
// when a preset is applied): a compact JSON object with the keys "0" to "22"
// in byte order and boolean values.

#include "product/TWLParamSpec.h"

#include <array>
#include <string>

using QelParameterLocks = std::array<bool, numParams>;

std::string parameterLocksToJson(const QelParameterLocks& locks);

// Empty text or text that is not JSON: no locks. Flags are read from "0"
// upwards and the reading stops at the first key that is missing or not a
// boolean (or at once when the text is no object); flags before the stop
// are kept. Never throws.
QelParameterLocks parameterLocksFromJson(const std::string& text);
