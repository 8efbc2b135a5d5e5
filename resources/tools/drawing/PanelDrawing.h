#pragma once

#include "DrawingFonts.h"
#include "DrawingJson.h"

// Lays out the panel's drawing from the source description (panel.json) and
// the product's tables. Throws std::runtime_error, naming the part, when the
// description puts something outside its panel area, names an unknown colour,
// parameter or font, or gives a text that does not fit its place or has a
// character its font lacks.
Json buildDrawing(const Json& source, const DrawingFonts& fonts);

// The translations file: the same places with each language's texts
// (translations.json: language code -> texts).
Json buildTranslations(const Json& source, const Json& translations, const DrawingFonts& fonts);

// The region an element list of the drawing must stay inside, in the list's
// own coordinates: "bg" and "clump-labels" the panel left of the advanced pane,
// "bg-adv" and "clump-labels-adv" the advanced pane; a parameter's lists the
// panel area holding its control, relative to the control.
SkRect layoutRegion(const std::string& list);
SkRect parameterRegion(int index);

// The box a value text or HUD label is centred in by the control that draws it.
SkRect valueBox(int index);
SkRect hudBox();
