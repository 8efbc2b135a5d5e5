// The tremolo engine behind its host: the output does not depend on how the
// host splits the audio into blocks, with HQ mode off and on (converters and
// the oversampled engine included).

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "dsp/TWLPublicDSP.h"
#include "product/TWL0004DSP.h"
#include "product/TWLParamSpec.h"

namespace
{

using Signal = EngineRig::Signal;

Signal hostTestSignal(size_t length, double sampleRate)
{
    return EngineRig::toneWithNoise(length, sampleRate, 5);
}

// Each call builds its own host, so renders with different splits start from the same state. The
// tube colour is above 100 here, which puts the tube stage into the comparison too.
Signal renderThroughHost(const Signal& input, double rate, bool hq, unsigned split)
{
    HostRig rig(rate, hq);
    // The noise generator advances once per block by design: silence it.
    rig.set(TubeNoiseGain, -96.0f);
    rig.set(Depth, 80.0f);
    rig.set(Wave, 30.0f);
    rig.set(Swing, 20.0f);
    rig.set(StereoPhase, 90.0f);
    rig.set(TubeColor, 150.0f);
    return rig.render(input, split);
}

struct HostCase
{
    double rate;
    bool hq;
};

class HostBlockSplit : public ::testing::TestWithParam<HostCase>
{
};

TEST_P(HostBlockSplit, OutputAgreesWhateverTheBlockLengths)
{
    const HostCase h = GetParam();
    // The length is counted at the host's rate, 441000 samples at 44100 Hz, whether or not HQ is
    // on.
    const Signal input = hostTestSignal(size_t(10.0 * h.rate), h.rate);
    const Signal reference = renderThroughHost(input, h.rate, h.hq, 4096);
    float peak = 0.0f;
    for (float y : reference[1])
        peak = std::max(peak, std::fabs(y));
    // A silent output would agree with itself at every split, so the reference must first be shown
    // to carry a signal; channel 1 stands for both.
    ASSERT_GT(peak, 0.1f) << "the host passes the modulated signal";
    for (unsigned split : {1u, 17u, 64u, 512u})
    {
        const Signal output = renderThroughHost(input, h.rate, h.hq, split);
        // The 1e-6 bound leaves room for rounding, not for a shift of even one sample.
        for (unsigned c = 0; c < 2; ++c)
            for (size_t k = 0; k < output[c].size(); ++k)
                ASSERT_NEAR(output[c][k], reference[c][k], 1e-6f)
                    << "blocks of " << split << ", channel " << c << ", sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, HostBlockSplit,
                         ::testing::Values(HostCase{44100, false}, HostCase{48000, false}, HostCase{96000, false},
                                           HostCase{192000, false}, HostCase{44100, true}, HostCase{48000, true},
                                           HostCase{96000, true}, HostCase{192000, true}),
                         [](const ::testing::TestParamInfo<HostCase>& info) {
                             // The suffix keeps the names unique, as each rate appears twice:
                             // 44100Hz and 44100HzHQ.
                             return std::to_string(int(info.param.rate)) + (info.param.hq ? "HzHQ" : "Hz");
                         });

} // namespace
