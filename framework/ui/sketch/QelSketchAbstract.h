#pragma once

// The base of a product's animated display: owns its sketches, mirrors the 23
// parameters with an eased copy, gives every visible sketch a raster backing
// whose pixels go into a texture, and composites the textures with OpenGL.
// Per-frame work runs on the render thread without a lock; mouse input runs on
// the message thread under the public sketch component's mutex.

#include "dsp/signals/QelSignals.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/sketch/TWLSketch.h"
#include "framework/widgets/controls/QelKeyHandler.h"
#include "product/TWLParamSpec.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

// {value, previousValue}, normalised, packed with packFloatPair.
using ParameterCell = std::atomic<uint64_t>;

class QelControl;
class QelSketchControl;

class QelSketchAbstract : public QelSignals::Trackable, public QelKeyHandler
{
public:
    using Clock = std::chrono::steady_clock;

    struct Config
    {
        int32_t width = 822;
        int32_t height = 404;
        bool gpu = false; // the preference; surfaces are raster on this platform whatever it says
    };

    struct ParameterView
    {
        const float* realValue;
        const bool* changed;
        const bool* increased;
        const bool* decreased;
    };

    struct GestureRecord
    {
        uint32_t parameterIndex = 0;
        bool open = false;
    };

    struct MouseCapture
    {
        int32_t child = 0;
        int32_t type = 0;
        bool active = false;
    };

    explicit QelSketchAbstract(const Config& config);
    ~QelSketchAbstract() override;
    QelSketchAbstract(const QelSketchAbstract&) = delete;
    QelSketchAbstract& operator=(const QelSketchAbstract&) = delete;

    // The editor's sketch controls, given once the display was made; a
    // display whose sketches place controls hands them on (attachControls).
    virtual void setSketchControls(std::vector<std::shared_ptr<QelSketchControl>> controls);
    virtual void updateSketch(float dt);
    virtual void postUpdate(float dt);
    virtual void setHostPosition(double ppqPosition, double bpm);
    virtual void setHostTempo(double bpm);
    virtual bool isInterestedInFileDrag(const juce::StringArray& files);
    virtual void filesDropped(const juce::StringArray& files, int x, int y,
                              std::vector<TWLSketch::ParameterChange>* changes);
    virtual void reset();
    virtual void darkModeChanged();
    virtual void advancedPaneChanged();

    // Keyboard (message thread, under the public component's mutex). The key
    // handler's callbacks keep the held keys and call these two.
    virtual bool hasFocusedControl();
    virtual bool keyPressed(const KeyRecord& record);
    virtual bool keyReleased(const KeyRecord& record);
    using QelKeyHandler::keyPressed;
    bool isKeyHandlerFor(juce::Component*) override { return hasFocusedControl(); }
    bool handleKeyDown(const KeyRecord& record) override { return keyPressed(record); }
    bool handleKeyUp(const KeyRecord& record) override { return keyReleased(record); }

    // Render thread, the context current. rebuild: the scale or the GL context
    // may have changed, so backings are checked against the scale.
    void prepare(juce::OpenGLContext* context, bool rebuild);
    // The same without the context test, for callers that know the context
    // is current.
    void prepareCurrent(float renderingScale, bool rebuild);
    // Into `target`, or without one into the bound framebuffer at the viewport:
    // the sketches that changed drawn into their surfaces, then composited.
    void renderPass(const QelRenderTarget* target, int minOrder, int maxOrder);
    // The two halves of a pass. The first gives the area of the target the
    // composite will change: the sketches it drew, and those shown, hidden,
    // moved or resized since the previous pass.
    juce::Rectangle<float> drawBackings(const QelRenderTarget* target, int minOrder, int maxOrder);
    void compositeBackings(const QelRenderTarget* target, int minOrder, int maxOrder);
    // What compositeBackings draws into the window, done on the CPU over a box
    // of pixels (rows from the top, B, G, R, A bytes, premultiplied) whose top
    // left corner is the window's pixel (left, top). False, with the box
    // unchanged, when a backing is scaled, faded, offset or flipped, which
    // only the quads draw.
    bool compositeBackingsInto(uint32_t* box, int left, int top, int width, int height) const;
    void pollParameters(bool poll, ParameterCell cells[numParams]);
    void advanceTransition();
    void applyControlStates(const std::map<int, std::map<int, bool>>& states);
    void releaseGPUResources();

    // Message thread, under the public component's mutex.
    bool dispatchMouse(int type, const juce::MouseEvent& event, std::vector<TWLSketch::ParameterChange>* changes,
                       std::vector<GestureRecord>* gestures);
    // Render thread: the focused child's ring in display coordinates.
    TWLSketch::FocusRing getFocusRing();

    void setTransitionMs(float ms);
    // The sketch's rectangle moved with the advanced pane, for area-4 sketches.
    float horizontalOffsetOf(const TWLSketch& child) const;
    // Whether the visibility rule of the advanced pane lets the child show.
    bool paneAllows(const TWLSketch& child) const;

    const Config config;

    // Parameter mirror.
    std::array<float, numParams> targetNormalised{};
    std::array<float, numParams> smoothedNormalised{};
    std::array<float, numParams> targetReal{};
    std::array<float, numParams> smoothedReal{};
    bool targetChanged[numParams]{};
    bool smoothedChanged[numParams]{};
    bool increased[numParams]{};
    bool decreased[numParams]{};
    bool smoothedIncreased[numParams]{};
    bool smoothedDecreased[numParams]{};
    std::vector<ParameterView> targetParams;
    std::vector<ParameterView> smoothedParams;
    bool firstPoll = true;

    // Transition.
    std::atomic<bool> transitionActive{false};
    std::atomic<float> transitionProgress{1.0f};
    std::atomic<float> transitionMs{100.0f};
    std::atomic<float> frameRate{60.0f};
    std::atomic<float> transitionStep{0.0f};
    std::atomic<float> transitionTarget{0.0f};
    std::atomic<float> transitionCoefficient{0.0f};
    std::atomic<bool> snapNext{true};
    std::atomic<bool> transitionNotify{false};
    QelSignals::Signal<void()> transitionFinished;

    // Sketches and rendering.
    std::vector<std::shared_ptr<TWLSketch>> children;
    std::vector<std::shared_ptr<TWLSketch>> visibleChildren;
    std::set<int> failedSketches;
    std::unique_ptr<QelRenderContext> renderContext;
    float backingScale = 0.0f;
    // Written by the render callback before prepare: the editor's window scale.
    float uiScale = 1.0f;
    std::atomic<bool> forceRedraw{true};
    Clock::time_point lastForcedRedraw;
    // The steady clock unless a test puts its own here.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    // Editor state.
    std::atomic<bool> advancedPaneOpen{false};
    std::atomic<float> advancedPaneOffset{0.0f};
    int32_t focusedParameter = -1;
    std::atomic<int32_t> focusedChild{-1};
    std::atomic<bool> doubleClickKeyEntry{false};

    // Input state (message thread).
    std::map<int, std::vector<int>> heldKeys;
    // The editor's control of a parameter, or null; installed by the public component.
    std::function<QelControl*(unsigned parameterIndex)> controlLookup;
    std::vector<unsigned> openGestures;
    MouseCapture mouseCapture;

private:
    bool moveFocus(int child, bool forward);
    bool handleArrowKey(int child, const KeyRecord& record);
    void makeBacking(TWLSketch& child);
    void drawIntoBacking(TWLSketch& child);
    bool drawsInto(const TWLSketch& child, const QelRenderTarget* target, int minOrder, int maxOrder) const;
    bool sendMouse(int child, int type, const juce::MouseEvent& event, std::vector<TWLSketch::ParameterChange>* changes);
    juce::Point<float> childOrigin(const TWLSketch& child) const;

    // The sketches a pass composites and where, this pass and the one before.
    using Placement = std::pair<const TWLSketch*, juce::Rectangle<float>>;
    std::vector<Placement> placed, placedBefore;
};
