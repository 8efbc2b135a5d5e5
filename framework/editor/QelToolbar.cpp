/*
 * Creates, styles and places the buttons of one toolbar group, all driven by the product's layout
 * table. The constructor and lookAndFeelChanged both run addButton over the group's rows, so one
 * function covers first creation and later restyling. State carries meaning in the look: undo,
 * redo and zoom buttons use state 0 for unavailable, the menu buttons use state 1 for open. The
 * owner sets those states, directly or through resetMenuButtons and updateZoomButtons.
 */
#include "framework/editor/QelToolbar.h"

#include "framework/editor/QelZoomSteps.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "product/TWLPanelLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
// Zero alpha makes a fill or outline invisible.
constexpr uint32_t transparentWhite = 0x00FFFFFF;
constexpr uint32_t noOutline = 0xFF111111;
// The banner's glyphs in either colour scheme; an unavailable zoom step dimmed.
constexpr uint32_t bannerGlyph = 0xF2FFFFFF;
constexpr uint32_t bannerGlyphDimmed = 0x3FFFFFFF;

juce::juce_wchar glyphOf(QeTaskButtonId id)
{
    switch (id)
    {
    case undoButton: return 0xE110;
    case redoButton: return 0xE111;
    case previousPreset: return 0xE80A;
    case nextPreset: return 0xE80B;
    case slotA: return 'A';
    case slotB: return 'B';
    case preferencesMenu: return 0xE104;
    case diagnosticsMenu: return 0xE11E;
    case manualButton: return 0xE11B;
    case languageMenu: return 0xE11C;
    case settingsUrl: return 0xE11D;
    case zoomIn: return 0xE23B;
    case zoomOut: return 0xE23A;
    case midiLearnMenu: return 0xE120;
    // The presets and copy buttons end up here, and their cases in addButton do not use the glyph.
    default: return 0;
    }
}

QelTextStyle glyphStyle(int font, uint32_t colour, float size)
{
    return QelTextStyle(font, colour, 1, noOutline, 0, size);
}

// A zoom step as the tooltips show it: the factor with exactly one decimal,
// rounded half away from zero, whatever the process's numeric locale.
juce::String factorText(float percent)
{
    // Dividing the percentage by ten gives tenths of the factor: 125 becomes 12.5, rounds to 13
    // and prints as "1.3", while 100 prints as "1.0". Building the text from integers keeps the
    // decimal point fixed.
    const long tenths = std::lround(percent / 10.0f);
    return juce::String(tenths / 10) + "." + juce::String(tenths % 10);
}
} // namespace

std::string qelGlyph(juce::juce_wchar codePoint)
{
    return juce::String::charToString(codePoint).toStdString();
}

QelToolbar::QelToolbar(int group_) : group(group_)
{
    // Only the buttons take clicks; the gaps between them belong to the window.
    setInterceptsMouseClicks(false, true);
    for (const auto& [id, row] : buttonLayouts)
        if (row.group == group)
            addButton(QeTaskButtonId(id));
}

QelToolbar::~QelToolbar() = default;

// Safe to repeat for the same id: the button object survives, so signals connected by the owner
// stay connected while the look is applied again.
void QelToolbar::addButton(QeTaskButtonId id)
{
    // Inserts a null entry on first use, which is how creation is told apart from restyling.
    auto& slot = buttons[id];
    const bool created = slot == nullptr;
    if (created)
        slot = std::make_unique<QelTextButton>(int(id), 2);
    QelTextButton& b = *slot;
    auto& node = *b.scaffold;
    const uint32_t text = scaffold->getColour(QelColourId::text);
    const std::string glyph = qelGlyph(glyphOf(id));
    // The default for all ids; the presets button and the menu buttons turn cycling back on below.
    b.cyclesOnClick = false;

    switch (id)
    {
    case undoButton:
    case redoButton:
        // Alpha 0x59, about 35 percent, dims the glyph while there is nothing to undo or redo, and
        // state 1 shows it at full strength.
        b.setStateLabel(0, glyph, glyphStyle(QelSymbols, qelWithAlpha(text, 0x59), 14), false);
        b.setStateLabel(1, glyph, glyphStyle(QelSymbols, qelWithAlpha(text, 0xFF), 14), false);
        node.setColour(QelTextButton::fillOff, transparentWhite);
        node.setColour(QelTextButton::fillOn, transparentWhite);
        // Makes the dimmed state inert as well, so the owner hears no click while the action is
        // unavailable.
        b.ignoreClicksInStateZero();
        b.setShape(QelTextButton::rectangle);
        b.setOutline(false);
        break;
    case previousPreset:
    case nextPreset:
        b.setLabel(glyph, glyphStyle(QelSymbols, text, 18), false);
        node.setColour(QelTextButton::fillHoverOverlay, qelWithAlpha(text, 0x26));
        b.setShape(QelTextButton::rectangle);
        break;
    case presetsButton:
        // The preset name replaces the empty label (QelMainToolbar).
        b.setLabel("", glyphStyle(QelTextRegular, text, 14), false);
        node.setColour(QelTextButton::fillOff, transparentWhite);
        node.setColour(QelTextButton::outlineOff, transparentWhite);
        // The open state and the hover share this tint of about 15 percent; outlines stay
        // invisible in both.
        node.setColour(QelTextButton::fillOn, qelWithAlpha(text, 0x26));
        node.setColour(QelTextButton::outlineOn, transparentWhite);
        node.setColour(QelTextButton::fillHoverOverlay, qelWithAlpha(text, 0x26));
        node.setColour(QelTextButton::outlineHoverOverlay, transparentWhite);
        b.setShape(QelTextButton::rectangle);
        b.cyclesOnClick = true;
        break;
    case slotA:
    case slotB:
        // State 1 marks the active slot with a full-strength letter and a half-transparent
        // outline. In state 0 the letter is dimmed and the outline vanishes.
        b.setStateLabel(0, glyph, glyphStyle(QelSymbols, qelWithAlpha(text, 0x59), 15), false);
        b.setStateLabel(1, glyph, glyphStyle(QelSymbols, text, 15), false);
        node.setColour(QelTextButton::fillOff, transparentWhite);
        node.setColour(QelTextButton::outlineOff, qelWithAlpha(text, 0x00));
        node.setColour(QelTextButton::fillOn, transparentWhite);
        node.setColour(QelTextButton::outlineOn, qelWithAlpha(text, 0x80));
        node.setColour(QelTextButton::fillHoverOverlay, qelWithAlpha(text, 0x26));
        b.setShape(QelTextButton::roundedRectangle);
        b.setOutline(true);
        break;
    case copyAB:
        // Its glyph and tooltip follow the active slot (QelMainToolbar).
        b.setShape(QelTextButton::roundedRectangle);
        break;
    case zoomIn:
    case zoomOut:
        // Same scheme as undo and redo, but with the banner's fixed colours, so a change of text
        // colour leaves these glyphs alone.
        b.setStateLabel(1, glyph, glyphStyle(QelSymbols, bannerGlyph, 14), false);
        b.setStateLabel(0, glyph, glyphStyle(QelSymbols, bannerGlyphDimmed, 14), false);
        node.setColour(QelTextButton::fillOff, transparentWhite);
        node.setColour(QelTextButton::fillOn, transparentWhite);
        b.ignoreClicksInStateZero();
        b.setShape(QelTextButton::roundedRectangle);
        break;
    case preferencesMenu:
    case diagnosticsMenu:
    case manualButton:
    case languageMenu:
    case settingsUrl:
    case midiLearnMenu:
        b.setLabel(glyph, glyphStyle(QelSymbols, bannerGlyph, 14), false);
        b.setShape(QelTextButton::roundedRectangle);
        // Menu buttons stay in state 1 while their menu is open.
        b.cyclesOnClick = id != manualButton && id != settingsUrl;
        if (id == midiLearnMenu)
        {
            // The glyph pulses once a second for as long as the owner lets
            // the animation run (while MIDI learn is armed).
            b.flashAnimation().setDuration(1000.0f);
            b.flashAnimation().repeatCount = 1;
            b.flashAnimation().repeatStep = 0;
        }
        break;
    default:
        break;
    }
    b.setWantsKeyboardFocus(false);
    b.needsRepaint = true;
    // The zoom buttons keep the step that updateZoomButtons put in their
    // tooltips: a colour-scheme change re-applies everything but that.
    if (created || (id != zoomIn && id != zoomOut))
        b.setTooltipText(juce::String(getTooltip(id)));
    // True just after creation; a restyling pass finds the button already attached.
    if (b.getParentComponent() != this)
        addAndMakeVisible(b);
}

// The base constructor calls this through addButton, when virtual dispatch still stops at this
// class. An override in a derived toolbar takes effect only from a later addButton call.
std::string QelToolbar::getTooltip(QeTaskButtonId id)
{
    switch (id)
    {
    case undoButton: return "Undo";
    case redoButton: return "Redo";
    case previousPreset: return "Prev Preset";
    case presetsButton: return "Presets";
    case nextPreset: return "Next Preset";
    case slotA:
    case slotB: return "Toggle A/B";
    case preferencesMenu: return "Preferences";
    case diagnosticsMenu: return "Diagnostics";
    case manualButton: return "Manual";
    case languageMenu: return "Language";
    case settingsUrl: return "Settings URL";
    case zoomIn:
    case zoomOut: return "Zoom";
    case midiLearnMenu: return "MIDI Learn";
    default: return "";
    }
}

// Label styles store the colour they were built with, so each button has to be styled again to
// pick up the new one.
void QelToolbar::lookAndFeelChanged()
{
    for (const auto& [id, row] : buttonLayouts)
        if (row.group == group)
            addButton(QeTaskButtonId(id));
}

void QelToolbar::resized()
{
    for (auto& [id, button] : buttons)
    {
        // The table holds window coordinates, so the toolbar's own position is subtracted: a row
        // at y 704 in a toolbar at y 700 lands at 4.
        const ProductRect& r = buttonLayouts.at(id).bounds;
        button->setBounds(int(r.x) - getX(), int(r.y) - getY(), int(r.width), int(r.height));
    }
}

bool QelToolbar::updateAnimation(bool force, bool showing)
{
    bool any = false;
    // The update is called before `|| any`, so a button that needs a repaint does not keep the
    // later ones from advancing.
    for (auto& [id, button] : buttons)
        any = button->updateAnimation(force, button->showsWithin(showing)) || any;
    return any;
}

void QelToolbar::resetMenuButtons()
{
    for (const QeTaskButtonId id : {preferencesMenu, diagnosticsMenu, languageMenu, midiLearnMenu})
        buttons.at(id)->setState(0, false);
}

void QelToolbar::updateZoomButtons(int currentPercent, int minWidth, int maxWidth, int baseWidth)
{
    const auto in = buttons.find(zoomIn), out = buttons.find(zoomOut);
    if (in == buttons.end() || out == buttons.end())
        return;
    // Negative widths become 0 before the conversion; -1 would otherwise turn into a huge unsigned
    // limit.
    const auto width = [](int w) { return unsigned(std::max(0, w)); };
    const ZoomSteps steps = zoomSteps(currentPercent, width(minWidth), width(maxWidth), width(baseWidth));
    // State 0 both dims the button and blocks its clicks, so a step that does not fit cannot be
    // requested.
    in->second->setState(steps.canZoomIn ? 1 : 0, false);
    out->second->setState(steps.canZoomOut ? 1 : 0, false);
    // Starts from the plain tooltip each time, so repeated updates replace the factor instead of
    // appending to it. A larger step of 125 percent reads "Zoom: 1.3x".
    in->second->setTooltipText(juce::String(getTooltip(zoomIn)) + ": " + factorText(steps.larger) + "x");
    out->second->setTooltipText(juce::String(getTooltip(zoomOut)) + ": " + factorText(steps.smaller) + "x");
}
