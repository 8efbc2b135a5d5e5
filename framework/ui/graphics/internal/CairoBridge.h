#pragma once

#include "../SkMatrix.h"
#include "../SkPath.h"

#include <cairo.h>

namespace twlgfx
{
// Appends the path to the context's current path in its user space. Quadratics
// become the equal cubics; conics are split into quadratics first.
void appendPath(cairo_t* cr, const SkPath& path);

inline cairo_matrix_t toCairo(const SkMatrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(), m.getTranslateY());
    return c;
}
} // namespace twlgfx
