/*
 * Gives a parameter's descriptor its colours for the light and dark themes and the geometry of its
 * control. One table row per parameter holds 8-bit colours and rectangles; the colours are scaled
 * to floats on the way into the descriptor, while the rectangles are copied unchanged. Some of
 * this geometry is mirrored by the value rectangles and scale marks built elsewhere, so moving or
 * resizing a control means changing those tables too.
 */
#include "product/TWLDescriptorGroups.h"
#include "product/TWLParamSpec.h"

namespace
{
// Rows are picked by position, so their order must follow the parameter indices.
struct PresentationRow
{
    std::array<int, 3> light; // 8-bit components
    std::array<int, 3> dark;
    // Rectangles are x, y, width, height. This one places the whole control; the two below are
    // measured from its top left corner.
    ProductRect bounds;
    // Added to the origin of bounds it gives the area in the same coordinates as the value
    // rectangles: TremType has 330 + 17 = 347 and 286 + 14 = 300 at 108 by 26, exactly its
    // repeated value rectangle. For sliders it is also the track on which the scale marks are laid
    // out.
    ProductRect activeArea;
    // Slightly inset from the control: MasterOnOff starts at 1.5 and is 49 wide, which leaves 1.5
    // on the far side of its 52.
    ProductRect hoverMarkerRect;
    float cornerRadius;
};

// clang-format off
constexpr std::array<PresentationRow, numParams> presentationRows{{
    // light             dark               bounds                    activeArea                hoverMarkerRect                 radius
    {{255, 255, 255}, {255, 255, 255}, {477, 219, 52, 52},   {3, 3, 46, 46},      {1.5f, 1.5f, 49, 49},         23}, // MasterOnOff
    {{0, 138, 138},   {69, 222, 222},  {0, 36, 188, 36},     {29, 4, 130, 28},    {1.5f, 2, 184.5f, 32},         2}, // RateMode
    {{0, 138, 138},   {69, 222, 222},  {0, 72, 188, 96},     {6, 6, 176, 84},     {1.5f, 2, 184.5f, 92},         6}, // Note
    {{0, 138, 138},   {69, 222, 222},  {0, 168, 94, 58},     {12, 10, 70, 26},    {1.5f, 2, 90.5f, 54},          4}, // Tempo
    {{0, 138, 138},   {0, 138, 138},   {94, 168, 94, 58},    {10, 10, 74, 26},    {2, 2, 90, 54},               13}, // TempoSync
    {{0, 138, 138},   {0, 138, 138},   {0, 226, 188, 60},    {25, 0, 138, 50},    {1.5f, 2, 184.5f, 56},         4}, // Rate
    {{0, 138, 138},   {0, 138, 138},   {0, 286, 188, 66},    {25, 0, 138, 56},    {1.5f, 2, 184.5f, 62},         4}, // RateMultiplier
    {{31, 177, 169},  {52, 156, 150},  {188, 36, 71, 250},   {0, 18, 71, 199},    {2, 2, 67, 246},               4}, // Depth
    {{31, 177, 169},  {52, 156, 150},  {259, 36, 71, 250},   {0, 18, 71, 199},    {2, 2, 67, 246},               4}, // Wave
    {{31, 177, 169},  {52, 156, 150},  {188, 286, 142, 66},  {25, 0, 92, 56},     {2, 2, 138, 62},               4}, // Symmetry
    {{31, 177, 169},  {52, 156, 150},  {330, 36, 71, 250},   {0, 18, 71, 199},    {2, 2, 67, 246},               4}, // Bias
    {{29, 89, 105},   {51, 157, 185},  {401, 36, 71, 250},   {0, 18, 71, 199},    {2, 2, 67.5f, 246},            4}, // TubeColor
    {{29, 89, 105},   {51, 157, 185},  {330, 286, 142, 66},  {17, 14, 108, 26},   {2, 2, 138.5f, 62},           13}, // TremType
    {{31, 177, 169},  {52, 156, 150},  {534, 221, 168, 161}, {25, 0, 118, 151},   {1.5f, 2, 164.5f, 157.5f},     4}, // Swing
    {{31, 177, 169},  {52, 156, 150},  {534, 36, 168, 74},   {25, 0, 118, 64},    {1.5f, 2, 164.5f, 70},         4}, // PhaseOffset
    {{31, 177, 169},  {52, 156, 150},  {534, 110, 168, 75},  {25, 0, 118, 65},    {1.5f, 2, 164.5f, 71},         4}, // StereoPhase
    {{23, 134, 128},  {105, 205, 200}, {702, 221, 120, 80},  {12, 21, 96, 26},    {2, 2, 116.5f, 76},            4}, // InputTrim
    {{23, 134, 128},  {105, 205, 200}, {702, 301, 120, 81},  {12, 21.5f, 96, 26}, {2, 2, 116.5f, 77.5f},         4}, // OutputTrim
    {{29, 89, 105},   {80, 180, 207},  {702, 36, 120, 74},   {14, 8, 92, 28},     {2, 2, 116.5f, 70},            2}, // VolumeComp
    {{29, 89, 105},   {80, 180, 207},  {702, 110, 120, 75},  {12, 9.5f, 96, 26},  {2, 2, 116.5f, 71},            4}, // TubeNoiseGain
    {{255, 255, 255}, {255, 255, 255}, {538, 382, 30, 22},   {0, 2, 30, 18},      {0, 4, 30, 14},                1}, // HQMode
    {{255, 255, 255}, {255, 255, 255}, {648, 382, 42, 21},   {3, 3, 36, 15},      {1.5f, 1.5f, 39, 18},          0}, // PreprocessInputGain
    {{255, 255, 255}, {255, 255, 255}, {690, 382, 42, 21},   {3, 3, 36, 15},      {1.5f, 1.5f, 39, 18},          0}, // PostprocessOutputGain
}};
// clang-format on

// The float nearest to k / 255: single-precision division of exact operands
// rounds correctly.
ParamDescriptor::Colour toColour(const std::array<int, 3>& k)
{
    // Components must lie in 0 to 255 to land in 0 to 1. The ends are exact, and 138 becomes about
    // 0.541.
    return {float(k[0]) / 255.0f, float(k[1]) / 255.0f, float(k[2]) / 255.0f};
}
} // namespace

void fillPresentationFields(ParamDescriptor& d, int32_t index)
{
    // The index is not range-checked here, so callers must pass 0 to numParams - 1.
    const PresentationRow& row = presentationRows[size_t(index)];
    // No parameter switches another off, notifies another, has a lock-marker
    // extent or lets clicks pass through: those containers stay empty.
    d.lightColour = toColour(row.light);
    d.darkColour = toColour(row.dark);
    d.bounds = row.bounds;
    d.activeArea = row.activeArea;
    d.hoverMarkerRect = row.hoverMarkerRect;
    // Assigned explicitly, so a value from earlier use is cleared; the containers named above are
    // not touched and must arrive empty.
    d.lockMarkerArea = {};
    d.cornerRadius = row.cornerRadius;
}
