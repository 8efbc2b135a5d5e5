#pragma once

#include "framework/ui/QelMetaComponent.h"

#include <memory>
#include <vector>

// The container of the preset dialogs: its components stacked from top to
// bottom in a centred column, the stack placed at the golden section of the
// free height. A child's y is the gap above it, its x an offset inside the
// column; a child whose property "floating" is true is drawn at the running
// offset and takes no row. Children keep their bounds: the form moves them
// with transforms only.
class QelGenericForm : public QelMetaComponent
{
public:
    // Tab order over a fixed list: entries that do not want the keyboard
    // focus or are disabled are skipped, and a whole pass without a taker
    // ends with none.
    class GenericFormFocusTraverser : public juce::KeyboardFocusTraverser
    {
    public:
        explicit GenericFormFocusTraverser(std::vector<std::shared_ptr<juce::Component>> list);

        juce::Component* getDefaultComponent(juce::Component*) override { return nullptr; }
        juce::Component* getNextComponent(juce::Component* current) override;
        juce::Component* getPreviousComponent(juce::Component* current) override;

    private:
        juce::Component* step(juce::Component* current, bool forwards) const;
        const std::vector<std::shared_ptr<juce::Component>> list;
    };

    QelGenericForm();
    ~QelGenericForm() override;

    void setComponents(const std::vector<std::shared_ptr<juce::Component>>& list);

    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    static bool isFloating(const juce::Component& child);

    std::vector<std::shared_ptr<juce::Component>> components;
    bool goldenPlacement = true;
};
