#pragma once

// Rectangle of the product tables: pixels of the editor window at 100 %
// scale, origin at its top left, y downwards (a control's own areas are in the
// control's coordinates). Plain floats, so the tables need no UI library.
struct ProductRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const ProductRect& a, const ProductRect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const ProductRect& a, const ProductRect& b) { return !(a == b); }
};
