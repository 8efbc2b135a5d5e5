#pragma once

#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/widgets/QelTextButton.h"
#include "framework/widgets/QelTextEditor.h"

#include <memory>
#include <string>

// The painter of a labelled row: the caption, and an "Optional" marker at
// the right end of the same box. Fixed once made.
class QelLabelPainter : public QelSkiaComponent::PainterBase
{
public:
    QelLabelPainter(std::string label, bool optional, juce::Rectangle<int> labelBox)
        : label(std::move(label)), optional(optional), labelBox(labelBox)
    {
    }
    void paint(SkCanvas* canvas) override;

    const std::string label;
    const bool optional;
    const juce::Rectangle<int> labelBox;
};

// One row of a dialog form: a painted caption on the left and one child
// (a text field or a checkbox button) on the right. The row's focus and keys
// are entirely its child's.
template <typename T>
class QelComponentWithLabel : public QelComponent
{
public:
    using Painter = QelLabelPainter;

    static constexpr int childWidth = 192;
    static constexpr int childHeight = 26;
    static constexpr int rowHeight = 34;

    QelComponentWithLabel(std::shared_ptr<T> childComponent, const std::string& caption, bool optional, int childX)
        : child(std::move(childComponent))
    {
        if (child != nullptr)
        {
            child->setVisible(true);
            addChildComponent(*child);
            child->setBounds(childX, 4, childWidth, childHeight);
        }
        setSize(childX + childWidth, rowHeight);
        painter = std::make_shared<Painter>(caption, optional, juce::Rectangle<int>(0, 4, 96, 26));
        setPainter(painter);
    }

    ~QelComponentWithLabel() override
    {
        painter.reset();
        if (child != nullptr)
            removeChildComponent(child.get());
        child.reset();
    }

    bool updateAnimation(bool force, bool showing) override
    {
        return child != nullptr ? child->updateAnimation(force, child->showsWithin(showing)) : false;
    }
    using QelComponent::updateAnimation;

    std::shared_ptr<T> child;
    std::shared_ptr<Painter> painter;
};

// The text-field row of the preset dialogs; keeps a second reference to its
// field under the name the dialogs use.
class QelTextEditorWithLabel : public QelComponentWithLabel<QelTextEditor>
{
public:
    QelTextEditorWithLabel(const std::string& caption, bool optional, int childX = 104);

    std::shared_ptr<QelTextEditor> editor;
};

using QelTextButtonWithLabel = QelComponentWithLabel<QelTextButton>;
