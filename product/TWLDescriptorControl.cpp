#include "framework/ui/QelFontId.h"
#include "product/TWLDescriptorGroups.h"
#include "product/TWLParamSpec.h"

namespace
{
struct ControlRow
{
    int32_t valueKind;
    int32_t controlKind;
    int32_t controlStyle;
    int32_t automationKind;
    int32_t panel;
    int32_t valueTextAlignment;
    QelFontId fontId;
    float fontSize;
    int32_t formatMode;
    float tapFactor;
    bool fineBelowTen;
    int32_t sliderSize;
};

// valueKind: 0 none, 1 percent, 2 on/off, 3 degrees, 4 dB, 5 Hz, 6 BPM, 10 note.
// controlKind: 0 slider, 1-3 indexed, 6 number, 7-8 toggle.
// automationKind: 0 continuous, 1 discrete. panel: 0 main, 1 sidebar, 2 advanced.
// clang-format off
constexpr std::array<ControlRow, numParams> controlRows{{
    // vk ck cs ak pnl align font               size  fmt tap  f10    slider
    {  2, 1, 5, 1, 1, 0, QelNumbers,       18.f, 0,  0.f, false,  46}, // MasterOnOff
    {  0, 7, 1, 1, 0, 0, QelTextRegular,   15.f, 0,  0.f, false, 130}, // RateMode
    { 10, 8, 0, 1, 0, 0, QelSymbols,       21.f, 0,  0.f, false, 176}, // Note
    {  6, 6, 1, 0, 0, 0, QelNumbers,       18.f, 6, 60.f, false,  42}, // Tempo
    {  0, 1, 2, 1, 0, 0, QelNumbers,       18.f, 0,  0.f, false,  74}, // TempoSync
    {  5, 0, 0, 0, 0, 0, QelNumbers,       17.f, 0,  1.f, false,  53}, // Rate
    {  0, 0, 0, 1, 0, 0, QelNumbers,       17.f, 0,  0.f, false,  34}, // RateMultiplier
    {  1, 0, 0, 0, 0, 0, QelNumbers,       17.f, 0,  0.f, true,   40}, // Depth
    {  1, 0, 0, 0, 0, 0, QelNumbers,       17.f, 0,  0.f, false,  40}, // Wave
    {  1, 0, 0, 0, 0, 0, QelNumbers,       17.f, 0,  0.f, false,  40}, // Symmetry
    {  1, 0, 0, 0, 0, 0, QelNumbers,       17.f, 0,  0.f, false,  40}, // Bias
    {  1, 0, 0, 0, 0, 0, QelNumbers,       17.f, 0,  0.f, false,  41}, // TubeColor
    {  0, 3, 2, 1, 0, 0, QelNumbers,       18.f, 0,  0.f, false, 108}, // TremType
    {  1, 0, 0, 0, 2, 0, QelNumbers,       17.f, 0,  0.f, false,  45}, // Swing
    {  3, 0, 0, 0, 2, 0, QelNumbers,       17.f, 0,  0.f, false,  35}, // PhaseOffset
    {  3, 0, 0, 0, 2, 0, QelNumbers,       17.f, 0,  0.f, false,  35}, // StereoPhase
    {  4, 6, 1, 0, 2, 0, QelNumbers,       18.f, 0,  0.f, false,  52}, // InputTrim
    {  4, 6, 1, 0, 2, 0, QelNumbers,       18.f, 0,  0.f, false,  52}, // OutputTrim
    {  2, 7, 1, 1, 2, 0, QelTextRegular,   15.f, 0,  0.f, false,  92}, // VolumeComp
    {  4, 6, 1, 0, 2, 0, QelNumbers,       18.f, 0,  0.f, false,  52}, // TubeNoiseGain
    {  0, 2, 0, 1, 2, 0, QelNumbers,       18.f, 0,  0.f, false,  30}, // HQMode
    {  4, 6, 9, 0, 2, 2, QelNumbersNarrow, 18.f, 0,  0.f, false,  38}, // PreprocessInputGain
    {  4, 6, 9, 0, 2, 2, QelNumbersNarrow, 18.f, 0,  0.f, false,  38}, // PostprocessOutputGain
}};
// clang-format on

std::vector<ProductRect> repeated(const ProductRect& r, size_t count) { return std::vector<ProductRect>(count, r); }

// Three rows of buttons, columns 83/3 pixels apart, computed in double
// precision and rounded to float.
std::vector<ProductRect> noteValueRects()
{
    constexpr double rowX[3] = {10.0, 17.0, 27.0};
    constexpr double rowY[3] = {133.0, 105.0, 77.0};
    std::vector<ProductRect> rects;
    rects.reserve(16);
    for (int i = 0; i < 16; ++i)
    {
        const int column = i / 3;
        const int row = i % 3;
        rects.push_back({float(rowX[row] + column * 83.0 / 3.0), float(rowY[row]), float(89.0 / 3.0), 30.0f});
    }
    return rects;
}

std::vector<ProductRect> valueRectsOf(int32_t index)
{
    switch (index)
    {
        case MasterOnOff: return repeated({480, 222, 46, 46}, 2);
        case RateMode: return {{33, 43, 58, 22}, {97, 43, 58, 22}};
        case Note: return noteValueRects();
        case TempoSync: return repeated({104, 178, 74, 26}, 2);
        case RateMultiplier: return repeated({25, 286, 138, 56}, 8);
        case TremType: return repeated({347, 300, 108, 26}, 9);
        case VolumeComp: return {{720, 47, 39, 22}, {765, 47, 39, 22}};
        case HQMode: return repeated({538, 384, 30, 18}, 2);
        default: return {};
    }
}
} // namespace

void fillControlAttributes(ParamDescriptor& d, int32_t index)
{
    const ControlRow& row = controlRows[size_t(index)];
    // The first short id is the settings-URL key; only Note has a second.
    const char* id = paramSpecs[size_t(index)].id;
    d.shortIds = index == Note ? std::vector<const char*>{id, "nt"} : std::vector<const char*>{id};
    // No keep links, no momentary parameter and no sketch control here.
    d.keepAboveIndex = -1;
    d.keepBelowIndex = -1;
    d.keepRatio = -1.0f;
    d.valueKind = row.valueKind;
    d.controlKind = row.controlKind;
    d.controlStyle = row.controlStyle;
    d.valueTextAlignment = row.valueTextAlignment;
    // The single variation "" -> 0 packs to tag 0, which matches no axis.
    d.valueTextStyles = {ParamDescriptor::ValueTextStyle{row.fontId, row.fontSize, {{"", 0}}}};
    d.momentary = 0;
    d.automationKind = row.automationKind;
    d.formatMode = row.formatMode;
    d.panel = row.panel;
    d.sketchId = -1;
    d.tapFactor = row.tapFactor;
    d.fineBelowTen = row.fineBelowTen;
    d.sliderSize = row.sliderSize;
    d.valueRects = valueRectsOf(index);
}
