#pragma once

#include "framework/ui/QelSkiaJuceComponent.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"

#include <set>

// The panel's static background and group labels, drawn from the panel
// drawing for a language, colour scheme and set of hidden controls. The
// layers are parsed again only when one of those changes (or a layer is
// empty); otherwise a paint draws the cached layers. Takes no clicks.
class QelLayoutComponent : public QelTempJuceSkiaComponent
{
public:
    struct Data
    {
        int32_t language = 0;
        int32_t colourScheme = 0; // 0 light, 1 dark
        std::set<int> hidden;     // indices of parameters whose controls are hidden
    };

    QelLayoutComponent(int language, int colourScheme, bool advanced);

    void paintSkia(SkCanvas* canvas) override;

    // How often each layer has been parsed, for tests of the caching rule.
    int backgroundBuilds() const { return backgroundBuildCount; }
    int labelsBuilds() const { return labelsBuildCount; }

    const bool advanced;
    TWLDataMover<Data> data;

private:
    int32_t drawnLanguage, drawnScheme;
    std::set<int> drawnHidden;
    QeDrawingLayer backgroundLayer, labelsLayer, flagsLayer;
    std::shared_ptr<QeDrawingData> drawing;
    int backgroundBuildCount = 0, labelsBuildCount = 0;
};
