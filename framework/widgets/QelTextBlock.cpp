/*
 * Gathers styled texts into a paragraph and passes it to a painter. setText builds it, layout
 * gives it its lines and publishParagraph stores the pointer atomically; until then the painter
 * keeps the previous paragraph.
 */
#include "framework/widgets/QelTextBlock.h"

#include "framework/ui/QelSkiaScaffold.h"

void QelTextBlock::Painter::paint(SkCanvas* canvas)
{
    // The local pointer keeps the paragraph alive through this paint, even if another is published
    // meanwhile.
    const auto p = std::atomic_load(&paragraph);
    if (canvas != nullptr && p != nullptr && p->hasCurrentLayout() && p->getParagraph() != nullptr)
        p->getParagraph()->paint(canvas, 0, 0);
}

QelTextBlock::QelTextBlock() : painter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(painter);
}

void QelTextBlock::setText(const std::string& text)
{
    // Laid out since text was last added: start afresh.
    if (paragraph == nullptr || paragraph->buildCount() > 0)
        texts.clear();
    texts.emplace_back(text, style);
    auto made = std::make_shared<QelParagraph>();
    made->reset(false);
    for (const auto& [t, s] : texts)
        made->addText(t, s);
    paragraph = std::move(made);
}

std::string QelTextBlock::getText() const
{
    std::string joined;
    if (paragraph != nullptr)
        for (const auto& entry : texts)
            joined += entry.first;
    return joined;
}

void QelTextBlock::layout(float width)
{
    if (paragraph != nullptr)
        paragraph->layout(width);
}

void QelTextBlock::publishParagraph()
{
    std::atomic_store(&painter->paragraph, paragraph);
    scaffold->dirty = true;
}

void QelTextBlock::resetParagraph()
{
    texts.clear();
    // The painter has its own pointer, so the published paragraph stays visible until the next
    // publishParagraph.
    paragraph.reset();
}
