/*
 * Hosts one component at a time over a filled backdrop and routes keys, clicks and the close
 * button around it. Closing is a request: close emits a signal, and the viewer keeps its component
 * until clearModal is called. clearModal moves the reference into the pending list, and the
 * asynchronous update drops it later.
 */
#include "framework/editor/QelModalViewer.h"

#include "framework/editor/QelToolbar.h"
#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"

#include <cmath>

// An alpha of 0.5 gives 127.5, rounded to 128; 2 is held at 255 and a negative value gives 0.
uint32_t QelModalViewer::Painter::backdropColour(uint32_t colour, float alpha)
{
    // Not a number counts as fully transparent.
    const float scaled = alpha > 0 ? std::round(std::min(alpha, 1.0f) * 255.0f) : 0.0f;
    return qelWithAlpha(colour, uint32_t(scaled));
}

void QelModalViewer::Painter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr || node == nullptr)
        return;
    canvas->drawColor(backdropColour(node->getColour(QelColourId::modalBackdrop), alpha.load()), SkBlendMode::kSrc);
}

QelModalViewer::QelModalViewer()
    : closeButton(std::make_shared<QelTextButton>(0, 1))
    , painter(std::make_shared<Painter>(scaffold.get()))
{
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);

    closeButton->cyclesOnClick = false;
    closeButton->setShape(QelTextButton::roundedRectangle);
    closeButton->setLabel(qelGlyph(0xE906),
                          QelTextStyle(QelSymbols, scaffold->getColour(QelColourId::whiteStrong), 1, 0xFF111111, 0, 21),
                          false);
    closeButton->setTooltipText("Dismiss");
    closeButton->stateChanged.connect(&QelModalViewer::close, this);

    setPainter(painter);
}

QelModalViewer::~QelModalViewer()
{
    // An update still waiting must not call into a destroyed viewer; the components it was to
    // release go with the pending list.
    cancelPendingUpdate();
    removeAllChildren();
    setPainter(nullptr);
}

void QelModalViewer::clearModal()
{
    removeAllChildren();
    children.clear();
    settings = {};
    // Kept alive until the asynchronous update: the component may be the
    // caller of this very change.
    pending.push_back(modalComponent);
    triggerAsyncUpdate();
    // The pending list already holds its own reference, so this reset cannot destroy the
    // component.
    modalComponent.reset();
}

void QelModalViewer::close()
{
    closeRequested.emit();
}

void QelModalViewer::releasePending()
{
    while (!pending.empty())
        pending.pop_back();
}

void QelModalViewer::handleAsyncUpdate()
{
    releasePending();
}

void QelModalViewer::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        QelComponent::mouseDown(event);
        return;
    }
    const auto shown = modalComponent;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus already on the component or on one of its descendants stays put, so a click on the
    // backdrop does not take it out of a text field.
    if (shown != nullptr && (focused == nullptr || !(focused == shown.get() || shown->isParentOf(focused))))
        shown->grabKeyboardFocus();
}

// Escape on a closable component is used up here and does not reach it; otherwise it is forwarded
// like other keys. An exception counts as a key not handled.
bool QelModalViewer::keyPressed(const juce::KeyPress& key)
{
    try
    {
        if (settings.closable && key.getKeyCode() == juce::KeyPress::escapeKey)
        {
            close();
            return true;
        }
        // The component may go during its own handling: hold it until then.
        const auto shown = modalComponent;
        return shown != nullptr && shown->keyPressed(key);
    }
    catch (...)
    {
        return false;
    }
}

void QelModalViewer::resized()
{
    // Child 0 is the lowest in z-order and fills the viewer; other children keep their bounds
    // here.
    if (getNumChildComponents() > 0)
        getChildComponent(0)->setBounds(0, 0, getWidth(), getHeight());
}
