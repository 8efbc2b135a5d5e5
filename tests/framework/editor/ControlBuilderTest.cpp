// The control builder: the product's panels and their controls in display
// order, then tables of synthetic rows for what the product never builds (a
// range control, the blank control of kind 11, a sketch control, extra and
// bottom panels, rows without a control, two rows with one display order).

#include "EditorWindowFixture.h"
#include "controls/RangeRows.h"

#include "framework/editor/QelControlBuilder.h"
#include "framework/widgets/controls/QelRangeControl.h"
#include "framework/widgets/controls/QelSketchControl.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <vector>

namespace
{
// The parameter indices of the controls on a panel, bottom to top.
std::vector<unsigned> builderControlsOn(const juce::Component& panel)
{
    std::vector<unsigned> indices;
    for (auto* child : panel.getChildren())
        if (auto* control = dynamic_cast<QelControl*>(child))
            indices.push_back(control->index);
    return indices;
}

// The product's rows with some changed, kept for the program's life as the
// controls' painters point at them: one table per edit.
template <typename Edit>
const ParamDescriptorTable& builderRows(Edit edit)
{
    static const ParamDescriptorTable rows = [&] {
        ParamDescriptorTable r = paramDescriptors;
        edit(r);
        return r;
    }();
    return rows;
}

struct ControlBuilderRows : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        sketch = std::make_unique<QelSketchPublic>(*processor, false);
        main.setBounds(0, 0, 472, 352);
        strip.setBounds(472, 0, 62, 404);
        advanced.setBounds(534, 0, 288, 404);
        bottom.setBounds(0, 382, 472, 22);
    }
    void TearDown() override
    {
        // The controls go before the parameters they point at.
        built = {};
        for (auto* panel : {&main, &strip, &advanced, &bottom})
            panel->children.clear();
        extra.clear();
        sketch.reset();
        EditorFixture::TearDown();
    }

    void build(const ParamDescriptorTable& rows)
    {
        built = buildControls(rows, *processor, *sketch, {main, strip, advanced, bottom, extra},
                              [this](QelControl& c) { wired.push_back(&c); });
    }

    bool isWired(const QelControl* c) const { return std::find(wired.begin(), wired.end(), c) != wired.end(); }

    std::unique_ptr<QelSketchPublic> sketch;
    QelMetaComponent main, strip, advanced, bottom;
    std::vector<std::shared_ptr<juce::Component>> extra;
    std::vector<QelControl*> wired;
    QelBuiltControls built;
};
} // namespace

using ControlBuilder = EditorFixture;

TEST_F(ControlBuilder, PanelsHaveTheirBoundsAndHoldTheProductsControlsInDisplayOrder)
{
    auto& e = open();
    EXPECT_EQ(e.mainPanel->getBounds(), juce::Rectangle<int>(0, 0, 472, 352));
    EXPECT_EQ(e.stripPanel->getBounds(), juce::Rectangle<int>(472, 0, 62, 404));
    EXPECT_EQ(e.advancedPanel->getBounds(), juce::Rectangle<int>(534, 0, 288, 404));
    EXPECT_EQ(e.bottomPanel->getBounds(), juce::Rectangle<int>(0, 382, 472, 22));
    EXPECT_EQ(builderControlsOn(*e.mainPanel),
              (std::vector<unsigned>{RateMode, Note, Tempo, TempoSync, Rate, RateMultiplier, Depth, Wave, Bias,
                                     Symmetry, TubeColor, TremType}));
    EXPECT_EQ(builderControlsOn(*e.advancedPanel),
              (std::vector<unsigned>{PhaseOffset, StereoPhase, VolumeComp, TubeNoiseGain, Swing, InputTrim, OutputTrim,
                                     HQMode, PreprocessInputGain, PostprocessOutputGain}));
    EXPECT_EQ(builderControlsOn(*e.stripPanel), std::vector<unsigned>{MasterOnOff});
    EXPECT_TRUE(builderControlsOn(*e.bottomPanel).empty());
    EXPECT_TRUE(e.sketchControls.empty());
}

TEST_F(ControlBuilderRows, ARangeABlankAndASketchRowBuildTheirKinds)
{
    // A range control over Depth and Wave where Depth's slider stands, Tempo
    // as a blank control, Trem Type drawn by sketch element 1.
    build(builderRows([](ParamDescriptorTable& r) {
        r[Depth] = rangeRow(Depth, Wave, -1);
        r[Depth].bounds = {188, 36, 188, 60};
        r[Wave] = rangeRow(Wave, -1, Depth);
        r[Tempo].controlKind = 11;
        r[TremType].controlKind = 12;
        r[TremType].sketchId = 1;
    }));
    // Every row has its control: Wave's is the range control's high slider.
    ASSERT_EQ(built.controls.size(), size_t(numParams));
    for (unsigned i = 0; i < unsigned(numParams); ++i)
        EXPECT_EQ(built.controls[i]->index, i);

    auto* range = dynamic_cast<QelRangeControl*>(built.controls[Depth]->getParentComponent());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(built.controls[Depth], range->low);
    EXPECT_EQ(built.controls[Wave], range->high);
    EXPECT_EQ(range->getParentComponent(), &main);
    EXPECT_EQ(range->getBounds(), juce::Rectangle<int>(188, 36, 188, 60));
    EXPECT_TRUE(isWired(range->low.get()));
    EXPECT_TRUE(isWired(range->high.get()));

    auto* blank = dynamic_cast<QelBlankControl*>(built.controls[Tempo].get());
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getParentComponent(), nullptr);
    EXPECT_FALSE(isWired(blank));
    EXPECT_EQ(blank->options.entryMode, QelControl::entryNone);
    // Tempo's tap factor: a tap record that a click and "t" feed.
    EXPECT_TRUE(blank->options.gestureOnPress && blank->options.ignoreKeyRepeat && blank->options.tapTempo
                && blank->options.tapOnClick);

    auto* sketchControl = dynamic_cast<QelSketchControl*>(built.controls[TremType].get());
    ASSERT_NE(sketchControl, nullptr);
    ASSERT_EQ(built.sketchControls.size(), 1u);
    EXPECT_EQ(built.sketchControls[0].get(), sketchControl);
    EXPECT_EQ(sketchControl->getParentComponent(), &main);
    EXPECT_EQ(sketchControl->getBounds(), juce::Rectangle<int>(330, 286, 142, 66));
    EXPECT_FALSE(isWired(sketchControl));

    EXPECT_EQ(wired.size(), size_t(numParams - 2));
    // The range control stands in Depth's place of the display order.
    EXPECT_EQ(builderControlsOn(main), (std::vector<unsigned>{RateMode, Note, TempoSync, Rate, RateMultiplier, Bias,
                                                             Symmetry, TubeColor, TremType}));
    EXPECT_EQ(main.children.at(5).get(), range);
}

TEST_F(ControlBuilderRows, PanelIdsAndDisplayOrdersDecideWhereAControlStands)
{
    auto extraPanel = std::make_shared<QelMetaComponent>();
    extraPanel->setBounds(100, 200, 300, 150);
    extra = {extraPanel, nullptr};
    // Rate on extra panel 0, Rate Multiplier on extra panel 1 (an empty
    // entry), Symmetry on the bottom panel, Bias on panel 7 (none), Wave
    // sharing Depth's display order, Swing of kind 4 and HQ Mode of kind 14
    // (no control).
    build(builderRows([](ParamDescriptorTable& r) {
        r[Rate].panel = 4;
        r[Rate].containerIndex = 0;
        r[RateMultiplier].panel = 4;
        r[RateMultiplier].containerIndex = 1;
        r[Symmetry].panel = 5;
        r[Bias].panel = 7;
        r[Wave].displayOrder = r[Depth].displayOrder;
        r[Swing].controlKind = 4;
        r[HQMode].controlKind = 14;
    }));

    // Swing and HQ Mode have no control: positions past them are not indices.
    ASSERT_EQ(built.controls.size(), size_t(numParams - 2));
    EXPECT_EQ(built.controls[Swing]->index, unsigned(PhaseOffset));
    EXPECT_EQ(built.controls.back()->index, unsigned(PostprocessOutputGain));
    for (const auto& c : built.controls)
    {
        EXPECT_NE(c->index, unsigned(Swing));
        EXPECT_NE(c->index, unsigned(HQMode));
    }

    const auto controlOf = [&](unsigned index) {
        for (const auto& c : built.controls)
            if (c->index == index)
                return c.get();
        return static_cast<QelControl*>(nullptr);
    };
    // Extra panel 0 in its own coordinates; the empty entry places nothing.
    EXPECT_EQ(controlOf(Rate)->getParentComponent(), extraPanel.get());
    EXPECT_EQ(controlOf(Rate)->getPosition(), juce::Point<int>(-100, 26));
    ASSERT_EQ(extraPanel->children.size(), 1u);
    EXPECT_EQ(controlOf(RateMultiplier)->getParentComponent(), nullptr);
    EXPECT_EQ(controlOf(Symmetry)->getParentComponent(), &bottom);
    EXPECT_EQ(controlOf(Symmetry)->getPosition(), juce::Point<int>(188, -96));
    EXPECT_EQ(controlOf(Bias)->getParentComponent(), nullptr);
    // Of two rows with one display order the first stands, the second is
    // listed and on no panel.
    EXPECT_EQ(controlOf(Depth)->getParentComponent(), &main);
    EXPECT_EQ(controlOf(Wave)->getParentComponent(), nullptr);
    EXPECT_EQ(builderControlsOn(main),
              (std::vector<unsigned>{RateMode, Note, Tempo, TempoSync, Depth, TubeColor, TremType}));
    EXPECT_EQ(wired.size(), built.controls.size());
}

TEST_F(ControlBuilderRows, AnExtraPanelPastTheListIsRefused)
{
    extra = {std::make_shared<QelMetaComponent>(), std::make_shared<QelMetaComponent>()};
    const auto& rows = builderRows([](ParamDescriptorTable& r) {
        r[Rate].panel = 4;
        r[Rate].containerIndex = 2;
    });
    EXPECT_THROW(build(rows), std::out_of_range);
}
