/*
 * Describes how a parameter's values are divided up and marked: the number of steps, the scale
 * marks along a slider, the version hint and the grouping fields. Per-parameter constants come
 * from a table indexed by position, and the marks are built by a switch because their number
 * varies. The marks are worked out from the slider's active area in the presentation table, so the
 * two must change together.
 */
#include "product/TWLDescriptorGroups.h"
#include "product/TWLParamSpec.h"

namespace
{
// Version that introduced a parameter: major × 65536 + minor × 256 + patch.
constexpr int32_t packVersion(int32_t major, int32_t minor, int32_t patch)
{
    // Minor and patch must stay below 256, or they carry into the next field: 1.256.0 would equal
    // 2.0.0. Within that limit, later versions compare greater.
    return major * 65536 + minor * 256 + patch;
}
constexpr int32_t version1_1_5 = packVersion(1, 1, 5);
constexpr int32_t version3_12_0 = packVersion(3, 12, 0);
static_assert(version1_1_5 == 65797 && version3_12_0 == 199680);

struct SteppingRow
{
    // Counts both ends of the range, so it is one more than the number of intervals: Swing from
    // -100 to 100 in ones gives 201.
    float numSteps;
    int32_t versionHint;
    // Where it is not 0 it equals the row's step count, so a change to one needs the other.
    size_t excludedIntegerCount; // flags, all clear
    bool drawnChoiceLabels;
    // 0 for the rows from Swing to TubeNoiseGain, -1 for the others. The panel does not decide it:
    // HQMode is also on panel 2 but has -1.
    int32_t containerIndex;
};

// clang-format off
constexpr std::array<SteppingRow, numParams> steppingRows{{
    //  steps  version        excl  drawn  container
    {     2.f, version1_1_5,   0,   false, -1}, // MasterOnOff
    {     2.f, version1_1_5,   2,   false, -1}, // RateMode
    {    16.f, version1_1_5,   0,   false, -1}, // Note
    {  2701.f, version1_1_5,   0,   true,  -1}, // Tempo
    {     2.f, version1_1_5,   2,   true,  -1}, // TempoSync
    {  2001.f, version1_1_5,   0,   false, -1}, // Rate
    {     8.f, version1_1_5,   8,   false, -1}, // RateMultiplier
    {   101.f, version1_1_5,   0,   false, -1}, // Depth
    {   101.f, version1_1_5,   0,   false, -1}, // Wave
    {   101.f, version1_1_5,   0,   false, -1}, // Symmetry
    {   101.f, version1_1_5,   0,   false, -1}, // Bias
    {   201.f, version1_1_5,   0,   false, -1}, // TubeColor
    {     9.f, version1_1_5,   9,   true,  -1}, // TremType
    {   201.f, version1_1_5,   0,   false,  0}, // Swing
    {   361.f, version1_1_5,   0,   false,  0}, // PhaseOffset
    {   361.f, version1_1_5,   0,   false,  0}, // StereoPhase
    {   361.f, version1_1_5,   0,   true,   0}, // InputTrim
    {   361.f, version1_1_5,   0,   true,   0}, // OutputTrim
    {     2.f, version1_1_5,   0,   false,  0}, // VolumeComp
    {  1201.f, version1_1_5,   0,   true,   0}, // TubeNoiseGain
    {     2.f, version1_1_5,   0,   true,  -1}, // HQMode
    {   601.f, version3_12_0,  0,   true,  -1}, // PreprocessInputGain
    {   601.f, version3_12_0,  0,   true,  -1}, // PostprocessOutputGain
}};
// clang-format on

using Mark = ParamDescriptor::ScaleMark;

// Each mark is a value with the start and end of a 16-wide span centred on that value's place in
// the active area, in the control's own coordinates. Rate's area runs from x 25 to 163, so 10 sits
// at 94 and spans 86 to 102. Parameters without a case get no marks.
std::vector<Mark> scaleMarksOf(int32_t index)
{
    switch (index)
    {
        case Rate:
            return {{0, 17, 33}, {20, 155, 171}, {10, 86, 102}};
        case RateMultiplier:
        {
            // The values here are the indices 0 to 7, not the multipliers, spread evenly over 138
            // in seven intervals: index 1 starts at 17 + 138 / 7, about 36.71.
            std::vector<Mark> marks;
            marks.reserve(8);
            marks.push_back({0, 17, 33});
            marks.push_back({7, 155, 171});
            // The float nearest to each quotient.
            for (int k = 1; k <= 6; ++k)
                marks.push_back({float(k), float(17.0 + k * 138.0 / 7.0), float(33.0 + k * 138.0 / 7.0)});
            return marks;
        }
        // Vertical sliders: the minimum sits at the bottom (larger y).
        case Depth:
        case Bias:
            // The track runs from y 18 to 217, so 25 sits at 217 - 0.25 x 199 = 167.25 and spans
            // 159.25 to 175.25.
            return {{0, 209, 225}, {100, 10, 26}, {50, 109.5f, 125.5f}, {25, 159.25f, 175.25f},
                    {75, 59.75f, 75.75f}};
        // Same marks as Depth but with 50 before 100; sharing the case would change the list
        // order.
        case Wave:
            return {{0, 209, 225}, {50, 109.5f, 125.5f}, {100, 10, 26}, {25, 159.25f, 175.25f},
                    {75, 59.75f, 75.75f}};
        case TubeColor:
            return {{0, 209, 225}, {200, 10, 26}, {100, 109.5f, 125.5f}, {50, 159.25f, 175.25f},
                    {150, 59.75f, 75.75f}};
        case Symmetry:
            return {{0, 17, 33}, {100, 109, 125}, {50, 63, 79}, {25, 40, 56}, {75, 86, 102}};
        case Swing:
            return {{-100, 17, 33}, {100, 135, 151}, {0, 76, 92}, {-75, 31.75f, 47.75f}, {75, 120.25f, 136.25f}};
        case PhaseOffset:
        case StereoPhase:
            return {{0, 17, 33}, {360, 135, 151}, {180, 76, 92}, {90, 46.5f, 62.5f}, {270, 105.5f, 121.5f}};
        default:
            return {};
    }
}
} // namespace

void fillSteppingFields(ParamDescriptor& d, int32_t index)
{
    const SteppingRow& row = steppingRows[size_t(index)];
    d.scaleMarks = scaleMarksOf(index);
    d.numSteps = row.numSteps;
    // One multiplier for each of the eight steps, doubling from 0.25, so index 2 is 1. For other
    // parameters the field is left as it came.
    if (index == RateMultiplier)
        d.entryValues = {0.25f, 0.5f, 1, 2, 4, 8, 16, 32};
    d.reversed = false;
    d.excludedIntegers = std::vector<bool>(row.excludedIntegerCount, false);
    d.containerIndex = row.containerIndex;
    d.versionHint = row.versionHint;
    d.drawnChoiceLabels = row.drawnChoiceLabels;
    // No coarse value lists, entry patterns, link groups or language offsets.
    d.linkGroup = 0;
    d.shiftLinkGroup = 0;
    d.commandLinkGroup = 0;
    d.firstElementAlwaysShown = false;
}
