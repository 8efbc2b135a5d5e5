#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/editor/QeTaskButtonId.h"
#include "framework/ui/QelComponent.h"
#include "framework/widgets/QelTextButton.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

// A row of glyph buttons built from the product's button layout table: one
// QelTextButton per id of the toolbar's group, given its look by id, placed
// from the table and carrying its tooltip. It performs no action: the owner
// connects the signals of the buttons in `buttons` (a plain click reports
// (state, id) through stateChanged) and calls back to reset menu buttons and
// update the zoom buttons. Message thread only.
class QelToolbar : public QelComponent, public QelSignals::Trackable
{
public:
    // 1 the main toolbar (ids 4 to 11), 2 the banner (ids 12 to 19).
    explicit QelToolbar(int group);
    ~QelToolbar() override;

    // Creates the id's button once, then (re)applies its labels, colours,
    // shape, click behaviour and tooltip in the current text colour; the
    // button's state is kept.
    void addButton(QeTaskButtonId id);

    // Labels and colours follow a colour-scheme change.
    void lookAndFeelChanged() override;
    // Places the buttons from the layout table, relative to the toolbar.
    void resized() override;
    // Every button's animations; true when any button needs a repaint.
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;
    // "" for an id without a tooltip.
    virtual std::string getTooltip(QeTaskButtonId id);

    // The menu buttons (12, 13, 15, 19) back to state 0 once their menu closed.
    void resetMenuButtons();
    // States and tooltips of the zoom buttons (17 in, 18 out) for the window
    // sizes that fit; nothing on a toolbar without them.
    void updateZoomButtons(int currentPercent, int minWidth, int maxWidth, int baseWidth);

    const int group;
    std::map<QeTaskButtonId, std::unique_ptr<QelTextButton>> buttons;
};

// The toolbar at the window's bottom edge: preferences, diagnostics, manual,
// settings URL, language, MIDI learn and the two zoom buttons.
class QelBannerToolbar : public QelToolbar
{
public:
    QelBannerToolbar() : QelToolbar(2) {}
};

// How the owner hears the buttons of a toolbar or of the task-button column:
// each plain click calls clicked(id, state) with the button's id bound in
// front, a command- or alt-click the handler given for it with the id (a null
// handler leaves that click unconnected); each button's tooltips follow the
// owner's Tooltips preference.
template <typename Receiver>
void connectButtonSignals(std::map<QeTaskButtonId, std::unique_ptr<QelTextButton>>& buttons, Receiver* receiver,
                          void (Receiver::*clicked)(QeTaskButtonId, int),
                          // Not deduced, so that a plain nullptr can be passed.
                          typename std::common_type<void (Receiver::*)(QeTaskButtonId)>::type commandClicked,
                          typename std::common_type<void (Receiver::*)(QeTaskButtonId)>::type altClicked,
                          bool tooltipsEnabled)
{
    for (auto& [id, button] : buttons)
    {
        button->tooltipsEnabled = tooltipsEnabled;
        button->stateChanged.connect(clicked, receiver, id, std::placeholders::_1);
        if (commandClicked != nullptr)
            button->commandClicked.connect(commandClicked, receiver, id);
        if (altClicked != nullptr)
            button->altClicked.connect(altClicked, receiver, id);
    }
}

// The UTF-8 of one code point (the symbol fonts' glyphs).
std::string qelGlyph(juce::juce_wchar codePoint);
// The colour with its alpha replaced.
constexpr uint32_t qelWithAlpha(uint32_t argb, uint32_t alpha)
{
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}
