#pragma once

// The base of every parameter control of the editor:
// one component bound to one QelAudioParameter and one parameter index 0..22.
// It turns drags, wheel, arrow keys, typed entry and tap tempo into parameter
// values, always inside change gestures (source 0 mouse and wheel; 1 arrow
// keys, typed-entry commits and tap tempo), and hands a painter the record of
// what to show. The control kinds derive from it and override its virtual
// operations; QelBlankControl is the base without overrides.
//
// Threads: everything here runs on the message thread except the painter,
// which paints on the OpenGL render thread from the record published through
// its data mover. Every JUCE callback is guarded: nothing thrown inside one
// leaves it (an exception out of a mouse, key, focus or timer callback would
// end the host).

#include "framework/widgets/controls/QelControlPainterData.h"
#include "framework/widgets/controls/QelFocusRing.h"
#include "framework/widgets/controls/QelKeyHandler.h"
#include "framework/widgets/QelTooltipClient.h"

#include "dsp/signals/QelSignals.h"
#include "framework/processor/TWLChecked.h"
#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/drawing/QeDrawingLayer.h"
#include "framework/ui/graphics/SkPath.h"
#include "product/TWLParamDescriptor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QeDrawingJSON;
class QelAudioParameter;
struct QelTapTempo;
struct StepRatio;
namespace QelControlGrid
{
struct Step;
}

class QelControl : public QelComponent, public QelFocusRing, public QelTooltipClient, public QelKeyHandler
{
public:
    // Typed-entry modes.
    enum EntryMode : int32_t
    {
        entryNone = 0,
        entryNumber = 1,
        entrySingleKeystroke = 2,
        entryNumberOrNote = 3,
        entryRatio = 4,
    };

    // Step granularity of wheel, arrow keys and drag quantisation.
    enum GranularityMode : int32_t
    {
        fine = 0,
        standard = 1,
        coarse = 2,
    };

    // The A/B request carried by abAction.
    enum class ABAction
    {
        switchAB = 0,
        second = 1,
    };

    // The construction record, kept whole.
    struct Options
    {
        int32_t entryMode = entryNone;
        bool wrapAround = false;      // stepping past one end continues at the other
        bool gestureOnPress = false;  // mouse down opens a source-0 gesture, mouse up closes it
        bool invertWheel = false;     // the vertical wheel delta is negated
        bool ignoreKeyRepeat = false; // auto-repeats of a held key are swallowed
        bool tapTempo = false;        // a tap record; t or T taps
        bool tapOnClick = false;      // a click without drag or alt taps

        // The tap flags of every kind: with a tap factor, ignoreKeyRepeat and
        // tapTempo, and tapOnClick too unless the control is a slider.
        void addTapFlags(const ParamDescriptor& d)
        {
            if (d.tapFactor != 0.0f)
            {
                ignoreKeyRepeat = true;
                tapTempo = true;
                if (d.controlKind != 0)
                    tapOnClick = true;
            }
        }
    };

    using TapTempo = QelTapTempo;

    // The request for one value-text list.
    struct ValueTextSpec
    {
        int part = 0; // 0 whole text, 1 number only, 2 unit only
        bool typed = false;
        TWLChecked<juce::String> text;
        TWLChecked<float> value; // real units
    };

    // Language and colour scheme, as updateStyle takes them.
    struct Style
    {
        int language = 12;
        int colourScheme = 2;
    };

    // What the look-and-feel provides for the controls.
    // QelControlLookAndFeelMethods below implements it with the toolkit's
    // QelLookAndFeel; a look-and-feel that derives from it is asked first.
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        // Opaque ARGB of the control in the current scheme.
        virtual uint32_t getControlColour(const QelControl& control) const = 0;
    };

    class Painter;

    // Index above 22: std::out_of_range "array::at". The product's
    // controls: the descriptor is paramDescriptors.at(index).
    QelControl(QelAudioParameter* parameter, unsigned index, Options options);
    // A descriptor of the caller's (a kind's synthetic row, or a style the
    // product lacks); it must outlive the painter, which points at it.
    QelControl(QelAudioParameter* parameter, unsigned index, Options options, const ParamDescriptor& descriptor);
    ~QelControl() override;

    // Signals to the editor; the base control never emits them.
    QelSignals::Signal<void(bool)> menuOpenChanged;
    QelSignals::Signal<void(ABAction)> abAction;

    // ---- Component ------------------------------------------------------
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent&) override {}
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void setVisible(bool shouldBeVisible) override;
    bool hitTest(int x, int y) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    // Both key callbacks: JUCE's component one and the key listener's.
    using QelComponent::keyPressed;
    using QelComponent::keyStateChanged;
    using QelKeyHandler::keyPressed;
    using QelKeyHandler::keyStateChanged;

    // ---- Virtual operations of the kinds, in slot order ------------------
    bool isKeyHandlerFor(juce::Component* origin) override;
    virtual void updateMouseCursor() {}
    virtual void updateStyle(Style style, bool hoverMarkers);
    bool handleKeyDown(const KeyRecord& record) override;
    bool handleKeyUp(const KeyRecord& record) override;
    virtual void stepUp(const KeyRecord& record);
    virtual void stepDown(const KeyRecord& record);
    virtual bool acceptsStep(GranularityMode mode, float from, float to);
    virtual void updatePainterData() {}
    virtual void valueChanged() {}
    virtual void handleArrowKey(const KeyRecord& record);
    virtual void setAuxText(juce::String) {}
    virtual bool hitTestActiveArea(juce::Point<float> position);
    virtual float dragToValue(GranularityMode mode, float from, juce::Point<float> delta);
    // Whether the keyboard focus is on this control or a child (typed entry
    // and keys are handled only then).
    virtual bool ownsKeyboardFocus() { return hasKeyboardFocus(true); }

    // ---- Values ------------------------------------------------------------
    // The value shown changed (the editor's poll); false when equal (a not-a-
    // number value always counts as a change).
    bool setDisplayValue(float normalised);
    void setHostDriven(bool driven, bool force);
    void updateInactiveState();
    // Shows or hides the lock marker; ignored for Master On/Off and for a
    // control that tracks the previous one.
    void setLocked(bool locked);
    // The lock flag the control shows (read back by the lock states).
    bool isLockShown() const { return painterStaged().locked; }
    // The dimmed flag the control shows (keyboard focus passes over it).
    bool isDimmed() const { return painterStaged().dimmed; }
    void setDimmed(bool dimmed);
    // Writes a real value (normalised by the inverse formula) and notifies
    // the host of the value the parameter then holds. Opens no gesture. A
    // value that is not finite writes nothing.
    void setRealValue(bool markDirty, float real);
    // displayValue in real units on the fine grid.
    float getRealValue() const;
    // The parameter's own value in real units (displayValue without one):
    // where a step, a flip or a negation starts. The display follows the
    // parameter only on the editor's next tick, so a key that comes sooner
    // after a drag, a click or another key would step from an old value.
    float heldRealValue() const;
    // The same, normalised.
    float currentNormalised() const;
    void setTypedText(const juce::String& text);
    const juce::String& getTypedText() const { return typedText; }
    // The colour of this control from the look-and-feel.
    uint32_t getControlColour() const;
    // A parameter's accent colour in a scheme (1 dark, else light).
    static uint32_t accentOf(const ParamDescriptor& descriptor, int colourScheme);

    // ---- Control input -------------------------------------
    static StepRatio stepRatio(unsigned index, GranularityMode mode, float value);
    static float snapToStep(unsigned index, GranularityMode mode, float real);
    // Index above 22: std::out_of_range "array::at".
    static float quantizeValue(unsigned index, GranularityMode mode, float normalised);
    static QelControlGrid::Step nextStep(unsigned index, bool up, float real);
    float nextValueUp(GranularityMode mode, float real) const;
    float nextValueDown(GranularityMode mode, float real) const;
    GranularityMode granularityFor(const juce::ModifierKeys& modifiers) const;
    // For the kinds' mouseDrag: whether the drag goes on from a new origin.
    bool dragModifiersChanged(int modifiers, bool live, juce::Point<float> position);
    // For the kinds' mouseDown: alt-click reset and alt+shift negation.
    bool handleAltClick(int modifiers);
    // The base mouse-down; true when the event was consumed (the kinds stop).
    bool handleMouseDown(const juce::MouseEvent& event);
    void tap(int source, double timeMs);

    // ---- Typed entry ---------------------------------------
    bool typeCharacter(juce::juce_wchar c);
    bool backspace();
    void cancelTypedEntry();
    bool commitTypedEntry();
    struct TextExtent
    {
        float left = 0, width = 0;
    };
    TextExtent buildValueText();
    void appendValueText(TextRunList& list, const ValueTextSpec& spec);
    static uint32_t controlTextColour(const ParamDescriptor& descriptor, int colourScheme, bool dimmed);

    // ---- State -------------------------------------------------------------
    const std::shared_ptr<QeDrawingJSON> drawing;
    std::shared_ptr<Painter> painter;

    bool dragging = false;
    bool dragStarted = false;
    TWLChecked<int> dragOrigin;
    TWLChecked<float> dragStartValue;
    TWLChecked<int> dragModifiers;
    std::array<float, 2> wheelAccumulator{0, 0};
    int64_t lastWheelTime = 0;
    int64_t lastWheelStepTime = 0;
    int64_t focusClickTime = 0;
    bool haveWheelTime = false;
    double mouseDownTime = 0;

    QelAudioParameter* const parameter;
    const unsigned index;
    const Options options;
    const ParamDescriptor descriptor;
    const bool isSketchControl;
    const bool canNegate;
    const bool acceptsNoteValues;
    bool midiLearnActive = false;
    bool wantVisible = false;
    std::array<std::atomic<bool>, 23> disabledBy;
    std::atomic<bool> inactive{false};
    std::atomic<bool> hostDriven{false};
    std::atomic<bool> needsUpdate{false};
    int doubleClickEntry = 0;
    std::atomic<bool> scrollingEnabled{true};
    std::atomic<bool> tooltipsEnabled{true};
    std::atomic<int> granularityPref{0};
    std::atomic<float> caretPhase{0};
    std::atomic<float> displayValue{0};
    std::atomic<bool> linkEnabled{true};
    std::atomic<bool> textDirty{false};
    TWLChecked<double> hostTempo;
    std::map<unsigned, std::atomic<bool>> linkedParameters;
    bool typingTimerActive = false;
    double lastKeystrokeMs = 0;
    bool keyHandlingSuspended = false;
    std::unique_ptr<TapTempo> tapRecord;

    // Monotonic milliseconds for tap tempo and the single-keystroke timer;
    // replaceable by tests.
    std::function<double()> clockMs;

protected:
    // A kind's own painter in place of the base one: installed in the render
    // node, its tap pulse set to 90 ms, its paths and the text marked dirty.
    // The kind's constructor calls it before its closing sequence.
    void installPainter(std::shared_ptr<Painter> kindPainter);
    // The closing sequence of every kind's constructor, once its painter is
    // in: a descriptor that shows its first element always starts without the
    // progress animation, and the control takes up its parameter's state.
    void finishConstruction();
    // The painter's staged record (message thread).
    QelControlPainterData& painterStaged();
    const QelControlPainterData& painterStaged() const;
    void publishPainterData();
    void markPainterDirty();
    // Starts the hover fade toward the state; nothing with hover markers off.
    void markHovered(bool hovered);
    void giveFocusToEditor();
    // One stepUp or stepDown with the event's keyboard modifiers (a wheel
    // notch, a kind's click).
    void wheelStep(const juce::MouseEvent& event, bool up);

private:
    juce::String typedText;
    const ParamDescriptor* const tableDescriptor;

    bool writeNormalisedWithNotification(float normalised);
};

// The control's painter: the shared parts of every control.
class QelControl::Painter : public QelSkiaComponent::PainterBase
{
public:
    using Data = QelControlPainterData;
    using TextData = QelControlTextData;

    // The control passes 7 records, the table's descriptor (which must
    // outlive the painter) and its displayValue.
    Painter(QelControl* control, unsigned animationCount, const ParamDescriptor* descriptor, float initialValue);

    // Render thread.
    void paint(SkCanvas* canvas) override;
    virtual void paintControl(SkCanvas*, const Data&) {}
    void rebuildStyleLayers(const Data& data);

    // Message thread: copies the staged record to the render thread.
    void publish();

    const ParamDescriptor* const descriptor;
    float hoverFade = 0;        // render thread
    float textOpacity = 1;      // render thread: the value texts' opacity, 1 - 0.25 x inactiveAmount
    struct StyleCache
    {
        int32_t language = 12;
        int32_t colourScheme = 2;
        bool hoverMarkers = true;
        bool built = false;
    } styleCache;
    QeDrawingLayer labelsLayer;
    QeDrawingLayer backgroundsLayer;
    TWLDataMover<Data> mover;
    std::shared_ptr<QeDrawingJSON> drawing;
    std::atomic<bool> pathsDirty{true};
    bool lockPatternBuilt = false;
    SkPath lockPattern;
    float lockDepth = 0; // render thread: depth of the built pattern

    // For tests and diagnostics: style-layer builds, publications, and the
    // alpha (0..255) of the layer the last paint opened, -1 for none.
    std::atomic<int> styleBuilds{0};
    std::atomic<int> publications{0};
    std::atomic<int> lastLayerAlpha{-1};

private:
    void buildLockPattern();
};

// QelControl::LookAndFeelMethods by the toolkit's QelLookAndFeel.
class QelControlLookAndFeelMethods : public QelControl::LookAndFeelMethods
{
public:
    uint32_t getControlColour(const QelControl& control) const override;
};

// A parameter without a visible control of its own.
class QelBlankControl : public QelControl
{
public:
    QelBlankControl(QelAudioParameter* parameter, unsigned index);
    // A descriptor of the caller's, which must outlive the painter.
    QelBlankControl(QelAudioParameter* parameter, unsigned index, const ParamDescriptor& descriptor);
    static Options makeOptions(const ParamDescriptor& descriptor);
};
