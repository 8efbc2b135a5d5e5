#pragma once

// The product's animated display: the sidebar with the oscillator curves of
// both channels (drawn from the parameter values with the engine's own shape
// functions, their marker following the engine's published phase) and the
// tube meter, fed by the engine's meter channel. Render thread only.

#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/sketch/QelSketchAbstract.h"
#include "framework/ui/sketch/TWL0004Sidebar.h"
#include "framework/ui/sketch/TWLLevelMeter.h"

#include <memory>

class MeterMessaging;

class TWL0004QelSketch : public QelSketchAbstract
{
public:
    static constexpr MeterKey phaseKey{1, 0};
    static constexpr MeterKey inputKey{0, 0};

    // The oscillator settings the curves are drawn from, in real units.
    struct CurveSettings
    {
        float wave = 50.0f;
        float symmetry = 50.0f;
        float bias = 50.0f;
        float depth = 100.0f;
        float phaseOffset = 0.0f;
        float stereoPhase = 0.0f;
    };

    // Installs stores and listeners for both meter keys when a channel is given.
    TWL0004QelSketch(const Config& config, const QelAudioProcessor::AudioParamsForUI& info, MeterMessaging* meters);
    ~TWL0004QelSketch() override;

    void updateSketch(float dt) override;

    // Both curves (values 0..1) and the alignment offset for these settings.
    void computeCurves(const CurveSettings& settings);

    // One curve before peak normalisation and Depth: the oscillator at the
    // display's phase grid for start phase w. Bias exponent k and symmetry s
    // as the display limits them.
    void shapeCurve(float w, float k, float s, float wave, float* out);
    static float biasExponentFor(float biasPercent, int pointCount);
    static float symmetryFor(float symmetryPercent, int pointCount);

    // The tube meter's level mapping with the current coefficients.
    float tubeMeterValue(float dB) const;
    void setTubeColour(float tubeColour);

    std::shared_ptr<TWL0004Sidebar> sidebar;
    std::shared_ptr<TWLLevelMeter> levelMeter;
    const int pointCount;
    TWLArray<float> work, phasePoints, leftCurve, rightCurve;
    float c3 = 0, c2 = 0, c1 = 0, c0 = -72.0f;

private:
    TWLArray<float> triangleWeight, cosineWeight, squareWeight;
};
