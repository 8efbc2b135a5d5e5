/*
 * Fills the identity, range, default, orientation and step sizes of one parameter's descriptor.
 * Range, default and steps come from the shared parameter specs, the rest from a table private to
 * this source, both read with the same index. Nothing already in the descriptor is consulted, so
 * no other field group has to be filled first.
 */
#include "product/TWLDescriptorGroups.h"
#include "product/TWLParamSpec.h"

namespace
{
// Rows are found by position alone, so they must stand in parameter index order. A row missing at
// the end would be zero-filled, leaving key and name null.
struct HeadRow
{
    const char* key;
    const char* name;
    // Independent of the row position: Bias is row 10 with order 8, ahead of Symmetry, row 9 with
    // order 9.
    int32_t displayOrder;
    bool horizontal;
};

// clang-format off
constexpr std::array<HeadRow, numParams> headRows{{
    {"MasterOnOff",           "Master On/Off",           12, true},
    {"RateMode",              "Rate Mode",                0, true},
    {"Note",                  "Note",                     1, true},
    {"Tempo",                 "Tempo",                    2, true},
    {"TempoSync",             "Tempo Sync",               3, true},
    {"Rate",                  "Rate",                     4, true},
    {"RateMultiplier",        "Rate Multiplier",          5, true},
    {"Depth",                 "Depth",                    6, false},
    {"Wave",                  "Wave",                     7, false},
    {"Symmetry",              "Symmetry",                 9, true},
    {"Bias",                  "Bias",                     8, false},
    {"TubeColor",             "Tube Color",              10, false},
    {"TremType",              "Trem Type",               11, true},
    {"Swing",                 "Swing",                   17, true},
    {"PhaseOffset",           "Phase Offset",            13, true},
    {"StereoPhase",           "Stereo Phase",            14, true},
    {"InputTrim",             "Input Trim",              18, true},
    {"OutputTrim",            "Output Trim",             19, true},
    {"VolumeComp",            "Volume Comp",             15, true},
    {"TubeNoiseGain",         "Tube Noise Gain",         16, true},
    {"HQMode",                "HQ Mode",                 20, true},
    {"PreprocessInputGain",   "Preprocess Input Gain",   21, false},
    {"PostprocessOutputGain", "Postprocess Output Gain", 22, false},
}};
// clang-format on
} // namespace

void fillDescriptorHead(ParamDescriptor& d, int32_t index)
{
    // The spec keeps its step pairs as fine, coarse, standard; the descriptor wants standard
    // first, so elements 4 and 5 lead the list below.
    const ParamSpec& spec = paramSpecs[size_t(index)];
    const HeadRow& row = headRows[size_t(index)];
    d.index = index;
    d.displayOrder = row.displayOrder;
    d.defaultValue = spec.defaultValue;
    d.minValue = spec.minValue;
    d.maxValue = spec.maxValue;
    d.horizontal = row.horizontal;
    // Same three rationals as the ParamSpec row, in the order standard, fine, coarse.
    d.steps = {spec.steps[4], spec.steps[5], spec.steps[0], spec.steps[1], spec.steps[2], spec.steps[3]};
    d.name = row.name;
    d.key = row.key;
}
