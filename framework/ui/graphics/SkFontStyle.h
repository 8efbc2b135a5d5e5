/*
 * Holds small value types that describe a font request. A style is three plain values, weight,
 * width and slant, given at construction and compared as a whole. SkFontArguments carries a
 * collection index and a list of axis positions, filled in through setters that return the object
 * so that calls can be chained.
 */
#pragma once

#include "SkTypes.h"

#include <vector>

class SkFontStyle
{
public:
    enum Weight { kThin_Weight = 100, kLight_Weight = 300, kNormal_Weight = 400, kMedium_Weight = 500, kBold_Weight = 700, kBlack_Weight = 900 };
    enum Width { kCondensed_Width = 3, kNormal_Width = 5, kExpanded_Width = 7 };
    enum Slant { kUpright_Slant, kItalic_Slant, kOblique_Slant };

    constexpr SkFontStyle() = default;
    // Values are stored as given, with no clamping, so a weight between the named steps, such as
    // 450, is kept.
    constexpr SkFontStyle(int weight, int width, Slant slant) : w(weight), wd(width), s(slant) {}
    static constexpr SkFontStyle Normal() { return {}; }
    static constexpr SkFontStyle Bold() { return {kBold_Weight, kNormal_Width, kUpright_Slant}; }
    static constexpr SkFontStyle Italic() { return {kNormal_Weight, kNormal_Width, kItalic_Slant}; }
    static constexpr SkFontStyle BoldItalic() { return {kBold_Weight, kNormal_Width, kItalic_Slant}; }

    int weight() const { return w; }
    int width() const { return wd; }
    Slant slant() const { return s; }
    bool operator==(const SkFontStyle& o) const { return w == o.w && wd == o.wd && s == o.s; }

private:
    int w = kNormal_Weight;
    int wd = kNormal_Width;
    Slant s = kUpright_Slant;
};

// Arguments for a new instance of a font: collection index and variable-axis positions.
struct SkFontArguments
{
    struct VariationPosition
    {
        struct Coordinate
        {
            SkFourByteTag axis;
            float value;
        };
        // Points at the caller's array without copying it, so the array must outlive each use of
        // these arguments. The default, null with count 0, means no axes.
        const Coordinate* coordinates = nullptr;
        int coordinateCount = 0;
    };

    SkFontArguments& setCollectionIndex(int index) { collectionIndex = index; return *this; }
    SkFontArguments& setVariationDesignPosition(VariationPosition position) { variation = position; return *this; }
    int getCollectionIndex() const { return collectionIndex; }
    VariationPosition getVariationDesignPosition() const { return variation; }

private:
    int collectionIndex = 0;
    VariationPosition variation;
};

enum class SkFontHinting { kNone, kSlight, kNormal, kFull };
