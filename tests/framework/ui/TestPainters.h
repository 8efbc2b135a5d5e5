/*
 * Supplies a painter and a component that tests can steer and observe. The component's setters
 * write their fields of the staged record, publish it and mark the scaffold dirty; paint later
 * reads the newest record and fills the width and height found there. Each setter writes only its
 * own fields, so it relies on staged keeping the others across a publish.
 */
#pragma once

#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/TWLDataMover.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"

#include <atomic>
#include <stdexcept>

// Fills the component with one colour, read from its published record; counts
// its paints and throws when the record says so.
class SolidPainter : public QelSkiaComponent::PainterBase
{
public:
    struct Data
    {
        uint32_t argb = 0xFF000000;
        bool fail = false;
        int width = 0, height = 0;
    };

    void paint(SkCanvas* canvas) override
    {
        // Counted before the failure check, so a paint that throws is counted too.
        ++paints;
        const Data& d = data.read();
        if (d.fail)
            throw std::runtime_error("malformed record");
        SkPaint paint;
        paint.setColor(d.argb);
        paint.setAntiAlias(true);
        canvas->drawRect(SkRect::MakeWH(float(d.width), float(d.height)), paint);
    }

    TWLDataMover<Data> data;
    std::atomic<int> paints{0};
};

// A Skia component with a solid painter.
class SolidComponent : public QelComponent
{
public:
    explicit SolidComponent(uint32_t argb = 0xFF000000)
    {
        // painter already exists here, because member initialisers run before the constructor's
        // body.
        setPainter(painter);
        setColour(argb);
    }

    void setColour(uint32_t argb, bool fail = false)
    {
        painter->data.staged.argb = argb;
        painter->data.staged.fail = fail;
        painter->data.publish();
        scaffold->dirty = true;
    }
    void resized() override
    {
        painter->data.staged.width = getWidth();
        painter->data.staged.height = getHeight();
        painter->data.publish();
        scaffold->dirty = true;
    }
    void mouseDown(const juce::MouseEvent&) override { ++clicks; }

    std::shared_ptr<SolidPainter> painter = std::make_shared<SolidPainter>();
    int clicks = 0;
};
