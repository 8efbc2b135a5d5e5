#pragma once

#include "product/TWLProductRect.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Areas of the 822 × 404 editor window: main panel, sidebar and advanced pane
// side by side, the main toolbar and the bottom bar under the main panel. With
// the advanced pane closed the window shows its first 534 pixels.
constexpr float editorWidth = 822.0f;
constexpr float editorHeight = 404.0f;
constexpr float editorWidthWithoutAdvancedPane = 534.0f;

constexpr ProductRect mainPanelBounds{0, 0, 472, 352};
constexpr ProductRect sidebarBounds{472, 0, 62, 404};
constexpr ProductRect advancedPaneBounds{534, 0, 288, 404};
constexpr ProductRect presetBrowserBounds{0, 0, 472, 352};
constexpr ProductRect mainToolbarBounds{0, 352, 472, 30};
constexpr ProductRect bottomBarBounds{0, 382, 472, 22};

// Place of one toolbar or task button; task and toolbar buttons share one id
// space.
struct ButtonLayout
{
    int32_t id;
    ProductRect bounds;
    int32_t glyphSize; // font size of the task button's symbol glyph
    int32_t group;     // 0 task buttons, 1 main toolbar, 2 bottom-bar toolbar
};

// One element of the product display.
struct SketchLayout
{
    int32_t id;
    int32_t parameterIndex;
    bool hasParameter; // the element shows parameterIndex's range
    const char* name;
    const char* key;
    const char* manualAnchor;
    ProductRect bounds;
    bool meteringOnly; // drawn only while metering is on
    std::array<float, 3> lightColour;
    std::array<float, 3> darkColour;
    bool inAdvancedPane;
    int32_t panel; // codes of ParamDescriptor::panel; 4 moves with the pane
    std::string reservedText;
    std::vector<int32_t> parameters;
    int32_t reservedIndex;
    std::map<std::string, std::vector<std::array<int32_t, 3>>> reservedMap;
    int32_t focusParameter;
    bool inFocusOrder; // focusParameter is valid
};

// The small control that switches the tube noise on and off.
struct HUDSpec
{
    struct State
    {
        float value; // real units
        const char* label;
    };
    struct Item
    {
        bool rememberValue; // on/off switch whose state 1 is "off"
        int32_t parameterIndex;
        ProductRect bounds;
        std::vector<State> states;
    };

    ProductRect bounds;
    std::vector<Item> items;
};

std::map<int32_t, ButtonLayout> makeButtonLayouts();
std::map<int32_t, SketchLayout> makeSketchLayouts();
HUDSpec makeHudSpec();

// Per source file copies, built at load and read-only afterwards. Lookups use
// at(): an id the map does not hold throws std::out_of_range.
static const std::map<int32_t, ButtonLayout> buttonLayouts = makeButtonLayouts();
static const std::map<int32_t, SketchLayout> sketchLayouts = makeSketchLayouts();
static const HUDSpec hudSpec = makeHudSpec();

// The product display's element of an id; std::out_of_range for an id the
// table lacks.
const SketchLayout& sketchElement(int32_t id);
