#pragma once

#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/text/QelParagraph.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A paragraph of static text (a dialog's title, message or explanation).
// Texts set one after another without a layout in between are appended;
// after a layout the next text starts afresh. The owner lays the paragraph
// out at the block's width, sizes the block and publishes the paragraph.
class QelTextBlock : public QelComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override;

        std::shared_ptr<QelParagraph> paragraph; // atomic shared-pointer access only
    };

    QelTextBlock();

    void setText(const std::string& text);
    // Lays the paragraph out at `width` (nothing without one).
    void layout(float width);
    // Hands the laid-out paragraph to the painter and repaints.
    void publishParagraph();
    // Forgets the text: the next setText starts afresh.
    void resetParagraph();

    std::shared_ptr<QelParagraph> getParagraph() const { return paragraph; }
    // The text of the current paragraph: every text set since the last
    // fresh start, joined.
    std::string getText() const;
    float getParagraphHeight() const { return paragraph != nullptr ? paragraph->getHeight() : 0.0f; }

    const std::shared_ptr<Painter> painter;
    QelTextStyle style{1, 0xFFFFFFFF, 0, 0xFF111111, 0, 14};

private:
    // Each setText builds a new paragraph from every text since the last
    // fresh start: a paragraph the painter may hold is never changed.
    std::vector<std::pair<std::string, QelTextStyle>> texts;
    std::shared_ptr<QelParagraph> paragraph;
};
