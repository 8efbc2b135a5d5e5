/*
 * Stacks a dialog's components in a centred column and gives them a Tab order. setComponents takes
 * over the list and makes its entries children, resized computes a transform for each, and the
 * focus traverser walks the same list in order. Null entries may stand in the list and are passed
 * over in each of these steps.
 */
#include "framework/widgets/QelGenericForm.h"

#include "framework/ui/QelSkiaScaffold.h"

#include <cmath>

namespace
{
// Nearest integer, halves away from zero.
float roundedOffset(double v)
{
    return float(std::round(v));
}
} // namespace

QelGenericForm::GenericFormFocusTraverser::GenericFormFocusTraverser(std::vector<std::shared_ptr<juce::Component>> entries)
    : list(std::move(entries))
{
}

juce::Component* QelGenericForm::GenericFormFocusTraverser::step(juce::Component* current, bool forwards) const
{
    const size_t n = list.size();
    if (n == 0)
        return nullptr;
    size_t at = n; // not in the list
    for (size_t i = 0; i < n; ++i)
        if (list[i].get() == current)
            at = i;
    // A component that is not in the list starts from an end: with 3 entries, forwards goes to 0
    // and backwards to 2. From inside, the ends wrap round, and the last entry tried is the
    // current one itself.
    size_t index;
    if (forwards)
        index = at + 1 >= n ? 0 : at + 1;
    else
        index = at == 0 || at == n ? n - 1 : at - 1;
    // One pass at most: a list in which nothing can take the focus ends here.
    for (size_t tried = 0; tried < n; ++tried)
    {
        auto* candidate = list[index].get();
        if (candidate != nullptr && candidate->getWantsKeyboardFocus() && candidate->isEnabled())
            return candidate;
        index = forwards ? (index + 1) % n : (index + n - 1) % n;
    }
    return nullptr;
}

juce::Component* QelGenericForm::GenericFormFocusTraverser::getNextComponent(juce::Component* current)
{
    return step(current, true);
}

juce::Component* QelGenericForm::GenericFormFocusTraverser::getPreviousComponent(juce::Component* current)
{
    return step(current, false);
}

QelGenericForm::QelGenericForm()
{
    // Clicks on the form's empty area pass through it, while its children still receive theirs.
    setInterceptsMouseClicks(false, true);
}

QelGenericForm::~QelGenericForm()
{
    components.clear();
}

void QelGenericForm::setComponents(const std::vector<std::shared_ptr<juce::Component>>& newList)
{
    // A copy first: the list may be this form's own (a dialog hands over the
    // rows it collected in the components list).
    const std::vector<std::shared_ptr<juce::Component>> list = newList;
    // Children are detached before the list is cleared, since clearing may release the last
    // reference to them. Counting down keeps the remaining indices valid.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent(i);
    components.clear();
    children.clear();
    components = list;
    for (const auto& entry : components)
    {
        if (entry == nullptr)
            continue;
        if (auto qel = std::dynamic_pointer_cast<QelComponent>(entry))
            children.push_back(std::move(qel));
        entry->setVisible(true);
        addChildComponent(*entry);
    }
    markAllDirty();
}

bool QelGenericForm::isFloating(const juce::Component& child)
{
    const auto* value = child.getProperties().getVarPointer("floating");
    return value != nullptr && bool(*value);
}

void QelGenericForm::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    // The column is as wide as the furthest right edge among the rows; floating children do not
    // widen it.
    int columnWidth = 0;
    for (const auto& c : components)
        if (c != nullptr && !isFloating(*c))
            columnWidth = std::max(columnWidth, c->getRight());

    double d = 0;
    std::vector<juce::AffineTransform> placed;
    for (const auto& c : components)
    {
        if (c == nullptr)
            continue;
        // The transform adds to the child's own bounds, so it is drawn at d plus its y. A row with
        // y 4 and height 26 moves d from 0 to 30, and an equal row after it is drawn at 34.
        // Across, a child at x 10 and 100 wide in a column of 200 moves by 45 to 55, which is 5
        // right of the centred place.
        placed.push_back(juce::AffineTransform::translation(roundedOffset((columnWidth - c->getX() - c->getWidth()) * 0.5),
                                                            float(d)));
        if (!isFloating(*c))
            d += c->getY() + c->getHeight();
    }
    // With a form 400 high and a stack of 200, the offset is 76, which leaves 124 below. A stack
    // higher than the form gives a negative offset and starts above the top edge.
    const float oy = goldenPlacement ? roundedOffset((H - d) * 0.38196602) : 0.0f;
    const float ox = roundedOffset((W - columnWidth) * 0.5);
    // A second pass is needed because the offset depends on the full stack height. The index
    // counts only non-null entries, so both loops must skip the same ones.
    size_t i = 0;
    for (const auto& c : components)
        if (c != nullptr)
            c->setTransform(placed[i++].translated(ox, oy));
}

std::unique_ptr<juce::ComponentTraverser> QelGenericForm::createKeyboardFocusTraverser()
{
    // The traverser gets its own copy of the list, so a later setComponents does not change one
    // already made.
    return std::make_unique<GenericFormFocusTraverser>(components);
}
