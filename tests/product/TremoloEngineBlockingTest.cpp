// The tremolo engine's output does not depend on how the host splits the
// audio into blocks, and stays finite and normal for hostile input.

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineRig.h"

namespace
{

using Signal = EngineRig::Signal;

Signal testSignal(size_t length, double sampleRate)
{
    return EngineRig::toneWithNoise(length, sampleRate, 3);
}

// The engine host's factor 0 (HQ off) and the HQ factor (4 up to 48 kHz, else
// 2), driven directly at the engine's internal rate.
struct HostRate
{
    // The engine runs at hostRate times the factor, with factor 0 counting as 1: 44100 with factor
    // 4 gives 176400 Hz, and with factor 0 it stays at 44100 Hz.
    double hostRate;
    unsigned factor;
};

class BlockSplit : public ::testing::TestWithParam<HostRate>
{
};

TEST_P(BlockSplit, TenSecondsAgreeWhateverTheBlockLengths)
{
    const HostRate r = GetParam();
    const double fs = r.hostRate * std::max(r.factor, 1u);
    const size_t length = size_t(10.0 * fs);
    const Signal input = testSignal(length, fs);
    // The first entry supplies the reference the others are compared with, so 4096 has to stay in
    // front. 17 does not divide the other lengths, so its block edges keep falling at new places.
    const unsigned splits[] = {4096, 1, 17, 64, 512};
    Signal reference;
    for (unsigned split : splits)
    {
        // Host blocks of 4096 samples; the split is what a block carries.
        EngineRig rig(r.hostRate, 4096, 2, 2, r.factor);
        // The noise generator advances per block by design: silence it.
        rig.set(TubeNoiseGain, -96.0f);
        rig.set(Depth, 80.0f);
        rig.set(Wave, 30.0f);
        rig.set(Swing, 20.0f);
        rig.set(StereoPhase, 90.0f);
        const Signal output = rig.render(input, split);
        if (reference.empty())
        {
            reference = output;
            continue;
        }
        // The bound is absolute, 1e-6 or -120 dB against full scale, because splitting the
        // arithmetic differently may change the rounding.
        for (unsigned c = 0; c < 2; ++c)
            for (size_t k = 0; k < length; ++k)
                ASSERT_NEAR(output[c][k], reference[c][k], 1e-6f)
                    << "blocks of " << split << ", channel " << c << ", sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, BlockSplit,
                         ::testing::Values(HostRate{44100, 0}, HostRate{48000, 0}, HostRate{96000, 0}, HostRate{192000, 0},
                                           HostRate{44100, 4}, HostRate{48000, 4}, HostRate{96000, 2}, HostRate{192000, 2}),
                         [](const ::testing::TestParamInfo<HostRate>& info) {
                             // gtest accepts only letters, digits and underscores in a test name.
                             // The cast to int drops the decimal point that std::to_string would
                             // write for a double, giving for example 44100HzFactor0.
                             return std::to_string(int(info.param.hostRate)) + "HzFactor" +
                                    std::to_string(info.param.factor);
                         });

// Each of the five inputs meets each of the twelve settings for one second, with a new rig per
// pair so that a bad state in one cannot hide or cause a failure in the next.
TEST(TremoloEngineInput, SilenceDcFullScaleAndTinyNoiseGiveFiniteNormalOutput)
{
    const double fs = 48000;
    const size_t length = size_t(fs);
    // One fixed-seed generator serves all inputs in turn, so a noise input inserted before another
    // changes the samples of those after it.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    struct Input
    {
        const char* name;
        float (*sample)(std::mt19937&, std::uniform_real_distribution<float>&, size_t);
    };
    // 1e-30 is itself a normal float, but a product of two such values underflows. The burst ends
    // after 0.1 s, leaving 0.9 s for filter tails to decay towards the denormal range.
    const Input inputs[] = {
        {"silence", [](std::mt19937&, std::uniform_real_distribution<float>&, size_t) { return 0.0f; }},
        {"dc", [](std::mt19937&, std::uniform_real_distribution<float>&, size_t) { return 1.0f; }},
        {"full-scale noise", [](std::mt19937& g, std::uniform_real_distribution<float>& u, size_t) { return u(g); }},
        {"1e-30 noise", [](std::mt19937& g, std::uniform_real_distribution<float>& u, size_t) { return 1e-30f * u(g); }},
        {"burst then silence", [](std::mt19937& g, std::uniform_real_distribution<float>& u, size_t k) { return k < 4800 ? u(g) : 0.0f; }},
    };
    struct Settings
    {
        ParamIndex index;
        float value;
    };
    const Settings settings[] = {{Symmetry, 0.0f}, {Symmetry, 100.0f}, {Swing, 100.0f},   {Swing, -100.0f},
                                 {Bias, 0.0f},     {Bias, 100.0f},     {TubeColor, 200.0f}, {TubeColor, 0.0f},
                                 {TremType, 2.0f}, {TremType, 6.0f},   {TremType, 8.0f},  {Rate, 0.0f}};
    for (const Input& in : inputs)
    {
        Signal input(2, std::vector<float>(length));
        for (auto& channel : input)
            for (size_t k = 0; k < length; ++k)
                channel[k] = in.sample(random, uniform, k);
        for (const Settings& s : settings)
        {
            EngineRig rig(fs, 256, 2, 2);
            rig.set(s.index, s.value);
            rig.set(Depth, 100.0f);
            const Signal output = rig.render(input, 256);
            for (unsigned c = 0; c < 2; ++c)
                for (size_t k = 0; k < length; ++k)
                {
                    const float y = output[c][k];
                    // Both checks are needed: an infinity would satisfy the magnitude test below,
                    // while exact zero is a valid output that the test has to let through.
                    ASSERT_TRUE(std::isfinite(y)) << in.name << " param " << s.index << " = " << s.value;
                    ASSERT_TRUE(y == 0.0f || std::fabs(y) >= FLT_MIN)
                        << "denormal, " << in.name << " param " << s.index << " = " << s.value;
                }
        }
    }
}

} // namespace
