#pragma once

// The modal host over the editor: a dimmed backdrop over the whole window,
// the one component shown on it (a preset dialog) and a close button. It
// forwards keys to the component and turns Escape into a close request when
// the component's settings allow it. A component taken off the viewer stays
// alive until the next asynchronous update, so that a dialog may close
// itself from inside its own signal handlers. Message thread, except the
// painter and `showing`, which the render thread reads.

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/widgets/QelModalSettings.h"
#include "framework/widgets/QelTextButton.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

class QelModalViewer : public QelMetaComponentWithBackground, public juce::AsyncUpdater, public QelSignals::Trackable
{
public:
    using ModalSettings = QelModalSettings;

    // The backdrop: the modal colour at `alpha`, replacing what lies below
    // in the viewer's own surface.
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override;

        // The ARGB the backdrop is filled with: `colour` with its alpha
        // replaced by alpha x 255, rounded and held within 0..255.
        static uint32_t backdropColour(uint32_t colour, float alpha);

        std::atomic<float> alpha{0.5f};
    };

    // Seen over a shown component: the close button's size and its inset
    // from the viewer's top right corner.
    static constexpr int closeButtonSize = 28;
    static constexpr int closeButtonInset = 4;

    QelModalViewer();
    ~QelModalViewer() override;

    // Escape on a closable component, or the close button.
    QelSignals::Signal<void()> closeRequested;

    // Takes every child off the viewer (the shown component into the pending
    // list) and forgets its settings.
    void clearModal();
    void close();
    // Releases the components taken off, newest first.
    virtual void releasePending();

    bool keyPressed(const juce::KeyPress& key) override;
    // A click on the backdrop, or on a part of the shown component that takes
    // no clicks, keeps the keyboard focus in the shown component, so that
    // Escape and Return still reach it; a popup click travels on.
    void mouseDown(const juce::MouseEvent& event) override;
    void resized() override;
    void handleAsyncUpdate() override;

    ModalSettings settings;
    const std::shared_ptr<QelTextButton> closeButton;
    std::shared_ptr<juce::Component> modalComponent;
    std::vector<std::shared_ptr<juce::Component>> pending;
    // A component was applied and the viewer not yet cleared by the states
    // without a dialog; the render callback reads it.
    std::atomic<bool> showing{false};
    const std::shared_ptr<Painter> painter;
};
