#pragma once

// Preset files in a temporary folder, a processor that loaded them, the
// values and settings URL a dialog opens with, and a record of what the
// dialogs ask of the editor.

#include "PresetUiFixture.h"

#include "framework/editor/QelPresetDialogs.h"
#include "framework/processor/QelSettingsUrl.h"

#include <memory>
#include <string>
#include <vector>

// The editor's side of a dialog's two signals.
struct DialogRecorder : QelSignals::Trackable
{
    std::vector<unsigned> dismissals;
    std::vector<QelModalSettings> requests;

    void onDismissed(unsigned levels) { dismissals.push_back(levels); }
    void onRequested(QelModalSettings settings) { requests.push_back(settings); }
    void watch(QelPresetModal& dialog)
    {
        dialog.dismissed.connect(&DialogRecorder::onDismissed, this);
        dialog.dialogRequested.connect(&DialogRecorder::onRequested, this);
    }
};

struct PresetDialogFixture : PresetUiFixture
{
    QelPresetController::RealValues values{};
    juce::String url;
    DialogRecorder recorder;

    void SetUp() override
    {
        nlohmann::json a = preset("A", "a");
        a["note"] = "note of a";
        useFiles(file({section("My Presets", {a, preset("B", "b")})}),
                 file({section("Factory", {preset("G", "g"), preset("H", "h")})}));
    }

    // Writes and loads the files; the dialogs open with the values then.
    void useFiles(const nlohmann::json& user, const nlohmann::json& factory)
    {
        writeText(userFile, user.dump());
        writeText(factoryFile, factory.dump());
        load();
        values = processor->getSnappedParameterValues();
        url = encodeSettingsUrl(values);
    }

    static QelModalSettings settingsFor(int kind, const std::string& uuid = {})
    {
        auto settings = QelModalSettings::forPresetDialog(kind);
        if (!uuid.empty())
            settings.set(3, uuid);
        return settings;
    }

    // A dialog as the editor builds it; Replace with the keys Save gives it.
    std::shared_ptr<QelPresetModal> open(int kind, const std::string& uuid = {}, const std::string& name = {})
    {
        auto settings = settingsFor(kind, uuid);
        if (kind == 4)
        {
            settings.set(1, name);
            settings.set(2, "");
            settings.values[4] = false;
        }
        auto dialog = buildPresetDialog(controller, url, settings, values);
        if (dialog != nullptr)
            recorder.watch(*dialog);
        return dialog;
    }

    static std::string titleOf(QelPresetModal& dialog)
    {
        auto title = std::dynamic_pointer_cast<QelTextBlock>(dialog.components.at(0));
        return title != nullptr ? title->getText() : std::string();
    }

    // The user file's preset of that name, from any section; null when none.
    nlohmann::json userPreset(const std::string& name)
    {
        const nlohmann::json document = readJson(userFile);
        for (const auto& s : document.at("OD3Q").at("sections"))
            for (const auto& p : s.at("presets"))
                if (p.at("name") == name)
                    return p;
        return nullptr;
    }
};
