#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/editor/QelPresetElement.h"
#include "framework/processor/QelPresetController.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/text/TextRun.h"
#include "framework/widgets/QelTextButton.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One section of the preset list: a 20-pixel title bar with an expand button
// and the section's name, and the section's rows under it while open. The
// open flag lives in the controller's section record, so it outlives the
// list. A user section also holds the overlay that shows where a dragged row
// would land.
class QelHeaderElement : public QelMetaComponentWithBackground, public QelSignals::Trackable
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        Painter(Scaffold* node, int sectionIndex) : PainterBase(0, node), sectionIndex(sectionIndex) {}
        void paint(SkCanvas* canvas) override;

        const int sectionIndex;
        std::atomic<bool> open{false};
        bool lastSection = false; // set before the painter is installed
        TextRun title;            // likewise
    };

    // The drop indicator over the rows of a user section.
    class DraggableElement : public QelComponent
    {
    public:
        class Painter : public QelSkiaComponent::PainterBase
        {
        public:
            explicit Painter(Scaffold* node) : PainterBase(0, node) {}
            void paint(SkCanvas* canvas) override;

            std::atomic<int> indicatorY{0};
            std::atomic<bool> indicatorShown{false};
        };

        explicit DraggableElement(std::vector<std::shared_ptr<QelPresetElement>> rows);

        // Ignored for fewer than two rows or a position past the last.
        void startDrag(unsigned position);
        void hideAndClear();

        bool dragging = false;
        unsigned dragPosition = 0;
        juce::Point<int> dragOffset;
        const std::vector<std::shared_ptr<QelPresetElement>> rows;
        const std::shared_ptr<Painter> painter;
    };

    using RowMaker = std::function<std::shared_ptr<QelPresetElement>(const QelPresetController::Preset&, int32_t)>;

    // makeRow makes the row of a preset given its index in the controller's list.
    QelHeaderElement(std::shared_ptr<QelPresetController> controller, unsigned sectionIndex, const RowMaker& makeRow);
    ~QelHeaderElement() override;

    QelSignals::Signal<void()> layoutChanged;
    QelSignals::Signal<void(std::string)> presetMenuRequested;

    void toggleOpen();
    void sectionOpened(unsigned section);
    // Whether the controller's record of this section is open.
    bool isOpen() const;

    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress&) override { return false; }
    void resized() override;
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    const std::shared_ptr<QelPresetController> controller;
    const unsigned sectionIndex;
    bool factorySection = false;
    uint32_t firstPreset = 0;
    QelTextButton expandButton{0, 2};
    std::vector<std::shared_ptr<QelPresetElement>> rows;
    std::unique_ptr<DraggableElement> overlay;
    std::shared_ptr<Painter> painter;

private:
    void applyOpenState();
};
