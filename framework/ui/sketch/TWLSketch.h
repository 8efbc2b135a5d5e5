#pragma once

// One rectangular element of an animated display, drawn as an ordered stack of
// cached layers into a backing surface of its own. Render thread, except the
// input operations, which the message thread calls under the public sketch
// component's mutex and which read only the layout record.

#include "framework/processor/TWLChecked.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkSurface.h"
#include "product/TWLPanelLayout.h"
#include "vector/TWLArray.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QelSketchControl;
class QelTexture;

// The surface a sketch draws into and the texture that shows it. Raster only:
// the pixels are uploaded into the texture after each drawing.
struct SkiaCanvasWithBackingTexture
{
    bool gpu = false;
    float origin[4] = {0, 0, 0, 0}; // device pixels of the texture's top left; the last two stay 0
    float extent[2] = {0, 0};       // device pixels of the rectangle including the sub-pixel offset
    sk_sp<SkSurface> surface;
    std::shared_ptr<QelTexture> texture;
    TWLArray<char> pixels;

    // Surface first, then the GL texture (render thread, context current),
    // then the pixel memory.
    void release();
    bool isValid() const;
};

// The placement of a backing for a layout rectangle at a scale of device
// pixels per editor unit. A scale that is not a positive finite number, or a
// rectangle that rounds to no pixels, gives width and height 0.
struct BackingGeometry
{
    float originX = 0, originY = 0;
    float fractionX = 0, fractionY = 0;
    float extentW = 0, extentH = 0;
    int width = 0, height = 0;
};
BackingGeometry backingGeometryFor(const ProductRect& bounds, float scale);

// 0 <= x <= width and 0 <= y <= height, both ends included; a rectangle
// without a positive width and height never hits.
bool hitsRectangle(const ProductRect& bounds, float x, float y);

class TWLSketch
{
public:
    using CanvasDrawFunction = std::function<void(SkCanvas*, SkPaint*, SkSamplingOptions)>;

    struct SkiaDrawLayer
    {
        SkiaDrawLayer();
        SkiaDrawLayer(const SkiaDrawLayer&) = delete;
        SkiaDrawLayer& operator=(const SkiaDrawLayer&) = delete;

        int32_t surfaceKind = 0;
        sk_sp<SkSurface> surface;
        TWLArray<char> pixels;
        std::function<void(SkCanvas*)> draw;
        int32_t state = 0; // 0 clean, 1 dirty, 2 dirty even for animated-only sketches
        std::function<bool()> animatesContinuously;
        SkSamplingOptions sampling;
        SkPaint paint;
        bool usePaint = false;
        bool meterLayer = false;
        bool hidden = false;
        std::function<void(SkCanvas*, CanvasDrawFunction&)> compose;
        CanvasDrawFunction drawSurface;
    };

    struct FocusRing
    {
        uint32_t colour = 0;
        float x = 0, y = 0, width = 0, height = 0;
        int32_t style = 0;
    };

    enum MouseEventType : int32_t
    {
        mouseEnter = 0,
        mouseExit = 1,
        mouseDown = 2,
        mouseUp = 3,
        mouseMove = 4,
        mouseDrag = 5
    };

    struct ParameterChange
    {
        uint32_t parameterIndex = 0;
        float normalisedValue = 0;
        int32_t modifiers = 0;
        bool useGranularity = false;
    };

    struct FocusControl
    {
        int32_t parameterIndex = 0;
        bool valid = false;
    };

    // Throws std::out_of_range when layoutId is not in the layout map.
    explicit TWLSketch(int layoutId, bool animatedLayersOnly = false);
    // A layout record of the caller's, which must outlive the sketch.
    explicit TWLSketch(const SketchLayout& layout, bool animatedLayersOnly = false);
    virtual ~TWLSketch();
    TWLSketch(const TWLSketch&) = delete;
    TWLSketch& operator=(const TWLSketch&) = delete;

    virtual void updateFrame(float dt);
    virtual void releaseSurfaces();
    virtual FocusRing getFocusRing();
    virtual bool mouseEvent(int type, const juce::MouseEvent& event, std::vector<ParameterChange>* changes);
    virtual void collectArrowKeyControls(const juce::KeyPress& key, std::vector<int>& parameterIndices);
    virtual FocusControl getFocusControl();
    virtual bool keyPressed(const juce::KeyPress& key, juce::Component* originatingControl);
    virtual bool keyStateChanged(bool isKeyDown, juce::Component* originatingControl);
    virtual TWLChecked<juce::MouseCursor> getMouseCursor();
    virtual void drawLayers(SkCanvas* canvas, bool force);
    virtual void reset();
    virtual void visibilityChanged();
    virtual void darkModeChanged();
    virtual void setFocusedParameter(int index);
    virtual void meteringChanged();
    virtual void setDimmed(bool dimmed);
    virtual bool hitTest(float x, float y);
    // Keeps the sketch controls among the components whose parameter the
    // layout lists; the sketch then receives their mouse events (through its
    // host) and places them (their painters' geometry).
    virtual void attachControls(const std::vector<std::shared_ptr<juce::Component>>& components);
    virtual void setLayersHidden(bool hidden);

    void defineSkiaDrawLayer(unsigned n, std::function<void(SkCanvas*)> draw);
    // Layer n is drawn again every frame, or only in the frames in which
    // `when` says so.
    void defineSkiaDrawLayerAnimatesContinuously(unsigned n, std::function<bool()> when = {});
    void setNumSkiaDrawLayers(unsigned n);

    // Sets dimmedByControlState; true when `dimmed` changed (recomposite is then set).
    bool setDimmedByControlState(bool dimmedByState);

    const int32_t layoutId;
    const bool animatedLayersOnly;
    const SketchLayout* const layout;
    const bool insideSidebarArea;
    std::vector<std::shared_ptr<QelSketchControl>> controls;
    float drawTimeSmoothing = 0.7356422f;
    bool redrawAll = false;
    bool recomposite = false;
    int32_t order = 0;
    int32_t language = 12;
    bool darkColours = false;
    bool meteringEnabled = true;
    // A meter layer is drawn and shown only while metering is on.
    bool layerShown(const SkiaDrawLayer& layer) const { return meteringEnabled || !layer.meterLayer; }
    bool doubleClickKeyEntry = false;
    int32_t focusedParameter = -1;
    bool visible = false;
    bool dimmedByOwner = false;
    bool dimmedByControlState = false;
    bool dimmed = false;
    std::shared_ptr<SkiaCanvasWithBackingTexture> backing;
    std::deque<SkiaDrawLayer> layers;
    float drawTimeMs = 0;

private:
    void ensureLayerSurface(SkiaDrawLayer& layer, SkCanvas& target);
};

// The colour between a and b at weight t, through hue, saturation and
// lightness; alpha linearly. A grey takes the other colour's hue, and hues go
// the short way round the circle.
SkColor4f interpolateColourHSL(const SkColor4f& a, const SkColor4f& b, float t);

// Hue (degrees, 0..360), saturation and lightness of an RGB colour, and back.
struct TWLHSL
{
    float h = 0, s = 0, l = 0;
};
TWLHSL rgbToHSL(float r, float g, float b);
SkColor4f hslToRGB(const TWLHSL& hsl, float alpha);

// base to the power exponent in integer arithmetic (wrapping).
int intPow(int base, unsigned exponent);
