#pragma once

#include "product/TWLProduct.h"

// The copies of the product tables held by another source file, to show that
// every including file builds equal tables of its own.
struct ProductTableCopies
{
    const ParamDescriptorTable* descriptors;
    const std::array<ParamSpec, numParams>* specs;
    const std::map<int32_t, int32_t>* channelCounts;
    const std::map<int32_t, ButtonLayout>* buttons;
    const std::map<int32_t, SketchLayout>* sketches;
    const HUDSpec* hud;
    const std::vector<std::string>* displayNames;
    const std::string* uuid;
    const std::vector<int32_t>* displayOrder;
};

ProductTableCopies otherSourceFileTables();
