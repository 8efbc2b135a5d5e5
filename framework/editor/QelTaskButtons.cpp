/*
 * Builds a fixed set of glyph buttons from a layout table and keeps them in a map by id. The
 * constructor passes each group-0 row to addButton, which takes the look from a recipe and the
 * size from the row; resized later reads the same rows for placement. Advanced controls is the one
 * button with two states, and the others are styled as one-shot links.
 */
#include "framework/editor/QelTaskButtons.h"

#include "framework/editor/QelToolbar.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"

namespace
{
// What the layout table does not hold: the number of states, the glyph and the font it is drawn
// from.
struct Recipe
{
    unsigned states;
    juce::juce_wchar glyph;
    int font;
};

bool recipeOf(QeTaskButtonId id, Recipe& recipe)
{
    switch (id)
    {
    case advancedControls: recipe = {2, 0xE118, QelSymbols}; return true;
    case pluginOptions: recipe = {1, 'D', QelPluginSymbols}; return true;
    case currentSettings: recipe = {1, 'A', QelPluginSymbols}; return true;
    case prereleaseVersion: recipe = {1, 'G', QelPluginSymbols}; return true;
    default: return false;
    }
}
} // namespace

// The table is kept by reference and read again in resized, so it has to outlive the column.
QelTaskButtons::QelTaskButtons(const std::map<int32_t, ButtonLayout>& layouts_) : layouts(layouts_)
{
    setInterceptsMouseClicks(false, true);
    for (const auto& [id, row] : layouts)
        if (row.group == 0)
            addButton(QeTaskButtonId(id));
}

QelTaskButtons::~QelTaskButtons() = default;

void QelTaskButtons::addButton(QeTaskButtonId id)
{
    const ButtonLayout& row = layouts.at(id);
    Recipe recipe;
    // The recipe is filled in only when recipeOf returns true, so this test comes before any use
    // of it. The count check keeps an existing button and its connections.
    if (!recipeOf(id, recipe) || buttons.count(id) != 0)
        return;
    auto button = std::make_unique<QelTextButton>(row.id, recipe.states);
    button->setLabel(qelGlyph(recipe.glyph), QelTextStyle(recipe.font, 0xFFFFFFFF, 1, 0xFF111111, 0, float(row.glyphSize)),
                     false);
    if (id != advancedControls)
    {
        // One-shot actions: the state stays 0, the hand shows it is a link.
        button->cyclesOnClick = false;
        button->showsHandCursor = true;
        button->setShape(QelTextButton::roundedRectangle);
        if (id == prereleaseVersion)
            button->scaffold->setColour(QelTextButton::fillOff, 0x1A000000);
    }
    button->setWantsKeyboardFocus(false);
    button->setTooltipText(getTooltip(id));
    button->setShadow(false);
    addAndMakeVisible(*button);
    // Moving the unique_ptr leaves the button at the same address, so the parent's child pointer
    // stays valid.
    buttons.emplace(id, std::move(button));
}

juce::String QelTaskButtons::getTooltip(QeTaskButtonId id)
{
    switch (id)
    {
    case advancedControls: return "Advanced Controls";
    case pluginOptions: return "Show Plugin Options";
    case currentSettings: return "Get Current Settings";
    case prereleaseVersion: return "Prerelease Version";
    default: return {};
    }
}

void QelTaskButtons::resized()
{
    for (auto& [id, button] : buttons)
    {
        const ProductRect& r = layouts.at(id).bounds;
        // A row at x 910 in a column placed at x 900 gives a button at 10.
        button->setBounds(int(r.x) - getX(), int(r.y), int(r.width), int(r.height));
    }
}

bool QelTaskButtons::updateAnimation(bool force, bool showing)
{
    for (auto& [id, button] : buttons)
        button->updateAnimation(force, button->showsWithin(showing));
    return false;
}
