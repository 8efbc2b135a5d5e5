// A real window under the test display: the render thread composites the
// tree the message thread published, input arrives through the X server.

#include "GLTestWindow.h"
#include "TestPainters.h"

#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/gl/QelGLObjectCounts.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace
{

// Background, a red node behind two nested clips, a blue node at opacity 0.5,
// a green node moved by half a pixel, and a yellow group composited through
// its own render target with a magenta child in its top-left corner.
struct SmallTree
{
    // Siblings added later lie on top. The window must outlast the tree's use of it, so tests
    // declare it first.
    explicit SmallTree(GLTestWindow& window)
    {
        window.addAndMakeVisible(background);
        background.setBounds(window.getLocalBounds());
        window.addAndMakeVisible(outerClip);
        outerClip.setBounds(20, 20, 120, 80);
        outerClip.addAndMakeVisible(innerClip);
        // In window coordinates the outer clip spans x 20 to 140 and y 20 to 100, the inner one x
        // 30 to 230 and y 30 to 70. Red, larger than both, may therefore show only in x 30 to 140
        // and y 30 to 70.
        innerClip.setBounds(10, 10, 200, 40);
        innerClip.addAndMakeVisible(red);
        red.setBounds(-5, -5, 300, 100);
        window.addAndMakeVisible(blue);
        blue.setBounds(160, 20, 60, 40);
        blue.setAlpha(0.5f);
        window.addAndMakeVisible(green);
        green.setBounds(240, 20, 40, 40);
        window.addAndMakeVisible(group);
        group.setBounds(20, 120, 120, 100);
        group.scaffold->useRenderTarget = true;
        group.addAndMakeVisible(magenta);
        magenta.setBounds(10, 10, 30, 30);
    }

    SolidComponent background{0xFFF2F2F2};
    juce::Component outerClip, innerClip;
    SolidComponent red{0xFFFF0000}, blue{0xFF0000FF}, green{0xFF00FF00}, group{0xFFFFFF00}, magenta{0xFFFF00FF};
};

// Checks single pixels whose colours can be worked out by hand, then the whole window against a
// stored picture.
TEST(GLWindow, RenderThreadCompositesTheTreeExactly)
{
    GLTestWindow window(320, 240);
    SmallTree tree(window);
    ASSERT_TRUE(window.waitUntilRendering()) << "no OpenGL 3.2 window on this display";
    window.publishTree();
    // Green has to be drawn at its old place first, so that the transform below is a move of an
    // existing picture.
    ASSERT_TRUE(window.renderFrames(2));
    // Green now spans x 240.5 to 280.5 and covers pixels 240 and 280 by half. Over the
    // background's 242 that gives 242 / 2 = 121 for red and blue, and (242 + 255) / 2 = 248.5 for
    // green, listed as 249.
    tree.green.setTransform(juce::AffineTransform::translation(0.5f, 0.0f));
    window.publishTree();
    // The move shows the old picture shifted; the third still frame repaints it.
    ASSERT_TRUE(window.renderFrames(5));

    const TestImage frame = window.readFrame();
    ASSERT_EQ(frame.width, 320);
    struct Point
    {
        int x, y;
        std::array<int, 4> rgba;
        const char* what;
    };
    // Edges are probed from both sides: x 30 is the first red column and 29 still background. The
    // blue node mixes like green's edges: 121, 121, 249.
    const Point points[] = {
        {300, 200, {242, 242, 242, 255}, "background"},
        {100, 50, {255, 0, 0, 255}, "red inside both clips"},
        {30, 30, {255, 0, 0, 255}, "red at the inner clip's corner"},
        {29, 50, {242, 242, 242, 255}, "left of the inner clip"},
        {150, 50, {242, 242, 242, 255}, "right of the outer clip"},
        {100, 70, {242, 242, 242, 255}, "below the inner clip"},
        {190, 40, {121, 121, 249, 255}, "blue at opacity 0.5"},
        {260, 40, {0, 255, 0, 255}, "green"},
        {240, 40, {121, 249, 121, 255}, "green's half-covered edge pixel"},
        {280, 40, {121, 249, 121, 255}, "green's other half-covered edge"},
        {281, 40, {242, 242, 242, 255}, "right of green"},
        {35, 135, {255, 0, 255, 255}, "magenta child, top of the group"},
        {35, 200, {255, 255, 0, 255}, "yellow group below the child"},
        {139, 219, {255, 255, 0, 255}, "group's bottom-right pixel"},
    };
    for (const auto& p : points)
    {
        const auto got = frame.rgba(p.x, p.y);
        // A tolerance of 1 lets a half such as 248.5 round either way.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[size_t(c)], p.rgba[size_t(c)], 1)
                << p.what << " at " << p.x << "," << p.y << " channel " << c;
    }

    const auto grab = window.grabWindow();
    const auto result = compareWithReference(grab, "render_tree_window", 2);
    EXPECT_TRUE(result.ok) << result.message;
}

// The container must notice that an ancestor was disabled, although its own setting never changes,
// and a click on its child must then end at the window.
TEST(GLWindow, DisabledAncestorStopsClicksThroughTheXServer)
{
    GLTestWindow window(200, 150);
    juce::Component panel;
    // The panel takes no clicks itself but lets its children have them, so a click that the
    // container's side refuses falls through to the window and can be counted there.
    panel.setInterceptsMouseClicks(false, true);
    QelMetaComponent container;
    SolidComponent child(0xFF808080);
    window.addAndMakeVisible(panel);
    panel.setBounds(0, 0, 200, 150);
    panel.addAndMakeVisible(container);
    container.setBounds(10, 10, 150, 100);
    container.addAndMakeVisible(child);
    child.setBounds(10, 10, 60, 40);
    struct Counter : QelSignals::Trackable
    {
        void changed() { ++count; }
        int count = 0;
    } signal;
    container.enablementChangedSignal.connect(&Counter::changed, &signal);
    ASSERT_TRUE(window.waitUntilRendering());
    ASSERT_TRUE(dispatchUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }));

    // The child spans x 20 to 80 and y 20 to 60 of the window, as its offset adds to the
    // container's.
    const juce::Point<int> onChild(40, 40);
    window.click(onChild);
    ASSERT_TRUE(dispatchUntil([&] { return child.clicks == 1; })) << "the click never reached the child";

    panel.setEnabled(false);
    // Checked without running the message loop: the signal has to fire within setEnabled.
    EXPECT_EQ(signal.count, 1);
    window.click(onChild);
    // Waiting for the window's count proves that the click has arrived. Checking the child's count
    // straight away would pass even with the click still on its way.
    ASSERT_TRUE(dispatchUntil([&] { return window.clicks == 1; })) << "the click went nowhere";
    EXPECT_EQ(child.clicks, 1);

    panel.setEnabled(true);
    EXPECT_EQ(signal.count, 2);
    window.click(onChild);
    ASSERT_TRUE(dispatchUntil([&] { return child.clicks == 2; }));
    EXPECT_EQ(window.clicks, 1);
}

// Returns true for every key, so none travels on to a parent. A lastKey of 0 means that no key has
// come yet.
class KeyTaker : public SolidComponent
{
public:
    KeyTaker() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        lastKey = key.getKeyCode();
        return true;
    }
    int lastKey = 0;
};

TEST(GLWindow, FocusStateAndKeysReachTheFocusedComponent)
{
    GLTestWindow window(200, 150);
    QelMetaComponent container;
    KeyTaker taker;
    window.addAndMakeVisible(container);
    container.setBounds(0, 0, 200, 150);
    container.addAndMakeVisible(taker);
    taker.setBounds(20, 20, 50, 50);
    ASSERT_TRUE(window.waitUntilRendering());
    window.toFront(true);
    // Comes after toFront, which may take the focus for the window itself.
    taker.grabKeyboardFocus();
    ASSERT_TRUE(dispatchUntil([&] { return taker.hasKeyboardFocus(false); }));

    std::vector<QelRenderNode> nodes;
    collectRenderNodes(nodes, window);
    ASSERT_EQ(nodes.size(), 1u);
    // State 2 marks the container, whose child has the focus, and state 1 the focused component
    // itself.
    EXPECT_EQ(nodes[0].focusState, 2);
    ASSERT_EQ(nodes[0].children.size(), 1u);
    EXPECT_EQ(nodes[0].children[0].focusState, 1);
    // The container sits at 0, 0, so this position is the same measured from it or from the
    // window.
    EXPECT_EQ(nodes[0].children[0].positionInEditor, juce::Point<float>(20, 20));

    window.pressKey(XK_a);
    ASSERT_TRUE(dispatchUntil([&] { return taker.lastKey != 0; })) << "the key never arrived";
    // Lower-cased because the key code may stand for either case of the letter.
    EXPECT_EQ(juce::CharacterFunctions::toLowerCase(juce::juce_wchar(taker.lastKey)), 'a');
}

TEST(GLWindow, OpeningAndClosingLeavesNoGLObjects)
{
    // A reference to counts shared by the whole process, so it follows every change, and objects
    // left by an earlier test would spoil the checks below.
    const auto& live = QelGLObjectCounts::live();
    ASSERT_EQ(live.total(), 0) << "an earlier test left GL objects behind";
    for (int round = 0; round < 50; ++round)
    {
        {
            // The inner scope destroys the components and then the window before the counts are
            // read.
            GLTestWindow window(160, 120);
            SolidComponent base(0xFF336699), faded(0xFFFFFFFF);
            window.addAndMakeVisible(base);
            base.setBounds(0, 0, 160, 120);
            base.addAndMakeVisible(faded);
            faded.setBounds(10, 10, 40, 40);
            faded.setAlpha(0.5f);
            ASSERT_TRUE(window.waitUntilRendering()) << "round " << round;
            window.publishTree();
            // Each poll asks for another frame, so the wait does not hang on a single repaint
            // request.
            ASSERT_TRUE(dispatchUntil([&] {
                window.context.triggerRepaint();
                return window.drewTree.load();
            })) << "round " << round;
            // Shows that the round did create objects; without this, the zeros below would prove
            // nothing.
            EXPECT_GT(live.textures, 0);
            EXPECT_GT(live.framebuffers, 0);
        }
        // One check for each kind of object, so that a failure names the kind and ends the test in
        // the round where it first appears.
        ASSERT_EQ(live.textures, 0) << "round " << round;
        ASSERT_EQ(live.framebuffers, 0) << "round " << round;
        ASSERT_EQ(live.buffers, 0) << "round " << round;
        ASSERT_EQ(live.vertexArrays, 0) << "round " << round;
        ASSERT_EQ(live.programs, 0) << "round " << round;
        ASSERT_EQ(live.shaders, 0) << "round " << round;
    }
}

} // namespace
