/*
 * Shows the preset browser and turns clicks, menu choices and keys into signals for the owner or
 * calls on the controller. The constructor styles the corner buttons, connects them and builds the
 * first list. Later reloads arrive through the controller's presetsReloaded signal and are
 * deferred to handleAsyncUpdate, which builds a new list component. Menu actions run from
 * showPresetMenu through buildPresetMenu to the asynchronous presetMenuResult, carrying a uuid
 * instead of an index, because indices can shift when presets reload. Dialogs on an existing
 * preset pass through dialogFor, which looks that uuid up again before anything is emitted.
 */
#include "framework/editor/QelPresetView.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelPopupMenu.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkMaskFilter.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/ui/text/QelTextHelpers.h"
#include "framework/ui/text/TextRun.h"

namespace
{
// The title bar component is 48 high but paints a bar of only 24. The lower half leaves room for
// the blurred shadow, which falls over the top of the viewport starting at barHeight.
constexpr int titleBarHeight = 48;
constexpr int barHeight = 24;
constexpr int buttonSize = 20;
} // namespace

void QelPresetToolbar::Painter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr || node == nullptr)
        return;
    const float w = float(node->nodeData.boundsInParent.getWidth());
    const SkRect bar = SkRect::MakeWH(w, float(barHeight));
    SkPaint shadow;
    shadow.setColor(SkColorSetARGB(0xBF, 0, 0, 0));
    shadow.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, SkBlurMask::ConvertRadiusToSigma(5)));
    // Drawn before the opaque fill, so just the blur that spreads beyond the bar stays visible.
    canvas->drawRect(bar.makeInset(2, 2), shadow);
    SkPaint fill;
    // The alpha is forced to opaque because a translucent toolbar colour would let the shadow show
    // through the bar.
    fill.setColor(SkColorSetA(node->getColour(QelColourId::toolbar), 0xFF));
    canvas->drawRect(bar, fill);
    const QelTextStyle style(QelTextBold, node->getColour(QelColourId::text), 1, 0xFF111111, 0, 15);
    drawTextInRect(canvas, "Presets", style, 1, bar);
}

QelPresetToolbar::QelPresetToolbar(std::shared_ptr<QelPresetController> controller_)
    : controller(std::move(controller_))
{
    // The component reaches 24 pixels below the painted bar, over the viewport. If it took clicks,
    // the topmost strip of the list would not respond.
    setInterceptsMouseClicks(false, false);
}

void QelPresetView::Painter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr || node == nullptr)
        return;
    SkPaint paint;
    // Alpha 0xF2 is about 95 percent, so a little of what lies behind the panel shows through.
    paint.setColor(SkColorSetA(node->getColour(QelColourId::panel), 0xF2));
    const auto b = node->nodeData.boundsInParent;
    canvas->drawRect(SkRect::MakeWH(float(b.getWidth()), float(b.getHeight())), paint);
}

// The uuid is resolved at the moment of the call, so a preset that moved to another index since
// the menu opened is still found. The menu and the 'f' key share this path.
void setDefaultPresetByUuid(QelPresetController& controller, const std::string& uuid)
{
    // An empty uuid would name the first preset without one, not this one.
    if (uuid.empty())
        return;
    const TWLChecked<unsigned> index = controller.findPresetIndex(juce::String::fromUTF8(uuid.c_str()));
    if (index.isValid())
        controller.setDefaultPreset(index.get());
}

// Members initialise in the order the class declares them, titleBar before controller. The title
// bar therefore copies controller_ before it is moved from; declaring controller first would hand
// the title bar an empty pointer.
QelPresetView::QelPresetView(std::shared_ptr<QelPresetController> controller_)
    : titleBar(std::make_shared<QelPresetToolbar>(controller_)), controller(std::move(controller_)),
      painter(std::make_shared<Painter>(scaffold.get()))
{
    viewport.setScrollBarsAllowed(true, false);
    viewport.updateLayout();
    addAndMakeVisible(viewport);

    titleBar->setPainter(std::make_shared<QelPresetToolbar::Painter>(titleBar->scaffold.get()));
    // The position in this array is also the button's id and the index used for the connections
    // below, so a reordering has to change those too.
    cornerButtons = {CornerButton{0, nullptr, "\xEE\x88\xBB", 15},  // U+E23B new preset
                     CornerButton{0, nullptr, "\xEE\x84\x84", 17},  // U+E104 preset menu
                     CornerButton{1, nullptr, "\xEE\xA4\x86", 15}}; // U+E906 close
    setPainter(painter);
    setInterceptsMouseClicks(true, true);
    // The list takes the focus instead. Keys that no focused child consumes travel up the parents
    // to keyPressed.
    setWantsKeyboardFocus(false);

    // The bound true selects the deferred path of refreshList, so the list is not replaced while
    // the controller is still emitting.
    controller->presetsReloaded.connect(&QelPresetView::refreshList, this, true);
    // Creates the buttons, whose pointers are null until now, so it has to run before the
    // connections.
    updateCornerButtons();
    cornerButtons[0].button->stateChanged.connect(&QelPresetView::newPreset, this);
    // The default-constructed value makes buildPresetMenu use the current preset; the list's
    // headers supply their own argument through the same slot.
    cornerButtons[1].button->stateChanged.connect(&QelPresetView::showPresetMenu, this, TWLChecked<std::string>());
    cornerButtons[2].button->stateChanged.connect(&QelPresetView::requestClose, this);

    // Later siblings lie on top, so the corner buttons go in after the title bar they sit on. The
    // viewport was added before both and stays beneath them.
    children.push_back(titleBar);
    for (const auto& corner : cornerButtons)
        children.push_back(corner.button);
    for (const auto& child : children)
        addAndMakeVisible(child.get());
    refreshList(false);
}

QelPresetView::~QelPresetView()
{
    // A reload may have left an update queued. It is cancelled while the view is still whole,
    // before its children are detached.
    cancelPendingUpdate();
    removeAllChildren();
}

void QelPresetView::requestClose()
{
    closeRequested.emit();
}

// The text colour is stored in each label's style, so a colour change has to run this again.
// Existing buttons are restyled in place, which keeps their signal connections.
void QelPresetView::updateCornerButtons()
{
    const uint32_t colour = scaffold->getColour(QelColourId::text);
    for (size_t i = 0; i < cornerButtons.size(); ++i)
    {
        auto& corner = cornerButtons[i];
        if (corner.button == nullptr)
            corner.button = std::make_shared<QelTextButton>(int(i), 1);
        corner.button->setLabel(corner.glyph, QelTextStyle(QelSymbols, colour, 1, 0xFF111111, 0, corner.textSize),
                                false);
        corner.button->setShape(QelTextButton::roundedRectangle);
        corner.button->cyclesOnClick = false;
        corner.button->needsRepaint = true;
    }
}

// Replaces the whole list component instead of editing rows. With async set it just queues the
// work, and several requests before the message loop runs collapse into one rebuild.
void QelPresetView::refreshList(bool async)
{
    if (async)
    {
        triggerAsyncUpdate();
        return;
    }
    list = std::make_shared<QelPresetComponent>(controller);
    list->setWantsKeyboardFocus(true);
    // The headers belong to the new list, so they need connecting after each rebuild.
    for (const auto& header : list->headers)
        header->presetMenuRequested.connect(&QelPresetView::showPresetMenu, this);
    // The controller outlives the individual lists. Connecting on each rebuild would add one more
    // scroll call per reload for every preset change.
    if (!scrollConnected)
    {
        controller->currentPresetChanged.connect(&QelPresetView::scrollToPreset, this);
        scrollConnected = true;
    }
    viewport.setViewedComponent(list);
    layoutList();
    // JUCE expects a component to be on screen when it grabs the focus, and the first build
    // happens in the constructor, before the view is shown.
    if (list->isShowing())
        list->grabKeyboardFocus();
    scaffold->dirty = true;
}

// Exceptions stop here instead of reaching the message loop. If constructing the new list throws,
// the previous one stays in place, since `list` is assigned only after construction succeeds.
void QelPresetView::handleAsyncUpdate()
{
    try
    {
        refreshList(false);
    }
    catch (...)
    {
    }
}

// Before the view has a width there is nothing to lay out, and resized calls this again once it
// has one. The sections are laid out before scrolling because scrollToPreset reads the rows'
// positions.
void QelPresetView::layoutList()
{
    if (getWidth() <= 0 || list == nullptr)
        return;
    list->setBounds(list->getX(), list->getY(), getWidth(), list->getHeight());
    list->layoutSections();
    if (controller->hasCurrent)
        scrollToPreset(controller->currentIndex);
}

void QelPresetView::resized()
{
    const int x = getX(), y = getY(), w = getWidth(), h = getHeight();
    titleBar->setBounds(x, y, w, titleBarHeight);
    int right = 0, left = 0;
    for (const auto& corner : cornerButtons)
        if (corner.placement == 1)
            corner.button->setBounds(x + w - 22 - 24 * right++, y + 2, buttonSize, buttonSize);
    for (const auto& corner : cornerButtons)
        if (corner.placement == 0)
            corner.button->setBounds(x + 2 + 24 * left++, y + 2, buttonSize, buttonSize);
    // Starts below the painted bar, not below the taller title bar component. The clamp keeps the
    // height from going negative when the view is shorter than the bar.
    viewport.setBounds(x, y + barHeight, w, std::max(0, h - barHeight));
    layoutList();
}

// Moves the view by the least amount that reveals the row, and not at all when its top is in view
// and its bottom is not below the edge. With the view at 100 and 200 high, a row at 320 to 345
// gives position 145, a row at 50 to 75 gives 50, and a row at 120 to 145 changes nothing.
void QelPresetView::scrollToPreset(unsigned presetIndex)
{
    if (list == nullptr)
        return;
    // These zeros remain when no row matches the index, and the view then scrolls to the top of
    // the list.
    int rowTop = 0, rowBottom = 0;
    if (presetIndex < controller->presets.size())
    {
        const uint32_t section = controller->presets[presetIndex].sectionIndex;
        if (section < list->headers.size())
        {
            const auto& header = *list->headers[section];
            for (const auto& row : header.rows)
                if (row->presetIndex == int32_t(presetIndex))
                {
                    // Rows are positioned inside their header, so the header's offset is added to
                    // get list coordinates.
                    rowTop = header.getY() + row->getY();
                    rowBottom = rowTop + row->getHeight();
                }
        }
    }
    const juce::Rectangle<int> visible = viewport.getViewArea();
    int position = visible.getY();
    if (visible.getY() + visible.getHeight() < rowBottom)
        position = rowBottom - visible.getHeight();
    else if (rowTop >= visible.getY())
        return;
    else
        position = rowTop;
    viewport.setViewPosition(0, position);
}

TWLChecked<QelModalViewer::ModalSettings> QelPresetView::dialogFor(int kind, const juce::String& uuid) const
{
    if (uuid.isEmpty())
        return {};
    const TWLChecked<unsigned> index = controller->findPresetIndex(uuid);
    // A preset that has vanished since the menu opened, or one that is not a user preset, yields
    // no settings, and callers then emit nothing.
    if (!index.isValid() || controller->presets[index.get()].isUser == 0)
        return {};
    auto settings = QelModalViewer::ModalSettings::forPresetDialog(kind);
    settings.set(3, uuid.toStdString());
    return settings;
}

// The result is split in two: actsOn is what a later action will use, while the resolved index
// decides the title and which items are enabled.
juce::PopupMenu QelPresetView::buildPresetMenu(const TWLChecked<std::string>& uuid, std::string& actsOn) const
{
    TWLChecked<unsigned> index;
    if (uuid.isValid())
    {
        actsOn = uuid.get();
        if (!actsOn.empty())
            index = controller->findPresetIndex(juce::String::fromUTF8(actsOn.c_str()));
    }
    else
    {
        actsOn = controller->getLastPresetRecorded().toStdString();
        // The recorded uuid and the current index come from separate controller state. The index
        // counts only if both name the same preset; otherwise the title could show one preset
        // while the action reached another.
        if (controller->hasCurrent && controller->currentIndex < controller->presets.size() &&
            controller->presets[controller->currentIndex].uuid.toStdString() == actsOn)
            index = controller->currentIndex;
    }
    const bool resolved = index.isValid() && index.get() < controller->presets.size();
    const QelPresetController::Preset* preset = resolved ? &controller->presets[index.get()] : nullptr;

    juce::PopupMenu menu;
    QelPopupMenu::addHeader(menu, addCurlyQuotes(preset != nullptr ? preset->name : juce::String()));
    // Without a preset the uuid names, an action would reach another one or none.
    menu.addItem(makeDefault, "Make Default", resolved && !actsOn.empty());
    // Factory presets omit these items altogether. An unresolved preset still lists them, but
    // disabled, because usable requires a resolved index.
    if (preset == nullptr || preset->isUser != 0)
    {
        const bool usable = resolved && controller->hasCurrent && !actsOn.empty();
        menu.addItem(edit, "Edit", usable);
        menu.addItem(update, "Update", usable);
        menu.addItem(remove, "Delete", usable);
    }
    return menu;
}

// Menus already open are dismissed before the new one is announced. The callback receives its own
// uuid, so a rebuilt list or a change of current preset while the menu is open does not redirect
// the action.
void QelPresetView::showPresetMenu(TWLChecked<std::string> uuid)
{
    try
    {
        std::string actsOn;
        juce::PopupMenu menu = buildPresetMenu(uuid, actsOn);
        juce::PopupMenu::dismissAllActiveMenus();
        menuOpenChanged.emit(true);
        auto options = juce::PopupMenu::Options().withMaximumNumColumns(1).withStandardItemHeight(22);
        if (uuid.isValid())
            options = options.withTargetComponent(this).withTargetScreenArea(
                juce::Rectangle<int>(juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition()));
        else
            options = options.withTargetComponent(cornerButtons[1].button.get());
        // forComponent tracks the view weakly and passes null if it is deleted while the menu is
        // open.
        menu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(&QelPresetView::presetMenuResult, this,
                                                                              actsOn));
    }
    catch (...)
    {
    }
}

void QelPresetView::presetMenuResult(int result, QelPresetView* view, std::string uuid)
{
    if (view == nullptr)
        return;
    try
    {
        // Emitted before the result is examined, so dismissing the menu without a choice also ends
        // the open state.
        view->menuOpenChanged.emit(false);
        if (result <= 0)
            return;
        const juce::String id = juce::String::fromUTF8(uuid.c_str());
        if (result == makeDefault)
            setDefaultPresetByUuid(*view->controller, uuid);
        else if (result >= edit && result <= remove)
        {
            // Dialog kinds are numbered differently from menu ids: edit (2) gives 2, update (3)
            // gives 1 and remove (4) gives 3.
            const int kind = result == edit ? 2 : result == update ? 1 : 3;
            const auto settings = view->dialogFor(kind, id);
            if (settings.isValid())
                view->dialogRequested.emit(settings.get());
        }
        view->clearButtonHover();
    }
    catch (...)
    {
    }
}

void QelPresetView::newPreset()
{
    // Kind 0 concerns no existing preset, so it needs no uuid and skips the checks of dialogFor.
    dialogRequested.emit(QelModalViewer::ModalSettings::forPresetDialog(0));
}

void QelPresetView::clearButtonHover()
{
    for (const auto& corner : cornerButtons)
    {
        corner.button->resetHoverState();
        corner.button->needsRepaint = true;
    }
}

// Returning true consumes the key, and false lets it travel on. 'n' and 'f' work whatever the
// current preset is, while the remaining shortcuts need a current user preset. Letters are
// compared as typed, so an upper-case 'N' does not match.
bool QelPresetView::keyPressed(const juce::KeyPress& key)
{
    try
    {
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
        {
            closeRequested.emit();
            return true;
        }
        const juce::String uuid = controller->getLastPresetRecorded();
        const juce::juce_wchar c = key.getTextCharacter();
        if (c == 'n')
        {
            newPreset();
            return true;
        }
        if (c == 'f')
        {
            setDefaultPresetByUuid(*controller, uuid.toStdString());
            // The key counts as consumed even when the uuid resolves to nothing.
            return true;
        }
        if (!controller->hasCurrent || controller->currentIndex >= controller->presets.size() ||
            controller->presets[controller->currentIndex].isUser == 0)
            return false;
        int kind = -1;
        if (c == 'e')
            kind = 2;
        else if (c == 'u')
            kind = 1;
        else if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
            kind = 3;
        if (kind < 0)
            return false;
        const auto settings = dialogFor(kind, uuid);
        if (!settings.isValid())
            return false;
        dialogRequested.emit(settings.get());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Presets are reloaded each time the view is shown, and the list follows through presetsReloaded.
// Hover is cleared because the pointer may have moved away while the view was hidden.
void QelPresetView::setVisible(bool shown)
{
    if (shown)
    {
        clearButtonHover();
        controller->loadPresets();
    }
    juce::Component::setVisible(shown);
}

void QelPresetView::lookAndFeelChanged()
{
    markAllDirty();
    updateCornerButtons();
    // Rebuilt at once, not deferred, so the list changes in step with the restyled buttons.
    refreshList(false);
}

bool QelPresetView::updateAnimation(bool force, bool showing)
{
    bool repaint = false;
    if (showing || force)
        for (const auto& child : children)
            repaint = child->updateAnimation(false, child->showsWithin(showing)) || repaint;
    // The list sits in the viewport and not in `children`, so it is updated separately and counts
    // as showing only while the viewport is visible.
    if (list != nullptr)
        repaint = list->updateAnimation(force, list->showsWithin(showing && viewport.isVisible())) || repaint;
    return repaint;
}
