#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 23 parameters of the product. The enumerator names are the parameter
// keys; the host parameter id is the decimal text of the value.
enum ParamIndex : int32_t
{
    MasterOnOff = 0,
    RateMode = 1,
    Note = 2,
    Tempo = 3,
    TempoSync = 4,
    Rate = 5,
    RateMultiplier = 6,
    Depth = 7,
    Wave = 8,
    Symmetry = 9,
    Bias = 10,
    TubeColor = 11,
    TremType = 12,
    Swing = 13,
    PhaseOffset = 14,
    StereoPhase = 15,
    InputTrim = 16,
    OutputTrim = 17,
    VolumeComp = 18,
    TubeNoiseGain = 19,
    HQMode = 20,
    PreprocessInputGain = 21,
    PostprocessOutputGain = 22,
};

constexpr int32_t numParams = 23;

// Numeric record of one parameter: all that the DSP side needs.
// Step rationals are integer numerator/denominator pairs so that a grid point
// is an exact multiple of the numerator divided by the denominator.
struct ParamSpec
{
    int32_t index;
    float minValue;
    float maxValue;
    float defaultValue;
    std::array<int32_t, 6> steps; // fine, coarse, standard pairs
    uint8_t decadeSteps;          // step scales with the value's decade
    uint8_t fixedFineStep;        // the fine step never scales with the decade
    uint8_t fineBelowTen;         // tenfold finer steps while |v| < 10
    float rangeDivisor;           // only a positive value narrows the range
    const char* id;               // short id, first of the descriptor's shortIds
    uint8_t fineBelowOneA;        // tenfold finer standard/coarse steps while |v| < 1
    uint8_t octaveSteps;          // power-of-two standard/coarse steps
    uint8_t fineBelowOneB;        // same effect as fineBelowOneA
    float centreValue;            // 0: linear mapping from normalised; else the real
                                  // value at 0.5 of a curve through it and both ends
};

// Each including source file holds its own copy; constant initialisation,
// so no reader can ever see it unbuilt.
// clang-format off
constexpr std::array<ParamSpec, numParams> paramSpecs{{
    //  index  min    max   default  fine     coarse   standard  dec fix f10 divisor  id     f1A oct f1B centre
    { MasterOnOff,            0.f,   1.f,   1.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "power", 0, 0, 0,   0.f },
    { RateMode,               0.f,   1.f,   1.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "rmd",   0, 0, 0,   0.f },
    { Note,                   0.f,  15.f,   6.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "n",     0, 0, 0,   0.f },
    { Tempo,                 30.f, 300.f, 120.f, {1, 10, 10, 1, 1, 1},  0, 0, 0, -1.f, "tmp",   0, 0, 0, 120.f },
    { TempoSync,              0.f,   1.f,   1.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "sync",  0, 0, 0,   0.f },
    { Rate,                   0.f,  20.f,   4.f, {1, 100, 1, 1, 1, 10}, 1, 0, 0, -1.f, "rt",    0, 0, 0,   0.f },
    { RateMultiplier,         0.f,   7.f,   2.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "rmt",   0, 0, 0,   0.f },
    { Depth,                  0.f, 100.f, 100.f, {1, 1,  10, 1, 1, 1},  0, 0, 1, -1.f, "dp",    0, 0, 0,   0.f },
    { Wave,                   0.f, 100.f,  50.f, {1, 1,  10, 1, 1, 1},  0, 0, 0, -1.f, "wv",    0, 0, 0,   0.f },
    { Symmetry,               0.f, 100.f,  50.f, {1, 1,  10, 1, 1, 1},  0, 0, 0, -1.f, "sym",   0, 0, 0,   0.f },
    { Bias,                   0.f, 100.f,  50.f, {1, 1,  10, 1, 1, 1},  0, 0, 0, -1.f, "bs",    0, 0, 0,   0.f },
    { TubeColor,              0.f, 200.f, 100.f, {1, 1,  25, 1, 1, 1},  0, 0, 0, -1.f, "tc",    0, 0, 0,   0.f },
    { TremType,               0.f,   8.f,   0.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "tt",    0, 0, 0,   0.f },
    { Swing,               -100.f, 100.f,   0.f, {1, 1,  10, 1, 1, 1},  0, 0, 0, -1.f, "swg",   0, 0, 0,   0.f },
    { PhaseOffset,            0.f, 360.f,   0.f, {1, 1,  15, 1, 5, 1},  0, 0, 0, -1.f, "po",    0, 0, 0,   0.f },
    { StereoPhase,            0.f, 360.f,   0.f, {1, 1,  15, 1, 5, 1},  0, 0, 0, -1.f, "sp",    0, 0, 0,   0.f },
    { InputTrim,            -24.f,  12.f,   0.f, {1, 10, 3, 1,  1, 2},  0, 0, 0, -1.f, "in",    0, 0, 0,   0.f },
    { OutputTrim,           -24.f,  12.f,   0.f, {1, 10, 3, 1,  1, 2},  0, 0, 0, -1.f, "out",   0, 0, 0,   0.f },
    { VolumeComp,             0.f,   1.f,   1.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "vc",    0, 0, 0,   0.f },
    { TubeNoiseGain,        -96.f,  24.f,   0.f, {1, 10, 3, 1,  1, 2},  0, 0, 0, -1.f, "tng",   0, 0, 0,   0.f },
    { HQMode,                 0.f,   1.f,   0.f, {1, 1,  1, 1,  1, 1},  0, 0, 0, -1.f, "hq",    0, 0, 0,   0.f },
    { PreprocessInputGain,  -30.f,  30.f,   0.f, {1, 10, 3, 1,  1, 2},  0, 0, 0, -1.f, "ppig",  0, 0, 0,   0.f },
    { PostprocessOutputGain,-30.f,  30.f,   0.f, {1, 10, 3, 1,  1, 2},  0, 0, 0, -1.f, "ppog",  0, 0, 0,   0.f },
}};
// clang-format on

// The ranges alone, for readers that need nothing else: columns of the table.
constexpr std::array<float, numParams> paramSpecColumn(float ParamSpec::*field)
{
    std::array<float, numParams> column{};
    for (std::size_t i = 0; i < column.size(); ++i)
        column[i] = paramSpecs[i].*field;
    return column;
}
constexpr std::array<float, numParams> paramMinValues = paramSpecColumn(&ParamSpec::minValue);
constexpr std::array<float, numParams> paramMaxValues = paramSpecColumn(&ParamSpec::maxValue);
