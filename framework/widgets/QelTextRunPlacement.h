#pragma once

#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/text/TextRun.h"

// Placement of a line of shaped runs in a box, shared by the painters that
// draw labels and value texts. The runs' joint bounds (baseline up to the
// cap height) are centred vertically; horizontally the list's alignment
// decides: 1 the left edge, 2 the right edge, anything else (the 0 of new
// lists) centred. The scale applies about the list's own origin before the
// placement, so a scaled list stays centred.

// Draws the list scaled by `scale` in the box; nothing while the list is not
// ready. The list's opacity, when not 1, applies through a layer.
void drawTextRunList(TextRunList& list, SkCanvas* canvas, float x, float y, float w, float h, float scale);

// Where the list lands in the box at scale 1, as (x, y, w, h); the ready flag
// is not looked at.
SkRect textRunListBounds(const TextRunList& list, float x, float y, float w, float h);
