#pragma once

#include "framework/processor/QelPresetController.h"
#include "product/TWLParamSpec.h"
#include "framework/widgets/QelClickableLink.h"
#include "framework/widgets/QelModalSettings.h"
#include "framework/widgets/QelPresetModal.h"

#include <array>
#include <memory>

// The five preset dialogs. Each builds its rows when it is made and acts
// through the preset controller when committed; a refusal of the controller
// is shown in the dialog's message row and the dialog stays open.

// Kind 0: names and saves the values as a new user preset. An existing name
// asks for the Replace dialog instead.
class QelPresetSaveModal : public QelPresetModal
{
public:
    QelPresetSaveModal(std::shared_ptr<QelPresetController> controller, const juce::String& url,
                       const QelModalSettings& settings, const QelPresetController::RealValues& values);
    ~QelPresetSaveModal() override;
    void commit() override;

    std::shared_ptr<QelTextEditorWithLabel> nameField, notesField, urlField;
    std::shared_ptr<QelTextButtonWithLabel> makeDefaultBox;
    std::shared_ptr<QelClickableLink> helpLink;
};

// Kind 1: writes the values into the user preset of key 3.
class QelPresetUpdateModal : public QelPresetModal
{
public:
    QelPresetUpdateModal(std::shared_ptr<QelPresetController> controller, const juce::String& url,
                         const QelModalSettings& settings, const QelPresetController::RealValues& values);
    ~QelPresetUpdateModal() override;
    void commit() override;

    std::shared_ptr<QelTextEditorWithLabel> urlField;
    std::shared_ptr<QelClickableLink> helpLink;
    std::shared_ptr<QelTextBlock> explanation;
};

// Kind 2: renames the preset of key 3, sets its note and whether it is the
// default preset.
class QelPresetEditModal : public QelPresetModal
{
public:
    QelPresetEditModal(std::shared_ptr<QelPresetController> controller, const juce::String& url,
                       const QelModalSettings& settings, const QelPresetController::RealValues& values);
    ~QelPresetEditModal() override;
    void commit() override;

    std::shared_ptr<QelTextEditorWithLabel> nameField, notesField;
    std::shared_ptr<QelTextButtonWithLabel> makeDefaultBox;
};

// Kind 3: deletes the user preset of key 3.
class QelPresetDeleteModal : public QelPresetModal
{
public:
    QelPresetDeleteModal(std::shared_ptr<QelPresetController> controller, const juce::String& url,
                         const QelModalSettings& settings, const QelPresetController::RealValues& values);
    ~QelPresetDeleteModal() override;
    void commit() override;
};

// Kind 4: asked for by Save under an existing name (keys 1 to 4); writes the
// values under that name and goes back past the Save dialog.
class QelPresetReplaceModal : public QelPresetModal
{
public:
    QelPresetReplaceModal(std::shared_ptr<QelPresetController> controller, const juce::String& url,
                          const QelModalSettings& settings, const QelPresetController::RealValues& values);
    ~QelPresetReplaceModal() override;
    void commit() override;
};

// The address the dialogs' "?" link opens.
juce::String presetHelpAddress();

// The preset dialog a settings record asks for (key 0: 0 save, 1 update,
// 2 edit, 3 delete, 4 replace), over the parameter values and their settings
// URL taken when the dialog opens. Empty for a kind outside 0..4; throws
// "TWLChecked: value not valid" without key 0, and without the keys the kind
// reads when it is built (3; for Edit also a preset of that uuid).
std::shared_ptr<QelPresetModal> buildPresetDialog(std::shared_ptr<QelPresetController> controller,
                                                  const juce::String& url, const QelModalSettings& settings,
                                                  const std::array<float, numParams>& values);
