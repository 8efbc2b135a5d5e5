/*
 * Builds the plug-in window, sizes it, and passes mouse clicks, keyboard focus, file drops, dark
 * mode and MIDI learn on to the parts it owns. The constructor fills the members, then construct
 * builds the components, posts the preferences to the product display, sizes the window and
 * attaches the OpenGL context, each step relying on the ones before. Size changes go through
 * windowSizeForScale, which the host may refuse, so the pane state and the scale preference are
 * committed after it returns true. The destructor stops the timer, the listeners and the render
 * thread before it takes the components apart.
 */
#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/editor/QelEditorMenus.h"
#include "framework/editor/QelEditorModalStack.h"
#include "framework/editor/QelEditorRenderer.h"
#include "framework/editor/QelFocusRingParent.h"
#include "framework/editor/QelMidiLearnOverlay.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelParameterPresenter.h"
#include "framework/editor/QelTaskButtons.h"
#include "framework/editor/QelToolbar.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelLanguageSelection.h"
#include "framework/processor/QelPresetController.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/QelPopupMenu.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelGuarded.h"
#include "product/TWLParamDescriptors.h"

#include <cmath>

// The editor lives in this library, above the processor's: the processor's
// own definition is a weak stand-in that this one replaces wherever the
// editor is linked in.
juce::AudioProcessorEditor* QelAudioProcessor::createEditor()
{
    return new QelAudioProcessorEditor(*this);
}

namespace
{
// Returns 1 for dark and 0 for light. The system setting counts for "automatic" alone: "on" gives
// 1 even while the system is light.
int colourSchemeFor(QelUserPrefs::DarkModeValue value, bool systemDark)
{
    if (value == QelUserPrefs::DarkModeValue::automatic)
        return systemDark ? 1 : 0;
    return value == QelUserPrefs::DarkModeValue::on ? 1 : 0;
}

// Panels 2 and 3 make up the advanced pane. setAdvancedPaneOpen uses this to pick the controls
// whose animations must start fresh when the pane opens.
bool isAdvancedPanel(unsigned index)
{
    const int panel = paramDescriptors.at(index).panel;
    return panel == 2 || panel == 3;
}

// The last recorded preset becomes current again without touching a value,
// and the modified flag is taken afresh from the parameters (Master On/Off
// left out). False when no preset has that uuid any more: the toolbar shows
// "None" and the flag is not recomputed.
bool reselectLastPreset(QelPresetController& controller, QelAudioProcessor& processor)
{
    // The lookup is by the recorded identity, not by position, so a preset that moved in the list
    // is still found.
    const TWLChecked<unsigned> index = controller.findPresetIndex(controller.getLastPresetRecorded());
    if (!index.isValid())
        return false;
    controller.applyPreset(index.get(), 0, false);
    bool modified = false;
    // Starts at 1 because parameter 0 is Master On/Off, and stops at the first parameter that
    // differs, since one is enough to call the preset modified.
    for (unsigned j = 1; j < unsigned(numParams) && !modified; ++j)
        modified = controller.differsFromPreset(j, processor.getParameterAt(j).getValue());
    // The flag is stored before the signal goes out, so a listener that reads the controller sees
    // the new value. The signal is sent even when the flag did not change.
    controller.modified = modified;
    controller.modifiedChanged.emit(modified);
    return true;
}
} // namespace

// Members are initialised in the order the header declares them, and several initialisers depend
// on it: resolveLanguage and colourScheme read the processor, the preferences and systemDarkMode,
// and the modal and render tree references bind to members of objects made just before them. The
// menus and the presenter receive the editor while most of it is still unbuilt. Moving a
// declaration in the header can break this.
QelAudioProcessorEditor::QelAudioProcessorEditor(QelAudioProcessor& p)
    : juce::AudioProcessorEditor(p)
    , systemDarkMode(juce::Desktop::getInstance().isDarkModeActive())
    , processor(p)
    , menus(std::make_unique<QelEditorMenus>(*this))
    , presenter(std::make_unique<QelParameterPresenter>(*this))
    , gpuAcceleration(int(prefs.gpuAcceleration.value))
    , lookAndFeel(QelLookAndFeelWrapper::getShared())
    , dspLoad(p.cpuUsage)
    , gpuLoad(p.gpuUsage)
    , ownedSketch(std::make_unique<QelSketchPublic>(p, gpuAcceleration == 1))
    , productSketch(*ownedSketch)
    , advancedPanel(std::make_shared<QelMetaComponent>())
    , contentComponent(std::make_shared<QelMetaComponent>())
    , mainPanel(std::make_shared<QelMetaComponent>())
    , stripPanel(std::make_shared<QelMetaComponent>())
    , bottomPanel(std::make_shared<QelMetaComponent>())
    , layoutComponent(std::make_shared<QelLayoutComponent>(int(resolveLanguage()), colourScheme(), false))
    , advancedLayoutComponent(std::make_shared<QelLayoutComponent>(int(resolveLanguage()), colourScheme(), true))
    , tooltipWindow(std::make_unique<QelTooltipWindow>(nullptr, 700))
    , presetController(p.presetController)
    , renderer(std::make_unique<QelEditorRenderer>(*this))
    , focusRingParent(std::make_shared<QelFocusRingParent>())
    , modal(std::make_unique<QelEditorModalStack>(*this))
    , modalViewer(modal->modalViewer)
    , currentModalState(modal->currentModalState)
    , currentModalSettings(modal->currentModalSettings)
    , modalStack(modal->modalStack)
    , presetDialogBuilder(modal->presetDialogBuilder)
    , renderTree(renderer->renderTree)
{
    construct();
}

void QelAudioProcessorEditor::construct()
{
    // The once flag belongs to the processor, so closing and reopening the window does not fetch
    // the drawing data again.
    std::call_once(processor.drawingOnce, [this] { processor.drawingData = QeDrawingData::getShared(); });

    contentComponent->scaffold->useRenderTarget = true;
    const int scheme = colourScheme();
    lookAndFeel->lookAndFeel.setColourScheme(scheme);
    lookAndFeel->lookAndFeel.uiScalePercent = prefs.uiScale.value;
    tooltipWindow->setOpaque(false);

    // Both registrations hold a plain pointer to the editor and are undone in the destructor.
    juce::Desktop::getInstance().addFocusChangeListener(this);
    juce::Desktop::getInstance().addDarkModeSettingListener(this);

    modalViewer->closeButton->tooltipsEnabled = prefs.tooltips.value != QelUserPrefs::Toggle::off;
    processor.midiMapChanged.connect(&QelAudioProcessorEditor::reloadMidiMap, this);

    // Everything below needs the components this creates: the pane state reaches the task button,
    // the size reaches the zoom buttons, and values and locks reach the controls.
    buildUI();
    // Without a preset controller both flags are false, and the correction at the end of this
    // method is skipped.
    const bool lastPresetFound = presetController && reselectLastPreset(*presetController, processor);
    const bool modifiedAtOpening = presetController && presetController->modified;

    productSketch.language.post(int32_t(resolveLanguage()));
    productSketch.darkMode.post(scheme);
    productSketch.metering.post(prefs.metering.value != QelUserPrefs::Toggle::off);
    // With the value 1, clicks on the editor or the display do not take the keyboard focus, and
    // the editor does not want it at all. Any other value lets them take it.
    const int keyEntry = int(prefs.doubleClickKeyEntry.value);
    productSketch.doubleClickKeyEntry.post(keyEntry);
    productSketch.granularity.post(int32_t(prefs.granularity.value));
    // -1 stands for no focused parameter, the same value globalFocusChanged posts when the focus
    // is elsewhere.
    productSketch.focusedParameter.post(-1);
    productSketch.setMouseClickGrabsKeyboardFocus(keyEntry != 1);

    // Forced, because advancedPaneOpen starts as false: a stored "closed" would count as no change
    // and return early, leaving the window without a size and the task button without its state.
    setAdvancedPaneOpen(processor.pluginState.readAdvancedPaneOpen(prefs.alwaysOpenAdvPane.value
                                                                   != QelUserPrefs::Toggle::off),
                        true);

    presenter->showAllValues();

    setWantsKeyboardFocus(keyEntry != 1);
    setMouseClickGrabsKeyboardFocus(keyEntry != 1);

    applyParameterLockStates(processor.pluginState.getParameterLockStates());
    midiMap = processor.pluginState.getMidiMap();

    presenter->startFollowingHostTempo();

    // The version, renderer, painting mode and pixel format all have to be set before attachTo,
    // since JUCE reads them when it creates the context.
    glContext.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
    glContext.setRenderer(this);
    glContext.setComponentPaintingEnabled(false);
    // Every frame is drawn offscreen and copied into the window: a
    // multisampled window would only cost a resolve of a picture with nothing
    // left to smooth.
    glContext.setMultisamplingEnabled(false);
    // 8 bits for each colour channel, 8 for alpha, a 16 bit depth buffer and no stencil buffer.
    glContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 0));

    // Tasks queued before this window existed are dropped, so the first tick does not act on
    // outdated host events.
    processor.timerRing.discard();
    processor.renderRing.discard();

    // From here on the render thread may call the OpenGL callbacks, so whatever they read has to
    // be in place by now.
    glContext.attachTo(*this);

    // One tick is run by hand so that the window is up to date before the timer starts. It has to
    // come before the flag check below, which repairs what showing the values may have changed.
    timerCallback();
    // Showing the values compared them with whatever preset the controller
    // holds; with the last recorded one gone, the flag it left stands.
    if (presetController && !lastPresetFound && presetController->modified != modifiedAtOpening)
    {
        presetController->modified = modifiedAtOpening;
        presetController->modifiedChanged.emit(modifiedAtOpening);
    }
    // A 16 ms period gives about 62 ticks a second.
    startTimer(16);
}

// The order matters: first whatever could still call into the editor is stopped, then the shared
// state is reset, and the components go last.
QelAudioProcessorEditor::~QelAudioProcessorEditor()
{
    stopTimer();
    // Marks both rings as having no reader, now that the timer no longer runs.
    processor.timerRing.setConsumerAlive(false);
    processor.renderRing.setConsumerAlive(false);
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    juce::Desktop::getInstance().removeDarkModeSettingListener(this);
    // Ends the rendering and waits for it, so no frame can read a component or the modal viewer
    // while they are destroyed.
    glContext.detach();
    // MIDI learn lives with the window that shows it: the audio thread learns
    // nothing once the window is gone, and the next window opens with it off.
    processor.midiLearnArmed = false;
    // -1 means no parameter is waiting for a controller.
    processor.midiLearnTarget = -1;
    // This closes the open JUCE menus of the whole process, not just those of this window.
    juce::PopupMenu::dismissAllActiveMenus();
    // The result of a menu still open is dropped with the window: the load
    // measurements its Diagnostics item switched on go off here.
    stopLoadMeasurements();
    // Takes the children out of the window without deleting them: the shared pointers of the
    // editor own them and release them afterwards.
    removeAllChildren();
}

QelLanguage::Language QelAudioProcessorEditor::resolveLanguage() const
{
    return QelLanguage::resolveLanguage(prefs.language.value, processor.hostLanguage);
}

int QelAudioProcessorEditor::colourScheme() const
{
    return colourSchemeFor(prefs.darkMode.value, systemDarkMode);
}

void QelAudioProcessorEditor::setDarkMode(int value)
{
    // Stores the preference and applies its colour scheme (2 "Auto" follows
    // the system) to the display, the panel drawing, the look-and-feel with
    // every component that reads it, and the controls.
    prefs.darkMode.set(QelUserPrefs::DarkModeValue(value));
    // Worked out from the argument, so the display, the layouts and the controls all get the same
    // scheme within this call.
    const int scheme = colourSchemeFor(QelUserPrefs::DarkModeValue(value), systemDarkMode);
    productSketch.darkMode.post(scheme);
    for (auto* layout : {layoutComponent.get(), advancedLayoutComponent.get()})
    {
        // The new scheme is written to the staged copy and takes effect with publish, which hands
        // the whole record over at once.
        layout->data.staged.colourScheme = scheme;
        layout->data.publish();
    }
    // Must come before sendLookAndFeelChange, which makes the components read the colours again.
    lookAndFeel->lookAndFeel.setColourScheme(scheme);
    sendLookAndFeelChange();
    for (auto& c : controls)
        c->updateStyle({int(resolveLanguage()), scheme}, prefs.hoverMarkers.value != QelUserPrefs::Toggle::off);
    layoutDirty = true;
}

void QelAudioProcessorEditor::darkModeSettingChanged()
{
    qelGuarded([this] {
        // Read again from the system first, then the stored preference is applied once more. With
        // "Auto" the scheme may change; with a fixed choice the result is the same as before.
        systemDarkMode = juce::Desktop::getInstance().isDarkModeActive();
        setDarkMode(int(prefs.darkMode.value));
    });
}

// ---- window -------------------------------------------------------------

juce::Rectangle<int> QelAudioProcessorEditor::widthBounds() const
{
    // x: lower bound, width: upper bound.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AAX)
        return {minWidthAAX, 0, maxWidthAAX, 0};
    return {minWidth, 0, maxWidth, 0};
}

void QelAudioProcessorEditor::applyContentScale()
{
    // The scale is 0 until the window is first sized, so an early resize leaves the content's
    // transform alone.
    const float scale = uiScale.load();
    if (scale > 0 && std::isfinite(scale))
        contentComponent->setTransform(juce::AffineTransform::scale(scale));
    // The overlay is a child of the content, so it is sized in design units and the content's
    // transform scales it.
    if (midiLearnOverlay)
        midiLearnOverlay->setBounds(0, 0, contentComponent->getWidth(), contentComponent->getHeight());
}

void QelAudioProcessorEditor::resized()
{
    applyContentScale();
}

// Turns a scale into a whole pixel width, clamps it, and derives the scale really granted and the
// height from that width. With the pane open, 1.5 gives 1233 x 606. Under AAX with the pane
// closed, 0.5 gives 267, which is raised to 453, so the granted scale is about 0.848 and the
// height 342.
bool QelAudioProcessorEditor::windowSizeForScale(bool advancedOpen, float scale)
{
    const int base = advancedOpen ? widthOpen : widthClosed;
    // Whatever a caller passes: not a number or below 0 is 0, and the width
    // bounds hold the rest.
    const float s = scale > 0 ? std::min(scale, 100.0f) : 0.0f;
    const auto bounds = widthBounds();
    int width = int(std::floor(s * float(base)));
    width = std::max(bounds.getX(), std::min(width, bounds.getWidth()));
    const float granted = float(width) / float(base);
    // Stored before setBounds, because that call can run resized at once, and resized scales the
    // content by this value.
    uiScale = granted;
    lookAndFeel->lookAndFeel.uiScalePercent = int(std::lround(granted * 100.0f));
    const int height = int(std::floor(float(designHeight) * granted));
    uiWidth = width;
    uiHeight = height;
    setBounds(getX(), getY(), width, height);
    // The size is read back because the host may have changed or refused it during setBounds.
    if (getWidth() == width && getHeight() == height)
    {
        updateZoomButtons(granted, base);
        return true;
    }
    // The host kept another size: the content fills the width it granted,
    // measured with the pane as it was before the change.
    const int oldBase = advancedPaneOpen ? widthOpen : widthClosed;
    // A width of 0 keeps the scale computed above, as dividing would give a scale of 0.
    if (getWidth() > 0)
        uiScale = float(getWidth()) / float(oldBase);
    lookAndFeel->lookAndFeel.uiScalePercent = int(std::lround(uiScale.load() * 100.0f));
    uiWidth = getWidth();
    uiHeight = getHeight();
    // Applied explicitly, since any resized call during setBounds still used the scale that was
    // asked for.
    applyContentScale();
    updateZoomButtons(uiScale.load(), oldBase);
    return false;
}

void QelAudioProcessorEditor::setWindowScale(float percent)
{
    // Adds just under one half, with the sign of the value, and cuts off the fraction: 149.5
    // becomes 150 and 149.4 becomes 149.
    const int rounded = int(std::trunc(percent + std::copysign(0.49999997f, percent)));
    if (windowSizeForScale(advancedPaneOpen, 0.01f * float(rounded)))
    {
        // The size the window took: the percentage asked for unless the
        // width bounds clamped it.
        const int granted = int(std::lround(uiScale.load() * 100.0f));
        // Asking for 10 percent with the pane closed gives 53 pixels, which the lower bound of 100
        // raises, so 19 is stored (100 / 534).
        prefs.uiScale.set(granted);
        lookAndFeel->lookAndFeel.uiScalePercent = granted;
    }
}

// Opens or closes the advanced pane by resizing the window first and committing the new state only
// if the host agrees. A refusal puts the task button back to the state it had before the request.
void QelAudioProcessorEditor::setAdvancedPaneOpen(bool open, bool force)
{
    if (!force && open == advancedPaneOpen)
        return;
    if (open)
    {
        // The pane's controls appear at rest, without animating in.
        for (auto& c : controls)
            if (isAdvancedPanel(c->index))
            {
                if (c->painter)
                    for (auto& animation : c->painter->animations)
                        animation.freshStart = true;
                c->needsUpdate = true;
            }
        if (force)
            setPaneTaskButtonState(1);
    }
    else if (force)
        setPaneTaskButtonState(0);

    // The scale comes from the preference rather than the current window, so a clamp at one pane
    // width is not carried over to the other. At 100 percent the width goes between 534 and 822.
    if (windowSizeForScale(open, float(prefs.uiScale.value) * 0.01f))
    {
        // Set in design units, whatever the window's scale is.
        contentComponent->setBounds(0, 0, open ? widthOpen : widthClosed, designHeight);
        productSketch.advancedPaneOpen.post(open);
        advancedPanel->setVisible(open);
        processor.pluginState.setAdvancedPaneOpen(open);
        // Changed after the resize, because windowSizeForScale needs the old value to work out the
        // scale when the host refuses.
        advancedPaneOpen = open;
        applyContentScale();
    }
    else
        setPaneTaskButtonState(open ? 0 : 1);

    if (!open)
    {
        // A control in the closing pane must not keep the keyboard. The editor takes the focus if
        // it wants it, otherwise the focus is given up. Focus outside the pane is left alone.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused != nullptr && isParentOf(focused) && advancedPanel->isParentOf(focused))
        {
            if (getWantsKeyboardFocus() && isEnabled())
                grabKeyboardFocus();
            else
                focused->giveAwayKeyboardFocus();
        }
    }
}

void QelAudioProcessorEditor::setScaleFactor(float newScale)
{
    // A factor of 0, below 0 or not finite would scale the window to nothing
    // or beyond any size: ignored, as is the same factor sent again.
    if (!(newScale > 0) || !std::isfinite(newScale) || newScale == hostScale.load())
        return;
    hostScale = newScale;
    juce::AudioProcessorEditor::setScaleFactor(newScale);
}

// Tells the host which parameter belongs to a component, or -1 for none. Alt held alone also gives
// -1, while Alt together with another modifier still reports the parameter, as the flags are
// compared for equality.
int QelAudioProcessorEditor::getControlParameterIndex(juce::Component& component)
{
    const auto modifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    if (modifiers.getRawFlags() == juce::ModifierKeys::altModifier)
        return -1;
    if (auto* control = dynamic_cast<QelControl*>(&component))
        return int(control->index);
    return -1;
}

// While a menu is open the editor claims no point, so clicks reach neither it nor its children.
bool QelAudioProcessorEditor::hitTest(int x, int y)
{
    return !menuOpen && juce::AudioProcessorEditor::hitTest(x, y);
}

std::unique_ptr<juce::ComponentTraverser> QelAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<QelKeyboardFocusTraverser>(*this, controlsByIndex, advancedPaneOpen);
}

// A click has one of three outcomes: the plug-in menu, a value forwarded to linked controls, or a
// change of keyboard focus.
void QelAudioProcessorEditor::mouseDown(const juce::MouseEvent& event)
{
    qelGuarded([&] {
        // Converts the position to the content's design units, undoing the window's scale.
        const auto e = event.getEventRelativeTo(contentComponent.get());
        const auto& mods = e.mods;
        // On platforms where Command is Ctrl, Ctrl alone does not count as Command.
        const bool command = juce::ModifierKeys::commandModifier != juce::ModifierKeys::ctrlModifier
                             && mods.isCommandDown();
        if ((mods.isCtrlDown() || mods.isRightButtonDown()) && !mods.isShiftDown() && !mods.isAltDown() && !command)
        {
            // The position is the content's: so is the component the
            // parameter search converts it from.
            menus->showPluginMenu(e.getPosition(), contentComponent.get());
            return;
        }
        // Where Command is Ctrl, Shift with Ctrl comes through here with both flags set. If the
        // control belongs to no group, the click goes on to the focus handling below.
        if (mods.isShiftDown() || mods.isCommandDown())
            if (auto* clicked = dynamic_cast<QelControl*>(e.originalComponent))
                if (forwardClick(*clicked, mods.isShiftDown(), mods.isCommandDown()))
                    return;
        if (getWantsKeyboardFocus() && isEnabled())
            grabKeyboardFocus();
        else if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    });
}

bool QelAudioProcessorEditor::forwardClick(QelControl& clicked, bool shift, bool command)
{
    const auto& d = clicked.descriptor;
    if (d.linkGroup == 0 && d.shiftLinkGroup == 0 && d.commandLinkGroup == 0)
        return false;
    const float v = clicked.parameter != nullptr ? clicked.parameter->getValue() : 0.0f;
    for (auto& c : controls)
    {
        const auto& m = c->descriptor;
        // Skips the clicked control itself, controls without a parameter or any group, and
        // controls of another link group.
        if (c.get() == &clicked || c->parameter == nullptr
            || (m.linkGroup == 0 && m.shiftLinkGroup == 0 && m.commandLinkGroup == 0) || m.linkGroup != d.linkGroup)
            continue;
        // Shift and Command together reach the whole link group. Command alone narrows it to the
        // same command group, and Shift alone to the same shift group.
        const bool member = command ? (shift || m.commandLinkGroup == d.commandLinkGroup)
                                    : m.shiftLinkGroup == d.shiftLinkGroup;
        if (!member)
            continue;
        c->parameter->beginGesture(QelAudioParameter::sourceMouse);
        QelAudioParameter::ScopedGesture gesture(*c->parameter, QelAudioParameter::sourceMouse);
        c->parameter->setValue(v);
        c->parameter->sendValueChangedMessageToListeners(v);
    }
    // True even when no other control matched: the click belonged to a group and counts as
    // handled.
    return true;
}

void QelAudioProcessorEditor::setParameterFromHud(unsigned index, float normalised)
{
    if (index >= unsigned(numParams))
        return;
    auto& parameter = processor.getParameterAt(index);
    // setValue alone informs nobody, so the listeners, the host among them, are told separately.
    parameter.setValue(normalised);
    parameter.sendValueChangedMessageToListeners(normalised);
}

void QelAudioProcessorEditor::reloadMidiMap()
{
    midiMap = processor.pluginState.getMidiMap();
}

void QelAudioProcessorEditor::midiClearMap(const std::vector<QelMidiKey>& sources)
{
    // The reduced map comes back as the result and replaces the editor's copy directly.
    midiMap = processor.midiClearMap(sources);
}

// A control may decline a lock. What the controls really show is compared with what was asked for,
// and any difference is written back, so the stored state matches the window.
void QelAudioProcessorEditor::applyParameterLockStates(const QelParameterLocks& locks)
{
    bool differs = false;
    for (unsigned i = 0; i < unsigned(numParams); ++i)
        if (QelControl* c = controlFor(i))
        {
            c->setLocked(locks[i]);
            differs = differs || c->isLockShown() != locks[i];
        }
    if (!differs)
        return;
    // Starts as a copy so that parameters without a control keep the lock state they were given.
    QelParameterLocks shown = locks;
    for (unsigned i = 0; i < unsigned(numParams); ++i)
        if (QelControl* c = controlFor(i))
            shown[i] = c->isLockShown();
    processor.pluginState.setParameterLockStates(shown);
}

void QelAudioProcessorEditor::toggleMidiLearn()
{
    midiLearnOn = !midiLearnOn;
    // Tells the audio thread to start or stop learning; the rest of the method updates the window
    // to match.
    processor.midiLearnArmed = midiLearnOn;
    setMidiLearnButtonPulse(midiLearnOn);
    for (auto& c : controls)
    {
        c->midiLearnActive = midiLearnOn;
        // Runs after the control's flag is set, because MIDI learn is part of the rule for taking
        // focus on a click.
        applyFocusOnClick(*c);
        c->updateMouseCursor();
    }
    productSketch.midiLearnActive = midiLearnOn;
    if (midiLearnOn)
    {
        if (!midiLearnOverlay)
        {
            midiLearnOverlay = std::make_shared<MidiLearnOverlay>();
            midiLearnOverlay->setBounds(0, 0, contentComponent->getWidth(), contentComponent->getHeight());
            // Made visible here because addChildComponent, unlike addAndMakeVisible, does not do
            // it.
            midiLearnOverlay->setVisible(true);
            contentComponent->addChildComponent(midiLearnOverlay.get());
        }
    }
    else if (midiLearnOverlay)
    {
        // The overlay exists only while learning is on, and it leaves the content before it is
        // released.
        contentComponent->removeChildComponent(midiLearnOverlay.get());
        midiLearnOverlay.reset();
    }
}

bool QelAudioProcessorEditor::isInterestedInFileDrag(const juce::StringArray& files)
{
    try
    {
        // Several files at once are refused before the display is asked.
        if (files.size() != 1)
            return false;
        // Held through the query, so the display cannot be replaced under the lock while it
        // answers.
        std::lock_guard<std::recursive_mutex> lock(productSketch.mutex);
        auto* display = productSketch.getDisplay();
        return display != nullptr && display->isInterestedInFileDrag(files);
    }
    catch (...)
    {
        return false;
    }
}

void QelAudioProcessorEditor::filesDropped(const juce::StringArray& files, int x, int y)
{
    qelGuarded([&] {
        if (!files.isEmpty())
            productSketch.filesDropped(files, x, y);
    });
}

// ---- focus --------------------------------------------------------------

void QelAudioProcessorEditor::focusGained(FocusChangeType)
{
    qelGuarded([&] { claimOwedFocus(this); });
}

void QelAudioProcessorEditor::focusOfChildComponentChanged(FocusChangeType)
{
    // The callback does not say which child has the focus, so it is looked up.
    qelGuarded([&] { claimOwedFocus(juce::Component::getCurrentlyFocusedComponent()); });
}

// JUCE reports focus changes anywhere in the process, so a component outside this window counts as
// no parameter here.
void QelAudioProcessorEditor::globalFocusChanged(juce::Component* focused)
{
    qelGuarded([&] {
        claimOwedFocus(focused);
        int index = -1;
        if (focused != nullptr && isParentOf(focused))
            if (auto* ring = dynamic_cast<QelFocusRing*>(focused))
            {
                // An index past the last parameter becomes -1, so the display and MIDI learn never
                // get one out of range.
                const uint32_t i = ring->focusRing->load()->index;
                index = i < uint32_t(numParams) ? int(i) : -1;
            }
        productSketch.focusedParameter.post(index);
        // MIDI learn follows the focus: the focused control's parameter is the one to be learnt,
        // and moving the focus out of the window clears it.
        processor.midiLearnTarget = index;
    });
}

void QelAudioProcessorEditor::updateFocusRing()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    QelFocusRingParent::DataPtr data;
    if (focused != nullptr && isParentOf(focused))
        if (auto* ring = dynamic_cast<QelFocusRing*>(focused))
            data = ring->focusRing->load();
    // Also called with empty data when nothing suitable is focused, so the ring does not stay on
    // the previous control.
    focusRingParent->follow(data, focused);
}

// ---- the task buttons, and seams for the toolbars -----------------------

void QelAudioProcessorEditor::setPaneTaskButtonState(int state)
{
    // Recorded first, so the state is known even while the task buttons do not exist.
    paneTaskButtonState = state;
    if (!taskButtons)
        return;
    const auto found = taskButtons->buttons.find(advancedControls);
    if (found != taskButtons->buttons.end())
        found->second->setState(unsigned(state), false);
}

void QelAudioProcessorEditor::flashPaneTaskButton()
{
    ++paneTaskButtonFlashes;
    if (!taskButtons)
        return;
    const auto found = taskButtons->buttons.find(advancedControls);
    if (found != taskButtons->buttons.end())
        found->second->flashAnimation().start();
}

void QelAudioProcessorEditor::updateZoomButtons(float scale, int base)
{
    if (!bannerToolbar)
        return;
    const auto bounds = widthBounds();
    // The toolbar gets the scale as a whole percentage together with the width limits and the base
    // width, for example 150, 100, 2000 and 822.
    bannerToolbar->updateZoomButtons(int(std::lround(scale * 100.0f)), bounds.getX(), bounds.getWidth(), base);
}

void QelAudioProcessorEditor::setMidiLearnButtonPulse(bool on)
{
    if (!bannerToolbar)
        return;
    // The lookup uses at, so the banner toolbar must contain the MIDI Learn button.
    auto& pulse = bannerToolbar->buttons.at(midiLearnMenu)->flashAnimation();
    if (on)
        pulse.start();
    else
        pulse.finishNow = true;
}
