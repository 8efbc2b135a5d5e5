#include "framework/widgets/QelPresetModal.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"

namespace
{
constexpr int textEditorBackgroundColourId = 0x01000200; // juce::TextEditor::backgroundColourId
}

QelPresetModal::QelPresetModal()
{
    goldenPlacement = true;
}

QelPresetModal::~QelPresetModal() = default;

void QelPresetModal::cancel()
{
    dismissed.emit(1u);
}

bool QelPresetModal::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        commit();
        return true;
    }
    return false;
}

std::unique_ptr<juce::ComponentTraverser> QelPresetModal::createKeyboardFocusTraverser()
{
    return std::make_unique<GenericFormFocusTraverser>(focusOrder);
}

uint32_t QelPresetModal::dialogColour() const
{
    return scaffold->getColour(QelColourId::modalBackdrop);
}

std::shared_ptr<QelTextEditorWithLabel> QelPresetModal::makeTextEditorWithLabel(const std::string& label, bool optional)
{
    auto row = std::make_shared<QelTextEditorWithLabel>(label, optional, 104);
    auto& field = *row->editor;
    field.scaffold->setColour(textEditorBackgroundColourId, dialogColour());
    // Return and Escape reach the dialog too.
    field.consumesReturnAndEscape = false;
    field.updateLayout();
    focusOrder.push_back(row->editor);
    return row;
}

std::shared_ptr<QelTextButtonWithLabel> QelPresetModal::makeCheckboxWithLabel(const std::string& label)
{
    auto box = std::make_shared<QelTextButton>(0, 2);
    box->setShape(QelTextButton::checkbox);
    box->setOutline(true);
    box->cyclesOnClick = true;
    box->setWantsKeyboardFocus(true);
    box->setMouseClickGrabsKeyboardFocus(true);
    auto row = std::make_shared<QelTextButtonWithLabel>(box, label, false, 108);
    focusOrder.push_back(box);
    return row;
}

std::shared_ptr<QelTextButtonRow> QelPresetModal::addButtonRow(const std::string& label)
{
    auto row = std::make_shared<QelTextButtonRow>();
    const int w = row->buttonWidth, h = row->buttonHeight, gap = row->gap, margin = row->margin;
    for (int i = 0; i < 2; ++i)
    {
        auto button = std::make_shared<QelTextButton>(i, 2);
        button->setBounds(i * (w + gap), margin, w, h);
        row->buttons.push_back(button);
        row->children.push_back(button);
        button->setVisible(true);
        row->addChildComponent(*button);
    }
    row->setSize(gap + 2 * w, 2 * margin + h);

    const QelTextStyle style(QelTextRegular, 0xFFFFFFFF, 1, 0xFF111111, 0, 14);
    row->buttons[0]->setLabel(label, style, false);
    row->buttons[1]->setLabel("Cancel", style, false);
    const juce::Colour dialog(dialogColour());
    for (size_t i = 0; i < 2; ++i)
    {
        auto& button = *row->buttons[i];
        button.setShape(QelTextButton::roundedRectangle);
        button.setOutline(true);
        button.scaffold->setColour(QelTextButton::outlineOff, 0xB2FFFFFF);
        button.scaffold->setColour(QelTextButton::fillOff,
                                   i == 0 ? dialog.interpolatedWith(juce::Colours::white, 0.2f).getARGB() : dialog.getARGB());
        button.cyclesOnClick = false;
        button.setWantsKeyboardFocus(true);
        focusOrder.push_back(row->buttons[i]);
    }
    row->buttons[0]->stateChanged.connect(&QelPresetModal::commit, this);
    row->buttons[1]->stateChanged.connect(&QelPresetModal::cancel, this);
    components.push_back(row);
    return row;
}
