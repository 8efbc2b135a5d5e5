#include "product/TWLPanelLayout.h"

#include "product/TWLParamSpec.h"

std::map<int32_t, ButtonLayout> makeButtonLayouts()
{
    // Ids do not follow the order on screen: language (15) sits right of the
    // settings URL (16), window size 18 left of 17.
    // clang-format off
    const ButtonLayout rows[] = {
        { 0, {483, 282, 40, 40}, 26, 0},  // advanced controls
        { 2, {476, 364, 54, 38}, 46, 0},  // plug-in options
        { 3, {472, 0, 62, 62},   62, 0},  // current settings
        { 4, {5, 352, 25, 30},   13, 1},  // undo
        { 5, {30, 352, 25, 30},  13, 1},  // redo
        { 6, {60, 352, 25, 30},  15, 1},  // previous preset
        { 7, {85, 352, 298, 30}, 13, 1},  // presets
        { 8, {383, 352, 25, 30}, 15, 1},  // next preset
        { 9, {412, 355, 21, 24}, 15, 1},  // A
        {10, {433, 355, 14, 24}, 15, 1},  // A/B, secondary
        {11, {447, 355, 21, 24}, 15, 1},  // B
        {12, {86, 382, 19, 22},  14, 2},  // preferences
        {13, {105, 382, 19, 22}, 14, 2},  // diagnostics
        {14, {124, 382, 19, 22}, 14, 2},  // manual
        {15, {162, 382, 19, 22}, 14, 2},  // language
        {16, {143, 382, 19, 22}, 14, 2},  // settings URL
        {17, {444, 382, 24, 22}, 14, 2},  // window size
        {18, {420, 382, 24, 22}, 14, 2},  // window size
        {19, {181, 382, 19, 22}, 14, 2},  // MIDI learn
    };
    // clang-format on
    std::map<int32_t, ButtonLayout> layouts;
    for (const ButtonLayout& row : rows)
        layouts.emplace(row.id, row);
    return layouts;
}

std::map<int32_t, SketchLayout> makeSketchLayouts()
{
    const std::array<float, 3> tubeRed{161.0f / 255.0f, 24.0f / 255.0f, 31.0f / 255.0f};
    const std::array<float, 3> sidebarTeal{0.0f, 138.0f / 255.0f, 138.0f / 255.0f};
    std::map<int32_t, SketchLayout> layouts;
    // The tube meter is drawn over the Tube Color control, on its rectangle.
    layouts.emplace(0, SketchLayout{0, TubeColor, true, "Tube Meter", "TubeMeter", "", {401, 36, 71, 250}, true,
                                    tubeRed, tubeRed, false, 0, {}, {}, -1, {}, TubeColor, true});
    layouts.emplace(1, SketchLayout{1, MasterOnOff, false, "Sidebar", "Sidebar", "", {476, 64, 54, 54}, true,
                                    sidebarTeal, sidebarTeal, false, 1, {}, {}, -1, {}, MasterOnOff, true});
    return layouts;
}

HUDSpec makeHudSpec()
{
    const ProductRect bounds{480, 130, 46, 26};
    return {bounds, {{true, TubeNoiseGain, bounds, {{0.0f, "Noise On"}, {-96.0f, "Noise Off"}}}}};
}

const SketchLayout& sketchElement(int32_t id)
{
    return sketchLayouts.at(id);
}
