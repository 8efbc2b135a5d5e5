#pragma once

// The component over the product display's area. It owns the display and
// rebuilds it whenever the processor publishes new audio parameters or a new
// meter channel, hands it the editor's settings and the parameter values
// through lock-free mailboxes, runs its per-frame work on the render thread,
// and turns mouse and file-drop input into parameter changes with gestures.
//
// Threads: the render thread alone replaces or destroys the display, under
// `mutex`; `update` and `render` run without it. Message-thread input holds
// `mutex` while it reaches the display; everything it shares with the render
// thread is atomic or travels through a data mover.

#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/sketch/QelSketchAbstract.h"
#include "framework/widgets/controls/QelFocusRing.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class MeterMessaging;
class QelControl;
class QelSketchControl;

class QelSketchPublic : public juce::Component, public QelFocusRing
{
public:
    // Key listener the editor adds to each control a sketch draws: keys that
    // arise on such a control go to the sketches that hold it.
    class SketchControlKeyForwarder : public juce::KeyListener
    {
    public:
        explicit SketchControlKeyForwarder(QelSketchPublic& owner) : component(owner) {}
        bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
        bool keyStateChanged(bool isKeyDown, juce::Component* origin) override;

    private:
        template <typename Call>
        bool forward(juce::Component* origin, Call call);

        QelSketchPublic& component;
    };

    // One setting from the editor: the value is stored before the flag.
    template <typename T>
    struct Mailbox
    {
        void post(T v)
        {
            value.store(v);
            changed.store(true);
        }
        std::atomic<T> value{};
        std::atomic<bool> changed{false};
    };

    using ControlStates = std::map<int, std::map<int, bool>>;

    QelSketchPublic(QelAudioProcessor& processor, bool gpuAcceleration);
    ~QelSketchPublic() override;

    // ---- render thread ----
    void updateAudioParams(std::weak_ptr<MeterMessaging> channel, const QelAudioProcessor::AudioParamsForUI& params);
    // The channel of the current display (may be null).
    MeterMessaging* getMeterChannel() const { return meterChannel.get(); }
    void update(juce::OpenGLContext* context);
    // A frame in two steps: what changed drawn into the display's surfaces
    // (giving the area of the window the composite will change), the
    // animations and the focus ring moved on; then the composite into the
    // bound framebuffer.
    juce::Rectangle<float> drawBackings();
    void composite();
    // composite done on the CPU over a box of the window's pixels (see
    // QelSketchAbstract::compositeBackingsInto); true without a display.
    bool compositeInto(uint32_t* box, int left, int top, int width, int height) const;
    void initializeSketch();
    void setPlayPosition(double ppqPosition, double bpm);
    void releaseGLResources();
    QelSketchAbstract* getDisplay() const { return display.get(); }
    // The editor's window scale, read by the next rebuilding frame.
    void setUIScale(float scale) { uiScale = scale; }

    // ---- message thread ----
    void setControlState(int sketchId, int parameterIndex, bool dimmed);
    // Published states the render thread has not taken yet.
    bool controlStatesPending() const { return controlStatesChanged.load(); }
    // Whether the next frame may change the display: settings or values it
    // has not taken, meter items it has not drained, or no display yet.
    bool wantsFrame();
    void filesDropped(const juce::StringArray& files, int x, int y);
    bool handleMouse(int type, const juce::MouseEvent& event);

    // Two DSP records alike in every field but the meter channel.
    static bool sameAudioParams(const QelAudioProcessor::AudioParamsForUI& a,
                                const QelAudioProcessor::AudioParamsForUI& b);

    // Fine (0), standard (1) or coarse (2) for a change's modifiers and the
    // "Granularity" preference (1: Coarse).
    static int granularityModeFor(int modifiers, bool useGranularity, int granularityPreference);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;

    // Registered by the editor when it builds its controls (message thread,
    // before the display exists or under `mutex`).
    std::vector<std::shared_ptr<QelSketchControl>> sketchControls;
    std::unordered_map<unsigned, QelControl*> controlsByIndex;
    SketchControlKeyForwarder keyForwarder{*this};

    const bool gpu = false; // raster on this platform whatever the preference says
    const bool gpuPreference;
    std::atomic<bool> midiLearnActive{false};
    std::atomic<bool> hasFocus{false};
    std::atomic<bool> rebuild{false};
    QelAudioProcessor::AudioParamsForUI audioParams;
    std::array<QelAudioParameter*, numParams> parameters{};
    std::recursive_mutex mutex;
    ParameterCell cells[numParams]{};
    std::atomic<bool> pollFlag{false};

    Mailbox<bool> advancedPaneOpen;
    Mailbox<int32_t> language;
    Mailbox<int32_t> darkMode;
    Mailbox<bool> metering;
    Mailbox<int32_t> doubleClickKeyEntry;
    Mailbox<int32_t> granularity;
    Mailbox<int32_t> focusedParameter;

    // Snaps a normalised value for a parameter at a granularity (0 fine,
    // 1 standard, 2 coarse): the controls' rule unless a test puts its own.
    std::function<float(unsigned index, int mode, float normalised)> quantizeValue;

    // Counts displays made, for tests and diagnostics.
    std::atomic<int> displaysBuilt{0};

private:
    void detachChannel(MeterMessaging* channel);
    void applyMeteringSetting();
    void applyDarkMode();
    void applyFocusedParameter();
    void applyDoubleClickKeyEntry();
    void applyControlStatesFromEditor(bool published);
    void forwardToParent(int type, const juce::MouseEvent& e);
    void guardedMouse(int type, const juce::MouseEvent& e);
    void updateDisplay(juce::OpenGLContext* context);
    void updateFocusRing();
    void applyChange(const TWLSketch::ParameterChange& change, int mode);

    std::unique_ptr<QelSketchAbstract> display;
    std::shared_ptr<MeterMessaging> meterChannel;
    bool hasDisplayParams = false;
    double ppqPosition = 0.0, bpm = 120.0;
    double previousPpq = 0.0, previousBpm = 120.0;
    bool positionChanged = true;
    float uiScale = 1.0f;
    int32_t currentFocusedParameter = -1;

    ControlStates controlStates;           // message thread's
    TWLDataMover<ControlStates> publishedStates;
    std::atomic<bool> controlStatesChanged{false};
    bool controlStatesEverPublished = false; // render thread's

    std::vector<TWLSketch::ParameterChange> pendingChanges;
    std::vector<QelSketchAbstract::GestureRecord> gestureList;
    std::unique_ptr<juce::MouseCursor> savedCursor;
};
