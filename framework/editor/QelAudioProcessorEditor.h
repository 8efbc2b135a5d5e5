#pragma once

// The plug-in window. It owns every component of the window, its own copy of
// the user preferences, the OpenGL context through which all Skia-drawn
// components are composited, and a 16 ms timer that keeps the controls in
// step with the parameters. The window is laid out in design units (822 x 404
// with the advanced pane open, 534 x 404 closed) and scaled uniformly.
//
// Threads: everything runs on the message thread except the three OpenGL
// callbacks, which run on JUCE's render thread. What both threads touch is
// atomic (scales, GL status, layout flag, frame start, the display's
// mailboxes) or travels through a data mover (the render tree); the render
// context belongs to the render thread alone. No exception leaves a JUCE
// callback: timer, render, mouse, key, focus and drop callbacks are guarded.

#include "dsp/signals/QelSignals.h"
#include "framework/editor/QeTaskButtonId.h"
#include "framework/editor/QelKeyboardFocusTraverser.h"
#include "framework/editor/QelPopupMenuHandler.h"
#include "framework/processor/QelEditorTaskTarget.h"
#include "framework/processor/QelLanguage.h"
#include "framework/processor/QelMenuItem.h"
#include "framework/processor/QelMidiMap.h"
#include "framework/processor/QelParameterLocks.h"
#include "framework/processor/QelUserPrefs.h"
#include "framework/processor/TWLChecked.h"
#include "framework/ui/TWLDataMover.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The editor's parts and the components it holds are declared here and
// defined in their own headers: a file that uses one includes its header.
class QelAudioProcessor;
class QelBannerToolbar;
class QelComponent;
class QelControl;
class QelEditorMenus;
class QelEditorModalStack;
class QelEditorRenderer;
class QelFocusRingParent;
class QelHUDControl;
class QelLayoutComponent;
class QelLookAndFeelWrapper;
class QelMainToolbar;
class QelMetaComponent;
class QelMidiLearnOverlay;
class QelModalViewer;
class QelParameterPresenter;
class QelPresetController;
class QelPresetModal;
class QelPresetView;
class QelSketchPublic;
class QelTaskButtons;
class QelTooltipWindow;
struct QelCPUUsage;
struct QelModalSettings;
struct QelModalStackEntry;
struct QelRenderNode;
struct QelRenderTreeRecord;

class QelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public QelPopupMenuHandler,
                                public QelSignals::Trackable,
                                public juce::FileDragAndDropTarget,
                                public juce::Timer,
                                public juce::OpenGLRenderer,
                                public juce::FocusChangeListener,
                                public juce::DarkModeSettingListener,
                                public QelEditorTaskTarget
{
public:
    enum class GLStatus : int32_t
    {
        unchecked = 0,
        failed = 1,
        ready = 2,
    };

    // Design size and the window's width bounds (pixels).
    static constexpr int widthOpen = 822;
    static constexpr int widthClosed = 534;
    static constexpr int designHeight = 404;
    static constexpr int minWidth = 100, maxWidth = 2000;
    static constexpr int minWidthAAX = 453, maxWidthAAX = 1511;

    using MidiLearnOverlay = QelMidiLearnOverlay;

    // One tick's render tree for the render thread.
    using RenderTreeRecord = QelRenderTreeRecord;

    explicit QelAudioProcessorEditor(QelAudioProcessor& processor);
    ~QelAudioProcessorEditor() override;

    // ---- juce::Component / AudioProcessorEditor ----
    void mouseDown(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained(FocusChangeType) override;
    void focusOfChildComponentChanged(FocusChangeType) override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    int getControlParameterIndex(juce::Component& component) override;
    void setScaleFactor(float newScale) override;

    // ---- callbacks of the secondary bases ----
    void timerCallback() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void globalFocusChanged(juce::Component* focused) override;
    void darkModeSettingChanged() override;

    // ---- tasks from the audio thread (rings A and B) ----
    void hostTempoChanged(double ppqPosition, double bpm) override;
    void hostPlayStateChanged(bool playing) override;
    void hostPlayPositionChanged(double ppqPosition, double bpm) override;
    void displayReset() override;

    // ---- window ----
    void setAdvancedPaneOpen(bool open, bool force);
    // Sizes the window for a scale; true when the host took the size.
    bool windowSizeForScale(bool advancedOpen, float scale);
    // Sizes the window for a percentage rounded half away from zero; when the
    // host takes the size, the percentage it was granted becomes the UIScale
    // preference.
    void setWindowScale(float percent);
    void toggleMidiLearn();
    // The HUD's direct write: no gesture. An index outside the parameters is
    // ignored.
    void setParameterFromHud(unsigned index, float normalised);
    void reloadMidiMap();
    // Removes MIDI sources from the map: the state and the audio thread get
    // the result (the audio thread swaps it in; nothing is freed there).
    void midiClearMap(const std::vector<QelMidiKey>& sources);
    void applyParameterLockStates(const QelParameterLocks& locks);
    // ---- toolbar and task-button actions ----
    void taskButtonClicked(QeTaskButtonId id, int state);
    void toolbarButtonClicked(QeTaskButtonId id, int state);
    void toolbarButtonAltClicked(QeTaskButtonId id);
    void toolbarButtonCommandClicked(QeTaskButtonId id);
    // A control's A/B request (a QelControl::ABAction): the A/B switch, or
    // the copy to both slots. A template so that this header need not
    // include the control's.
    template <typename ABAction>
    void abActionRequested(ABAction action)
    {
        performABAction(int(action));
    }
    // The Presets button: on opens the browser, off goes back one layer.
    void presetsButtonClicked(int state);

    // ---- modal layers: 0 none, 1 preset browser, 2 preset dialog ----
    // Any other state is stored and shows nothing.
    using QelModalState = int32_t;
    using ModalStackEntry = QelModalStackEntry;
    using PresetDialogBuilder = std::function<std::shared_ptr<QelPresetModal>(
        std::shared_ptr<QelPresetController>, const juce::String&, const QelModalSettings&,
        const std::array<float, numParams>&)>;
    // The one place the modal state changes; an equal state with equal
    // settings changes nothing. With `remember` the state left goes onto the
    // stack. A dialog the builder cannot make leaves everything as it was.
    void setModalState(QelModalState state, bool remember, const QelModalSettings& settings);
    void pushModalState(QelModalState state, const QelModalSettings& settings);
    // Back one layer: the top of the stack, or state 0 when it is empty.
    void popModalState();
    void popModalStates(int count);
    // Shows a component in the modal viewer over the dimmed controls.
    void applyModalState(std::shared_ptr<juce::Component> component, const QelModalSettings& settings);
    // What the viewer shows is owed the keyboard. A popup menu's window that
    // took the window system's focus gives it back only after the dialog it
    // opened has grabbed the keyboard, and JUCE then restores its own last
    // focus in this window: the dialog takes the keyboard back, once.
    void claimOwedFocus(juce::Component* focused);
    // The "Advanced Controls" task button's state, and its flash (a hidden
    // control of the closed pane changed).
    void setPaneTaskButtonState(int state);
    void flashPaneTaskButton();
    QelLanguage::Language resolveLanguage() const;
    // 0 light, 1 dark: the DarkMode preference with "Auto" following the system.
    int colourScheme() const;

    // ---- popup menus ----
    // Every menu of the editor is asynchronous; one result handler performs
    // the actions of all of them (item ids: menuItemId(action, argument)).
    using MenuAction = ::MenuAction;

    // What the result handler gets of the menu it closes, copied when the
    // menu opened.
    struct PopupInfo
    {
        QelComponent* component = nullptr; // took the click position; null for toolbar menus
        TWLChecked<int> parameterIndex;    // the parameter section's parameter
        TWLChecked<int> elementId;         // the section's display element
    };

    // The parameter section of a plug-in menu opened at a point.
    struct MenuTarget
    {
        PopupInfo info;
        juce::String title;
        // The parameter whose lock flag ticks the lock item (the section's,
        // or the first of a sketch control's element).
        int lockIndex = -1;
    };

    // The control, display element or HUD button under a point given in the
    // coordinates of `eventComponent` (null: no parameter section).
    MenuTarget findMenuTarget(juce::Point<int> position, juce::Component* eventComponent);
    // Appends a section header (id -1) titled so.
    static void addMenuHeader(juce::PopupMenu& menu, const juce::String& title);
    // The plug-in menu as data, the Diagnostics submenu left empty.
    std::vector<QelMenuItem> pluginMenuItems(const MenuTarget& target);
    // Every editor menu's result, also a dismissal (0); no exception leaves it.
    static void pluginMenuResult(int result, QelAudioProcessorEditor* editor, PopupInfo info);
    // Switches off the block and frame load measurements the Diagnostics
    // menu switched on (percent -1: no data).
    void stopLoadMeasurements();
    void performMenuAction(int result, const PopupInfo& info);
    std::vector<QelMenuItem> preferencesMenuItems();
    std::vector<QelMenuItem> buildMidiLearnMenu();

    // Preferences that the open window follows at once.
    void setLanguage(QelLanguage::Language language);
    void setDarkMode(int value);
    void setGranularity(int value);
    void setDoubleClickKeyEntry(int value);
    // The two preference rules every control follows, applied alike when the
    // window is built and when a preference or MIDI learn changes.
    // The wheel moves sliders, number boxes and choice lists of kind 13
    // only, and only with Scrolling on.
    void applyScrolling(QelControl& control) const;
    // A click takes the keyboard focus unless a double click is what starts
    // typed entry, or MIDI learn is on and the control is HQ Mode (which
    // learns nothing).
    static void applyFocusOnClick(QelControl& control);
    void toggleParameterLock(unsigned index);
    // The default preset (locked parameters keep their values), then no locks.
    void resetAllToDefaults();

    // ---- timer and parameter display ----
    void parameterValueChanged(unsigned index, float normalised, float shown);
    void refreshAvailability(QelControl& control);
    // The control of a parameter, or null when its kind builds none.
    QelControl* controlFor(unsigned index) const { return index < controlsByIndex.size() ? controlsByIndex[index] : nullptr; }

    // ---- rendering ----
    void collectRenderNodes(std::vector<QelRenderNode>& out, juce::Component& parent);
    static void paintLayoutIntoImage(juce::Component& layout, juce::Image& image, float scale);
    void releaseGPUResources();
    bool isGLAttached() const { return glContext.isAttached(); }

    // Builds the panels' children: the controls, the layout components and
    // the product display.
    void buildUI();

    // ---- members, in construction order ----
    QelMidiMap midiMap;
    bool systemDarkMode = false;
    QelAudioProcessor& processor;
    // The menus, and what their items do.
    const std::unique_ptr<QelEditorMenus> menus;
    // What shows the parameters' values.
    const std::unique_ptr<QelParameterPresenter> presenter;
    QelUserPrefs prefs;
    const int gpuAcceleration;
    const std::shared_ptr<QelLookAndFeelWrapper> lookAndFeel;
    std::shared_ptr<QelCPUUsage> dspLoad, gpuLoad;
    juce::OpenGLContext glContext;
    const std::unique_ptr<QelSketchPublic> ownedSketch;
    QelSketchPublic& productSketch;
    // Panels beyond the fixed ones, for rows of panel id 4; none in this
    // product.
    std::vector<std::shared_ptr<juce::Component>> extraPanels;
    std::shared_ptr<QelMetaComponent> advancedPanel, contentComponent, mainPanel, stripPanel, bottomPanel;
    std::shared_ptr<QelLayoutComponent> layoutComponent, advancedLayoutComponent;
    std::shared_ptr<QelHUDControl> hudControl;
    std::shared_ptr<QelTaskButtons> taskButtons;
    std::shared_ptr<QelMainToolbar> mainToolbar;
    std::shared_ptr<QelBannerToolbar> bannerToolbar;
    // The browser over the main panel (modal state 1); null without a
    // preset controller.
    std::shared_ptr<QelPresetView> presetView;
    const std::unique_ptr<QelTooltipWindow> tooltipWindow;
    // Every control in parameter order (entry i is parameter i's in this
    // product), and those a sketch draws.
    std::vector<std::shared_ptr<QelControl>> controls;
    std::vector<std::shared_ptr<QelComponent>> sketchControls;
    QelKeyboardFocusTraverser::ControlsByIndex controlsByIndex{};
    std::shared_ptr<QelPresetController> presetController;
    bool advancedPaneOpen = false;
    std::atomic<GLStatus> glStatus{GLStatus::unchecked};
    std::atomic<bool> layoutDirty{false};
    std::atomic<float> uiScale{0.0f};
    std::atomic<float> hostScale{1.0f};
    int uiWidth = 0, uiHeight = 0;
    // What draws the frames on the render thread.
    const std::unique_ptr<QelEditorRenderer> renderer;
    std::shared_ptr<QelFocusRingParent> focusRingParent;
    // The modal layers and their viewer, the topmost layer of the content.
    // The viewer's `showing` is read by the render thread, so it lives until
    // the context is detached.
    const std::unique_ptr<QelEditorModalStack> modal;
    const std::unique_ptr<QelModalViewer>& modalViewer;
    std::atomic<QelModalState>& currentModalState;
    QelModalSettings& currentModalSettings;
    std::deque<ModalStackEntry>& modalStack;
    // Makes the preset dialogs; a test may put its own in.
    PresetDialogBuilder& presetDialogBuilder;
    TWLDataMover<RenderTreeRecord>& renderTree;
    std::atomic<int64_t> lastFrameStartNs{0}; // steady clock
    // A GL context exists (between its creation and its closing).
    std::atomic<bool> contextCreated{false};
    bool midiLearnOn = false;
    std::shared_ptr<MidiLearnOverlay> midiLearnOverlay;
    // The advanced pane's horizontal position, for the display (render thread reads).
    std::atomic<float> advancedPaneOffset{0.0f};
    // Counts timer ticks, completed frames, frames that changed the window
    // (those of them drawn straight into it) and layout-image paints, for
    // tests and diagnostics. A tick that finds
    // nothing to draw and no frame outstanding counts as a completed frame
    // without running one: the window is as current as a frame would make it.
    std::atomic<int> ticks{0};
    std::atomic<int> framesCompleted{0};
    std::atomic<int> framesPresented{0};
    std::atomic<int> framesIntoWindow{0};
    std::atomic<int> framesComposedOnCpu{0};
    std::atomic<int> layoutPaints{0};

    // What the window asked of parts that are built beside it, kept for tests
    // until those parts exist: plug-in menu requests (popup clicks), the
    // state last given to the "Advanced Controls" task button, its flashes.
    std::atomic<int> pluginMenuRequests{0};
    int paneTaskButtonState = 0;
    int paneTaskButtonFlashes = 0;

private:
    void construct();
    // The steps of buildUI: the panels and the product display in the
    // content, the parameter controls, the HUD, the preset browser, the task
    // buttons and the toolbars.
    void buildPanels();
    void buildParameterControls();
    void buildHud();
    void buildPresetBrowser();
    void buildToolbars();
    // Shift or Command click on a control of a click-forwarding group: its
    // value goes to the group's other controls. False when it has no group.
    bool forwardClick(QelControl& clicked, bool shift, bool command);
    void performABAction(int action);
    // The previous (-1) or next (1) preset, wrapping at either end; nothing
    // without a current preset.
    void stepPreset(int direction);
    void tick();
    void stepAnimations(bool showing);
    void updateFocusRing();
    void publishRenderTree();
    void applyContentScale();
    juce::Rectangle<int> widthBounds() const;

    // The banner toolbar's zoom buttons and its MIDI Learn button's pulse.
    void updateZoomButtons(float scale, int base);
    void setMidiLearnButtonPulse(bool on);
};
