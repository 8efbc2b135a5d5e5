/*
 * Checks the base pieces of the Skia-drawn interface inside JUCE: the image a component paints
 * through, the animation of children, dirty marking, colour palettes and the enabled state. Small
 * subclasses count their paints or updates, so a test can tell a skipped call from one without
 * visible effect. The look-and-feel is shared between living Skia components and serves as JUCE's
 * default, so its fixture keeps a component alive and puts the scheme back after each test.
 */
#include "TestPainters.h"
#include "MessageLoop.h"

#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/QelSkiaJuceComponent.h"
#include "../../support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{

class CountingJuceComponent : public QelSkiaJuceComponent
{
public:
    void paintSkia(SkCanvas* canvas) override
    {
        ++paints;
        SkPaint red;
        red.setColor(0xFFFF0000);
        canvas->drawRect(SkRect::MakeXYWH(0, 0, float(getWidth()), float(getHeight())), red);
    }
    // The 64 by 64 target is scratch space; the tests look at the component's own image instead.
    void paintWithScale(float scale)
    {
        juce::Image target(juce::Image::ARGB, 64, 64, true);
        juce::Graphics g(target);
        paintAtScale(g, scale);
    }
    int paints = 0;
};

TEST(QelSkiaJuceComponent, ImageFollowsSizeAndScaleAndZeroSizeDrawsNothing)
{
    CountingJuceComponent c;
    struct Step
    {
        int width, height;
        float scale;
        int imageWidth, imageHeight; // 0: no image
        int paints;
    };
    // The steps run in order on one component, so paints is a running total. Image sizes are
    // rounded up: at 1.25, 10 by 5 gives 12.5 by 6.25 and so 13 by 7. A kept image is still
    // painted again, as the second step shows.
    const Step steps[] = {
        {10, 5, 1.0f, 10, 5, 1},
        {10, 5, 1.0f, 10, 5, 2},   // kept
        {0, 5, 1.0f, 0, 0, 2},     // dropped, nothing drawn
        {10, 0, 2.0f, 0, 0, 2},
        {10, 5, 2.0f, 20, 10, 3},  // grown again: a new image
        {10, 5, 1.25f, 13, 7, 4},  // scale alone remakes it
        {10, 5, 0.0f, 0, 0, 4},    // no surface for a scale that is not a scale
        {10, 5, -1.0f, 0, 0, 4},
        {10, 5, NAN, 0, 0, 4},
        {10, 5, INFINITY, 0, 0, 4},
        {10, 5, 1.0f, 10, 5, 5},
    };
    for (const auto& s : steps)
    {
        c.setSize(s.width, s.height);
        c.paintWithScale(s.scale);
        EXPECT_EQ(c.getImage().isValid(), s.imageWidth > 0) << s.width << "x" << s.height << " @" << s.scale;
        if (s.imageWidth > 0)
        {
            EXPECT_EQ(c.getImage().getWidth(), s.imageWidth);
            EXPECT_EQ(c.getImage().getHeight(), s.imageHeight);
            // Full red also shows up swapped channels, since it would then read back as blue.
            EXPECT_EQ(c.getImage().getPixelAt(0, 0).getARGB(), 0xFFFF0000u);
        }
        EXPECT_EQ(c.paints, s.paints) << s.width << "x" << s.height << " @" << s.scale;
    }
}

class AnimatedChild : public QelComponent
{
public:
    bool updateAnimation(bool force, bool) override
    {
        ++updates;
        lastForce = force;
        // Reports true so that a container stopping at the first child that animates would leave
        // the second one uncounted.
        return true;
    }
    int updates = 0;
    // Starts as true, so a check for false cannot pass unless an update took place.
    bool lastForce = true;
};

TEST(QelMetaComponent, HiddenContainerAnimatesChildrenOnlyWhenForced)
{
    // JUCE counts a component as showing only if it and all its parents are visible up to a window
    // on the desktop, hence the real window here.
    juce::Component window;
    window.setSize(100, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    QelMetaComponent container;
    window.addAndMakeVisible(container);
    auto a = std::make_shared<AnimatedChild>(), b = std::make_shared<AnimatedChild>();
    container.children = {a, b};

    EXPECT_TRUE(container.updateAnimation(false));
    EXPECT_EQ(a->updates + b->updates, 2); // every child, no early exit
    EXPECT_FALSE(a->lastForce);

    container.setVisible(false);
    EXPECT_FALSE(container.updateAnimation(false));
    EXPECT_EQ(a->updates + b->updates, 2);
    EXPECT_TRUE(container.updateAnimation(true));
    EXPECT_EQ(a->updates + b->updates, 4);
    // Forcing gets the container past its own hidden state; the children are still called without
    // force.
    EXPECT_FALSE(b->lastForce);
}

TEST(QelSkiaComponent, PainterVisibilityAndAlphaMarkTheNodeDirty)
{
    SolidComponent c;
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { c.setPainter(std::make_shared<SolidPainter>()); },
             [&] { c.setVisible(!c.isVisible()); },
             [&] { c.setAlpha(0.5f); },
         })
    {
        // Cleared before each change, so each one has to set the flag by itself.
        c.scaffold->dirty = false;
        change();
        EXPECT_TRUE(c.scaffold->dirty);
    }
    EXPECT_TRUE(c.isOpaque());
}

// The shared look-and-feel exists while any Skia component does.
struct LookAndFeelFixture : ::testing::Test
{
    SolidComponent component;
    QelLookAndFeel& lookAndFeel() { return component.scaffold->lookAndFeel->lookAndFeel; }
    // Runs while the component member still lives, so the shared object is there to be reset to
    // scheme 2.
    void TearDown() override { lookAndFeel().setColourScheme(2); }
};

TEST_F(LookAndFeelFixture, SchemeSwitchesThePaletteAndJuceColours)
{
    auto& scaffold = *component.scaffold;
    EXPECT_EQ(&juce::Desktop::getInstance().getDefaultLookAndFeel(), &lookAndFeel());
    struct Case
    {
        int scheme;
        uint32_t highlight, scrollThumb;
    };
    // Scheme 5 is not one of the known ones and gives the same colours as 0 and 2.
    const Case cases[] = {{2, 0x8C99FFF9, 0xFF737373}, {1, 0x8C33FFF4, 0xFFA6A6A6},
                          {0, 0x8C99FFF9, 0xFF737373}, {1, 0x8C33FFF4, 0xFFA6A6A6},
                          {5, 0x8C99FFF9, 0xFF737373}};
    for (const auto& c : cases)
    {
        // The first row skips the call, so it checks the palette a test starts with.
        if (c.scheme != 2)
            lookAndFeel().setColourScheme(c.scheme);
        EXPECT_EQ(scaffold.getColour(QelColourId::highlight), c.highlight) << c.scheme;
        EXPECT_EQ(scaffold.getColour(0x01000400), c.scrollThumb) << c.scheme;
        EXPECT_EQ(lookAndFeel().findColour(juce::ScrollBar::thumbColourId).getARGB(), c.scrollThumb);
        // An id the palette does not hold gives 0, which is fully transparent.
        EXPECT_EQ(scaffold.getColour(0x0300000A), 0u);
    }
}

TEST_F(LookAndFeelFixture, TableColoursAreJucesHueSaturationBrightness)
{
    struct Case
    {
        int id, scheme;
        float h, s, b;
        uint8_t alpha;
    };
    const float teal = juce::Colour(0xFF20B2AA).getHue();
    // The table is written as hue, saturation and brightness. For highlight in scheme 0, a
    // saturation of 0.4 at full brightness leaves the lowest channel at 255 * 0.6 = 153, the 0x99
    // in 0x8C99FFF9; the alpha of 140 is its 0x8C.
    const Case cases[] = {
        {QelColourId::highlight, 0, teal, 0.4f, 1.0f, 140},
        {QelColourId::highlight, 1, teal, 0.8f, 1.0f, 140},
        {0x01000202, 0, 0.5472222f, 0.67f, 0.78f, 102},
        {0x01000900, 0, 0.5972222f, 0.8f, 1.0f, 76},
        {0x01000900, 1, 0.5972222f, 0.75f, 1.0f, 166},
        {QelColourId::panel, 1, 0.0f, 0.0f, 0.225f, 255},
        {QelColourId::toolbar, 1, 0.0f, 0.0f, 0.165f, 255},
        {0x01001B00, 1, 0.0f, 0.0f, 0.22f, 255},
        {0x01000400, 1, 0.0f, 0.0f, 0.65f, 255},
    };
    for (const auto& c : cases)
    {
        lookAndFeel().setColourScheme(c.scheme);
        EXPECT_EQ(component.scaffold->getColour(c.id), juce::Colour(c.h, c.s, c.b, c.alpha).getARGB())
            << std::hex << c.id << " scheme " << c.scheme;
    }
}

TEST_F(LookAndFeelFixture, OverrideColoursSitOnTopOfTheSharedPalette)
{
    auto& scaffold = *component.scaffold;
    scaffold.setColour(2, 0xFF123456);
    EXPECT_EQ(scaffold.getColour(2), 0xFF123456u);
    // Overriding one id leaves the others coming from the shared palette.
    EXPECT_EQ(scaffold.getColour(QelColourId::text), 0xD9000000u);
    scaffold.setColour(QelColourId::text, 0xFF00FF00);
    EXPECT_EQ(scaffold.getColour(QelColourId::text), 0xFF00FF00u);
    // Another component still gets the shared colour, so the override belongs to this node alone.
    EXPECT_EQ(SolidComponent().scaffold->getColour(QelColourId::text), 0xD9000000u);

    const auto palette = std::atomic_load(&scaffold.overridePalette);
    {
        // Both ids are overridden already, so the new values must go into the existing palette
        // without allocating or replacing it.
        NoAllocationScope noAllocation("setColour of an id the node already overrides");
        scaffold.setColour(2, 0xFF654321);
        scaffold.setColour(QelColourId::text, 0xFF0000FF);
    }
    EXPECT_EQ(std::atomic_load(&scaffold.overridePalette), palette);
    EXPECT_EQ(scaffold.getColour(2), 0xFF654321u);
}

TEST(QelLookAndFeelWrapper, LastReferenceDroppedOnAnotherThreadIsReleasedOnTheMessageThread)
{
    auto component = std::make_unique<SolidComponent>();
    // Keeps the scaffold, and with it the look-and-feel, alive after the component is gone. Moving
    // it into the thread makes that thread drop the last reference.
    auto node = component->scaffold;
    // Only this address is compared later; it is never dereferenced once the object may be gone.
    const auto* shared = &node->lookAndFeel->lookAndFeel;
    component.reset();
    std::thread render([moved = std::move(node)]() mutable { moved.reset(); });
    render.join();
    // Still JUCE's default: nothing was destroyed on the other thread.
    EXPECT_EQ(&juce::Desktop::getInstance().getDefaultLookAndFeel(), shared);
    // The release waits for the message thread, so messages have to be dispatched here before the
    // default changes.
    EXPECT_TRUE(dispatchMessagesUntil(
        [&] { return &juce::Desktop::getInstance().getDefaultLookAndFeel() != shared; }));

    // A new component gets a fresh look-and-feel, light and at 100 %.
    SolidComponent again;
    EXPECT_EQ(again.scaffold->lookAndFeel->lookAndFeel.colourScheme.load(), 2);
    EXPECT_EQ(again.scaffold->lookAndFeel->lookAndFeel.uiScalePercent.load(), 100);
}

TEST(QelComponent, DisabledAncestorStopsClicksAndEmitsTheSignal)
{
    juce::Component grandParent;
    QelMetaComponent container;
    SolidComponent child;
    grandParent.addAndMakeVisible(container);
    container.addAndMakeVisible(child);
    grandParent.setBounds(0, 0, 100, 100);
    grandParent.setVisible(true);
    container.setBounds(0, 0, 100, 100);
    child.setBounds(10, 10, 50, 50);

    struct Counter : QelSignals::Trackable
    {
        void changed() { ++count; }
        int count = 0;
    } containerSignal, childSignal;
    container.enablementChangedSignal.connect(&Counter::changed, &containerSignal);
    child.enablementChangedSignal.connect(&Counter::changed, &childSignal);

    EXPECT_EQ(grandParent.getComponentAt(20, 20), &child);
    // Only the grandparent is disabled. The container and the child must each emit once for a
    // change made above them.
    grandParent.setEnabled(false);
    EXPECT_EQ(containerSignal.count, 1);
    EXPECT_EQ(childSignal.count, 1);
    // The point lies inside the child, but the disabled container lets it fall through to the
    // grandparent.
    EXPECT_EQ(grandParent.getComponentAt(20, 20), &grandParent);
    grandParent.setEnabled(true);
    EXPECT_EQ(containerSignal.count, 2);
    EXPECT_EQ(grandParent.getComponentAt(20, 20), &child);
}

} // namespace
