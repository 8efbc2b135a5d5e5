// The tube noise, the tube colour waveshaper and the volume compensation of
// the tremolo engine.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "product/TWL0004DSP.h"
#include "product/TWLParamSpec.h"
#include "product/TWLTubeCurve.h"
#include "vector/TWLEngineLoops.h"
#include "vector/TWLPlatformVector.h"
#include "vector/TWLSIMDSelect.h"

namespace PV = TWLPlatformVector;

namespace
{
constexpr float decibelsToExponent = 0.115129255f;
// Tube Noise Gain's "Noise Off" value and the level it stands for (about
// -144.5 dB, far below what -96 dB would give).
constexpr float noiseOffDb = -96.0f;
constexpr float noiseOffGain = 5.9634814e-8f;
// The lows and highs the mid emphasis removed are shaped 18 dB down.
constexpr double sideBandScale = 0.12589254117941667;
} // namespace

void TWL0004DSP::updateNoiseLevel(unsigned n)
{
    if (changed(TubeNoiseGain) || changed(TubeColor))
    {
        const float db = valueOf(TubeNoiseGain);
        const float g = db == noiseOffDb ? noiseOffGain : std::exp(db * decibelsToExponent);
        noiseLevel.setTarget(std::min(valueOf(TubeColor) * 0.01f, 1.0f) * g, 0.25f);
    }
    noiseLevel.process(n);
}

void TWL0004DSP::makeNoiseBlocks(unsigned n)
{
    // The generator makes the blocks one after the other as it made them call
    // by call, and the colour filter hears them back to back as one stream:
    // one call each gives the values of a call per block, whose fixed cost at
    // small blocks was as large as the noise's arithmetic. The generator runs
    // even at level 0, so the sequence after a level change does not depend on
    // how long the noise was silent.
    float* noise = noiseBuffer.channels[0];
    if (n != noiseBlockLength)
    {
        for (uint32_t b = 0; b < noiseBlocks.numChannels; ++b)
            noiseBlocks.channels[b] = noise + b * n;
        noiseBlockLength = n;
    }
    const unsigned total = noiseBlocks.numChannels * n;
    noiseGenerator.generate(noiseBlocks, n);
    noiseColour.channels[0]->process(noise, total);
    if (noiseLevel.isRamping())
        for (float* block : noiseBlocks.channels)
            vTWL_simd->vMul(noiseLevel.buffer.data(), block, n);
    else if (noiseLevel.value != 1.0f)
        vTWL_simd->vsMul(noise, noiseLevel.value, noise, total);
}

void TWL0004DSP::injectNoiseIntoEveryChannel(unsigned n)
{
    TWLAddChannels(inputNoise.data(), work.channels.data(), work.channels.data(), numWorkChannels, n);
}

void TWL0004DSP::injectNoisePerChannel(unsigned n)
{
    TWLAddChannels(noiseBlocks.channels.data() + 1, work.channels.data(), work.channels.data(), numWorkChannels, n);
}

void TWL0004DSP::updateVolumeCompGain(unsigned n)
{
    // gain = 1 + amount x (1 / sqrt(1 - d / 2) - 1): 1 at depth 0, sqrt(2) at
    // full depth.
    if (depth.isRamping() || volumeCompAmount.isRamping())
    {
        float* v = volumeCompGain.data();
        vTWL_simd->vsMulsAdd(depth.buffer.data(), -0.5f, 1.0f, v, n);
        PV::sqrt(v, v, n);
        vTWL_simd->vRec(v, v, n);
        vTWL_simd->vsAdd(v, -1.0f, v, n);
        if (volumeCompAmount.isRamping())
            vTWL_simd->vMul(volumeCompAmount.buffer.data(), v, n);
        else if (volumeCompAmount.value != 1.0f)
            vTWL_simd->vsMul(v, volumeCompAmount.value, v, n);
        vTWL_simd->vsAdd(v, 1.0f, v, n);
        steadyVolumeCompGain = -1.0f;
        return;
    }
    float v = 1.0f / std::sqrt(1.0f - 0.5f * depth.value) - 1.0f;
    if (volumeCompAmount.value != 1.0f)
        v *= volumeCompAmount.value;
    steadyVolumeCompGain = v + 1.0f;
}

void TWL0004DSP::applyVolumeComp(float* samples, unsigned n)
{
    if (steadyVolumeCompGain < 0.0f)
        vTWL_simd->vMul(volumeCompGain.data(), samples, n);
    else if (steadyVolumeCompGain != 1.0f)
        vTWL_simd->vsMul(samples, steadyVolumeCompGain, samples, n);
}

void TWL0004DSP::runTubeColour(unsigned n)
{
    if (changed(TubeColor))
    {
        const double drive = double(valueOf(TubeColor)) * 0.005;
        tubeDrive.setTarget(drive * drive, 0.25);
    }
    tubeDrive.process(n);
    if (numWorkChannels == 2)
    {
        runTubeColourStereo(n);
        return;
    }
    const bool ramping = tubeDrive.isRamping();
    const double drive = tubeDrive.value;
    const double* drives = tubeDrive.buffer.data();

    double* a = tubeBuffer.channels[0];
    double* b = tubeBuffer.channels[1];
    double* dry = tubeBuffer.channels[2];
    for (uint32_t c = 0; c < numWorkChannels; ++c)
    {
        float* x = work.channels[c];
        TWLConvert(x, a, n);
        std::memcpy(dry, a, sizeof(double) * n);
        if (ramping)
        {
            vTWL_simd->vMulSub(dry, drives, dry, dry, n);
            vTWL_simd->vNeg(dry, dry, n);
        }
        else
        {
            vTWL_simd->vsMul(dry, 1.0 - drive, dry, n);
        }

        // The driven signal w = 2 x drive, its mid emphasis E(w) and what the
        // emphasis removed, each through the curve.
        vTWL_simd->vsMul(a, 2.0, a, n);
        if (ramping)
            vTWL_simd->vMul(drives, a, n);
        else if (drive != 1.0)
            vTWL_simd->vsMul(a, drive, a, n);
        std::memcpy(b, a, sizeof(double) * n);
        tubeShelves.channels[c]->process(a, n);
        vTWL_simd->vSubsMul(b, a, sideBandScale, b, n);
        vTWL_simd->vTabi(a, tubeCurveScale, tubeCurveOffset, tubeTableRead, tubeCurveSize, a, n);
        vTWL_simd->vTabi(b, tubeCurveScale, tubeCurveOffset, tubeTableRead, tubeCurveSize, b, n);
        vTWL_simd->vsDiv(b, sideBandScale, b, n);
        vTWL_simd->vAdd(b, a, n);
        dcBlocker.channels[c]->process(a, n);

        vTWL_simd->vAdd(a, dry, n);
        TWLConvert(dry, x, n);
    }
}

// The two channels of a stereo pair with their shelves and DC blockers run side
// by side. The tube buffer holds the two channels' driven signals in A and B
// and what the emphasis removed from each in C and D, which go through the
// curve and back into A and B in one call; the driven signal and the dry part
// are formed again from the work channel (unchanged until the end) by the
// same operations, so every value is the one the channel-by-channel path
// computes.
void TWL0004DSP::runTubeColourStereo(unsigned n)
{
    const bool ramping = tubeDrive.isRamping();
    const double drive = tubeDrive.value;
    const double* drives = tubeDrive.buffer.data();
    double* driven[2] = {tubeBuffer.channels[0], tubeBuffer.channels[1]};
    double* sideBands[2] = {tubeBuffer.channels[2], tubeBuffer.channels[3]};
    const auto drivenSignal = [&](unsigned c, double* out) {
        if (!ramping)
        {
            // One pass: at a small block a pass's call costs as much as its
            // arithmetic. A drive of 1 multiplies exactly.
            TWLWidenScaled(work.channels[c], 2.0, drive, out, n);
            return;
        }
        TWLConvert(work.channels[c], out, n);
        vTWL_simd->vsMul(out, 2.0, out, n);
        vTWL_simd->vMul(drives, out, n);
    };

    // A steady drive with both filter pairs at rest in their lanes: every
    // pass below in one call.
    vTWL_biquad::LaneSet<double>* shelves = ramping ? nullptr : tubeShelves.heldLanes();
    vTWL_biquad::LaneSet<double>* blockers = shelves != nullptr ? dcBlocker.heldLanes() : nullptr;
    if (blockers != nullptr && shelves->count == 2 && blockers->count == 2)
    {
        const TWLTubePair pair{work.channels.data(),
                               driven,
                               sideBands,
                               drive,
                               sideBandScale,
                               tubeCurveScale,
                               tubeCurveOffset,
                               tubeTableRead,
                               tubeCurveSize,
                               shelves->laneCoefficients(),
                               shelves->laneDelays(),
                               shelves->stages,
                               blockers->laneCoefficients(),
                               blockers->laneDelays(),
                               blockers->stages};
        TWLTubePairSteady(pair, n);
        return;
    }

    for (unsigned c = 0; c < 2; ++c)
        drivenSignal(c, driven[c]);
    tubeShelves.process(tubeBuffer, n); // its two channels: A and B

    for (unsigned c = 0; c < 2; ++c)
    {
        double* side = sideBands[c];
        if (!ramping)
        {
            // The driven signal and what the emphasis removed from it in one pass.
            TWLWidenScaledLessScaled(work.channels[c], 2.0, drive, driven[c], sideBandScale, side, n);
        }
        else
        {
            drivenSignal(c, side);
            vTWL_simd->vSubsMul(side, driven[c], sideBandScale, side, n);
        }
    }
    TWLTabiAddQuotientSets(driven, sideBands, tubeCurveScale, tubeCurveOffset, tubeTableRead, tubeCurveSize,
                           sideBandScale, 2, n);
    dcBlocker.process(tubeBuffer, n); // its two channels: A and B

    for (unsigned c = 0; c < 2; ++c)
    {
        float* x = work.channels[c];
        if (!ramping)
        {
            // The dry part (1 - drive) x added and narrowed in one pass.
            TWLAddScaledNarrow(driven[c], x, 1.0 - drive, x, n);
            continue;
        }
        double* dry = sideBands[0];
        TWLConvert(x, dry, n);
        vTWL_simd->vMulSub(dry, drives, dry, dry, n);
        vTWL_simd->vNeg(dry, dry, n);
        vTWL_simd->vAdd(driven[c], dry, n);
        TWLConvert(dry, x, n);
    }
}
