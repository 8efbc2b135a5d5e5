/*
 * Moves the editor between no modal layer, the preset browser and a preset dialog, and keeps a
 * stack of earlier states to return to. setModalState leads to changeModalState, which first
 * adjusts views and dimming and then records the new state; popModalState takes the last entry and
 * goes back the same way. A dialog is built by showPresetDialog, wired to the editor's push and
 * pop methods, and placed in the viewer by applyModalState. The editor's methods at the end
 * forward here.
 */
#include "framework/editor/QelEditorModalStack.h"

#include "framework/editor/QelMainToolbar.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelPresetDialogs.h"
#include "framework/editor/QelPresetView.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/widgets/controls/QelGuarded.h"

namespace
{
// The states changeModalState acts on; another value falls to its default case and is merely
// recorded.
constexpr int stateNone = 0, stateBrowser = 1, stateDialog = 2;
} // namespace

QelEditorModalStack::QelEditorModalStack(QelAudioProcessorEditor& editor)
    : modalViewer(std::make_unique<QelModalViewer>())
    , presetDialogBuilder(buildPresetDialog)
    , editor(editor)
{
}

void QelEditorModalStack::setModalState(QelModalState state, bool remember, const QelModalSettings& requested)
{
    // Reached from the handlers of buttons, keys and dialogs: nothing may
    // leave. A dialog that fails to build fails before anything changed.
    qelGuarded([&] { changeModalState(state, remember, requested); });
}

void QelEditorModalStack::setAllDimmed(bool dimmed)
{
    for (auto& c : editor.controls)
        c->setDimmed(dimmed);
}

void QelEditorModalStack::hideViewer()
{
    // Dropped first, so that a layer being closed cannot claim the focus afterwards.
    focusOwed = nullptr;
    modalViewer->setVisible(false);
    modalViewer->showing = false;
    modalViewer->clearModal();
}

void QelEditorModalStack::changeModalState(QelModalState state, bool remember, const QelModalSettings& requested)
{
    // A copy: the caller's record may be the current settings or a stack
    // entry that this change replaces.
    const QelModalSettings settings = requested;
    // Asking again for what is already shown does nothing, so a repeated request adds no second
    // stack entry.
    if (state == currentModalState.load() && settings == currentModalSettings)
        return;

    switch (state)
    {
        case stateNone:
            if (editor.presetView)
                editor.presetView->setVisible(false);
            hideViewer();
            setAllDimmed(false);
            // The layer can also be closed by other means than the presets button, so the button
            // is set back here. A missing toolbar or button is skipped.
            if (editor.mainToolbar)
                if (const auto found = editor.mainToolbar->buttons.find(presetsButton);
                    found != editor.mainToolbar->buttons.end())
                    found->second->setState(0, false);
            break;
        case stateBrowser:
            hideViewer();
            // Coming from a dialog, all controls are dimmed; they are cleared first so that those
            // outside panel 0 end up undimmed.
            setAllDimmed(false);
            if (editor.presetView)
                editor.presetView->setVisible(true);
            // The browser covers the main panel.
            for (auto& c : editor.controls)
                if (c->descriptor.panel == 0)
                    c->setDimmed(true);
            break;
        case stateDialog:
            if (!showPresetDialog(settings))
                return;
            break;
        default:
            break;
    }

    // Pushes the state being left, not the new one. Going from none to browser to dialog stores
    // none, then browser; two pops return to browser and then to none.
    if (remember)
        modalStack.push_back({currentModalState.load(), currentModalSettings});
    currentModalState = state;
    currentModalSettings = settings;
}

bool QelEditorModalStack::showPresetDialog(const QelModalSettings& settings)
{
    // The values as the dialog opens: later automation does not reach it.
    const auto values = editor.processor.getSnappedParameterValues();
    // An empty builder counts like one that returns null: there is no dialog to show.
    const auto dialog = presetDialogBuilder ? presetDialogBuilder(editor.presetController, encodeSettingsUrl(values),
                                                                  settings, values)
                                            : nullptr;
    if (dialog == nullptr)
        return false;
    if (editor.presetView)
        editor.presetView->setVisible(false);
    // The dialog closes itself through the editor: dismissed pops as many states as it reports,
    // and dialogRequested pushes a further dialog with the settings it passes.
    dialog->dismissed.connect(&QelAudioProcessorEditor::popModalStates, &editor);
    dialog->dialogRequested.connect(&QelAudioProcessorEditor::pushModalState, &editor, QelModalState(stateDialog),
                                    std::placeholders::_1);
    applyModalState(dialog, settings);
    return true;
}

void QelEditorModalStack::popModalState()
{
    if (modalStack.empty())
    {
        setModalState(stateNone, false, {});
        return;
    }
    // Copied before pop_back destroys the entry. The return passes remember as false, otherwise
    // going back would push the state just left.
    const QelModalStackEntry entry = modalStack.back();
    modalStack.pop_back();
    setModalState(entry.state, false, entry.settings);
}

// Fills the viewer with the component, sizes it to the window and shows it. A null component is
// allowed and leaves an empty viewer that takes the focus itself.
void QelEditorModalStack::applyModalState(std::shared_ptr<juce::Component> component,
                                          const QelModalSettings& settings)
{
    QelModalViewer& viewer = *modalViewer;
    viewer.clearModal();
    viewer.painter->alpha = 0.925f;
    viewer.scaffold->dirty = true;

    viewer.settings = settings;
    viewer.closeButton->setVisible(settings.closable);
    viewer.repaint();
    viewer.scaffold->dirty = true;

    if (viewer.modalComponent != nullptr)
        viewer.clearModal();
    viewer.modalComponent = component;
    if (component != nullptr)
    {
        if (auto skia = std::dynamic_pointer_cast<QelComponent>(component))
            viewer.children.push_back(std::move(skia));
        viewer.addAndMakeVisible(*component);
        // A viewer shown before may already have its final size; setBounds below then triggers no
        // resized(), so the new component gets its bounds here.
        if (viewer.getWidth() > 0 && viewer.getHeight() > 0)
            component->setBounds(viewer.getLocalBounds());
    }

    QelTextButton& close = *viewer.closeButton;
    if (settings.closable)
    {
        // Shown at rest: no press or flash left over from its last showing.
        for (auto& animation : close.painter->animations)
        {
            animation.running = false;
            animation.progress = 1.0f;
        }
        close.resetHoverState();
        close.needsRepaint = true;
        close.setVisible(true);
        viewer.children.push_back(viewer.closeButton);
        viewer.addAndMakeVisible(close);
    }

    const int width = editor.advancedPaneOpen ? QelAudioProcessorEditor::widthOpen : QelAudioProcessorEditor::widthClosed;
    viewer.setBounds(0, 0, width, QelAudioProcessorEditor::designHeight);
    const int closeSize = QelModalViewer::closeButtonSize, inset = QelModalViewer::closeButtonInset;
    // Places the button in the top right corner: a width of 900, a size of 20 and an inset of 10
    // would give x = 870.
    close.setBounds(width - closeSize - inset, inset, closeSize, closeSize);

    viewer.setVisible(true);
    viewer.showing = true;
    if (viewer.isShowing())
    {
        juce::Component& target = component != nullptr ? *component : static_cast<juce::Component&>(viewer);
        target.grabKeyboardFocus();
        // Remembered in case the focus lands elsewhere in the window afterwards; claimOwedFocus
        // then takes it back.
        focusOwed = &target;
    }
    setAllDimmed(true);
}

void QelEditorModalStack::claimOwedFocus(juce::Component* focused)
{
    // Only focus that lands in this window, and only once: a user who moves
    // the focus elsewhere in a host's window keeps it there.
    juce::Component* owed = focusOwed.getComponent();
    if (owed == nullptr || focused == nullptr || focused == owed || owed->isParentOf(focused)
        || focused->getTopLevelComponent() != editor.getTopLevelComponent())
        return;
    // Cleared before the grab, so that the focus change it causes finds nothing owed. A target
    // that is no longer showing loses its claim too.
    focusOwed = nullptr;
    if (owed->isShowing())
        owed->grabKeyboardFocus();
}

// ---- the editor's entry points ----------------------------------------

void QelAudioProcessorEditor::setModalState(QelModalState state, bool remember, const QelModalSettings& settings)
{
    modal->setModalState(state, remember, settings);
}

void QelAudioProcessorEditor::pushModalState(QelModalState state, const QelModalSettings& settings)
{
    modal->setModalState(state, true, settings);
}

void QelAudioProcessorEditor::popModalState()
{
    modal->popModalState();
}

void QelAudioProcessorEditor::popModalStates(int count)
{
    // The states in between are applied one after another. Pops beyond the end of the stack lead
    // to no modal layer; a count of 0 or less does nothing.
    for (int i = 0; i < count; ++i)
        modal->popModalState();
}

void QelAudioProcessorEditor::applyModalState(std::shared_ptr<juce::Component> component,
                                              const QelModalSettings& settings)
{
    modal->applyModalState(std::move(component), settings);
}

void QelAudioProcessorEditor::claimOwedFocus(juce::Component* focused)
{
    modal->claimOwedFocus(focused);
}

void QelAudioProcessorEditor::presetsButtonClicked(int state)
{
    // Switching the button on opens the browser and remembers the present state; switching it off
    // goes back one step, which need not be the state without a layer.
    if (state == 1)
        modal->setModalState(stateBrowser, true, {});
    else
        modal->popModalState();
}
