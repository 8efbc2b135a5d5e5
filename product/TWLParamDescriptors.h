#pragma once

#include "product/TWLParamDescriptor.h"
#include "product/TWLParamSpec.h"

#include <array>

using ParamDescriptorTable = std::array<ParamDescriptor, numParams>;

// Builds the 23 records in index order, each complete before the next begins.
// Reads only constant data, so it is safe from any static initialiser.
ParamDescriptorTable makeParamDescriptors();

// Every source file that includes this header holds its own copy, built by
// its static initialiser while the plug-in loads; all copies are equal and
// nothing writes them afterwards, so any thread reads them without a lock.
// Readers that take an index from outside use at(), which throws
// std::out_of_range above 22.
static const ParamDescriptorTable paramDescriptors = makeParamDescriptors();
