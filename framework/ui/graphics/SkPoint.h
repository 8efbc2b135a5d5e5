/*
 * Plain value types for a 2D point, also used as a vector, and for an integer size. The binary
 * operators work per component and return new values, while set(), offset() and += change the
 * point in place.
 */
#pragma once

#include "SkTypes.h"

struct SkPoint
{
    float fX = 0, fY = 0;

    static constexpr SkPoint Make(float x, float y) { return {x, y}; }
    float x() const { return fX; }
    float y() const { return fY; }
    void set(float x, float y) { fX = x; fY = y; }
    void offset(float dx, float dy) { fX += dx; fY += dy; }
    float length() const { return std::hypot(fX, fY); }
    bool isFinite() const { return std::isfinite(fX) && std::isfinite(fY); }

    SkPoint operator+(SkPoint o) const { return {fX + o.fX, fY + o.fY}; }
    SkPoint operator-(SkPoint o) const { return {fX - o.fX, fY - o.fY}; }
    SkPoint operator*(float s) const { return {fX * s, fY * s}; }
    SkPoint& operator+=(SkPoint o) { fX += o.fX; fY += o.fY; return *this; }
    /* Exact comparison: a point with a NaN coordinate is unequal even to itself. */
    bool operator==(SkPoint o) const { return fX == o.fX && fY == o.fY; }
    bool operator!=(SkPoint o) const { return !(*this == o); }
};
using SkVector = SkPoint;

struct SkISize
{
    int32_t fWidth = 0, fHeight = 0;
    static constexpr SkISize Make(int32_t w, int32_t h) { return {w, h}; }
    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    /* Negative sizes count as empty too. */
    bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
};
