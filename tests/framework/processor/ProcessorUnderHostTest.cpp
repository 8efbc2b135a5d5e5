// The processor with the product engine, driven the way a host drives it
// over a long time: the LFO locked to the host's transport.

#include "../../support/Soak.h"
#include "framework/processor/QelAudioProcessor.h"
#include "product/TWL0004DSP.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

struct Transport : juce::AudioPlayHead
{
    double ppq = 0.0;
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setPpqPosition(ppq);
        info.setTimeInSeconds(ppq * 60.0 / bpm);
        info.setIsPlaying(true);
        return info;
    }
};

void setReal(QelAudioProcessor& processor, int index, float value)
{
    processor.getParameterAt(size_t(index)).setValue(convertTo0to1(uint32_t(index), value));
}

// Distance of two phases on the circle of two cycles, in cycles.
double phaseDistance(double a, double b)
{
    const double d = std::fmod(a - b, 2.0);
    return std::fabs(d > 1.0 ? d - 2.0 : d < -1.0 ? d + 2.0 : d);
}

} // namespace

// A quarter note at x1: one LFO cycle per beat, so after a block the phase
// (in cycles, over two cycles) is the host position at the block's end.
TEST(ProcessorUnderHost, TempoSyncedLfoFollowsTheHostPositionAndRelocksAfterLoopsAndSeeks)
{
    struct Case
    {
        int hq;
        double minutes;
    };
    const Case cases[] = {{0, soaking() ? 60.0 : 10.0}, {1, soaking() ? 10.0 : 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("HQ " + std::to_string(c.hq));
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        QelAudioProcessor processor;
        processor.prepareToPlay(rate, block);
        setReal(processor, RateMode, 0.0f); // BPM
        setReal(processor, TempoSync, 1.0f);
        setReal(processor, Note, 6.0f);           // 1/4
        setReal(processor, RateMultiplier, 2.0f); // x1
        setReal(processor, HQMode, float(c.hq));
        Transport transport;
        processor.setPlayHead(&transport);

        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        const double beatsPerBlock = block * transport.bpm / 60.0 / rate;
        const long blocks = long(c.minutes * 60.0 * rate / block);
        double worst = 0.0, worstAfterJump = 0.0;
        int jumps = 0;
        for (long b = 0; b < blocks; ++b)
        {
            // Every 30 s the host loops back 16 beats; every 100 s it seeks.
            bool jumped = false;
            if (b > 0 && b % 2812 == 0)
            {
                transport.ppq -= 16.0;
                jumped = true;
            }
            if (b > 0 && b % 9375 == 0)
            {
                transport.ppq = 3.37 * double(b % 1000);
                jumped = true;
            }
            jumps += jumped;
            buffer.clear();
            processor.processBlock(buffer, midi);
            transport.ppq += beatsPerBlock;
            auto* engine = dynamic_cast<TWL0004DSP*>(processor.getDSP()->activeDSP.get());
            ASSERT_NE(engine, nullptr);
            const double deviation = phaseDistance(engine->phaseAccumulator, transport.ppq);
            worst = std::max(worst, deviation);
            if (jumped)
                worstAfterJump = std::max(worstAfterJump, deviation);
        }
        EXPECT_LE(worst, 1e-6);
        std::printf("[figures] tempo sync HQ %d: %.0f min at 120 BPM in %ld blocks, %d loops and seeks; "
                    "largest phase deviation %.3g cycles (%.3g in the block after a jump)\n",
                    c.hq, c.minutes, blocks, jumps, worst, worstAfterJump);
    }
}
