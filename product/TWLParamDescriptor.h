#pragma once

#include "framework/processor/TWLChecked.h"
#include "product/TWLProductRect.h"

#include <array>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

// Everything outside the DSP needs to know about one parameter: host
// attributes, links between parameters, value texts, and the control that
// edits it with its place, look and behaviour. Texts are pointers to constant
// literals that live as long as the plug-in: copies share them and nobody
// frees them. Every container is owned by value, so a copy shares no storage.
struct ParamDescriptor
{
    // Font, size and font variations of a control's value text.
    struct ValueTextStyle
    {
        int32_t fontId = 0; // a QelFontId
        float fontSize = 0.0f;
        // Axis tag (first four bytes, packed big-endian) -> coordinate.
        std::map<std::string, int32_t> fontVariations;

        friend bool operator==(const ValueTextStyle& a, const ValueTextStyle& b)
        {
            return a.fontId == b.fontId && a.fontSize == b.fontSize && a.fontVariations == b.fontVariations;
        }
    };

    // Held value of a parameter for a pair of channel layouts.
    struct LayoutOverride
    {
        int32_t mode = 0;          // 0 hold and disable, 2 also hide, other: release
        TWLChecked<float> value;   // real units; must be valid for modes 0 and 2

        friend bool operator==(const LayoutOverride& a, const LayoutOverride& b)
        {
            return a.mode == b.mode && a.value == b.value;
        }
    };

    // Click target on a slider's scale; start and end along the drag axis.
    struct ScaleMark
    {
        float value = 0.0f;
        float start = 0.0f;
        float end = 0.0f;

        friend bool operator==(const ScaleMark& a, const ScaleMark& b)
        {
            return a.value == b.value && a.start == b.start && a.end == b.end;
        }
    };

    // Translation of a control for one interface language, in pixels.
    struct LanguageOffset
    {
        float dx = 0.0f;
        float dy = 0.0f;

        friend bool operator==(const LanguageOffset& a, const LanguageOffset& b)
        {
            return a.dx == b.dx && a.dy == b.dy;
        }
    };

    // A rectangle with a presence flag.
    struct OptionalRect
    {
        ProductRect rect;
        bool present = false;

        friend bool operator==(const OptionalRect& a, const OptionalRect& b)
        {
            return a.rect == b.rect && a.present == b.present;
        }
    };

    // Fixed text for a particular value.
    struct ValueLabel
    {
        float value = 0.0f;
        const char* label = nullptr;
    };

    // Carried with the record and read by nothing; copied bytewise.
    struct ReservedRecord
    {
        int32_t id = 0;
        std::array<uint8_t, 40> data{};

        friend bool operator==(const ReservedRecord& a, const ReservedRecord& b)
        {
            return a.id == b.id && a.data == b.data;
        }
    };

    using Colour = std::array<float, 3>; // red, green, blue in 0..1
    using ChannelConfig = std::pair<int32_t, int32_t>; // (inputs, outputs) or (input layout, output layout)

    // Head: identical in meaning to the ParamSpec row of the same parameter.
    int32_t index = 0;
    int32_t displayOrder = 0;
    float defaultValue = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    bool horizontal = false;
    std::array<int32_t, 6> steps{0, 1, 0, 1, 0, 1}; // standard, fine, coarse pairs
    const char* name = nullptr;
    const char* key = nullptr;

    // Presentation.
    std::vector<int32_t> exclusiveIndices;
    std::vector<int32_t> notifyTargets;
    Colour lightColour{};
    Colour darkColour{};
    ProductRect bounds;
    ProductRect activeArea;
    ProductRect hoverMarkerRect;
    OptionalRect lockMarkerArea;
    std::vector<ProductRect> passThroughRects;
    float cornerRadius = 0.0f;

    // Control attributes.
    std::vector<const char*> shortIds;
    int32_t keepAboveIndex = 0;
    int32_t keepBelowIndex = 0;
    float keepRatio = 0.0f;
    int32_t valueKind = 0;
    int32_t controlKind = 0;
    int32_t controlStyle = 0;
    int32_t valueTextAlignment = 0;
    std::vector<ValueTextStyle> valueTextStyles;
    int32_t momentary = 0;
    int32_t automationKind = 0;
    int32_t formatMode = 0;
    int32_t panel = 0;
    int32_t sketchId = 0;
    float tapFactor = 0.0f;
    bool fineBelowTen = false;
    int32_t sliderSize = 0;
    std::vector<ProductRect> valueRects;

    // Value texts.
    std::vector<const char*> valueNames;
    std::map<std::string, std::vector<std::string>> translatedValueNames;
    std::vector<const char*> valueTooltips;
    const char* unit = nullptr;
    const char* format = nullptr;
    std::vector<ValueLabel> valueLabels;
    std::vector<std::vector<uint32_t>> showByValue;
    std::vector<std::vector<uint32_t>> hideByValue;

    // Dependency rules.
    std::map<float, std::vector<int32_t>> inactiveWhen;
    std::vector<int32_t> inactiveTargets;
    int32_t inactiveCascade = 0;
    std::vector<int32_t> cascadeExcluded;
    std::map<float, std::vector<int32_t>> displayInactiveWhen;
    std::vector<int32_t> displayInactiveElements;
    std::map<int32_t, std::vector<int32_t>> switchedLinks;
    int32_t linkLeader = 0;
    bool hasLinks = false;
    std::vector<int32_t> linkFollowers;
    int32_t followSource = 0;
    bool follows = false;
    int32_t followSwitch = 0;
    int32_t followInverted = 0;
    std::map<ChannelConfig, LayoutOverride> layoutOverrides;
    std::map<int32_t, std::vector<ChannelConfig>> valueChannelConfigs;

    // Stepping, entry and interaction.
    std::vector<float> coarseValues;
    std::vector<ScaleMark> scaleMarks;
    float numSteps = 0.0f;
    std::vector<float> entryValues;
    std::vector<std::regex> entryPatterns;
    bool reversed = false;
    std::vector<ReservedRecord> reservedRecords;
    std::vector<bool> excludedIntegers;
    int32_t containerIndex = 0;
    int32_t versionHint = 0;
    bool drawnChoiceLabels = false;
    int32_t linkGroup = 0;
    int32_t shiftLinkGroup = 0;
    int32_t commandLinkGroup = 0;
    bool firstElementAlwaysShown = false;
    std::map<std::string, LanguageOffset> languageOffsets;
};

// Whether an excluded-integer list rejects a value: the value rounded half
// away from zero names a flag. Negative values, not a number and values that
// round beyond the list are never rejected.
bool isExcludedInteger(const std::vector<bool>& excludedIntegers, float value) noexcept;
