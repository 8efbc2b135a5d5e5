#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/processor/QelPresetController.h"
#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/text/QelParagraph.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// One preset of the browser list: the name, and the note in italics after a
// thin-spaced en dash, a bar behind the preset last applied and a glyph on
// the default preset. Presses, drags and releases go to the list as rowMouse
// reports; keys all go on to the list.
class QelPresetElement : public QelComponent, public QelSignals::Trackable
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        Painter(Scaffold* node, int32_t rowIndex) : PainterBase(0, node), rowIndex(rowIndex) {}
        void paint(SkCanvas* canvas) override;

        std::shared_ptr<QelParagraph> text; // atomic shared-pointer access only
        const int32_t rowIndex;
        std::atomic<int32_t> highlightedIndex{0};
        std::atomic<int32_t> defaultIndex{0};
    };

    // The row's strings are copied from the preset; `presetIndex` is its
    // index in the controller's preset list.
    QelPresetElement(std::shared_ptr<QelPresetController> controller, const QelPresetController::Preset& preset,
                     int32_t presetIndex);

    // uuid, event, released.
    QelSignals::Signal<void(std::string, const juce::MouseEvent&, bool)> rowMouse;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress&) override { return false; }

    // Lays the text out for the width (again only when the width changed
    // since the last layout or the row was resized), gives the row that
    // width and the text height + 3, and returns that height.
    int layoutText(int width);
    void updateModifiedMarker();
    void setHighlightedIndex(unsigned index);
    void updateDefaultMarker();

    // Whether the row still shows the controller's preset at its index:
    // false once a reload moved, removed or renamed it.
    bool showsCurrentPreset() const;

    const std::shared_ptr<QelPresetController> controller;
    const juce::String name, note, uuid;
    const int32_t presetIndex;
    const uint32_t sectionIndex;
    const int32_t filePosition;
    bool modifiedShown = false;
    const std::shared_ptr<Painter> painter;

private:
    void report(const juce::MouseEvent& event, bool released);

    int32_t layoutWidth = 0;
    int32_t textHeight = 0;
};
