#pragma once

#include "../SkMatrix.h"
#include "../SkPath.h"

#include <cairo.h>

namespace twlgfx
{
// How the path will be used: a fill may take a flat curve as the line Cairo
// would flatten it to; a stroke or a clip keeps every curve as a curve.
enum class PathUse
{
    fill,
    other
};

// Appends the path to the context's current path in its user space. Quadratics
// become the equal cubics; conics are split into quadratics first. For a
// fill, a cubic that Cairo's flattening would replace by its chord anyway is
// appended as that chord: the same polygon, without the curve's cost.
void appendPath(cairo_t* cr, const SkPath& path, PathUse use = PathUse::other);

inline cairo_matrix_t toCairo(const SkMatrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(), m.getTranslateY());
    return c;
}
} // namespace twlgfx
