#include "framework/editor/QelPresetDialogs.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/text/QelTextHelpers.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>

namespace
{
constexpr uint32_t white = 0xFFFFFFFF;

juce::String textOf(const QelModalSettings& settings, int key)
{
    return juce::String::fromUTF8(settings.getText(key).get().c_str());
}

// A flag of the settings; throws "TWLChecked: value not valid" when absent.
bool flagOf(const QelModalSettings& settings, int key)
{
    TWLChecked<bool> flag;
    if (const auto found = settings.values.find(key); found != settings.values.end())
        flag.set(bool(found->second));
    return flag.get();
}

bool isTicked(const QelTextButtonWithLabel& box)
{
    return box.child->getState() == 1;
}

// Text set by the dialog: shown from its start, nothing selected.
void setFieldText(QelTextEditor& field, const juce::String& text)
{
    field.setText(text);
    field.moveCaretTo(0, false);
    field.updateLayout();
    field.updatePainterData();
}

// The settings URL, for copying only: the mouse neither places a caret nor
// selects, and of the keys only select-all and copy act.
std::shared_ptr<QelTextEditorWithLabel> addUrlField(QelPresetModal& dialog)
{
    auto row = dialog.makeTextEditorWithLabel("Preset URL", false);
    auto& field = *row->editor;
    field.style = QelTextStyle(QelTextItalic, white, 0, 0xFF111111, 0, 16);
    field.readOnly = true;
    field.displayOnly = true;
    field.setMouseCursor(juce::MouseCursor::NormalCursor);
    setFieldText(field, dialog.url);
    dialog.components.push_back(row);
    return row;
}

// The "?" beside the URL field; floats against the rows above it, so that it
// sits right of a row `fieldWidth` wide, 6 pixels below that row's top.
std::shared_ptr<QelClickableLink> addHelpLink(QelPresetModal& dialog, int fieldWidth)
{
    auto link = std::make_shared<QelClickableLink>();
    link->setLink("?", presetHelpAddress().toStdString());
    link->setBounds(fieldWidth + 30, -28, 30, 24);
    link->getProperties().set("floating", true);
    dialog.components.push_back(link);
    return link;
}

template <typename Row>
std::shared_ptr<Row> addRow(QelPresetModal& dialog, std::shared_ptr<Row> row)
{
    dialog.components.push_back(row);
    return row;
}

// The button row, then the rows into the form. The buttons end the focus
// order, so a dialog without fields opens with its action button focused.
void finishDialog(QelPresetModal& dialog, const std::string& buttonLabel)
{
    dialog.addButtonRow(buttonLabel);
    dialog.setComponents(dialog.components);
}

// After a write: the preset at `index` becomes the default preset when
// `makeDefault` is set; a default preset that is not to stay so hands the
// role to the first factory preset (or to the first preset when there is
// none). Nothing without an index.
juce::Result applyDefaultRule(QelPresetController& controller, TWLChecked<unsigned> index, bool makeDefault)
{
    if (!index.isValid())
        return juce::Result::ok();
    if (makeDefault)
        return controller.setDefaultPreset(index.get());
    if (index.get() != controller.defaultIndex)
        return juce::Result::ok();
    const auto& presets = controller.presets;
    const auto factory = std::find_if(presets.begin(), presets.end(), [](const auto& p) { return p.isUser == 0; });
    return controller.setDefaultPreset(factory != presets.end() ? unsigned(factory - presets.begin()) : 0u);
}
} // namespace

juce::String presetHelpAddress()
{
    return juce::String(productPageUrl) + "/faq#copypaste";
}

QelPresetSaveModal::QelPresetSaveModal(std::shared_ptr<QelPresetController> c, const juce::String& u,
                                       const QelModalSettings& s, const QelPresetController::RealValues& v)
    : QelPresetModal(std::move(c), u, s, v)
{
    addTitle("Create New Preset");
    nameField = addRow(*this, makeTextEditorWithLabel("Preset Name", false));
    nameField->editor->setPlaceholder("New Preset", scaffold->getColour(QelColourId::whiteSoft));
    notesField = addRow(*this, makeTextEditorWithLabel("Notes", true));
    makeDefaultBox = addRow(*this, makeCheckboxWithLabel("Make Default"));
    urlField = addUrlField(*this);
    helpLink = addHelpLink(*this, notesField->getWidth());
    addMessageBlock();
    finishDialog(*this, "Save");
}

QelPresetSaveModal::~QelPresetSaveModal() = default;

void QelPresetSaveModal::commit()
{
    const juce::String name = nameField->editor->getText();
    const juce::String note = notesField->editor->getText();
    if (name.isEmpty())
    {
        showMessage("Preset name is required");
        return;
    }
    const bool makeDefault = isTicked(*makeDefaultBox);
    const auto& presets = controller->presets;
    const auto same = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.name == name; });
    if (same != presets.end())
    {
        QelModalSettings replace = QelModalSettings::forPresetDialog(4);
        replace.set(3, same->uuid.toStdString());
        replace.set(1, name.toStdString());
        replace.set(2, note.toStdString());
        replace.values[4] = makeDefault;
        // The editor may replace this dialog while the signal runs.
        dialogRequested.emit(replace);
        return;
    }
    juce::String uuid;
    if (!succeeded(controller->saveNewUserPreset(name, note, url, values, uuid)))
        return;
    if (!succeeded(applyDefaultRule(*controller, controller->findPresetIndex(uuid), makeDefault)))
        return;
    dismissed.emit(1u);
}

QelPresetUpdateModal::QelPresetUpdateModal(std::shared_ptr<QelPresetController> c, const juce::String& u,
                                           const QelModalSettings& s, const QelPresetController::RealValues& v)
    : QelPresetModal(std::move(c), u, s, v)
{
    addTitle("Update " + addCurlyQuotes(presetNameFromSettings()));
    urlField = addUrlField(*this);
    const int width = urlField->getWidth();
    helpLink = addHelpLink(*this, width);

    explanation = std::make_shared<QelTextBlock>();
    explanation->setText("Copy and paste this URL into any\n" + productName +
                         " to instantly set all controls to this preset.");
    explanation->layout(float(width - 40));
    explanation->setBounds(0, 12, width, int(explanation->getParagraphHeight()));
    explanation->publishParagraph();
    components.push_back(explanation);

    addMessageBlock();
    finishDialog(*this, "Save");
}

QelPresetUpdateModal::~QelPresetUpdateModal() = default;

void QelPresetUpdateModal::commit()
{
    // A factory preset or one that has gone is refused with a message.
    if (!succeeded(controller->updateUserPreset(uuidFromSettings(), url, values)))
        return;
    dismissed.emit(1u);
}

QelPresetEditModal::QelPresetEditModal(std::shared_ptr<QelPresetController> c, const juce::String& u,
                                       const QelModalSettings& s, const QelPresetController::RealValues& v)
    : QelPresetModal(std::move(c), u, s, v)
{
    const juce::String uuid = uuidFromSettings();
    const juce::String name = controller->getPresetName(uuid).get();
    const juce::String note = controller->getPresetNote(uuid).get();
    const TWLChecked<unsigned> index = controller->findPresetIndex(uuid);
    const bool isDefault = index.isValid() && index.get() == controller->defaultIndex;

    addTitle("Edit " + addCurlyQuotes(name));
    nameField = addRow(*this, makeTextEditorWithLabel("Preset Name", false));
    setFieldText(*nameField->editor, name);
    notesField = addRow(*this, makeTextEditorWithLabel("Notes", true));
    setFieldText(*notesField->editor, note);
    makeDefaultBox = addRow(*this, makeCheckboxWithLabel("Make Default"));
    makeDefaultBox->child->setState(isDefault ? 1u : 0u, false);
    addMessageBlock();
    finishDialog(*this, "Save");
}

QelPresetEditModal::~QelPresetEditModal() = default;

void QelPresetEditModal::commit()
{
    const juce::String name = nameField->editor->getText();
    const juce::String note = notesField->editor->getText();
    if (name.isEmpty())
    {
        showMessage("Preset name is required");
        return;
    }
    const juce::String uuid = uuidFromSettings();
    if (!succeeded(controller->editUserPreset(uuid, name, note)))
        return;
    if (!succeeded(applyDefaultRule(*controller, controller->findPresetIndex(uuid), isTicked(*makeDefaultBox))))
        return;
    dismissed.emit(1u);
}

QelPresetDeleteModal::QelPresetDeleteModal(std::shared_ptr<QelPresetController> c, const juce::String& u,
                                           const QelModalSettings& s, const QelPresetController::RealValues& v)
    : QelPresetModal(std::move(c), u, s, v)
{
    addTitle("Delete " + addCurlyQuotes(presetNameFromSettings()) + "?");
    addMessageBlock();
    finishDialog(*this, "Delete");
}

QelPresetDeleteModal::~QelPresetDeleteModal() = default;

void QelPresetDeleteModal::commit()
{
    // A preset that has gone meanwhile needs no deleting.
    const TWLChecked<unsigned> index = controller->findPresetIndex(uuidFromSettings());
    if (index.isValid() && !succeeded(controller->deleteUserPreset(index.get())))
        return;
    dismissed.emit(1u);
}

QelPresetReplaceModal::QelPresetReplaceModal(std::shared_ptr<QelPresetController> c, const juce::String& u,
                                             const QelModalSettings& s, const QelPresetController::RealValues& v)
    : QelPresetModal(std::move(c), u, s, v)
{
    addTitle("Replace " + addCurlyQuotes(presetNameFromSettings()) + "?");
    addMessageBlock();
    finishDialog(*this, "Replace");
}

QelPresetReplaceModal::~QelPresetReplaceModal() = default;

void QelPresetReplaceModal::commit()
{
    const juce::String uuid = uuidFromSettings();
    const juce::String name = textOf(settings, 1);
    const juce::String note = textOf(settings, 2);
    const bool makeDefault = flagOf(settings, 4);
    if (!succeeded(controller->replaceUserPreset(uuid, name, note, url, values)))
        return;
    // Over a factory preset the write makes a user copy with its own uuid:
    // the copy, now current, is the preset the box speaks of.
    TWLChecked<unsigned> written;
    if (controller->hasCurrent)
        written.set(controller->currentIndex);
    if (!succeeded(applyDefaultRule(*controller, written, makeDefault)))
        return;
    // Back past the Save dialog that asked for this one.
    dismissed.emit(2u);
}

std::shared_ptr<QelPresetModal> buildPresetDialog(std::shared_ptr<QelPresetController> controller,
                                                  const juce::String& url, const QelModalSettings& settings,
                                                  const std::array<float, numParams>& values)
{
    TWLChecked<int> kind;
    if (const auto found = settings.values.find(0); found != settings.values.end())
        kind.set(int(found->second));
    const int k = kind.get();
    if (controller == nullptr)
        return {};
    switch (k)
    {
        case 0: return std::make_shared<QelPresetSaveModal>(controller, url, settings, values);
        case 1: return std::make_shared<QelPresetUpdateModal>(controller, url, settings, values);
        case 2: return std::make_shared<QelPresetEditModal>(controller, url, settings, values);
        case 3: return std::make_shared<QelPresetDeleteModal>(controller, url, settings, values);
        case 4: return std::make_shared<QelPresetReplaceModal>(controller, url, settings, values);
        default: return {};
    }
}
