#pragma once

// Recording the clicks of the editor's glyph buttons as the editor binds
// them: the plain click with the id fixed in front of the state, the
// command- and alt-clicks with the id alone.

#include "WidgetTestSupport.h"

#include "framework/editor/QeTaskButtonId.h"
#include "framework/editor/QelToolbar.h"
#include "framework/widgets/QelTextButton.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ClickRecorder : QelSignals::Trackable
{
    void clicked(QeTaskButtonId id, int state) { clicks.emplace_back(int(id), state); }
    void command(QeTaskButtonId id) { others.push_back("command " + std::to_string(int(id))); }
    void alt(QeTaskButtonId id) { others.push_back("alt " + std::to_string(int(id))); }

    // As the editor connects the toolbars; the task buttons' owner connects
    // only the plain clicks.
    void listen(std::map<QeTaskButtonId, std::unique_ptr<QelTextButton>>& buttons, bool plainOnly = false)
    {
        if (plainOnly)
            connectButtonSignals(buttons, this, &ClickRecorder::clicked, nullptr, nullptr, true);
        else
            connectButtonSignals(buttons, this, &ClickRecorder::clicked, &ClickRecorder::command, &ClickRecorder::alt,
                                 true);
    }

    std::vector<std::pair<int, int>> clicks; // (id, state)
    std::vector<std::string> others;
};

// The text of a button's current label (its first run), "" without one.
inline std::string labelText(const QelTextButton& button)
{
    const auto content = std::atomic_load(&button.painter->content);
    if (content == nullptr || content->text == nullptr || content->text->runs.empty())
        return "";
    return content->text->runs.front().text;
}

// The fill colour of a button's current label; 0 without one.
inline uint32_t labelColour(const QelTextButton& button)
{
    const auto content = std::atomic_load(&button.painter->content);
    if (content == nullptr || content->text == nullptr || content->text->runs.empty())
        return 0;
    return content->text->runs.front().style.colour;
}

// Stops the press animation so that a test sees whether the next call starts it.
inline void stopPress(QelTextButton& button)
{
    button.pressAnimation().freshStart = false;
    button.pressAnimation().running = false;
}

namespace EditorTest
{
// A click as the button's mouseDown receives it, with the modifiers held.
inline void click(QelTextButton& button, int modifiers = 0)
{
    button.mouseDown(mouseEventAt(button, {2, 2}, juce::ModifierKeys(modifiers | juce::ModifierKeys::leftButtonModifier)));
}
} // namespace EditorTest
