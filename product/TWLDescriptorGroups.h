#pragma once

#include "product/TWLParamDescriptor.h"

#include <cstdint>

// Builders of the descriptor's field groups, each from its own constant table.
// They read only constant data, never another table that needs initialising,
// so any source file's static initialiser may call them at any time.
void fillDescriptorHead(ParamDescriptor& d, int32_t index);
void fillPresentationFields(ParamDescriptor& d, int32_t index);
void fillControlAttributes(ParamDescriptor& d, int32_t index);
void fillValueTexts(ParamDescriptor& d, int32_t index);
void fillDependencyRules(ParamDescriptor& d, int32_t index);
void fillSteppingFields(ParamDescriptor& d, int32_t index);
