/*
 * Checks how a form stacks its rows, which way Tab moves through them, and how a labelled row lays
 * out, animates and paints its child. No window is opened: components are built directly, and
 * painters draw into an image whose pixels are then searched. The form places a row by a transform
 * and leaves its bounds alone, so positions are read through placed() and not from the bounds.
 * Sizes and offsets are chosen so that the expected positions can be worked out by hand. Where a
 * test changes a setting on a form already laid out, it must call resized() for the change to take
 * effect.
 */
#include "WidgetTestSupport.h"

#include "framework/widgets/QelComponentWithLabel.h"
#include "framework/widgets/QelGenericForm.h"

#include <gtest/gtest.h>

namespace
{

// The position is the row's offset within its slot, so y acts as a gap above it. The component is
// not made visible here; that is left to the form.
std::shared_ptr<juce::Component> box(int x, int y, int w, int h, bool wantsFocus = true)
{
    auto c = std::make_shared<juce::Component>();
    c->setBounds(x, y, w, h);
    c->setWantsKeyboardFocus(wantsFocus);
    return c;
}

juce::Point<float> placed(const juce::Component& c)
{
    // The transform alone carries the form's placement, so getPosition() by itself would return
    // what box() set.
    return c.getPosition().toFloat().transformedBy(c.getTransform());
}

TEST(QelGenericForm, StacksRowsAtTheGoldenSectionOfTheCentredColumn)
{
    QelGenericForm form;
    auto a = box(0, 0, 192, 26), b = box(0, 10, 192, 26);
    form.setComponents({a, b});
    form.setSize(400, 300);
    // d = 62, oy = round(238 x 0.38196602) = 91, ox = round((400 - 192) / 2) = 104.
    EXPECT_EQ(placed(*a), juce::Point<float>(104, 91));
    // 91 for the start, 26 for the first row and 10 for this row's own y give 127.
    EXPECT_EQ(placed(*b), juce::Point<float>(104, 127));
    EXPECT_EQ(a->getBounds(), juce::Rectangle<int>(0, 0, 192, 26)); // bounds stay as set

    form.goldenPlacement = false;
    // The flag is a plain field, so nothing moves until the form is laid out again. The column
    // then starts at the top and stays centred sideways.
    form.resized();
    EXPECT_EQ(placed(*a), juce::Point<float>(104, 0));
}

TEST(QelGenericForm, FloatingChildrenTakeNoRowAndOffsetsRoundHalvesAwayFromZero)
{
    QelGenericForm form;
    auto a = box(0, 0, 192, 26), floating = box(0, -10, 30, 24), b = box(0, 10, 191, 26);
    // The form looks for this property on the child. The heights that count are then 26 and 10 +
    // 26, again 62 in all, so the column still starts at 91.
    floating->getProperties().set("floating", true);
    form.setComponents({a, floating, b});
    form.setSize(400, 300);
    // The floating child sits at the running offset (26) and the next row
    // starts there too: they overlap.
    EXPECT_EQ(placed(*floating).y, 91 + 26 - 10);
    EXPECT_EQ(placed(*b).y, 91 + 26 + 10);
    // (192 - 0 - 191) / 2 = 0.5 rounds away from zero to 1.
    EXPECT_EQ(placed(*b).x, 104 + 1);
    // (192 - 30) / 2 = 81: a floating child is centred in the column too.
    EXPECT_EQ(placed(*floating).x, 104 + 81);
    // A property that is false counts as absent.
    floating->getProperties().set("floating", false);
    form.resized();
    // As an ordinary row the child now adds 24 - 10 = 14. The total is 76, and (300 - 76) x
    // 0.38196602 = 85.56 rounds to 86, so b lands at 86 + 26 + 14 + 10 = 136.
    EXPECT_EQ(placed(*b).y, std::round((300 - 62 - 14) * 0.38196602) + 26 + 14 + 10);
}

TEST(QelGenericForm, ReplacingTheComponentsRemovesTheOldChildrenFirst)
{
    QelGenericForm form;
    auto a = box(0, 0, 10, 10), b = box(0, 0, 10, 10);
    form.setComponents({a});
    ASSERT_EQ(a->getParentComponent(), &form);
    form.setComponents({b});
    EXPECT_EQ(a->getParentComponent(), nullptr);
    EXPECT_EQ(b->getParentComponent(), &form);
    EXPECT_EQ(form.getNumChildComponents(), 1);
    // box() never shows its component, so the form must have done it.
    EXPECT_TRUE(b->isVisible());
}

TEST(QelGenericForm, TabWrapsSkipsDisabledFieldsAndEndsAfterOnePass)
{
    auto a = box(0, 0, 10, 10), b = box(0, 0, 10, 10), c = box(0, 0, 10, 10), d = box(0, 0, 10, 10, false);
    c->setEnabled(false);
    // The traverser works from the list alone; none of the four needs a parent.
    QelGenericForm::GenericFormFocusTraverser t({a, b, c, d});
    EXPECT_EQ(t.getDefaultComponent(nullptr), nullptr);
    EXPECT_EQ(t.getNextComponent(a.get()), b.get());
    EXPECT_EQ(t.getNextComponent(b.get()), a.get()); // c disabled, d wants no focus: wraps
    EXPECT_EQ(t.getPreviousComponent(a.get()), b.get());
    EXPECT_EQ(t.getPreviousComponent(b.get()), a.get());
    juce::Component stranger;
    // A component outside the list enters at the near end: the first field going forward, the last
    // usable one going back. That is b, since c is disabled and d wants no focus.
    EXPECT_EQ(t.getNextComponent(&stranger), a.get());
    EXPECT_EQ(t.getPreviousComponent(&stranger), b.get());

    a->setEnabled(false);
    b->setWantsKeyboardFocus(false);
    // Now none of the four can take the focus. The search has to give up with null after one pass
    // and not circle forever.
    QelGenericForm::GenericFormFocusTraverser none({a, b, c, d});
    EXPECT_EQ(none.getNextComponent(a.get()), nullptr);
    EXPECT_EQ(none.getPreviousComponent(d.get()), nullptr);
    QelGenericForm::GenericFormFocusTraverser empty({});
    EXPECT_EQ(empty.getNextComponent(a.get()), nullptr);
}

class CountingChild : public QelComponent
{
public:
    // Records what the row passes down and returns a value the test can choose, so both directions
    // of the call can be checked.
    bool updateAnimation(bool force, bool) override
    {
        lastForce = force;
        ++updates;
        return result;
    }
    int updates = 0;
    bool lastForce = false;
    bool result = true;
};

TEST(QelComponentWithLabel, RowAndChildGeometryAndAnimationReachTheChild)
{
    auto child = std::make_shared<CountingChild>();
    QelComponentWithLabel<CountingChild> row(child, "Preset Name", true, 104);
    EXPECT_EQ(child->getParentComponent(), &row);
    EXPECT_TRUE(child->isVisible());
    // The last constructor argument, 104, is the child's x. The row is then 104 + 192 = 296 wide
    // and 4 + 26 + 4 = 34 high, and the caption box ends 8 pixels before the child.
    EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(104, 4, 192, 26));
    EXPECT_EQ(row.getWidth(), 296);
    EXPECT_EQ(row.getHeight(), 34);
    EXPECT_EQ(row.painter->labelBox, juce::Rectangle<int>(0, 4, 96, 26));
    EXPECT_TRUE(row.updateAnimation(true));
    EXPECT_TRUE(child->lastForce);
    child->result = false;
    // The row reports what its child reports, so a child that has come to rest lets the row rest
    // too.
    EXPECT_FALSE(row.updateAnimation(false));
    EXPECT_EQ(child->updates, 2);

    // A row without a child has nothing to animate, yet keeps the space for one: 108 + 192 = 300.
    QelComponentWithLabel<CountingChild> empty(nullptr, "x", false, 108);
    EXPECT_FALSE(empty.updateAnimation(true));
    EXPECT_EQ(empty.getWidth(), 300);

    QelTextEditorWithLabel field("Notes", true);
    EXPECT_EQ(field.editor, field.child);
    EXPECT_EQ(field.editor->getBounds(), juce::Rectangle<int>(104, 4, 192, 26));
    EXPECT_EQ(field.editor->style.size, 18.0f);
    EXPECT_EQ(field.editor->style.fontId, 0);
}

TEST(QelComponentWithLabel, CaptionAndOptionalMarkerPaintInTheCaptionBox)
{
    QelComponentWithLabel<CountingChild> plain(std::make_shared<CountingChild>(), "Preset Name", false, 104);
    QelComponentWithLabel<CountingChild> optional(std::make_shared<CountingChild>(), "Preset Name", true, 104);
    const auto a = paintNode(*plain.painter, *plain.scaffold, 296, 34);
    const auto b = paintNode(*optional.painter, *optional.scaffold, 296, 34);
    // Any alpha above 0 counts, so even the faint edge pixels of the glyphs must stay inside the
    // box, 0 to 96 across and 4 to 30 down.
    const auto caption = pixelBounds(a, [](auto p) { return p[3] > 0; });
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_GE(caption.fLeft, 0);
    EXPECT_LE(caption.fRight, 96);
    EXPECT_GE(caption.fTop, 4);
    EXPECT_LE(caption.fBottom, 30);
    // The marker adds pixels at the right end of the same box only.
    const auto marked = pixelBounds(b, [](auto p) { return p[3] > 0; });
    EXPECT_GT(marked.fRight, caption.fRight);
    EXPECT_LE(marked.fRight, 97); // anti-aliased against the box's right edge
}

TEST(QelMetaComponent, MarkAllDirtyReachesTheWholeSubtree)
{
    QelMetaComponent outer;
    auto inner = std::make_shared<QelMetaComponent>();
    auto leaf = std::make_shared<CountingChild>();
    // The children go straight into the lists and are never added as child components, so the
    // marking has to follow those lists.
    inner->children.push_back(leaf);
    outer.children.push_back(inner);
    // Cleared first, as a flag that was already set would prove nothing. The leaf sits two levels
    // down, so marking only direct children would fail.
    for (auto* s : {outer.scaffold.get(), inner->scaffold.get(), leaf->scaffold.get()})
        s->dirty = false;
    outer.markAllDirty();
    EXPECT_TRUE(outer.scaffold->dirty);
    EXPECT_TRUE(inner->scaffold->dirty);
    EXPECT_TRUE(leaf->scaffold->dirty);
}

} // namespace
