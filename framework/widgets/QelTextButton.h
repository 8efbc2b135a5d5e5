#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/drawing/QeDrawingLayer.h"
#include "framework/ui/graphics/SkPath.h"
#include "framework/ui/text/QelParagraph.h"
#include "framework/ui/text/TextRun.h"
#include "framework/widgets/QelTooltipClient.h"

#include <memory>
#include <string>
#include <vector>

// The one push button of the user interface: toolbar and task buttons, the
// dialogs' buttons and checkbox. It has numbered states, each with its own
// content; a plain click or Return advances the state (cyclically unless the
// owner turns that off) and reports it, a command-click or alt-click only
// reports. Its colours live in its render node's override palette under the
// slots of ColourSlot; its painter draws from what the button published.
class QelTextButton : public QelComponent, public QelTooltipClient, public QelSignals::Trackable
{
public:
    enum Shape : int32_t
    {
        circle = 0,
        roundedRectangle = 1,
        checkbox = 2,
        rectangle = 3,
    };
    using BackgroundShape = Shape;

    enum ColourSlot : int
    {
        fillOff = 0,
        outlineOff = 1,
        fillOn = 2,
        outlineOn = 3,
        fillHoverOverlay = 4,    // laid over the fill while hovered or focused
        outlineHoverOverlay = 5, // laid over the outline while hovered or focused
    };

    // The content of a state: exactly one member is set. Never changed once
    // published; new content is a new object.
    struct ButtonData
    {
        std::unique_ptr<TextRunList> text;
        std::unique_ptr<QeDrawingLayer> drawing;
        std::unique_ptr<QelParagraph> paragraph;
    };

    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        struct Data
        {
            float flashAlpha = 1.0f;
            bool outline = false;
            bool shadow = false;
            bool on = false;
            int32_t shape = circle;
            bool hovered = false;
            float bounceAmount = 0.0f;
        };

        explicit Painter(Scaffold* node);
        void paint(SkCanvas* canvas) override;

        // The checkbox's tick: one closed polygon whose bounds are
        // 6.33815 .. 13.6618 by 0 .. 10.
        static juce::Path tickPath();

        TWLDataMover<Data> data;
        float smoothedOn = 0.0f;                // render thread only
        std::shared_ptr<ButtonData> content;    // atomic shared-pointer access only
        std::atomic<int> layersOpened{0};       // content layers, for tests of the one-paint rule

    private:
        void paintShape(SkCanvas* canvas, const Data& d, float w, float h, float t);
        void paintContent(SkCanvas* canvas, const Data& d, const ButtonData& c, float w, float h, float b);
    };

    // A state count of 0 or 1 gives one state.
    QelTextButton(int id, unsigned stateCount);
    ~QelTextButton() override;

    QelSignals::Signal<void(unsigned, unsigned)> stateChanged; // state, id
    QelSignals::Signal<void(unsigned)> altClicked;             // id
    QelSignals::Signal<void(unsigned)> commandClicked;         // id
    QelSignals::Signal<void(unsigned)> flashFinished;          // id

    void setLabel(const std::string& text, const QelTextStyle& style, bool flash);
    void setStateLabel(unsigned state, const std::string& text, const QelTextStyle& style, bool flash);
    // A state at or above the state count is ignored.
    void setStateData(unsigned state, std::shared_ptr<ButtonData> data, bool flash);
    static std::unique_ptr<TextRunList> makeTextRunList(const std::string& text, const QelTextStyle& style);

    // Emits nothing; a state at or above the state count is ignored.
    void setState(unsigned newState, bool flash);
    unsigned getState() const { return state; }
    unsigned getStateCount() const { return stateCount; }
    int getId() const { return id; }

    // State 0 takes no clicks (an undo button with nothing to undo).
    void setStateZeroUnclickable();
    void ignoreClicksInStateZero() { setStateZeroUnclickable(); }

    // Owners' settings of the painter record, each published at once.
    void setShape(Shape shape);
    void setOutline(bool outline);
    void setShadow(bool shadow);
    Painter::Data& stagedData() { return painter->data.staged; }
    void publishData() { painter->data.publish(); }

    // Animation 0 is the press (bounce and fade), animation 1 the flash.
    QelSkiaComponent::PainterBase::Animation& pressAnimation() { return painter->animations[0]; }
    QelSkiaComponent::PainterBase::Animation& flashAnimation() { return painter->animations[1]; }

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;
    void resized() override;
    void resetHoverState() override;
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;

    const int id;
    const unsigned stateCount;
    const std::shared_ptr<Painter> painter;
    bool needsRepaint = false;
    bool tooltipsEnabled = true;
    std::vector<int> noClickStates;
    bool cyclesOnClick = true;
    bool showsHandCursor = false;

private:
    void plainClick();
    void applyClickInterception();
    void emitFlashFinished();

    unsigned state = 0;
    std::vector<std::shared_ptr<ButtonData>> stateData;
};

// Converts a JUCE path element by element; each move starts a new sub-path.
SkPath toSkPath(const juce::Path& path);
