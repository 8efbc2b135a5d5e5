#pragma once

// A product row made one half of a range control (the product pairs no
// parameters): a 160-pixel horizontal track whose middle line is at y 25, in
// a 188 x 60 control, and the index of the other half.

#include "product/TWLParamDescriptors.h"

inline ParamDescriptor rangeRow(unsigned index, int32_t keepAbove, int32_t keepBelow)
{
    ParamDescriptor row = paramDescriptors.at(index);
    row.horizontal = true;
    row.bounds = {0, 0, 188, 60};
    row.activeArea = {14, 20, 160, 10};
    row.hoverMarkerRect = {0, 0, 188, 60};
    row.scaleMarks.clear();
    row.keepAboveIndex = keepAbove;
    row.keepBelowIndex = keepBelow;
    return row;
}
