// The tremolo engine behind its host given one sample that no audio holds
// (NaN, infinity, or a value the first gain overflows): a few milliseconds on,
// the output is again the one the input without it gives, tremolo and all, in
// every Trem Type with HQ mode off and on; no sample of it is NaN or infinite.

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "product/TWLParamSpec.h"

namespace
{

struct FaultyInputCase
{
    int tremType;
    bool hq;
};

void PrintTo(const FaultyInputCase& f, std::ostream* os)
{
    *os << "Trem Type " << f.tremType << (f.hq ? ", HQ on" : ", HQ off");
}

class FaultyInputSample : public ::testing::TestWithParam<FaultyInputCase>
{
};

TEST_P(FaultyInputSample, LeavesNoTraceAfterAFewMilliseconds)
{
    const FaultyInputCase f = GetParam();
    constexpr double rate = 48000.0;
    const size_t length = size_t(0.6 * rate);
    // Past the Trem Type's fade-in, inside a host block.
    const size_t at = size_t(0.3 * rate) + 5;
    // The HQ converters' length and the decay of what the filters heard instead.
    const size_t settled = at + size_t(0.02 * rate);
    const EngineRig::Signal clean = EngineRig::toneWithNoise(length, rate, 7);
    const auto render = [&](const EngineRig::Signal& input) {
        HostRig rig(rate, f.hq);
        rig.set(TremType, float(f.tremType));
        // Gain 2: the largest float overflows.
        rig.set(PreprocessInputGain, 6.0f);
        return rig.render(input, 64);
    };
    const EngineRig::Signal reference = render(clean);

    for (float faulty : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -FLT_MAX})
    {
        EngineRig::Signal input = clean;
        input[0][at] = faulty;
        const EngineRig::Signal output = render(input);
        for (unsigned c = 0; c < 2; ++c)
            for (size_t k = 0; k < length; ++k)
            {
                ASSERT_TRUE(std::isfinite(output[c][k])) << "input " << faulty << ", channel " << c << ", sample " << k;
                if (k >= settled)
                {
                    ASSERT_NEAR(output[c][k], reference[c][k], 1e-3f)
                        << "input " << faulty << ", channel " << c << ", sample " << k;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(TremTypes, FaultyInputSample,
                         ::testing::ValuesIn([] {
                             std::vector<FaultyInputCase> cases;
                             for (bool hq : {false, true})
                                 for (int type = 0; type <= 8; ++type)
                                     cases.push_back({type, hq});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<FaultyInputCase>& info) {
                             return "Type" + std::to_string(info.param.tremType) + (info.param.hq ? "HQ" : "");
                         });

} // namespace
