#pragma once

#include "DrawingFonts.h"
#include "DrawingJson.h"

#include "SkCanvas.h"

#include <string>
#include <vector>

// Pictures of the generated resources, for looking at them and for the
// reference images: the panel drawn from the drawing alone, and a sheet of
// each font's glyphs.

constexpr int panelPreviewWidth = 822;
constexpr int panelPreviewHeight = 404;

// Draws an element list (flat fills and strokes, the scheme's variant).
void drawElements(SkCanvas* canvas, const Json& list, bool dark);

// The editor's static picture with the advanced pane open: backgrounds, group
// labels, each control's background and label, the value text of each choice
// control at its default value, and the HUD's label on the sidebar colour.
void drawPanelPreview(SkCanvas* canvas, const Json& drawing, bool dark, const std::string& language);

struct GlyphSheet
{
    std::string name; // file stem of the reference image
    int width, height;
};
// One sheet per font file.
std::vector<GlyphSheet> glyphSheets();
// Throws std::out_of_range for a name glyphSheets() does not list.
void drawGlyphSheet(SkCanvas* canvas, const std::string& name, const DrawingFonts& fonts);
