#pragma once

#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkPath.h"
#include "framework/ui/graphics/SkPathEffect.h"
#include "framework/ui/graphics/SkShader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

// One element of the panel drawing: a path with its fill, stroke, effects and
// shadow in one colour variant.
struct QeDrawingElement
{
    struct Bounds
    {
        float x = 0, y = 0, width = 0, height = 0;
    };
    struct Shadow
    {
        uint32_t colour = 0;
        int32_t radius = 0;
        int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    };
    struct Stroke
    {
        float width = 0;
        uint32_t colour = 0;
    };

    Bounds bounds;
    uint32_t fillColour = 0; // 0: no flat fill
    std::optional<Shadow> shadow;
    std::optional<Stroke> stroke;
    sk_sp<SkShader> shader;
    sk_sp<SkPathEffect> pathEffect;
    sk_sp<SkMaskFilter> maskFilter;
    SkPath path;
};

// Elements of the drawing parsed from one element list, drawn in order.
struct QeDrawingLayer
{
    std::vector<QeDrawingElement> elements;
    float opacity = 1;

    // Parses an element list (an array, or an object taken in key order; null
    // gives no elements) in the colour variant ("default" or "dark"), keeping
    // elements with "hideIfParametersVisible" only while all their parameters
    // are hidden. The list is outside input: a malformed element (wrong types,
    // short lists, non-finite numbers, no "default", points without verbs, a
    // blur, dash or shake past what draws in bounded time) is left out;
    // nothing throws.
    static QeDrawingLayer fromJSON(const nlohmann::json& list, const std::string& variant, const std::set<int>& hidden);

    void draw(SkCanvas* canvas) const;
    bool empty() const { return elements.empty(); }
};
