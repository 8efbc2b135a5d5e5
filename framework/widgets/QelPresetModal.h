#pragma once

#include "dsp/signals/QelSignals.h"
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
// button row. The dialogs themselves derive from it and implement commit.
class QelPresetModal : public QelGenericForm, public QelSignals::Trackable
{
public:
    QelPresetModal();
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
    // A labelled checkbox (a two-state button at (108, 4)); joins the focus order.
    std::shared_ptr<QelTextButtonWithLabel> makeCheckboxWithLabel(const std::string& label);
    // The action button (labelled `label`) and "Cancel", appended to the rows.
    std::shared_ptr<QelTextButtonRow> addButtonRow(const std::string& label);

    // The dialog's colour: its fields' background and its buttons' fills.
    uint32_t dialogColour() const;

    std::vector<std::shared_ptr<juce::Component>> focusOrder;
    std::shared_ptr<QelTextBlock> message;
};
