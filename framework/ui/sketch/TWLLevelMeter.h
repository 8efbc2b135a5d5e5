#pragma once

// A sketch that shows the peak level of the blocks it is given as a bar or an
// arc, eased by attack and release, coloured between two colours by level
// and tinted on overload. Render thread only: blocks arrive from the meter
// drain, the ballistics from the host's per-frame update.

#include "dsp/MeterData.h"
#include "framework/ui/sketch/TWLSketch.h"

#include <functional>

class TWLLevelMeter : public TWLSketch
{
public:
    enum ColorPreset : int
    {
        presetMonochrome = 0,
        presetParameterColour = 1,
        presetLayoutColour = 2
    };

    struct ColourSet
    {
        SkColor4f low, high, over;
    };

    // Throws std::out_of_range for an unknown layout id, and for preset 1 on a
    // layout whose parameter index is above 22.
    TWLLevelMeter(int layoutId, int preset);
    ~TWLLevelMeter() override;

    // The block's peak across channels, as the new target level. Throws
    // std::bad_cast for a payload other than TWLAudioBufferMeter<float>.
    unsigned pushMeterData(const MeterData& data);

    void updateFrame(float dt) override;
    void reset() override;

    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    bool clampOutput = true;
    bool overloadIndicator = true;
    bool ballistics = true;
    bool rawValue = false;
    bool decibels = true;
    int32_t orientation = 0; // 0 vertical bar, 1 horizontal bar, 2 arc
    int32_t direction = 0;   // not 0: reversed
    int32_t capStyle = 0;    // 0 square, 1 round
    float barWidth = 8.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float targetLevel = 0.0f;
    float displayLevel = 0.0f;
    float overload = 0.0f;
    float displayValue = 0.0f;
    float alphaTarget = 1.0f;
    float alpha = 1.0f;
    // The smallest change of the shown value or the overload tint drawn again
    // (a quarter pixel of a 250 pixel meter), and what was last drawn.
    static constexpr float minimumVisibleStep = 0.001f;
    float drawnValue = -1.0f, drawnOverload = -1.0f, drawnAlpha = -1.0f;
    ColourSet lightSet{};
    ColourSet darkSet{};
    std::function<float(float)> valueMapping;
    float attackMs = 10.0f;
    float releaseMs = 250.0f;

private:
    void draw(SkCanvas* canvas);
};
