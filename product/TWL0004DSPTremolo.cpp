// The oscillator and the modulation stage of the tremolo engine.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/TWLBiquadDesign.h"
#include "product/TWL0004DSP.h"
#include "product/TWLParamSpec.h"
#include "vector/TWLEngineLoops.h"
#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

namespace Shapes = TWLTremoloShapes;
namespace PV = TWLPlatformVector;

namespace
{
const MeterKey phaseMeterKey{1, 0};

// Trem Type values.
enum TremTypeValue : int32_t
{
    Standard = 0,
    Harmonic = 1,
    DeepHarmonic = 2,
    Bass = 3,
    Treble = 4,
    Air = 5,
    MidSide = 6,
    MidOnly = 7,
    SideOnly = 8
};

constexpr double rateMaxStepHz = 6.666666666666667;
// -ln 2: 2^(-1/k) = exp(-ln 2 / k).
constexpr float minusLn2 = -0.6931472f;
// The smoothing filters' crossfade lasts at least this long.
constexpr double minCrossfadeMs = 100.0;

// The same bit pattern (a NaN never matches an ordinary value).
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double remainingRampMs(const TWLEasingFloat<float>& e, double sampleRate)
{
    if (!e.ramping || e.rampPosition >= e.rampLength)
        return 0.0;
    return double(e.rampLength - e.rampPosition) / sampleRate * 1000.0;
}

// Adds an easing to a buffer: its per-sample values while it ramps, its
// steady value when that is not 0.
void addEasing(const TWLEasingFloat<float>& e, const float* in, float* out, unsigned n)
{
    if (e.isRamping())
        vTWL_simd->vAdd(e.buffer.data(), in, out, n);
    else if (e.value != 0.0f)
        vTWL_simd->vsAdd(in, e.value, out, n);
    else if (in != out)
        std::memcpy(out, in, sizeof(float) * n);
}
} // namespace

void TWL0004DSP::runTremolo(unsigned n)
{
    runOscillator(n);
    shapeWaves(n);

    // A frozen oscillator modulates nothing: the depth glides to 0.
    const bool rateIsZero = rate.current == 0.0f;
    if (changed(Depth) || rateIsZero != rateWasZero)
    {
        depth.setTarget(rateIsZero ? 0.0f : std::sqrt(valueOf(Depth) * 0.01f), 0.25f);
        rateWasZero = rateIsZero;
    }
    depth.process(n);

    if (changed(TremType))
    {
        const int32_t type = static_cast<int32_t>(valueOf(TremType));
        pendingTremType = type;
        if (fadeState != fadingOut)
        {
            fadeState = fadingOut;
            tremTypeFade.setTarget(0.0f, 0.25f);
        }
    }
    if (changed(VolumeComp))
        volumeCompAmount.setTarget(valueOf(VolumeComp) == 0.0f ? 0.0f : 1.0f, 0.25f);
    volumeCompAmount.process(n);

    stepTremTypeMachine();
    // The steady compensation is a function of the steady depth and amount
    // alone: it is worked out again only when one of them moves.
    const bool compensationSteady = !depth.isRamping() && !volumeCompAmount.isRamping();
    if (!compensationSteady || !sameBits(depth.value, steadyVolumeCompFor[0]) ||
        !sameBits(volumeCompAmount.value, steadyVolumeCompFor[1]))
    {
        updateVolumeCompGain(n);
        const float none = std::numeric_limits<float>::quiet_NaN();
        steadyVolumeCompFor[0] = compensationSteady ? depth.value : none;
        steadyVolumeCompFor[1] = compensationSteady ? volumeCompAmount.value : none;
    }
    route(n);

    tremTypeFade.process(n);
    if (!isIdentity(tremTypeFade))
        applyGain(tremTypeFade, n);
}

void TWL0004DSP::takeOscillatorParameters(unsigned n)
{
    const double fs = internalSampleRate;
    if (changed(RateMode))
        rateMode = static_cast<int32_t>(valueOf(RateMode));
    const int32_t multiplierIndex = static_cast<int32_t>(valueOf(RateMultiplier));
    if (rateMode == 1)
    {
        if (changed(Rate) || changed(RateMode) || changed(RateMultiplier))
        {
            const float f = valueOf(Rate) * Shapes::hzRateMultiplier(multiplierIndex);
            // 150 ms for a change of 20 Hz or more, proportionally less (at
            // least 37.5 ms) for smaller ones.
            rate.stepScale = std::max(std::fabs(rate.current - f), 20.0f);
            rate.maxStepPerSample = static_cast<float>(rate.stepScale * rateMaxStepHz / fs);
            rate.setTarget(f, 0.25f);
        }
    }
    else if (changed(Note) || changed(RateMode) || changed(Tempo) || changed(RateMultiplier))
    {
        noteLength = Shapes::noteLength(static_cast<int32_t>(valueOf(Note)));
        bpmMultiplier = Shapes::bpmRateMultiplier(multiplierIndex);
        rate.snapTo(Shapes::bpmRate(valueOf(Tempo), noteLength, bpmMultiplier));
        lfoRedesignRequested = true;
    }
    if (changed(Swing))
        swing = Shapes::swingFor(valueOf(Swing));
    if (changed(Symmetry))
        symmetry.setTarget(Shapes::symmetryFor(valueOf(Symmetry), fs), 0.25f);
    if (changed(Bias))
        biasExponent.setTarget(Shapes::biasExponent(valueOf(Bias)), 0.25f);
    if (changed(StereoPhase))
        stereoPhase.startRamp(n, 1.0f - valueOf(StereoPhase) / 360.0f);
    if (changed(PhaseOffset))
        phaseOffset.startRamp(n, 1.0f - valueOf(PhaseOffset) / 360.0f);
}

void TWL0004DSP::runOscillator(unsigned n)
{
    // No parameter state is marked changed in a block that set none: the
    // targets need no look then (a dozen tests a block at small blocks).
    if (paramStatesMayHaveChanged)
        takeOscillatorParameters(n);
    rate.process(n);

    // Increments in float, accumulated in double over two cycles, rounded to
    // float and swung (Shapes::applySwing's rule), in one call.
    float* set0 = phases.channels[0];
    double start = phaseAccumulator;
    if (isPlaying.value && rateMode != 1 && valueOf(TempoSync) != 0.0f)
        start = Shapes::syncedStartPhase(bpmMultiplier, ppqPosition, noteLength);
    phaseAccumulator = TWLOscillatorPhases(rate.buffer.data(), static_cast<float>(1.0 / internalSampleRate), start,
                                           swing.split, swing.firstSlope, swing.secondSlope, phaseSums.data(), set0, n);
    if (meterMessaging)
        meterMessaging->push(phaseMeterKey, set0[0]);

    symmetry.process(n);
    biasExponent.process(n);
    stereoPhase.process(n);
    phaseOffset.process(n);

    // With every offset and the symmetry steady, a mono or stereo pair's sets
    // take the offsets and the wrap and warp in one pass: at small blocks each
    // pass's call cost as much as its arithmetic. The same values as below.
    const bool offsetsSteady = !biasExponent.isRamping() && !symmetry.isRamping() && !phaseOffset.isRamping() &&
                               !stereoPhase.isRamping();
    if (offsetsSteady && numWorkChannels <= 2)
    {
        TWLOffsetWarpedPhaseSets(phases.channels.data(), numWorkChannels, biasAlignment() * symmetry.value,
                                 phaseOffset.value, stereoPhase.value, symmetry.value, n);
        return;
    }

    // Phase 0 where the shaped wave crosses one half while rising.
    if (biasExponent.isRamping() || symmetry.isRamping())
    {
        float* align = lfoScratch.channels[0];
        if (biasExponent.isRamping())
        {
            vTWL_simd->svDiv(minusLn2, biasExponent.buffer.data(), align, n);
            PV::exp(align, align, n);
        }
        else
        {
            vTWL_simd->vFill(align, biasAlignment(), n);
        }
        if (symmetry.isRamping())
            vTWL_simd->vMul(symmetry.buffer.data(), align, n);
        else
            vTWL_simd->vsMul(align, symmetry.value, align, n);
        vTWL_simd->vAdd(align, set0, n);
    }
    else
    {
        vTWL_simd->vsAdd(set0, biasAlignment() * symmetry.value, set0, n);
    }

    addEasing(phaseOffset, set0, set0, n);

    if (numWorkChannels == 2)
        addEasing(stereoPhase, set0, phases.channels[1], n);
    else
        // Channels beyond a stereo pair follow channel 0.
        for (uint32_t c = 1; c < numWorkChannels; ++c)
            std::memcpy(phases.channels[c], set0, sizeof(float) * n);

    // Each channel's phase and the phase half a cycle on, wrapped into one
    // cycle and warped by the symmetry: one pass per channel while the symmetry
    // is steady (at small blocks each pass's call cost as much as its
    // arithmetic), the same values as the passes below.
    if (!symmetry.isRamping())
    {
        TWLWarpedPhaseSets(phases.channels.data(), numWorkChannels, symmetry.value, n);
        return;
    }
    for (uint32_t c = 0; c < numWorkChannels; ++c)
        vTWL_simd->vsAdd(phases.channels[c], 0.5f, phases.channels[numWorkChannels + c], n);
    for (uint32_t j = 0; j < numSets; ++j)
    {
        float* p = phases.channels[j];
        vTWL_simd->vFrac(p, p, n);
        Shapes::warpSymmetry(p, n, symmetry.buffer.data());
    }
}

float TWL0004DSP::biasAlignment()
{
    const float k = biasExponent.value;
    if (!sameBits(k, steadyBiasAlignmentFor))
    {
        steadyBiasAlignment = std::exp(minusLn2 / k);
        steadyBiasAlignmentFor = k;
    }
    return steadyBiasAlignment;
}

void TWL0004DSP::shapeWaves(unsigned n)
{
    if (changed(Wave))
    {
        wave.setTarget(valueOf(Wave) * 0.01f, 0.25f);
        lfoRedesignRequested = true;
    }
    if (lfoRedesignRequested || wave.isRamping() || rate.isRamping())
        redesignLfoSmoothing();
    wave.process(n);

    const bool biasActive = biasExponent.isRamping() || biasExponent.value != 1.0f;
    float* triangleWeight = lfoScratch.channels[0];
    float* cosineWeight = lfoScratch.channels[1];
    float* squareWeight = lfoScratch.channels[2];
    // A steady Wave gives every sample the weights of the first (the weight
    // kernels compute each element alone), and a steady Wave of 50 % is the
    // raised cosine alone: the triangle and square terms would add exact
    // zeros. The other samples' weights are needed only to combine the waves.
    // A steady Wave's first weights are kept until the Wave moves: five kernel
    // calls a block for values that had not changed.
    const bool waveSteady = !wave.isRamping();
    const float firstWave = wave.buffer[0];
    if (waveSteady && sameBits(firstWave, steadyWaveWeightsFor))
    {
        triangleWeight[0] = steadyWaveWeights[0];
        cosineWeight[0] = steadyWaveWeights[1];
        squareWeight[0] = steadyWaveWeights[2];
    }
    else
    {
        Shapes::waveWeights(wave.buffer.data(), triangleWeight, cosineWeight, squareWeight, waveSteady ? 1 : n);
        if (waveSteady)
        {
            steadyWaveWeights[0] = triangleWeight[0];
            steadyWaveWeights[1] = cosineWeight[0];
            steadyWaveWeights[2] = squareWeight[0];
            steadyWaveWeightsFor = firstWave;
        }
    }
    const bool cosineOnly = waveSteady && triangleWeight[0] == 0.0f && squareWeight[0] == 0.0f;
    if (waveSteady && !cosineOnly && n > 1)
        Shapes::waveWeights(wave.buffer.data() + 1, triangleWeight + 1, cosineWeight + 1, squareWeight + 1, n - 1);
    if (cosineOnly)
    {
        Shapes::raisedCosine(phases.channels.data(), lfoOut.channels.data(), numSets, n);
        // At the default Bias and Wave neither step below changes a set.
        if (biasActive || cosineWeight[0] != 1.0f)
            for (uint32_t j = 0; j < numSets; ++j)
            {
                float* out = lfoOut.channels[j];
                if (biasActive)
                    biasExponent.applyAsExponent(out, n);
                if (cosineWeight[0] != 1.0f)
                    vTWL_simd->vsMul(out, cosineWeight[0], out, n);
            }
    }
    else
        for (uint32_t j = 0; j < numSets; ++j)
        {
            float* p = phases.channels[j];
            float* out = lfoOut.channels[j];
            vTWL_simd->vTriNorm(p, out, n);
            // The phase is not needed again: it becomes the raised cosine.
            Shapes::raisedCosine(p, p, n);
            if (biasActive)
            {
                biasExponent.applyAsExponent(out, n);
                biasExponent.applyAsExponent(p, n);
            }
            Shapes::combineWaves(out, p, triangleWeight, cosineWeight, squareWeight, n);
        }
    // Every set through its own smoothing filter, the sets side by side.
    lfoSmoothing.process(lfoOut, n);
}

void TWL0004DSP::redesignLfoSmoothing()
{
    const double fs = internalSampleRate;
    // The crossfade lasts as long as the longer ramp still runs (the Wave's on
    // a tie), at least 100 ms.
    const double rateLeft = remainingRampMs(rate, fs);
    const double waveLeft = remainingRampMs(wave, fs);
    const double left = rateLeft > waveLeft ? rateLeft : waveLeft;
    const double timeMs = left > minCrossfadeMs ? left : minCrossfadeMs;
    for (auto& channel : lfoSmoothing.channels)
    {
        channel->crossfade->stepScale = 1.0f;
        channel->crossfade->maxStepPerSample = static_cast<float>(1000.0 / timeMs / fs);
    }
    TWLBiquad<float>& first = *lfoSmoothing.channels[0];
    first.clearSections();
    first.addSections(ButterworthLowPass, false, fs, 4.0 * std::max(double(rate.current), 20.0), 0.0, 0.5, 2.0);
    lfoSmoothing.copySectionsToAllChannels();
    lfoRedesignRequested = false;
}

void TWL0004DSP::applyDepth(unsigned n)
{
    // Gain of a set: 1 + depth x (shape - 1).
    if (depth.isRamping())
        for (uint32_t j = 0; j < numSets; ++j)
        {
            float* g = lfoOut.channels[j];
            vTWL_simd->vsAdd(g, -1.0f, g, n);
            vTWL_simd->vMul(depth.buffer.data(), g, n);
            vTWL_simd->vsAdd(g, 1.0f, g, n);
        }
    else
        TWLGainAroundOne(lfoOut.channels.data(), depth.value, numSets, n);
}

void TWL0004DSP::stepTremTypeMachine()
{
    if (fadeState == fadingIn && tremTypeFade.current == 1.0f)
    {
        fadeState = idle;
    }
    else if (fadeState == fadingOut && tremTypeFade.current == 0.0f)
    {
        // Silent: switch the routing and start the crossover afresh.
        activeTremType = pendingTremType;
        redesignCrossover();
        for (auto& channel : crossover.channels)
            channel->reset();
        fadeState = fadingIn;
        tremTypeFade.setTarget(1.0f, 0.25f);
    }
}

void TWL0004DSP::redesignCrossover()
{
    double frequency = 350.0, order = 1.0;
    switch (activeTremType)
    {
    case DeepHarmonic:
        order = 3.0;
        break;
    case Treble:
        frequency = 1600.0;
        break;
    case Air:
        frequency = 6000.0;
        break;
    default:
        break;
    }
    TWLBiquad<float>& first = *crossover.channels[0];
    first.clearSections();
    first.addSections(ButterworthLowPass, false, internalSampleRate, frequency, 0.0, 0.5, order);
    crossover.copySectionsToAllChannels();
}

void TWL0004DSP::splitBands(unsigned c, unsigned n)
{
    float* x = work.channels[c];
    float* high = bandBuffer.channels[c];
    std::memcpy(high, x, sizeof(float) * n);
    crossover.channels[c]->process(x, n);
    vTWL_simd->vSub(high, x, high, n);
}

void TWL0004DSP::route(unsigned n)
{
    const uint32_t numChannels = numWorkChannels;
    const auto gain = [this](unsigned j) { return lfoOut.channels[j]; };
    // The Standard type with a steady depth and a steady compensation takes
    // the depth in its modulation pass, on the channels' own sets only (the
    // half-cycle sets are not read); every other case applies it to every set
    // first.
    const bool standard = activeTremType < Harmonic || activeTremType > SideOnly;
    const bool depthInModulation = standard && !depth.isRamping() && steadyVolumeCompGain > 0.0f;
    if (!depthInModulation)
        applyDepth(n);
    switch (activeTremType)
    {
    case Harmonic:
    case DeepHarmonic:
        // The low band follows the half-cycle set: the bands alternate.
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            splitBands(c, n);
            float* x = work.channels[c];
            vTWL_simd->vMul(gain(numChannels + c), x, n);
            vTWL_simd->vMulAdd(bandBuffer.channels[c], gain(c), x, x, n);
            applyVolumeComp(x, n);
        }
        return;
    case Bass:
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            splitBands(c, n);
            float* x = work.channels[c];
            vTWL_simd->vMul(gain(c), x, n);
            applyVolumeComp(x, n);
            vTWL_simd->vAdd(bandBuffer.channels[c], x, n);
        }
        return;
    case Treble:
    case Air:
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            splitBands(c, n);
            float* high = bandBuffer.channels[c];
            vTWL_simd->vMul(gain(c), high, n);
            applyVolumeComp(high, n);
            vTWL_simd->vAdd(high, work.channels[c], n);
        }
        return;
    case MidSide:
    case MidOnly:
    case SideOnly:
        break;
    default:
        if (depthInModulation)
        {
            // The depth, the gains and the steady compensation in one call (a
            // compensation of exactly 1 multiplies exactly).
            TWLModulateWithDepth(work.channels.data(), lfoOut.channels.data(), depth.value, steadyVolumeCompGain,
                                 numChannels, n);
            return;
        }
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            float* x = work.channels[c];
            vTWL_simd->vMul(gain(c), x, n);
            applyVolumeComp(x, n);
        }
        return;
    }

    // The mid/side types need a stereo pair; anything else passes unmodulated.
    if (numChannels != 2)
        return;
    float* left = work.channels[0];
    float* right = work.channels[1];
    float* mid = bandBuffer.channels[0];
    float* side = bandBuffer.channels[1];
    vTWL_simd->vMidSide(left, right, mid, side, n, true);
    switch (activeTremType)
    {
    case MidSide:
        vTWL_simd->vMulMulAdd(mid, gain(0), side, gain(2), left, n);
        vTWL_simd->vMulMulSub(mid, gain(1), side, gain(3), right, n);
        applyVolumeComp(left, n);
        applyVolumeComp(right, n);
        break;
    case MidOnly:
        vTWL_simd->vMul(mid, gain(0), left, n);
        vTWL_simd->vMul(mid, gain(1), right, n);
        applyVolumeComp(left, n);
        applyVolumeComp(right, n);
        vTWL_simd->vAdd(side, left, n);
        vTWL_simd->vSub(right, side, right, n);
        break;
    default: // SideOnly
        vTWL_simd->vMul(side, gain(0), left, n);
        vTWL_simd->vMul(side, gain(1), right, n);
        applyVolumeComp(left, n);
        applyVolumeComp(right, n);
        vTWL_simd->vAdd(mid, left, n);
        vTWL_simd->vSub(mid, right, right, n);
        break;
    }
}
