/*
 * Turns the smoothed parameter values into the tremolo curves and the tube meter's response. When
 * a parameter changes, updateSketch has computeCurves limit bias and symmetry, run shapeCurve for
 * each channel and scale the results; the sidebar then takes both curves. Audio-side data comes
 * another way: the listeners installed by the constructor write the phase into the sidebar and
 * push blocks into the level meter. Each shapeCurve call overwrites the same scratch arrays, so
 * one channel must be complete before the next begins.
 */
#include "framework/ui/sketch/TWL0004QelSketch.h"

#include "dsp/MeterMessaging.h"
#include "product/TWLTremoloShapes.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_vector.h"

#include <cmath>

namespace Shapes = TWLTremoloShapes;

namespace
{
// The engine writes its meter payloads on the audio thread; a listener that
// threw would get its item again every frame, so each swallows its own.
template <typename Function>
MeterMessaging::Listener guarded(Function function)
{
    return [function](const MeterData& data) {
        try
        {
            // A dynamic_cast to a reference throws std::bad_cast on a mismatch, so a payload of
            // another type is dropped here as well.
            function(data);
        }
        catch (...)
        {
        }
    };
}
} // namespace

// The arrays take their size from pointCount, which reads the sidebar, so the header must keep
// declaring sidebar before pointCount and pointCount before the arrays.
TWL0004QelSketch::TWL0004QelSketch(const Config& configIn, const QelAudioProcessor::AudioParamsForUI& info,
                                   MeterMessaging* meters)
    : QelSketchAbstract(configIn)
    , sidebar(std::make_shared<TWL0004Sidebar>())
    , levelMeter(std::make_shared<TWLLevelMeter>(0, TWLLevelMeter::presetLayoutColour))
    , pointCount(sidebar->pointCount)
    , work(unsigned(pointCount), true)
    , phasePoints(unsigned(pointCount), true)
    , leftCurve(unsigned(pointCount), true)
    , rightCurve(unsigned(pointCount), true)
    , triangleWeight(unsigned(pointCount), true)
    , cosineWeight(unsigned(pointCount), true)
    , squareWeight(unsigned(pointCount), true)
{
    levelMeter->rangeMin = -96.0f;
    levelMeter->rangeMax = 24.0f;
    // The meter's constructor set both levels from its former range, so they have to be set again
    // after the range changes.
    levelMeter->targetLevel = levelMeter->displayLevel = -96.0f;
    levelMeter->valueMapping = [this](float dB) { return tubeMeterValue(dB); };
    children.push_back(sidebar);
    children.push_back(levelMeter);

    if (meters == nullptr)
        return;
    auto phaseStore = meters->makeStore(SharedMeterTypes::DataPoint<float>());
    // The listeners capture the shared pointers by value and not this, so the sidebar and the
    // meter live as long as the listeners do.
    meters->attachStore(phaseKey, phaseStore.release(), guarded([side = sidebar](const MeterData& data) {
                            side->lfoPhase = dynamic_cast<const SharedMeterTypes::DataPoint<float>&>(data).value;
                        }));
    // Negative counts become 0 first; cast directly to unsigned they would ask for a huge buffer.
    const unsigned channels = unsigned(std::max(info.numOutputChannels, 0));
    const unsigned samples = unsigned(std::max(info.internalBlockSize, 0));
    auto blockStore = meters->makeStore(SharedMeterTypes::TWLAudioBufferMeter<float>(channels, samples));
    meters->attachStore(inputKey, blockStore.release(), guarded([meter = levelMeter](const MeterData& data) {
                            meter->pushMeterData(data);
                        }));
}

// The mapping captures this while the meter is shared and may outlive the sketch, so it is cleared
// here.
TWL0004QelSketch::~TWL0004QelSketch() { levelMeter->valueMapping = nullptr; }

float TWL0004QelSketch::biasExponentFor(float biasPercent, int n)
{
    // Keeps the bias four grid steps away from both ends: with n = 109, 0 percent becomes 4 / 109,
    // about 3.67 percent.
    const float b = std::clamp(biasPercent / 100.0f, 4.0f / float(n), 1.0f - 4.0f / float(n));
    return Shapes::biasExponent(b * 100.0f);
}

float TWL0004QelSketch::symmetryFor(float symmetryPercent, int n)
{
    return std::clamp(symmetryPercent / 100.0f, 2.0f / float(n), 1.0f - 2.0f / float(n));
}

void TWL0004QelSketch::shapeCurve(float w, float k, float s, float wave, float* out)
{
    const unsigned n = unsigned(pointCount);
    const float o = 1.0f / float(pointCount - 1);
    float* p = phasePoints.data();
    // Start phases are rounded to the grid step o. The added 1 keeps the start from going negative
    // for w down to -1, so that trunc below leaves a fraction in 0..1.
    const float start = std::round(w / o) * o + 1.0f;
    for (unsigned i = 0; i < n; ++i)
    {
        // Each point advances two grid steps, so pointCount points span exactly two cycles: 108
        // steps of 2 / 108 for 109 points.
        float v = start + float(i) * 2.0f * o;
        v -= std::trunc(v);
        v = std::nearbyint(v / o) * o;
        // A start on an odd grid step passes o and never 0; folding o to 0 keeps the cycle's start
        // on the curve.
        p[i] = v <= o ? 0.0f : v;
    }
    Shapes::warpSymmetry(p, n, s);

    // work holds the wave setting only until the weights are computed; raisedCosine then
    // overwrites it, so this order matters.
    std::fill(work.begin(), work.end(), wave / 100.0f);
    Shapes::waveWeights(work.data(), triangleWeight.data(), cosineWeight.data(), squareWeight.data(), n);
    vTWL_simd->vTriNorm(p, out, n);
    Shapes::raisedCosine(p, work.data(), n);
    if (k != 1.0f)
        for (unsigned i = 0; i < n; ++i)
        {
            // Rounding may leave a value just below zero, and pow of a negative base with a
            // fractional exponent is NaN.
            out[i] = std::pow(std::max(out[i], 0.0f), k);
            work[i] = std::pow(std::max(work[i], 0.0f), k);
        }
    Shapes::combineWaves(out, work.data(), triangleWeight.data(), cosineWeight.data(), squareWeight.data(), n);
}

void TWL0004QelSketch::computeCurves(const CurveSettings& c)
{
    const unsigned n = unsigned(pointCount);
    const float k = biasExponentFor(c.bias, pointCount);
    const float s = symmetryFor(c.symmetry, pointCount);
    // 2^(-1/k) is the x at which x^k reaches one half, scaled by the symmetry: k = 1 and s = 0.5
    // give 0.25.
    const float alignment = std::pow(2.0f, -1.0f / k) * s;
    if (alignment != sidebar->alignmentOffset && !sidebar->layers.empty())
        sidebar->layers[2].state = std::max(sidebar->layers[2].state, 1); // the beat lines move with it
    sidebar->alignmentOffset = alignment;

    const float d = c.depth / 100.0f;
    const auto finish = [&](float* curve) {
        float peak = 0.0f;
        vTWL_max(curve, &peak, n);
        // A peak of 0.5 is scaled up to 1. The floor of 0.1 limits the gain to ten, and the cap at
        // 1 means that a curve is never scaled down.
        vTWL_vsMul(curve, 1.0f / std::min(std::max(peak, 0.1f), 1.0f), curve, n);
        // Depth pulls the curve towards 1: at d = 0.4 a value of 0 becomes 0.6 while 1 stays 1.
        vTWL_vsMulsAdd(curve, d, 1.0f - d, curve, n);
    };

    const float w = 1.5f - c.phaseOffset / 360.0f;
    shapeCurve(w, k, s, c.wave, leftCurve.data());
    finish(leftCurve.data());
    // 0 and 360 degrees are the same phase, so the left curve serves for both channels.
    if (c.stereoPhase == 0.0f || c.stereoPhase == 360.0f)
        std::copy(leftCurve.begin(), leftCurve.end(), rightCurve.begin());
    else
    {
        shapeCurve(w - c.stereoPhase / 360.0f, k, s, c.wave, rightCurve.data());
        finish(rightCurve.data());
    }
}

void TWL0004QelSketch::setTubeColour(float tubeColour)
{
    const float a = (tubeColour * 0.005f) * (tubeColour * 0.005f);
    // With a constant polynomial of -72, tubeMeterValue gives about 0.043 for any level above -72
    // dB.
    if (a == 0.0f)
    {
        c3 = c2 = c1 = 0.0f;
        c0 = -72.0f;
        return;
    }
    c3 = -5.104042e-5f * a + 0.00011637555f * a * a * a - 5.074535e-5f * a * a - 0.0001855345f;
    c2 = 0.03206446f * a * a - 0.0445909f * a - 0.009207816f;
    c1 = 1.3040279f * a * a - 2.1080327f * a + 0.9438377f;
    c0 = (-12.863485f * a - 6.080299f) / (a + 0.076202095f);
}

float TWL0004QelSketch::tubeMeterValue(float dB) const
{
    // The negated comparison also sends NaN to 0.
    if (!(dB > -72.0f))
        return 0.0f;
    const float poly = ((c3 * dB + c2) * dB + c1) * dB + c0;
    // 0.115129255 is ln(10) / 20, which turns decibels into amplitude. The value reaches 1 where
    // the polynomial gives about -17.4 dB, an amplitude of 0.135.
    const float y = std::sqrt(std::exp(poly * 0.115129255f) / 0.13499999f);
    return std::clamp(y, 0.0f, 1.0f);
}

void TWL0004QelSketch::updateSketch(float)
{
    if (*smoothedParams[TubeColor].changed)
        setTubeColour(*smoothedParams[TubeColor].realValue);

    bool anyChanged = false;
    for (const auto& view : smoothedParams)
        anyChanged = anyChanged || *view.changed;
    // Between changes the arrays keep the last curves, which setCurves reads again below.
    if (anyChanged)
    {
        const auto value = [this](int index) { return *smoothedParams[size_t(index)].realValue; };
        computeCurves({value(Wave), value(Symmetry), value(Bias), value(Depth), value(PhaseOffset),
                       value(StereoPhase)});
    }
    sidebar->setCurves(leftCurve.data(), rightCurve.data());

    // The target, not the eased copy: a mode switch shows at once.
    const bool bpmNow = *targetParams[RateMode].realValue == 0.0f;
    // drawBeatLines draws nothing outside BPM mode, so its layer needs one redraw at each switch;
    // max leaves a higher state in place.
    if (bpmNow != sidebar->bpm)
    {
        sidebar->bpm = bpmNow;
        sidebar->layers[2].state = std::max(sidebar->layers[2].state, 1);
    }
}
