/*
 * Builds the rows that the preset dialogs share and routes their keys and clicks to commit and
 * cancel. Controls that take the focus are pushed onto focusOrder as they are made, so the order
 * in which a dialog calls the helpers is its Tab order. addTitle, addMessageBlock and addButtonRow
 * append their row to components themselves, whereas the two labelled-row helpers leave that to
 * the caller. A failed result passed to succeeded ends in showMessage, which rewrites the message
 * row and lays the dialog out again if the text needs more room.
 */
#include "framework/widgets/QelPresetModal.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/widgets/controls/QelGuarded.h"

#include <algorithm>

namespace
{
constexpr int textEditorBackgroundColourId = 0x01000200; // juce::TextEditor::backgroundColourId
constexpr uint32_t white = 0xFFFFFFFF;
constexpr int titleWidth = 280;
constexpr int messageWidth = 220;
} // namespace

QelPresetModal::PresetKeyboardFocusTraverser::PresetKeyboardFocusTraverser(
    const std::vector<std::shared_ptr<juce::Component>>& order)
    : GenericFormFocusTraverser(order)
{
    // Raw pointers without ownership: they stay valid only as long as something else, such as the
    // dialog's focusOrder, holds the components.
    for (const auto& entry : order)
        entries.push_back(entry.get());
}

juce::Component* QelPresetModal::PresetKeyboardFocusTraverser::getDefaultComponent(juce::Component*)
{
    // The first entry that can take the focus (a component outside the list
    // is followed by the first entry).
    return entries.empty() ? nullptr : GenericFormFocusTraverser::getNextComponent(nullptr);
}

juce::Component* QelPresetModal::PresetKeyboardFocusTraverser::getNextComponent(juce::Component* current)
{
    auto* next = GenericFormFocusTraverser::getNextComponent(current);
    // The fallback is current itself, so a null current can still give null.
    return next != nullptr ? next : current;
}

juce::Component* QelPresetModal::PresetKeyboardFocusTraverser::getPreviousComponent(juce::Component* current)
{
    auto* previous = GenericFormFocusTraverser::getPreviousComponent(current);
    return previous != nullptr ? previous : current;
}

std::vector<juce::Component*> QelPresetModal::PresetKeyboardFocusTraverser::getAllComponents(juce::Component*)
{
    return entries;
}

QelPresetModal::QelPresetModal()
{
    goldenPlacement = true;
}

QelPresetModal::QelPresetModal(std::shared_ptr<QelPresetController> presetController, const juce::String& settingsUrl,
                               const QelModalSettings& modalSettings, const QelPresetController::RealValues& snapshot)
    : controller(std::move(presetController)), values(snapshot), url(settingsUrl), settings(modalSettings)
{
    goldenPlacement = true;
}

QelPresetModal::~QelPresetModal() = default;

void QelPresetModal::cancel()
{
    dismissed.emit(1u);
}

// commit may throw, for instance through uuidFromSettings when key 3 is absent.
void QelPresetModal::guardedCommit()
{
    qelGuarded([this] { commit(); });
}

// An enabled QelTextButton with the focus handles Return itself, so Return on Cancel or on a
// checkbox does not end up here. From a text field it does, because makeTextEditorWithLabel clears
// consumesReturnAndEscape.
bool QelPresetModal::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        guardedCommit();
        return true;
    }
    return false;
}

std::unique_ptr<juce::ComponentTraverser> QelPresetModal::createKeyboardFocusTraverser()
{
    // Each call builds a new traverser from focusOrder as it stands, so rows added between two
    // calls take part in the next.
    return std::make_unique<PresetKeyboardFocusTraverser>(focusOrder);
}

uint32_t QelPresetModal::dialogColour() const
{
    // The helpers copy this value into their controls; a later change of the backdrop colour does
    // not reach rows already made.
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
    // With two states a click moves 0 to 1 and 1 back to 0, so the state is the tick.
    box->cyclesOnClick = true;
    // The button's constructor refuses the focus; without these two calls Tab and clicks could not
    // give it to the checkbox.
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
        // A width of 100 and a gap of 10, for example, put the buttons at x 0 and 110 in a row 210
        // wide.
        button->setBounds(i * (w + gap), margin, w, h);
        row->buttons.push_back(button);
        row->children.push_back(button);
        button->setVisible(true);
        row->addChildComponent(*button);
    }
    row->setSize(gap + 2 * w, 2 * margin + h);

    const QelTextStyle style(QelTextRegular, white, 1, 0xFF111111, 0, 14);
    row->buttons[0]->setLabel(label, style, false);
    row->buttons[1]->setLabel("Cancel", style, false);
    const juce::Colour dialog(dialogColour());
    for (size_t i = 0; i < 2; ++i)
    {
        auto& button = *row->buttons[i];
        button.setShape(QelTextButton::roundedRectangle);
        button.setOutline(true);
        button.scaffold->setColour(QelTextButton::outlineOff, 0xB2FFFFFF);
        // The action button is the dialog's colour moved 20% towards white, so that it stands out
        // from Cancel, which has the plain colour.
        button.scaffold->setColour(QelTextButton::fillOff,
                                   i == 0 ? dialog.interpolatedWith(juce::Colours::white, 0.2f).getARGB() : dialog.getARGB());
        // A cycling button would go to state 1 on a click. These keep state 0, and plainClick
        // still emits stateChanged.
        button.cyclesOnClick = false;
        // Wanting the focus also keeps QelTextButton::mouseDown from taking it away from a text
        // field, while the refusal of focus by mouse click set in the button's constructor stays
        // in force.
        button.setWantsKeyboardFocus(true);
        focusOrder.push_back(row->buttons[i]);
    }
    row->buttons[0]->stateChanged.connect(&QelPresetModal::guardedCommit, this);
    row->buttons[1]->stateChanged.connect(&QelPresetModal::cancel, this);
    components.push_back(row);
    return row;
}

std::shared_ptr<QelTextBlock> QelPresetModal::addTitle(const juce::String& text)
{
    auto title = std::make_shared<QelTextBlock>();
    title->style = QelTextStyle(QelTextBold, white, 1, 0xFF111111, 0, 17);
    title->setText(text.toStdString());
    title->layout(float(titleWidth));
    // The height is known only after layout. A paragraph 21.5 high gives a row of 33; a title
    // without a paragraph still gets 12.
    title->setBounds(0, 0, titleWidth, title->getParagraph() != nullptr ? int(title->getParagraphHeight() + 12.0f) : 12);
    title->publishParagraph();
    components.push_back(title);
    return title;
}

void QelPresetModal::addMessageBlock()
{
    message = std::make_shared<QelTextBlock>();
    message->setBounds(0, 10, messageWidth, 30);
    // 10 + 30 = 40, the bottom edge that showMessage compares against.
    messageSpace = message->getBottom();
    components.push_back(message);
}

void QelPresetModal::showMessage(const juce::String& text)
{
    if (message == nullptr)
        return;
    // setText appends to a paragraph that was not laid out yet; the reset makes the new text
    // replace the old in either case.
    message->resetParagraph();
    // setText stores the style together with the text, so the style has to be set first.
    message->style = QelTextStyle(QelTextItalic, white, 1, 0xFF111111, 0, 14);
    message->setText(text.toStdString());
    message->layout(float(messageWidth));
    const float height = message->getParagraph() != nullptr ? message->getParagraphHeight() + 18.0f : 18.0f;
    message->setBounds(0, 6, messageWidth, int(height));
    message->publishParagraph();
    message->scaffold->dirty = true;
    // A paragraph 16 high ends at 6 + 34 = 40 and fits; one 17 high ends at 41 and moves the rows
    // below. The space only grows: a shorter message later does not pull the buttons back up.
    if (message->getBottom() > messageSpace)
    {
        messageSpace = message->getBottom();
        resized();
        markAllDirty();
    }
}

juce::String QelPresetModal::uuidFromSettings() const
{
    // The temporary holding the text lives until the end of this expression, long enough for
    // fromUTF8 to read it.
    return juce::String::fromUTF8(settings.getText(3).get().c_str());
}

juce::String QelPresetModal::presetNameFromSettings() const
{
    // Read before the controller is checked, so a missing key 3 throws even in a dialog without a
    // controller.
    const juce::String uuid = uuidFromSettings();
    return controller != nullptr ? controller->getPresetName(uuid).get() : juce::String("None");
}

bool QelPresetModal::succeeded(const juce::Result& result)
{
    // Success leaves a message shown earlier in place.
    if (result.wasOk())
        return true;
    showMessage(result.getErrorMessage());
    return false;
}
