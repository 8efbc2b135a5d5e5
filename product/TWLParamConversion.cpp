#include "product/TWLParamConversion.h"

#include "product/TWLParamGrid.h"
#include "product/TWLParamSpec.h"

// Single precision throughout; linear formulas multiply first, then add.
// Every formula maps 0 to the row's minimum and 1 to its maximum.
float formulaFrom0to1(uint32_t index, float a) noexcept
{
    switch (index)
    {
        case MasterOnOff:
        case RateMode:
        case TempoSync:
        case VolumeComp:
        case HQMode:
            return a;
        case Note:
            return a * 15.0f;
        case Tempo:
        {
            // The one curved mapping: 0.5 gives exactly 120; the pole is at 2.
            const float numerator = -240.0f * a - 60.0f;
            const float denominator = a - 2.0f;
            return numerator / denominator;
        }
        case Rate:
            return a * 20.0f;
        case RateMultiplier:
            return a * 7.0f;
        case Depth:
        case Wave:
        case Symmetry:
        case Bias:
            return a * 100.0f;
        case TubeColor:
            return a * 200.0f;
        case TremType:
            return a * 8.0f;
        case Swing:
            return a * 200.0f - 100.0f;
        case PhaseOffset:
        case StereoPhase:
            return a * 360.0f;
        case InputTrim:
        case OutputTrim:
            return a * 36.0f - 24.0f;
        case TubeNoiseGain:
            return a * 120.0f - 96.0f;
        case PreprocessInputGain:
        case PostprocessOutputGain:
            return a * 60.0f - 30.0f;
        default:
            return 0.0f;
    }
}

float convertFrom0to1(uint32_t index, float normalised) noexcept
{
    if (index >= uint32_t(numParams))
        return 0.0f;
    return snapToParamGrid(paramSpecs[index], granularityFine, formulaFrom0to1(index, normalised));
}

float convertTo0to1(uint32_t index, float x) noexcept
{
    switch (index)
    {
        case MasterOnOff:
        case RateMode:
        case TempoSync:
        case VolumeComp:
        case HQMode:
            return x;
        case Note:
            return x / 15.0f;
        case Tempo:
            return (60.0f - 2.0f * x) / (-240.0f - x);
        case Rate:
            return x / 20.0f;
        case RateMultiplier:
            return x / 7.0f;
        case Depth:
        case Wave:
        case Symmetry:
        case Bias:
            return x / 100.0f;
        case TubeColor:
            return x / 200.0f;
        case TremType:
            return x * 0.125f;
        case Swing:
            return (x + 100.0f) / 200.0f;
        case PhaseOffset:
        case StereoPhase:
            return x / 360.0f;
        case InputTrim:
        case OutputTrim:
            return (x + 24.0f) / 36.0f;
        case TubeNoiseGain:
            return (x + 96.0f) / 120.0f;
        case PreprocessInputGain:
        case PostprocessOutputGain:
            return (x + 30.0f) / 60.0f;
        default:
            return 0.0f;
    }
}
