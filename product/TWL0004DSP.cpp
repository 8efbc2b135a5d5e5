/*
 * Builds the engine's buffers, filters, smoothing steps and tube table, then drives each block
 * through them. The process method turns changed trim settings into gain targets, advances the
 * easings and prepares the noise before any audio moves. From there the shared work buffer carries
 * the signal: takeInput fills it, the tremolo and tube stages change it in place, and giveOutput
 * writes the result out. A restart only rewinds the oscillator and raises a flag; the next block
 * with samples does the reseeding.
 */
#include "product/TWL0004DSP.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/TWLBiquadDesign.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamGrid.h"
#include "product/TWLParamSpec.h"
#include "product/TWLTubeCurve.h"
#include "vector/TWLEngineLoops.h"
#include "vector/TWLSIMDSelect.h"

namespace
{
constexpr unsigned numMeters = 2;
const MeterKey inputMeterKey{0, 0};

// dB to gain as expf(dB x ln(10) / 20), in float.
constexpr float decibelsToExponent = 0.115129255f;

// Step settings of the trims and the noise level: every change within the
// trims' range glides over 37.5 ms.
constexpr float gainStepScale = 15.848932f;
// Dividing by gainStepScale gives the same rate as lfoMaxStepHz: 105.6595 / 15.848932 = 6.6667 per
// second, and 0.25 / 6.6667 s is the 37.5 ms. Change the two constants together.
constexpr double gainMaxStepHz = 105.65954844156902;
// Step of the oscillator's smoothed values: 0.25 x 1 / 6.67 = 37.5 ms at least.
constexpr double lfoMaxStepHz = 6.666666666666667;

TWLAudioConfig withChannels(const TWLAudioConfig& config, uint32_t numChannels)
{
    TWLAudioConfig c = config;
    c.numChannels = numChannels;
    return c;
}

template <typename T>
void setSteps(TWLEasingFloat<T>& easing, double stepScale, double maxStepHz, double sampleRate)
{
    easing.stepScale = static_cast<T>(stepScale);
    // The limit is given per second, so it must be divided by the rate the easing really runs at:
    // 6.6667 at 48000 Hz becomes about 0.000139 per sample.
    easing.maxStepPerSample = static_cast<T>(maxStepHz / sampleRate);
}

// Normalises one section design on channel 0 of a bank and copies it to every
// channel.
template <typename T>
void designForEveryChannel(TWLBiquadM<T>& bank, unsigned type, double sampleRate, double frequency, double gainDb,
                           double q, double order)
{
    TWLBiquad<T>& first = *bank.channels[0];
    first.clearSections();
    first.addSections(type, false, sampleRate, frequency, gainDb, q, order);
    bank.copySectionsToAllChannels();
}
} // namespace

float TWL0004DSP::normaliseParameter(unsigned index, float v) { return convertTo0to1(index, v); }

// An index past the parameter table returns the value untouched, which keeps the lookup in
// paramSpecs within bounds.
float TWL0004DSP::snapParameter(unsigned index, float v)
{
    if (index >= unsigned(::numParams))
        return v;
    return snapToParamGrid(paramSpecs[index], granularityFine, v);
}

// For n work channels there are 2n oscillator sets: set c belongs to channel c and set n + c runs
// half a cycle later, so stereo uses sets 0 and 1 plus 2 and 3. inputNoise and tubeTableRead keep
// raw pointers into noiseBuffer and tubeTable, so those two must be constructed first and must not
// be reallocated afterwards.
TWL0004DSP::TWL0004DSP(const TWLAbstractDSP::HostConfig& hostConfigIn, unsigned factor)
    : TWLAbstractDSP(hostConfigIn, factor, paramSpecs.data(), unsigned(::numParams), 0, numMeters,
                     &TWL0004DSP::snapParameter, &TWL0004DSP::normaliseParameter),
      numWorkChannels(config.numChannels),
      numSets(2 * config.numChannels),
      setConfig(withChannels(config, 2 * config.numChannels)),
      scratchConfig(withChannels(config, 3)),
      work(numWorkChannels, config.blockSize),
      noiseGenerator(config.blockSize),
      noiseBuffer(1, (1 + numWorkChannels) * config.blockSize),
      noiseBlocks(1 + numWorkChannels),
      inputNoise(numWorkChannels, noiseBuffer.channels[0]),
      noiseLevel(config),
      noiseColour(monoConfig, 1, false),
      inputTrimGain(config),
      outputTrimGain(config),
      phases(numSets, config.blockSize),
      phaseSums(std::max<uint32_t>(config.blockSize, 1), true),
      lfoOut(numSets, config.blockSize),
      lfoScratch(3, config.blockSize),
      symmetry(config),
      biasExponent(config),
      rate(config),
      wave(config),
      stereoPhase(config),
      depth(config),
      phaseOffset(config),
      lfoSmoothing(setConfig, 1, true),
      bandBuffer(numWorkChannels, config.blockSize),
      crossover(config, 2, false),
      volumeCompAmount(config),
      volumeCompGain(std::max<uint32_t>(config.blockSize, 1), true),
      tremTypeFade(config),
      tubeDrive(config),
      tubeBuffer(4, config.blockSize),
      tubeShelves(config, 2, false),
      dcBlocker(config, 1, false),
      tubeTable(tubeCurveSize, false),
      tubeTableRead(tubeTable.data())
{
    const double fs = internalSampleRate;
    setSteps(noiseLevel, gainStepScale, gainMaxStepHz, fs);
    designForEveryChannel(noiseColour, HighShelf, fs, 2400.0, -24.0, 0.5, 2.0);
    setSteps(inputTrimGain, gainStepScale, gainMaxStepHz, fs);
    setSteps(outputTrimGain, gainStepScale, gainMaxStepHz, fs);

    // The rate easing gets no steps here, because takeOscillatorParameters sets them from the size
    // of each change in hertz.
    setSteps(symmetry, 1.0, lfoMaxStepHz, fs);
    setSteps(biasExponent, 100.0, 666.6666666666667, fs);
    // The oscillator computes 2^(-1 / k) from this exponent, so k must stay clear of 0. At 0.1 the
    // result is 2^-10, about 0.001; at 100 it is about 0.993.
    biasExponent.setBounds(0.1f, 100.0f);
    setSteps(wave, 1.0, lfoMaxStepHz, fs);
    setSteps(stereoPhase, 1.0, lfoMaxStepHz, fs);
    setSteps(depth, 1.0, lfoMaxStepHz, fs);
    setSteps(phaseOffset, 1.0, lfoMaxStepHz, fs);

    // This is a starting design only; redesignCrossover replaces it each time a Trem Type becomes
    // active.
    designForEveryChannel(crossover, ButterworthLowPass, fs, 350.0, 0.0, 0.5, 1.0);
    setSteps(volumeCompAmount, 1.0, lfoMaxStepHz, fs);
    // 50 ms down to silence and 50 ms back when the Trem Type changes.
    setSteps(tremTypeFade, 1.0, 20.0, fs);
    // Together with the initial fadingOut state, a fade of 0 makes the first block's state machine
    // step adopt the pending Trem Type at once and fade in from silence.
    tremTypeFade.snapTo(0.0f);

    setSteps(tubeDrive, 1.0, lfoMaxStepHz, fs);
    // Both shelves belong to one cascade, so they are added by hand: designForEveryChannel clears
    // the sections first and would drop the low shelf when adding the high one.
    TWLBiquad<double>& shelves = *tubeShelves.channels[0];
    shelves.clearSections();
    shelves.addSections(LowShelf, false, fs, 175.0, -12.0, 0.5, 2.0);
    shelves.addSections(HighShelf, false, fs, 4000.0, -15.0, 0.5, 2.0);
    tubeShelves.copySectionsToAllChannels();
    designForEveryChannel(dcBlocker, LinkwitzRileyHighPass, fs, 10.0, 0.0, 0.5, 2.0);

    // The table is the static curve moved so that T(0) is exactly 0.
    const double* curve = tubeStaticCurve();
    // The offset is found by looking up input 0 in the unshifted curve with the curve's own scale
    // and offset, then subtracted from every entry. The result goes into tubeTable, leaving the
    // source curve unchanged.
    const double zero = 0.0;
    double atZero = 0.0;
    vTWL_simd->vTabi(&zero, tubeCurveScale, tubeCurveOffset, curve, tubeCurveSize, &atZero, 1);
    vTWL_simd->vsAdd(curve, -atZero, tubeTable.data(), tubeCurveSize);
}

TWL0004DSP::~TWL0004DSP() = default;

void TWL0004DSP::reset()
{
    TWLAbstractDSP::reset();
}

void TWL0004DSP::onRestart()
{
    phaseAccumulator = 0.0;
    // Seeding waits for the next block, so it uses the parameter values in force then.
    reseedRequested = true;
}

// The seed is a sum over all parameters that wraps at 32 bits, so equal settings give an equal
// seed.
void TWL0004DSP::reseedNoise()
{
    uint32_t seed = 0;
    for (unsigned i = 0; i < numParams; ++i)
    {
        // A normalised 0.5 adds 2147483648. A value of 1.0 gives 2^32, whose low 32 bits are 0, so
        // it adds the same as 0.0.
        const float scaled = normalise(i, paramStates[i].value) * 4294967296.0f;
        // Out-of-range or not-a-number values add nothing rather than convert
        // out of the integer's range.
        if (scaled >= 0.0f && scaled < 18446744073709551616.0f)
            seed += static_cast<uint32_t>(static_cast<uint64_t>(scaled));
    }
    noiseGenerator.seed(seed);
    reseedRequested = false;
}

// The easing's own process call must already have run for this block, since the ramp branch reads
// its per-sample buffer.
void TWL0004DSP::applyGain(TWLEasingFloat<float>& gain, unsigned numSamples)
{
    if (gain.isRamping())
    {
        for (uint32_t c = 0; c < numWorkChannels; ++c)
            vTWL_simd->vMul(gain.buffer.data(), work.channels[c], numSamples);
        return;
    }
    const float g = gain.value;
    if (g != 1.0f)
        for (uint32_t c = 0; c < numWorkChannels; ++c)
            vTWL_simd->vsMul(work.channels[c], g, work.channels[c], numSamples);
}

void TWL0004DSP::pushInputMeter(unsigned numSamples)
{
    if (meterMessaging)
        meterMessaging->push(inputMeterKey, work.channels.data(), numWorkChannels, numSamples);
}

void TWL0004DSP::process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out, const TWLAudioBuffer<float>&,
                         unsigned numSamples, bool)
{
    // The internal buffers hold blockSize samples, so a longer request is cut to that length.
    numSamples = std::min<unsigned>(numSamples, config.blockSize);
    // Leaving before the reseed check keeps a pending request alive through empty blocks.
    if (numSamples == 0)
        return;
    if (reseedRequested)
        reseedNoise();

    // 6 dB gives exp(0.6908), about 1.995. 0 dB gives exactly 1, the value isIdentity tests for to
    // take the one-pass routes.
    if (changed(InputTrim))
        inputTrimGain.setTarget(std::exp(valueOf(InputTrim) * decibelsToExponent), 0.25f);
    if (changed(OutputTrim))
        outputTrimGain.setTarget(std::exp(valueOf(OutputTrim) * decibelsToExponent), 0.25f);
    inputTrimGain.process(numSamples);
    updateNoiseLevel(numSamples);
    // The noise must be ready before takeInput, which adds the first block to every channel;
    // giveOutput uses the remaining ones.
    makeNoiseBlocks(numSamples);
    takeInput(in, numSamples);

    runTremolo(numSamples);
    runTubeColour(numSamples);

    outputTrimGain.process(numSamples);
    giveOutput(out, numSamples);
}

// A trim of exactly 1 changes nothing: the input goes into the work buffer
// with the block's noise added in one pass per channel, the values of the copy
// and the addition apart.
void TWL0004DSP::takeInput(const TWLAudioBuffer<float>& in, unsigned numSamples)
{
    // The direct route reads one input pointer per work channel, so the counts must match;
    // otherwise copyFrom handles the difference.
    if (isIdentity(inputTrimGain) && in.numChannels == numWorkChannels)
    {
        // With a trim of 1 the raw input equals the trimmed signal, so it can be metered without a
        // copy.
        if (meterMessaging)
            meterMessaging->push(inputMeterKey, in.channels.data(), numWorkChannels, numSamples);
        TWLAddChannels(inputNoise.data(), in.channels.data(), work.channels.data(), numWorkChannels, numSamples);
        return;
    }
    work.copyFrom(in, numSamples);
    applyGain(inputTrimGain, numSamples);
    // Metering comes after the trim but before the noise, so the meter shows the trimmed input
    // alone.
    pushInputMeter(numSamples);
    injectNoiseIntoEveryChannel(numSamples);
}

// The per-channel noise, the output trim and the copy out; with a trim of
// exactly 1, the noise is added on the way out.
void TWL0004DSP::giveOutput(TWLAudioBuffer<float>& out, unsigned numSamples)
{
    if (isIdentity(outputTrimGain) && out.numChannels == numWorkChannels)
    {
        // The + 1 skips the block already added at the input: in stereo, block 1 goes to the left
        // channel and block 2 to the right.
        TWLAddChannels(noiseBlocks.channels.data() + 1, work.channels.data(), out.channels.data(), numWorkChannels,
                       numSamples);
        return;
    }
    // Noise goes in before the trim so that the output gain scales it along with the signal.
    injectNoisePerChannel(numSamples);
    applyGain(outputTrimGain, numSamples);
    out.copyFrom(work, numSamples);
}
