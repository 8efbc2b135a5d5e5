#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/TWLAbstractDSP.h"
#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLBiquad.h"
#include "dsp/TWLEasingFloat.h"
#include "product/TWLNoiseGenerator.h"
#include "product/TWLTremoloShapes.h"
#include "vector/TWLArray.h"

// The product's tremolo engine. Per block, at the internal rate and in place
// on one work buffer of max(inputs, outputs) channels: input trim, tube noise,
// the oscillator and the modulation of the active Trem Type with its switching
// fade, the tube colour waveshaper, a second tube noise injection, output
// trim. Reads parameter states 1 to 19 (and all 23 for the noise seed), adds
// no latency, and pushes two meters: the trimmed input block under {0, 0}
// and the oscillator phase of work channel 0 under {1, 0}.
//
// Everything is sized in the constructor (which may throw std::bad_alloc);
// process, reset and onRestart allocate, lock and throw nothing.
class TWL0004DSP : public TWLAbstractDSP
{
public:
    TWL0004DSP(const TWLAbstractDSP::HostConfig& config, unsigned oversamplingFactor);
    ~TWL0004DSP() override;

    void process(const TWLAudioBuffer<float>& in, TWLAudioBuffer<float>& out, const TWLAudioBuffer<float>& sidechain,
                 unsigned numSamples, bool withSidechain) override;
    void reset() override;
    void onRestart() override;

    // Real parameter value to 0..1: the product's convertTo0to1.
    static float normaliseParameter(unsigned index, float realValue);
    // A real value snapped to the parameter's grid.
    static float snapParameter(unsigned index, float realValue);

    // Trem Type machine states.
    enum FadeState : int32_t
    {
        idle = 0,
        fadingOut = 1,
        fadingIn = 2
    };

    // Channel counts of the work buffer (n) and of the LFO sets (2n).
    uint32_t numWorkChannels;
    uint32_t numSets;
    // The sets' and the scratch's block contexts (the base gives n channels).
    TWLAudioConfig setConfig;
    TWLAudioConfig scratchConfig;

    TWLAudioBuffer<float> work;
    TWLNoiseGenerator noiseGenerator;
    // A block's noise: the block injected into every channel, then one block
    // per channel injected at the end, back to back in one channel.
    TWLAudioBuffer<float> noiseBuffer;
    TWLAudioBuffer<float> noiseBlocks; // a view: one channel per noise block
    unsigned noiseBlockLength = 0;     // the length noiseBlocks is laid out for
    // The block injected into every channel, once per work channel: the
    // first noise block always starts the noise buffer.
    std::vector<const float*> inputNoise;
    TWLEasingFloat<float> noiseLevel;
    TWLBiquadM<float> noiseColour;
    bool reseedRequested = true;
    TWLEasingFloat<float> inputTrimGain;
    TWLEasingFloat<float> outputTrimGain;

    double phaseAccumulator = 0.0; // [0, 2): two oscillator cycles
    TWLAudioBuffer<float> phases;  // 2n sets
    TWLArray<double> phaseSums; // the accumulator over a block
    TWLAudioBuffer<float> lfoOut; // 2n sets
    TWLAudioBuffer<float> lfoScratch; // 3 channels
    TWLEasingFloat<float> symmetry;
    TWLEasingFloat<float> biasExponent;
    TWLEasingFloat<float> rate;
    TWLEasingFloat<float> wave;
    TWLEasingFloat<float> stereoPhase;
    TWLEasingFloat<float> depth;
    TWLEasingFloat<float> phaseOffset;
    double noteLength = 1.0; // whole notes
    double bpmMultiplier = 1.0;
    TWLTremoloShapes::Swing swing;
    int32_t rateMode = 0;
    TWLBiquadM<float> lfoSmoothing; // 2n sets
    TWLAudioBuffer<float> bandBuffer;
    TWLBiquadM<float> crossover;
    TWLEasingFloat<float> volumeCompAmount;
    TWLArray<float> volumeCompGain;
    TWLEasingFloat<float> tremTypeFade;
    int32_t fadeState = fadingOut;
    int32_t activeTremType = 0;
    int32_t pendingTremType = 0;
    bool rateWasZero = false;
    bool lfoRedesignRequested = false;

    TWLEasingFloat<double> tubeDrive;
    TWLAudioBuffer<double> tubeBuffer; // A, B, C, D
    // The mid emphasis: a low shelf then a high shelf, one two-section
    // cascade per channel.
    TWLBiquadM<double> tubeShelves;
    TWLBiquadM<double> dcBlocker;
    TWLArray<double> tubeTable;
    const double* tubeTableRead;
    // Steady volume compensation gain, or a negative value while the per-sample
    // gains in volumeCompGain apply.
    float steadyVolumeCompGain = 1.0f;
    // The steady depth and compensation amount that gain is for (none at
    // first or while either ramps).
    float steadyVolumeCompFor[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    // The wave weights (triangle, raised cosine, square) of a steady Wave and
    // the Wave value they are for (none at first): they change only when the
    // Wave does.
    float steadyWaveWeights[3] = {};
    float steadyWaveWeightsFor = std::numeric_limits<float>::quiet_NaN();
    // 2^(-1 / k) of a steady bias exponent k and the k it is for (none at
    // first): the oscillator's alignment changes only when the Bias does.
    float steadyBiasAlignment = 0.0f;
    float steadyBiasAlignmentFor = std::numeric_limits<float>::quiet_NaN();

private:
    bool changed(unsigned index) const { return paramStates[index].changed; }
    float valueOf(unsigned index) const { return paramStates[index].value; }

    void reseedNoise();
    // Multiplies every work channel by an easing's per-sample values while it
    // ramps, by its steady value when that is not exactly 1.
    void applyGain(TWLEasingFloat<float>& gain, unsigned numSamples);
    // A gain applyGain would leave every sample alone with.
    static bool isIdentity(const TWLEasingFloat<float>& gain) { return !gain.isRamping() && gain.value == 1.0f; }
    void pushInputMeter(unsigned numSamples);
    // The input through the input trim, metered, with the block's noise for
    // every channel into the work buffer.
    void takeInput(const TWLAudioBuffer<float>& in, unsigned numSamples);
    // The work buffer with each channel's noise through the output trim into out.
    void giveOutput(TWLAudioBuffer<float>& out, unsigned numSamples);

    // Tube noise.
    void updateNoiseLevel(unsigned numSamples);
    void makeNoiseBlocks(unsigned numSamples);
    void injectNoiseIntoEveryChannel(unsigned numSamples);
    void injectNoisePerChannel(unsigned numSamples);

    // Tremolo core.
    void runTremolo(unsigned numSamples);
    void runOscillator(unsigned numSamples);
    // The oscillator's targets from the parameter states marked changed.
    void takeOscillatorParameters(unsigned numSamples);
    void shapeWaves(unsigned numSamples);
    // 2^(-1 / k) for the steady bias exponent k.
    float biasAlignment();
    void redesignLfoSmoothing();
    // Every set's shape to its gain around one by the depth, in place.
    void applyDepth(unsigned numSamples);
    void stepTremTypeMachine();
    void redesignCrossover();
    void route(unsigned numSamples);
    void splitBands(unsigned channel, unsigned numSamples);

    // Volume compensation.
    void updateVolumeCompGain(unsigned numSamples);
    void applyVolumeComp(float* samples, unsigned numSamples);

    // Tube colour.
    void runTubeColour(unsigned numSamples);
    void runTubeColourStereo(unsigned numSamples);
};
