#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/processor/QelPresetController.h"
#include "framework/widgets/QelComponentWithLabel.h"
#include "framework/widgets/QelGenericForm.h"
#include "framework/widgets/QelModalSettings.h"
#include "framework/widgets/QelTextBlock.h"
#include "framework/widgets/QelTextButtonRow.h"

#include <memory>
#include <string>
#include <vector>

// The base of the preset dialogs: a form whose rows the dialog builds with
// the helpers below, a keyboard-focus order, and the two actions of its
// button row. The dialogs themselves derive from it and implement commit;
// they act on presets only through the controller, and on the parameter
// values and settings URL taken when the dialog was built.
class QelPresetModal : public QelGenericForm, public QelSignals::Trackable
{
public:
    // Tab order over the dialog's focus order: like the form's, with the
    // first entry as the default focus. Where nothing in the list can take
    // the focus (an empty list among them) the focus stays where it is, so
    // that Tab never leaves the dialog.
    class PresetKeyboardFocusTraverser : public GenericFormFocusTraverser
    {
    public:
        explicit PresetKeyboardFocusTraverser(const std::vector<std::shared_ptr<juce::Component>>& order);

        juce::Component* getDefaultComponent(juce::Component*) override;
        juce::Component* getNextComponent(juce::Component* current) override;
        juce::Component* getPreviousComponent(juce::Component* current) override;
        std::vector<juce::Component*> getAllComponents(juce::Component*) override;

    private:
        std::vector<juce::Component*> entries;
    };

    // A dialog without a controller (its commit acts on nothing of ours).
    QelPresetModal();
    QelPresetModal(std::shared_ptr<QelPresetController> controller, const juce::String& url,
                   const QelModalSettings& settings, const QelPresetController::RealValues& values);
    ~QelPresetModal() override;

    // How many modal levels the editor is asked to go back.
    QelSignals::Signal<void(unsigned)> dismissed;
    // Another dialog the editor is asked to open over this one.
    QelSignals::Signal<void(QelModalSettings)> dialogRequested;

    // The dialog's action: its first button and Return.
    virtual void commit() = 0;
    // Closes the dialog: dismissed with 1.
    virtual void cancel();

    // Return, whatever the modifiers, commits; any other key travels on.
    bool keyPressed(const juce::KeyPress& key) override;
    // Tab and Shift+Tab walk the focus order, skipping what cannot take the
    // focus, and wrap.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // A labelled text field (caption left, a 192 x 26 field at (104, 4));
    // the field passes Return and Escape on to the dialog and joins the
    // focus order.
    std::shared_ptr<QelTextEditorWithLabel> makeTextEditorWithLabel(const std::string& label, bool optional);
    // A labelled checkbox (a two-state button at (108, 4)); joins the focus
    // order. Return on it ticks or clears it, as a click does.
    std::shared_ptr<QelTextButtonWithLabel> makeCheckboxWithLabel(const std::string& label);
    // The action button (labelled `label`) and "Cancel", appended to the
    // rows and to the focus order: Tab reaches them and Return on one is its
    // click. A click on them leaves the focus where it was, so that typing
    // goes on after a refused Save.
    std::shared_ptr<QelTextButtonRow> addButtonRow(const std::string& label);

    // The centred bold title row, laid out at width 280.
    std::shared_ptr<QelTextBlock> addTitle(const juce::String& text);
    // The message row: empty, holding the space of one line.
    void addMessageBlock();
    // Shows a text in the message row (nothing without one). A message taller
    // than the space the row held lays the dialog out again, so that it
    // pushes the button row down instead of running over it.
    void showMessage(const juce::String& text);
    // The name of the preset whose uuid is key 3; "None" for a uuid no preset
    // has. Throws "TWLChecked: value not valid" without key 3.
    juce::String presetNameFromSettings() const;
    // Key 3 of the settings; throws "TWLChecked: value not valid" without it.
    juce::String uuidFromSettings() const;

    // Shows a refused controller call in the message row; true when it went
    // through.
    bool succeeded(const juce::Result& result);

    // The dialog's colour: its fields' background and its buttons' fills.
    uint32_t dialogColour() const;

    std::shared_ptr<QelPresetController> controller;
    QelPresetController::RealValues values{};
    juce::String url;
    std::vector<std::shared_ptr<juce::Component>> focusOrder;
    std::shared_ptr<QelTextBlock> message;
    QelModalSettings settings;

private:
    // The row's buttons and Return call this: nothing thrown leaves a click
    // or key callback.
    void guardedCommit();

    int messageSpace = 0; // the height the empty message row held, gap included
};
