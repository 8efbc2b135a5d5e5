#pragma once

// The preset browser of a hosted editor as a user reaches it: opened by the
// toolbar's Presets button, rows clicked, right-clicked and dragged, keys
// typed into its dialogs, all through the X server. What it did is read as
// a host and a user see it: the parameters, the state chunk's last preset,
// the user file on disk.

#include "HostedEditor.h"
#include "MenuWindows.h"

#include "framework/editor/QelEditorModalStack.h"
#include "framework/widgets/QelPresetModal.h"

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Environment variables set for a test's life and put back afterwards.
class ScopedEnvironment
{
public:
    void set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
    }

private:
    struct Saved
    {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved;
};

namespace PresetBrowserE2E
{
constexpr int browserState = 1, dialogState = 2;

inline QelTextButton& presetsButtonOf(QelAudioProcessorEditor& e)
{
    return *e.mainToolbar->buttons.at(presetsButton);
}

// The Presets button clicked until the browser shows with its list rebuilt
// from the files it read again on opening.
inline bool openBrowser(QelAudioProcessorEditor& e)
{
    const auto centre = presetsButtonOf(e).getScreenBounds().getCentre();
    for (int attempt = 0; attempt < 10 && e.currentModalState.load() != browserState; ++attempt)
    {
        clickAt(centre);
        dispatchUntil([&] { return e.currentModalState.load() == browserState; }, 5000);
    }
    return e.currentModalState.load() == browserState
           && dispatchUntil([&] { return !e.presetView->isUpdatePending() && e.presetView->list != nullptr; });
}

// Escape until no dialog is left, then the Presets button until the browser
// has gone too.
inline bool closeLayers(QelAudioProcessorEditor& e)
{
    MenuWindows::closeAll();
    for (int attempt = 0; attempt < 6 && e.currentModalState.load() != 0; ++attempt)
    {
        const int before = e.currentModalState.load();
        const auto depth = e.modalStack.size();
        const auto changed = [&] { return e.currentModalState.load() != before || e.modalStack.size() != depth; };
        if (before == dialogState)
            WindowInput::keyUntil(e, XK_Escape, 0, changed);
        else
        {
            clickAt(presetsButtonOf(e).getScreenBounds().getCentre());
            dispatchUntil(changed, 5000);
        }
    }
    return e.currentModalState.load() == 0;
}

// The browser's row of the preset, its section opened first by a click on
// the section's header where it was closed; null without one.
inline QelPresetElement* rowNamed(QelAudioProcessorEditor& e, const std::string& name)
{
    const auto find = [&]() -> std::pair<QelHeaderElement*, QelPresetElement*> {
        if (e.presetView == nullptr || e.presetView->list == nullptr)
            return {};
        for (const auto& header : e.presetView->list->headers)
            for (const auto& row : header->rows)
                if (row->name.toStdString() == name)
                    return {header.get(), row.get()};
        return {};
    };
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto [header, row] = find();
        if (row == nullptr || row->isShowing())
            return row;
        const auto top = header->getScreenBounds();
        clickAt({top.getCentreX(), top.getY() + 10});
        dispatchUntil([&] { return find().second != nullptr && find().second->isShowing(); }, 5000);
    }
    return nullptr;
}

// The dialog on show, or null.
inline QelPresetModal* dialogOf(QelAudioProcessorEditor& e)
{
    return dynamic_cast<QelPresetModal*>(e.modalViewer->modalComponent.get());
}

// The kind of the dialog on show (0 save … 4 replace), -1 without one.
inline int dialogKind(QelAudioProcessorEditor& e)
{
    if (e.currentModalState.load() != dialogState || dialogOf(e) == nullptr)
        return -1;
    const auto& values = e.currentModalSettings.values;
    return values.count(0) != 0 ? int(values.at(0)) : -1;
}

// A dialog of the kind shows and holds the keyboard focus: keys reach it.
inline bool dialogShows(QelAudioProcessorEditor& e, int kind)
{
    QelPresetModal* dialog = dialogOf(e);
    return dialogKind(e) == kind && dialog != nullptr && dialog->hasKeyboardFocus(true);
}

inline bool dialogReady(QelAudioProcessorEditor& e, int kind)
{
    return dispatchUntil([&] { return dialogShows(e, kind); });
}

// The text of the dialog's message row.
inline std::string dialogMessage(QelAudioProcessorEditor& e)
{
    QelPresetModal* dialog = dialogOf(e);
    return dialog != nullptr && dialog->message != nullptr ? dialog->message->getText() : std::string();
}

// Counts the browser's menus that ended, once their item has been acted on.
struct MenuEndings : QelSignals::Trackable
{
    void changed(bool open) { ended += open ? 0 : 1; }
    int ended = 0;
};

// The right-click menu of a row, its item chosen until the browser has
// acted on it and `done` holds.
inline bool chooseFromRowMenu(QelAudioProcessorEditor& e, const std::string& row, const std::string& item,
                              const std::function<bool()>& done)
{
    MenuEndings endings;
    e.presetView->menuOpenChanged.connect(&MenuEndings::changed, &endings);
    QelPresetElement* element = rowNamed(e, row);
    if (element == nullptr)
        return false;
    juce::Component* menu = MenuWindows::openAt(element->getScreenBounds().getCentre(), 3);
    if (menu == nullptr)
        return false;
    const int index = MenuWindows::indexOf(*menu, item);
    return index >= 0 && MenuWindows::choose(*menu, index, [&] { return endings.ended > 0 && done(); });
}

// The last preset the state chunk records: its uuid.
inline std::string lastPresetInState(juce::AudioProcessor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation(chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), int(chunk.getSize()));
    const auto* state = xml != nullptr ? xml->getChildByName("PluginState") : nullptr;
    return state != nullptr ? state->getStringAttribute("LastPresetRecorded").toStdString() : std::string();
}

// The user presets in the file's order as "name|note|depth"; "unreadable"
// for a file that is not a preset document.
inline std::vector<std::string> userPresets(const juce::File& file)
{
    std::vector<std::string> out;
    try
    {
        const nlohmann::json document = PresetFixture::readJson(file);
        for (const auto& s : document.at("OD3Q").at("sections"))
            for (const auto& p : s.at("presets"))
            {
                const auto& values = p.at("values");
                const std::string note = p.contains("note") && p.at("note").is_string() ? p.at("note").get<std::string>()
                                                                                         : "";
                const std::string depth = values.contains("7") ? std::to_string(std::lround(values.at("7").get<double>()))
                                                                : "-";
                out.push_back(p.at("name").get<std::string>() + "|" + note + "|" + depth);
            }
    }
    catch (const std::exception&)
    {
        return {"unreadable"};
    }
    return out;
}

inline std::string favouriteIn(const juce::File& file)
{
    try
    {
        const nlohmann::json product = PresetFixture::readJson(file).at("OD3Q");
        return product.contains("favorite") && product.at("favorite").is_string()
                   ? product.at("favorite").get<std::string>()
                   : "";
    }
    catch (const std::exception&)
    {
        return "unreadable";
    }
}
} // namespace PresetBrowserE2E
