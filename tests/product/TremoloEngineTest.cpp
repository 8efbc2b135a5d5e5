// The tremolo engine through the calls the engine host makes: rates and host
// sync, Trem Type switching, the tube stages, volume compensation, start-up
// and reset behaviour, reproducible noise.

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineRig.h"
#include "product/TWLParamConversion.h"
#include "product/TWLTubeCurve.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ParamSweep.h"

namespace
{

using Signal = EngineRig::Signal;

Signal constant(unsigned channels, size_t length, float value)
{
    return Signal(channels, std::vector<float>(length, value));
}

// The channels are filled one after the other from one generator, so they differ from each other,
// while equal arguments give the same signal on every call.
Signal noise(unsigned channels, size_t length, float amplitude, uint32_t seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    Signal s(channels, std::vector<float>(length));
    for (auto& channel : s)
        for (float& x : channel)
            x = uniform(random);
    return s;
}

// The peak is 0.5. Each channel starts c radians further on, so channel 1 begins at 0.5 sin(1),
// about 0.42, and swapped or mixed channels show up in a comparison.
Signal sine(unsigned channels, size_t length, double hz, double sampleRate)
{
    Signal s(channels, std::vector<float>(length));
    for (unsigned c = 0; c < channels; ++c)
        for (size_t k = 0; k < length; ++k)
            s[c][k] = float(0.5 * std::sin(2.0 * M_PI * hz * double(k) / sampleRate + c));
    return s;
}

// A dry signal path: no tube stage, no noise.
void makeDry(EngineRig& rig)
{
    rig.set(TubeColor, 0.0f);
}

// The engine host normalises with the engine's own function: it must be the
// product's conversion to the bit, or the engine would see another value than
// the host and the controls for the same setting.
TEST(TremoloEngine, NormaliserIsTheProductConversionOnEveryParameter)
{
    for (const ParamSpec& spec : paramSpecs)
    {
        const auto i = unsigned(spec.index);
        for (const float v : realValueSweep(spec))
            ASSERT_TRUE(sameFloat(TWL0004DSP::normaliseParameter(i, v), convertTo0to1(i, v)))
                << spec.id << " at " << v;
    }
    // numParams is one past the last valid index; the conversion must answer an unknown parameter
    // with 0.
    EXPECT_EQ(TWL0004DSP::normaliseParameter(unsigned(numParams), 5.0f), 0.0f);
}

TEST(TremoloEngine, BpmModeRateFollowsTempoNoteAndMultiplier)
{
    struct Case
    {
        float tempo, note, multiplier, hz;
    };
    // 120 BPM is two quarter notes per second, so note 6 at x1 gives 2 Hz and at x4 gives 8 Hz. At
    // 90 BPM, note 3 lasts two quarters: 1.5 / 2 = 0.75 Hz. At 240 BPM, note 12 gives 16 Hz, and
    // the x1/4 multiplier brings it to 4 Hz.
    const Case cases[] = {{120, 6, 2, 2.0f}, {120, 6, 4, 8.0f}, {90, 3, 2, 0.75f}, {240, 12, 0, 4.0f}};
    for (const Case& c : cases)
    {
        EngineRig rig(48000, 256, 2, 2);
        rig.set(RateMode, 0.0f);
        rig.set(Tempo, c.tempo);
        rig.set(Note, c.note);
        rig.set(RateMultiplier, c.multiplier);
        // Silence is enough, as only the oscillator's state is read. A single block keeps the
        // expected phase simple: at 2 Hz it is 256 * 2 / 48000, about 0.0107.
        const Signal input = constant(2, 256, 0.0f);
        rig.render(input, 256);
        EXPECT_FLOAT_EQ(rig.engine->rate.current, c.hz) << c.tempo << " BPM note " << c.note;
        // 256 samples at c.hz move the two-cycle phase by 256 c.hz / fs.
        EXPECT_NEAR(rig.engine->phaseAccumulator, std::fmod(256.0 * c.hz / 48000.0, 2.0), 1e-9);
    }
}

TEST(TremoloEngine, SyncedPhaseFollowsTheHostPositionOverTwoCycles)
{
    // 120 BPM, 1/4, x1: one cycle per quarter note. The meter shows the phase
    // one sample past each block's start.
    EngineRig rig(48000, 64, 2, 2);
    std::vector<float> shown;
    auto& meters = *rig.engine->meterMessaging;
    // release() gives up ownership of the new store, so nothing in this test deletes it.
    meters.attachStore({1, 0}, meters.makeStore(SharedMeterTypes::DataPoint<float>()).release(),
                       [&shown](const MeterData& d) {
                           // The downcast holds because the store attached under this id was made
                           // for DataPoint<float>; changing one type means changing the other.
                           shown.push_back(static_cast<const SharedMeterTypes::DataPoint<float>&>(d).value);
                       });
    meters.setDetached(false);
    rig.set(RateMode, 0.0f);
    rig.set(TempoSync, 1.0f);
    rig.set(Symmetry, 50.0f);
    rig.engine->setIsPlaying(true);
    // 120 BPM at one cycle per quarter note is 2 Hz, so this is the phase step per sample.
    const double increment = 2.0 / 48000.0;
    // A jump back (a loop) and a jump forward are followed as well.
    const double positions[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 1.9, 0.1, 3.3};
    const Signal input = constant(2, 64, 0.0f);
    Signal output = input;
    for (double ppq : positions)
    {
        // A block of 64 samples moves the phase by under 0.003, while the positions lie much
        // further apart. The expected values can therefore come only from the position given
        // before each block, not from the phase running on.
        rig.engine->setPositionAndTempo(ppq, 120.0);
        rig.block(input, output, 0, 64);
    }
    // The points collected during the blocks have to be delivered before their number is checked;
    // one is expected per block.
    meters.processMessages();
    ASSERT_EQ(shown.size(), std::size(positions));
    for (size_t i = 0; i < shown.size(); ++i)
    {
        // The position is first folded into the pair of cycles and then into one. For 3.3 that
        // gives 1.3 and then 0.3, plus one sample's increment.
        const double pair = std::fmod(positions[i], 2.0) + increment;
        EXPECT_NEAR(shown[i], std::fmod(pair, 1.0), 1e-6) << "ppq " << positions[i];
    }
    // Stopped, the phase runs on from where it was.
    rig.engine->setIsPlaying(false);
    // No further position is given after the stop, so the next block must add exactly its own 64
    // increments to this value.
    const double last = rig.engine->phaseAccumulator;
    rig.block(input, output, 0, 64);
    EXPECT_NEAR(rig.engine->phaseAccumulator, std::fmod(last + 64 * increment, 2.0), 1e-9);
}

TEST(TremoloEngine, RateZeroGlidesDepthToZeroAndThenPassesTheSignal)
{
    const double fs = 48000;
    EngineRig rig(fs, 480, 2, 2);
    makeDry(rig);
    const Signal input = sine(2, 480, 440, fs);
    Signal output = input;
    // Twenty blocks of 10 ms let the tremolo run for 200 ms before the rate changes. The same 480
    // samples are replayed each time, which does no harm because output is compared with input
    // within one block.
    for (int b = 0; b < 20; ++b)
        rig.block(input, output, 0, 480);
    rig.set(Rate, 0.0f);
    float previousDepth = rig.engine->depth.current;
    int blocksGliding = 0;
    for (int b = 0; b < 50; ++b)
    {
        rig.block(input, output, 0, 480);
        const float d = rig.engine->depth.current;
        EXPECT_LE(d, previousDepth);
        // The comparison adds 1 for each block that ends strictly between no depth and full depth.
        // More than two such blocks means the fall is spread over more than 20 ms.
        blocksGliding += d > 0.0f && d < 1.0f;
        previousDepth = d;
    }
    EXPECT_GT(blocksGliding, 2) << "the depth glides, it does not jump";
    // The depth has to land on 0 exactly, not close to it, for the next block to equal its input
    // bit for bit.
    EXPECT_EQ(rig.engine->depth.current, 0.0f);
    rig.block(input, output, 0, 480);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned k = 0; k < 480; ++k)
            ASSERT_EQ(output[c][k], input[c][k]) << "channel " << c << " sample " << k;
}

TEST(TremoloEngine, TwoTremTypeChangesWithinFiftyMsDipOnceAndEndOnTheLast)
{
    const double fs = 48000;
    EngineRig rig(fs, 48, 2, 2);
    makeDry(rig);
    // With no modulation and a constant input, the level can drop only through the fade around a
    // type change.
    rig.set(Depth, 0.0f);
    const size_t length = size_t(0.3 * fs);
    const Signal input = constant(2, length, 0.5f);
    Signal output = input;
    for (size_t at = 0; at < length; at += 48)
    {
        // The equality tests work because both moments fall on block starts: samples 2400 and 3360
        // are blocks 50 and 70 of 48 samples. With another block length the change might not be
        // set at all.
        if (at == size_t(0.05 * fs))
            rig.set(TremType, 3.0f);
        if (at == size_t(0.07 * fs))
            rig.set(TremType, 4.0f);
        rig.block(input, output, at, 48);
    }
    int dips = 0;
    bool low = false;
    float minimum = 1.0f;
    for (size_t k = 0; k < length; ++k)
    {
        const float y = output[0][k];
        minimum = std::min(minimum, y);
        // A dip is counted on the way below 0.01 and ends only above 0.25. Going 0.5, 0.005, 0.02,
        // 0.005 counts once, since 0.02 does not end it. The count must come before low is
        // updated.
        if (!low && y < 0.01f)
            ++dips;
        low = y < 0.01f ? true : (y > 0.25f ? false : low);
    }
    EXPECT_EQ(dips, 1);
    // The fade must reach full silence, so that the type is exchanged where no click can be heard.
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_NEAR(output[0][length - 1], 0.5f, 1e-5f);
    EXPECT_EQ(rig.engine->activeTremType, 4);
    EXPECT_EQ(rig.engine->fadeState, TWL0004DSP::idle);
    // The first block plays at full level: no dip at the start.
    EXPECT_NEAR(output[0][0], 0.5f, 1e-5f);
}

// Mid and side need two channels. With one there is nothing to split, and the dry path makes an
// exact comparison possible.
TEST(TremoloEngine, MidSideTypesOnMonoPassTheSignalUnmodulated)
{
    for (float type : {6.0f, 7.0f, 8.0f})
    {
        EngineRig rig(44100, 512, 1, 1);
        makeDry(rig);
        rig.set(TremType, type);
        const Signal input = sine(1, 44100, 220, 44100);
        const Signal output = rig.render(input, 512);
        for (size_t k = 0; k < input[0].size(); ++k)
            ASSERT_EQ(output[0][k], input[0][k]) << "type " << type << " sample " << k;
    }
}

TEST(TremoloEngine, ChannelsBeyondAStereoPairFollowChannelZero)
{
    EngineRig rig(48000, 256, 3, 3);
    makeDry(rig);
    // In a stereo pair this setting would move channel 1 against channel 0. With three channels it
    // must have no effect, which the equal outputs show.
    rig.set(StereoPhase, 90.0f);
    Signal input = sine(1, 48000, 200, 48000);
    // The extra channels are copies, because sine() would give each channel its own phase and the
    // outputs would then differ for that reason alone.
    input.push_back(input[0]);
    input.push_back(input[0]);
    const Signal output = rig.render(input, 256);
    EXPECT_EQ(output[1], output[0]);
    EXPECT_EQ(output[2], output[0]);
    // Without this check, an engine that passed all channels through unmodulated would also
    // satisfy the two equalities.
    EXPECT_NE(output[0], input[0]);
}

TEST(TremoloEngine, VolumeCompensationReachesRootTwoAtFullDepth)
{
    struct Case
    {
        float depth, volumeComp, gain;
    };
    // Depth 25 gives 1 / sqrt(0.75), about 1.155. The root of two at depth 100 is what that
    // formula yields at 50; followed all the way to 100 it would divide by zero.
    const Case cases[] = {
        {100, 1, std::sqrt(2.0f)}, {0, 1, 1.0f}, {25, 1, 1.0f / std::sqrt(1.0f - 0.25f) }, {100, 0, 1.0f}};
    for (const Case& c : cases)
    {
        EngineRig rig(48000, 128, 2, 2);
        rig.set(Depth, c.depth);
        rig.set(VolumeComp, c.volumeComp);
        const Signal input = constant(2, 128, 0.0f);
        rig.render(input, 128);
        EXPECT_NEAR(rig.engine->steadyVolumeCompGain, c.gain, 1e-6f) << "depth " << c.depth;
    }
}

TEST(TremoloEngine, TubeColourZeroIsAnExactlyDryPathWithoutNoise)
{
    for (unsigned channels : {1u, 2u})
    {
        EngineRig rig(48000, 300, int(channels), int(channels));
        rig.set(TubeColor, 0.0f);
        rig.set(Depth, 0.0f);
        // The noise gain is set high on purpose: with tube colour 0 even that must add nothing to
        // the output.
        rig.set(TubeNoiseGain, 24.0f);
        Signal input = noise(channels, 48000, 1.0f);
        // An exact zero amid the noise reveals any small offset or added noise that rounding might
        // swallow next to a loud sample.
        input[0][1000] = 0.0f;
        const Signal output = rig.render(input, 300);
        for (unsigned c = 0; c < channels; ++c)
            for (size_t k = 0; k < input[c].size(); ++k)
                ASSERT_EQ(output[c][k], input[c][k]) << "channel " << c << " sample " << k;
    }
}

TEST(TremoloEngine, NoiseLevelFollowsTubeColourAndTubeNoiseGain)
{
    struct Case
    {
        float colour, db, level;
    };
    // The level is the colour as a fraction, at most 1, times the gain as a factor; 0.115129255 is
    // ln(10) / 20. Colour 50 at 0 dB gives 0.5, and colour 200 at 6 dB gives about 1.995, not
    // twice that.
    const Case cases[] = {
        {100, -96.0f, 5.9634814e-8f},                        // "Noise Off", not expf(-96 dB)
        {100, -95.9f, std::exp(-95.9f * 0.115129255f)},
        {100, 0.0f, 1.0f},
        {50, 0.0f, 0.5f},
        {200, 6.0f, std::exp(6.0f * 0.115129255f)},           // full from 100 % up
        {0, 24.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EngineRig rig(48000, 64, 2, 2);
        rig.set(TubeColor, c.colour);
        rig.set(TubeNoiseGain, c.db);
        const Signal input = constant(2, 64, 0.0f);
        rig.render(input, 64);
        // Exact equality holds because the first block takes the level without a glide and the
        // expected values are computed in float as well.
        EXPECT_EQ(rig.engine->noiseLevel.current, c.level) << "colour " << c.colour << " gain " << c.db;
    }
    // This shows that the first row really tests a special value: the ordinary formula gives a
    // different float at -96 dB.
    EXPECT_NE(5.9634814e-8f, std::exp(-96.0f * 0.115129255f));
}

TEST(TremoloEngine, EqualEnginesAreBitIdenticalAndATransportRestartReproducesTheNoise)
{
    const Signal input = sine(2, 48000, 330, 48000);
    EngineRig a(48000, 512, 2, 2), b(48000, 512, 2, 2);
    for (EngineRig* rig : {&a, &b})
    {
        rig->set(TremType, 2.0f);
        rig->set(TubeColor, 150.0f);
        rig->set(TubeNoiseGain, 12.0f);
    }
    // The raised noise gain and tube colour bring the generator into this comparison, so it covers
    // the noise as well as the modulation.
    EXPECT_EQ(a.render(input, 512), b.render(input, 512));

    // Reseeded from the same values, the generator's table starts over.
    EngineRig rig(48000, 512, 2, 2);
    const Signal silence = constant(2, 512, 0.0f);
    Signal output = silence;
    rig.block(silence, output, 0, 512);
    // The table is copied because later blocks change it in place; a pointer would compare the
    // table with itself.
    const std::vector<double> afterFirstBlock(rig.engine->noiseGenerator.table.data(),
                                              rig.engine->noiseGenerator.table.data() + 1024);
    const double firstPhase = rig.engine->phaseAccumulator;
    for (int i = 0; i < 10; ++i)
        rig.block(silence, output, 0, 512);
    // Going from stopped to playing restarts the engine. The block after it then repeats the very
    // first one, so table and phase are compared after that block and not straight after the call.
    rig.engine->setIsPlaying(true);
    rig.block(silence, output, 0, 512);
    const std::vector<double> afterRestart(rig.engine->noiseGenerator.table.data(),
                                           rig.engine->noiseGenerator.table.data() + 1024);
    EXPECT_EQ(afterRestart, afterFirstBlock);
    EXPECT_EQ(rig.engine->phaseAccumulator, firstPhase);
}

TEST(TremoloEngine, FirstBlockAfterConstructionOrResetTakesEveryValueAtOnce)
{
    for (bool viaReset : {false, true})
    {
        EngineRig rig(48000, 256, 2, 2);
        makeDry(rig);
        rig.set(Depth, 0.0f);
        const Signal input = constant(2, 256, 0.5f);
        Signal output = input;
        // Four blocks with the old values come first, so that the new trims and type would glide
        // or fade in if reset() did not make the next block take them at once.
        if (viaReset)
        {
            for (int b = 0; b < 4; ++b)
                rig.block(input, output, 0, 256);
            rig.set(InputTrim, -6.0f);
            rig.set(OutputTrim, 3.0f);
            rig.set(TremType, 1.0f);
            rig.engine->reset();
        }
        else
        {
            rig.set(InputTrim, -6.0f);
            rig.set(OutputTrim, 3.0f);
            rig.set(TremType, 1.0f);
        }
        rig.block(input, output, 0, 256);
        // The trims add up to -3 dB, a factor of about 0.708, so the expected level is about 0.354
        // from the first sample on.
        const float gain = std::exp(-6.0f * 0.115129255f) * std::exp(3.0f * 0.115129255f);
        // Harmonic at depth 0 splits and rejoins the bands: equal up to rounding.
        for (unsigned k = 0; k < 256; ++k)
            ASSERT_NEAR(output[0][k], 0.5f * gain, 1e-6f) << (viaReset ? "reset" : "construction") << " " << k;
        // The type must be active after a single block, without the fade that a change during
        // playback goes through.
        EXPECT_EQ(rig.engine->activeTremType, 1);
    }
}

TEST(TremoloEngine, TrimsGlideOverThirtySevenAndAHalfMilliseconds)
{
    struct Case
    {
        double fs;
        float fromDb, toDb;
    };
    // The cases cover rising and falling glides and four rates, since the glide is fixed in time
    // and its length in samples follows the rate.
    const Case cases[] = {{44100, 0, -24}, {48000, 0, 12}, {96000, -24, 12}, {192000, 6, -6}};
    for (const Case& c : cases)
    {
        EngineRig rig(c.fs, 64, 1, 1);
        makeDry(rig);
        rig.set(Depth, 0.0f);
        rig.set(InputTrim, c.fromDb);
        // The length is rounded up to whole samples: at 44100 Hz, 1653.75 becomes 1654.
        const size_t glide = size_t(std::ceil(0.0375 * c.fs));
        // The 320 extra samples cover the first block and leave enough behind the glide for
        // y[glide + 100] to be rendered, even though the loop below leaves out an incomplete last
        // block.
        const Signal input = constant(1, glide + 320, 0.25f);
        Signal output = input;
        rig.block(input, output, 0, 64);
        rig.set(InputTrim, c.toDb);
        for (size_t at = 64; at + 64 <= input[0].size(); at += 64)
            rig.block(input, output, at, 64);
        const float from = 0.25f * std::exp(c.fromDb * 0.115129255f);
        const float to = 0.25f * std::exp(c.toDb * 0.115129255f);
        // The change arrives with the second block.
        const float* y = output[0].data() + 64;
        // y[0] is the first gliding sample, so y[glide - 1] is the last. It may miss the target by
        // rounding, hence the relative bound; after that the value must match exactly.
        EXPECT_NE(y[glide - 2], to) << "still gliding one sample before the end, fs " << c.fs;
        EXPECT_NEAR(y[glide - 1], to, 1e-6f * to) << "fs " << c.fs;
        EXPECT_EQ(y[glide + 100], to);
        EXPECT_NEAR(output[0][63], from, 1e-7f);
        for (size_t k = 1; k < glide; ++k)
            ASSERT_TRUE(from < to ? y[k] >= y[k - 1] : y[k] <= y[k - 1]) << "monotonic at " << k;
    }
}

TEST(TremoloEngine, ProcessNeverAllocates)
{
    EngineRig rig(48000, 512, 2, 2);
    const Signal input = noise(2, 512, 0.5f);
    Signal output = input;
    // With a store attached and the messaging not detached, the blocks also run the metering, so
    // the ban on allocation covers it.
    rig.engine->meterMessaging->attachStore(
        {0, 0}, rig.engine->meterMessaging->makeStore(SharedMeterTypes::TWLAudioBufferMeter<float>(2, 512)).release(),
        [](const MeterData&) {});
    rig.engine->meterMessaging->setDetached(false);
    // The scope starts after the rig, the signals and the store are made, since these do allocate,
    // and it lasts to the end of the test.
    NoAllocationScope scope("engine blocks");
    for (int type = 0; type <= 8; ++type)
    {
        rig.set(TremType, float(type));
        rig.set(Wave, float(10 * type));
        rig.set(Rate, float(type) + 0.5f);
        rig.set(RateMode, float(type % 2));
        rig.set(Bias, float(10 * type));
        rig.set(StereoPhase, float(40 * type));
        // The alternating lengths cover blocks below the maximum of 512 as well as full ones; the
        // parameter changes above reach the first block of each type.
        for (int b = 0; b < 12; ++b)
            rig.block(input, output, 0, b % 2 ? 512 : 100);
    }
    // The reset and the block after it fall under the same ban.
    rig.engine->reset();
    rig.block(input, output, 0, 512);
}

} // namespace
