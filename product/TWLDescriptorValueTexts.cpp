/*
 * Supplies the texts with which each parameter's value is shown: names for its choices, tooltips,
 * unit and number format. A switch on the parameter index builds one row, and fillValueTexts moves
 * that row into the descriptor. makeParamDescriptors calls it once per record, between the control
 * attributes and the dependency rules; it reads nothing the other fill steps wrote, only the
 * index.
 */
#include "product/TWLDescriptorGroups.h"
#include "product/TWLParamSpec.h"

namespace
{
struct ValueTextRow
{
    // Parallel to valueTooltips: entry i of both describes the same choice, so insert or reorder
    // in both. Empty for parameters shown as plain numbers.
    std::vector<const char*> valueNames;
    std::vector<const char*> valueTooltips; // "<name>: <value name>"
    // Null where the value has no unit.
    const char* unit;
    const char* format;
};

// The tooltip texts are written out: the vectors point at constant literals,
// and a text built at load would need an owner.
// clang-format off
ValueTextRow valueTextRow(int32_t index)
{
    switch (index)
    {
        case MasterOnOff:
            return {{"Off", "On"}, {"Master On/Off: Off", "Master On/Off: On"}, nullptr, "%1.0f"};
        case RateMode:
            return {{"BPM", "Hz"}, {"Rate Mode: BPM", "Rate Mode: Hz"}, nullptr, "%1.0f"};
        // Runs from longest to shortest: 1/2 D is 0.75, 1 T about 0.667, 1/2 is 0.5.
        case Note:
            return {{"1", "1/2 D", "1 T", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T", "1/8",
                     "1/16 D", "1/8 T", "1/16", "1/32 D", "1/16 T", "1/32"},
                    {"Note: 1", "Note: 1/2 D", "Note: 1 T", "Note: 1/2", "Note: 1/4 D", "Note: 1/2 T",
                     "Note: 1/4", "Note: 1/8 D", "Note: 1/4 T", "Note: 1/8", "Note: 1/16 D", "Note: 1/8 T",
                     "Note: 1/16", "Note: 1/32 D", "Note: 1/16 T", "Note: 1/32"},
                    nullptr, "%1.0f"};
        case Tempo:
            return {{}, {}, nullptr, "%0.1f"};
        case TempoSync:
            return {{"Manual", "Synced"}, {"Tempo Sync: Manual", "Tempo Sync: Synced"}, nullptr, "%1.0f"};
        case Rate:
            return {{}, {}, "Hz", "%0.2f"};
        case RateMultiplier:
            return {{"1/4", "1/2", "1", "2", "4", "8", "16", "32"},
                    {"Rate Multiplier: 1/4", "Rate Multiplier: 1/2", "Rate Multiplier: 1", "Rate Multiplier: 2",
                     "Rate Multiplier: 4", "Rate Multiplier: 8", "Rate Multiplier: 16", "Rate Multiplier: 32"},
                    "x", "%1.0f"};
        case Depth:
        case Wave:
        case Symmetry:
        case Bias:
        case TubeColor:
        case Swing:
            // The unit is kept out of the format, where a percent sign would have to be doubled.
            return {{}, {}, "%", "%1.0f"};
        case TremType:
            return {{"Standard", "Harmonic", "Deep Harmonic", "Bass", "Treble", "Air", "Mid/Side", "Mid Only",
                     "Side Only"},
                    {"Trem Type: Standard", "Trem Type: Harmonic", "Trem Type: Deep Harmonic", "Trem Type: Bass",
                     "Trem Type: Treble", "Trem Type: Air", "Trem Type: Mid/Side", "Trem Type: Mid Only",
                     "Trem Type: Side Only"},
                    nullptr, "%1.0f"};
        case PhaseOffset:
        case StereoPhase:
            return {{}, {}, "\xC2\xB0", "%1.0f"}; // degree sign, UTF-8
        case InputTrim:
        case OutputTrim:
        case TubeNoiseGain:
            return {{}, {}, "dB", "%0.1f"};
        case VolumeComp:
            return {{"Off", "On"}, {"Volume Comp: Off", "Volume Comp: On"}, nullptr, "%1.0f"};
        case HQMode:
            return {{"Off", "On"}, {"HQ Mode: Off", "HQ Mode: On"}, nullptr, "%1.0f"};
        case PreprocessInputGain:
        case PostprocessOutputGain:
            // The plus is literal text in the format, so 3 gives "+3.0" and 0 gives "+0.0".
            return {{}, {}, nullptr, "+%0.1f"};
        // A parameter added without its own case lands here without a compile error, with empty
        // lists and null unit and format.
        default:
            return {{}, {}, nullptr, nullptr};
    }
}
// clang-format on
} // namespace

void fillValueTexts(ParamDescriptor& d, int32_t index)
{
    ValueTextRow row = valueTextRow(index);
    // The row is a local, so its lists are moved rather than copied; unit and format point at
    // literals and outlive it.
    d.valueNames = std::move(row.valueNames);
    d.valueTooltips = std::move(row.valueTooltips);
    d.unit = row.unit;
    d.format = row.format;
    // No translated names and no value-dependent show or hide lists.
    if (index == TubeNoiseGain)
        d.valueLabels = {{-96.0f, "Off"}};
}
