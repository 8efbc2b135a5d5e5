// The render tree's decisions, driven frame by frame on the render thread of
// a real GL context, into an offscreen target of a known size.

#include "GLTestWindow.h"
#include "TestPainters.h"

#include "framework/ui/gl/GLStateSaver.h"
#include "framework/ui/gl/QelGLObjectCounts.h"
#include "framework/ui/gl/QelRetainedFrame.h"
#include "framework/ui/gl/QelTargetScissor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace juce::gl;

namespace
{

// An offscreen target standing for a window of a given size.
struct Offscreen
{
    // A target marked from the start is deleted by the context at the next outermost pop. One that
    // has to last for several frames passes false and is marked by its test at the end.
    Offscreen(QelRenderContext& context, int width, int height, bool releaseAtFrameEnd = true)
    {
        target = context.makeRenderTarget(0.0f, 0.0f, float(width), float(height));
        target->markedForRelease = releaseAtFrameEnd;
    }

    // Pixels (premultiplied RGBA, one uint32 each, little-endian R first) top row first.
    std::vector<uint32_t> read() const
    {
        const int w = int(target->width), h = int(target->height);
        std::vector<uint32_t> bottomUp(size_t(w * h)), pixels(size_t(w * h));
        GLint previous = 0;
        // The binding is saved and put back because read is called in mid-frame, while a target is
        // still pushed.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        // OpenGL delivers the bottom row first, so row y is copied from row h - 1 - y: with 600
        // rows, the top row comes from row 599.
        for (int y = 0; y < h; ++y)
            std::copy_n(&bottomUp[size_t((h - 1 - y) * w)], w, &pixels[size_t(y * w)]);
        return pixels;
    }

    std::shared_ptr<QelRenderTarget> target;
};

// 0xAABBGGRR as glReadPixels gives RGBA bytes on a little-endian machine.
constexpr uint32_t rgbaWord(uint32_t argb)
{
    // Alpha and green stay in place while red and blue change sides: opaque red 0xFFFF0000 becomes
    // 0xFF0000FF. The shift binds tighter than the mask, so red is moved down first and masked
    // after.
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

// Message thread: render nodes are made with their components there.
QelRenderNode makeNode(juce::Rectangle<int> bounds, uint32_t argb, float opacity = 1.0f)
{
    QelRenderNode node;
    node.scaffold = std::make_shared<QelSkiaComponent::Scaffold>();
    auto painter = std::make_shared<SolidPainter>();
    // Tests that change a painter later keep to the same order: write the staged values, then
    // publish them.
    painter->data.staged = {argb, false, bounds.getWidth(), bounds.getHeight()};
    painter->data.publish();
    // Stored atomically to match the atomic load in painterOf, as the scaffold is shared between
    // threads.
    std::atomic_store(&node.scaffold->painter, std::shared_ptr<QelSkiaComponent::PainterBase>(painter));
    node.boundsInParent = bounds;
    // Takes the position in the parent as the position in the editor. The two agree for children
    // as well, because the parents in these tests all sit at 0, 0.
    node.positionInEditor = bounds.getPosition().toFloat();
    // The clip is in the node's own coordinates, so it starts at 0, 0 wherever the node is.
    node.clip = bounds.withZeroOrigin().toFloat();
    node.opacity = opacity;
    node.visible = true;
    return node;
}

// The cast holds for nodes from makeNode, which installs a SolidPainter. The reference stays valid
// after the temporary pointer has gone because the scaffold still owns the painter.
SolidPainter& painterOf(const QelRenderNode& node)
{
    return static_cast<SolidPainter&>(*std::atomic_load(&node.scaffold->painter));
}

// All the tests share one window and its GL context, so each has to leave the context's state and
// scales as it found them. The window is static because the suite's set-up runs before any fixture
// object exists.
class RenderTree : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        window = new GLTestWindow(320, 240);
        ASSERT_TRUE(window->waitUntilRendering()) << "no OpenGL 3.2 window on this display";
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    // One frame of the tree into an offscreen target of 800 x 600.
    static void frame(QelRenderContext& context, const std::vector<QelRenderNode>& roots,
                      std::vector<uint32_t>* pixels = nullptr)
    {
        // A new target is made and marked for each call, so the pop below is the outermost one: it
        // ends the frame and deletes what the tree marked for release along the way.
        Offscreen screen(context, 800, 600);
        context.pushRenderTarget(screen.target.get());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        compositeRenderTree(context, roots);
        // Has to come before the pop, which deletes the target being read.
        if (pixels != nullptr)
            *pixels = screen.read();
        context.popRenderTarget();
    }

    // Runs the work on the window's GL thread. The tests' lambdas capture locals by reference, so
    // the call must not return before the work is done. A fatal assertion inside the work leaves
    // just that inner lambda, so the scales are put back even then.
    void onGL(std::function<void(QelRenderContext&)> work)
    {
        ASSERT_TRUE(window->runOnGLThread([work](QelRenderContext& context) {
            const float render = context.renderScale, ui = context.uiScale;
            work(context);
            context.setScales(render, ui);
        }));
    }

    static GLTestWindow* window;
};
GLTestWindow* RenderTree::window = nullptr;

TEST(RenderTarget, OneWithoutAFramebufferOfItsOwnIsNotValidWhereTheWindowIs)
{
    // A default target stands for the window, where framebuffer 0 is the right one to draw to.
    // Once ownsFramebuffer is set, the same 0 means there is nothing to draw into.
    QelRenderTarget window;
    EXPECT_TRUE(window.isValid());
    // What a failed glGenFramebuffers, or a release, leaves in a target of ours.
    QelRenderTarget unmade;
    unmade.ownsFramebuffer = true;
    EXPECT_FALSE(unmade.isValid());
}

TEST_F(RenderTree, TextureHasAOnePixelMarginAtTheTotalScale)
{
    struct Case
    {
        int width, height;
        float renderScale, uiScale;
        int textureWidth, textureHeight; // 0: none
    };
    // Each side is the size times both scales plus one pixel: 100 * 2 * 1.25 + 1 = 251. Halves go
    // up, so 7 * 1.5 = 10.5 gives 11 + 1 = 12. A zero width, or a scale that is zero, negative or
    // NaN, must give no texture.
    const Case cases[] = {
        {100, 20, 2.0f, 1.0f, 201, 41}, {100, 20, 2.0f, 1.25f, 251, 51}, {100, 20, 1.0f, 1.0f, 101, 21},
        {7, 3, 1.5f, 1.0f, 12, 6},      {0, 20, 2.0f, 1.0f, 0, 0},       {100, 20, 0.0f, 1.0f, 0, 0},
        {100, 20, -1.0f, 1.0f, 0, 0},   {100, 20, NAN, 1.0f, 0, 0},
    };
    // One node per case, so that no case starts with a texture left by another.
    std::vector<QelRenderNode> nodes;
    for (const auto& c : cases)
        nodes.push_back(makeNode({0, 0, c.width, c.height}, 0xFF00FF00));
    onGL([&](QelRenderContext& context) {
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const auto& c = cases[i];
            const auto& node = nodes[i];
            context.setScales(c.renderScale, c.uiScale);
            frame(context, {node});
            // The scaffold holds a weak reference, so lock gives null both when no texture was
            // made and when it has been let go.
            const auto texture = node.scaffold->texture.lock();
            EXPECT_EQ(texture != nullptr, c.textureWidth > 0) << c.width << " at " << c.renderScale;
            if (texture)
            {
                EXPECT_EQ(texture->width, c.textureWidth);
                EXPECT_EQ(texture->height, c.textureHeight);
            }
        }
    });
}

TEST_F(RenderTree, HalfPixelMoveReusesTheTextureAndRepaintsOnTheThirdStillFrame)
{
    auto node = makeNode({10, 10, 40, 20}, 0xFF0000FF);
    auto& painter = painterOf(node);
    onGL([&](QelRenderContext& context) {
        frame(context, {node});
        EXPECT_EQ(painter.paints, 1);
        const auto texture = node.scaffold->texture.lock();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->x, 10.0f);

        // For a move of half a pixel the existing picture is drawn at the new place. That is
        // blurred but cheap, and the sharp repaint waits until the node has come to rest.
        node.positionInEditor = {10.5f, 10.0f};
        frame(context, {node});
        EXPECT_EQ(node.scaffold->texture.lock(), texture);
        EXPECT_EQ(painter.paints, 1);
        EXPECT_EQ(texture->x, 10.5f); // the old picture, shifted
        EXPECT_TRUE(node.scaffold->changed == false); // composited

        // The frame that moved the node doesn't count as still. Paints stays at 1 for two unmoved
        // frames and becomes 2 in the third.
        for (int still = 1; still <= 3; ++still)
        {
            frame(context, {node});
            EXPECT_EQ(painter.paints, still == 3 ? 2 : 1) << "still frame " << still;
        }
        EXPECT_EQ(texture->x, 10.0f); // uploaded at the whole pixel, painted at +0.5
        EXPECT_EQ(node.scaffold->paintedFraction.get(), juce::Point<float>(0.5f, 0.0f));
        // Once painted at its fraction the node is settled; without that record it would go on
        // repainting every third frame or so.
        frame(context, {node});
        EXPECT_EQ(painter.paints, 2);
    });
}

TEST_F(RenderTree, ClipChangeOrDirtyRepaintsAndAStillNodeDoesNot)
{
    auto node = makeNode({0, 0, 40, 20}, 0xFF0000FF);
    auto& painter = painterOf(node);
    onGL([&](QelRenderContext& context) {
        frame(context, {node});
        frame(context, {node});
        EXPECT_EQ(painter.paints, 1);
        // The bounds stay the same, so the repaint can only come from the clip.
        node.clip = {0, 0, 40, 10};
        frame(context, {node});
        EXPECT_EQ(painter.paints, 2);
        node.scaffold->dirty = true;
        frame(context, {node});
        EXPECT_EQ(painter.paints, 3);
        // Painting has to clear the dirty flag, or the node would be painted again in each frame.
        frame(context, {node});
        EXPECT_EQ(painter.paints, 3);
    });
}

TEST_F(RenderTree, OpacityBelowOneCompositesThroughARenderTarget)
{
    auto node = makeNode({0, 0, 40, 20}, 0xFFFFFFFF);
    onGL([&](QelRenderContext& context) {
        std::vector<uint32_t> pixels;
        frame(context, {node});
        // At full opacity the node is drawn straight to the screen and needs no target.
        EXPECT_FALSE(node.scaffold->renderTarget.lock());

        node.opacity = 0.5f;
        frame(context, {node}, &pixels);
        auto target = node.scaffold->renderTarget.lock();
        ASSERT_TRUE(target);
        // The opacity is applied once, as the finished target is drawn, and not to each thing
        // painted into it.
        EXPECT_EQ(target->colourTexture->extraAlpha, 0.5f);
        // Index 5 * 800 + 5 is the pixel at 5, 5. Colours are premultiplied, so white at half
        // opacity has about 128 in red as well as in alpha.
        const uint32_t half = pixels[5 * 800 + 5];
        EXPECT_NEAR(int(half >> 24), 128, 1);
        EXPECT_NEAR(int(half & 0xFF), 128, 1);

        node.opacity = 1.0f;
        frame(context, {node});
        EXPECT_FALSE(node.scaffold->renderTarget.lock());
        // The strong reference taken above keeps the object readable here; release deletes the GL
        // framebuffer and sets its id to 0.
        EXPECT_EQ(target->framebuffer, 0u) << "released at the frame's end";

        // With useRenderTarget the target stays at full opacity too. It must then be drawn with
        // its alpha back at 1, or the pixel would still show the earlier 0.5.
        node.scaffold->useRenderTarget = true;
        node.opacity = 0.5f;
        frame(context, {node});
        node.opacity = 1.0f;
        frame(context, {node}, &pixels);
        EXPECT_TRUE(node.scaffold->renderTarget.lock());
        EXPECT_EQ(pixels[5 * 800 + 5], 0xFFFFFFFFu);
    });
}

TEST_F(RenderTree, ChildListChangeMarksTheParentChanged)
{
    auto parent = makeNode({0, 0, 100, 100}, 0xFF202020);
    parent.scaffold->useRenderTarget = true;
    const auto child = makeNode({10, 10, 20, 20}, 0xFFFF0000);
    onGL([&](QelRenderContext& context) {
        frame(context, {parent});
        // The frame must have cleared the marks, so that the change seen below comes from the
        // child list alone.
        EXPECT_FALSE(parent.scaffold->subtreeChanged());

        parent.children.push_back(child);
        // updateFromNode notices that the child list differs and marks the scaffold. Without the
        // mark the parent's kept target would be drawn again as it was, lacking the new child.
        parent.scaffold->updateFromNode(parent);
        EXPECT_TRUE(parent.scaffold->changed);

        std::vector<uint32_t> pixels;
        frame(context, {parent}, &pixels);
        EXPECT_EQ(pixels[15 * 800 + 15], rgbaWord(0xFFFF0000)) << "recomposited into the target";
        EXPECT_FALSE(parent.scaffold->subtreeChanged());

        // A removed child has no scaffold left in the tree to report a change, so the parent has
        // to be marked for it.
        parent.children.clear();
        parent.scaffold->updateFromNode(parent);
        EXPECT_TRUE(parent.scaffold->changed);
        frame(context, {parent}, &pixels);
        EXPECT_EQ(pixels[15 * 800 + 15], rgbaWord(0xFF202020));
    });
}

// A target's subtree recomposites only the area its changes touch: after each
// change the target's picture is the one a tree made afresh gives.
TEST_F(RenderTree, ChangesUnderARenderTargetLeaveTheFullCompositesPicture)
{
    // Holds everything the picture depends on. The same state updates the kept tree and builds a
    // fresh one, so the two results can be compared pixel by pixel.
    struct State
    {
        // The first child is half transparent: drawn again over its old pixels without clearing
        // them, it would come out too dense.
        uint32_t first = 0x80FF0000, second = 0xFF00FF00;
        juce::Point<int> secondAt{30, 20};
        float thirdOpacity = 1.0f;
        bool firstFails = false;
    };
    const auto build = [](const State& s) {
        auto parent = makeNode({0, 0, 200, 100}, 0); // a container: paints nothing
        parent.scaffold->useRenderTarget = true;
        // The first two children overlap from 30 to 50 across and from 20 to 50 down, so a change
        // to one means redrawing part of the other in the right order.
        parent.children = {makeNode({10, 10, 40, 40}, s.first),
                           makeNode({s.secondAt.x, s.secondAt.y, 40, 40}, s.second),
                           makeNode({100, 10, 50, 50}, 0xFF0000FF, s.thirdOpacity)};
        painterOf(parent.children[0]).data.staged.fail = s.firstFails;
        painterOf(parent.children[0]).data.publish();
        return parent;
    };
    // Changes the kept tree in place, so that its scaffolds, textures and target live on from step
    // to step. Building anew here would leave nothing partial to check.
    const auto apply = [](QelRenderNode& parent, const State& s) {
        auto& first = painterOf(parent.children[0]);
        first.data.staged.argb = s.first;
        first.data.staged.fail = s.firstFails;
        first.data.publish();
        auto& second = painterOf(parent.children[1]);
        second.data.staged.argb = s.second;
        second.data.publish();
        for (auto* node : {&parent.children[0], &parent.children[1]})
            node->scaffold->dirty = true;
        // The position is held twice and both copies must move together. They are equal here
        // because the parent sits at 0, 0.
        parent.children[1].boundsInParent.setPosition(s.secondAt);
        parent.children[1].positionInEditor = s.secondAt.toFloat();
        parent.children[2].opacity = s.thirdOpacity;
    };
    // The state carries over, so each step starts from the picture the one before left. "painted
    // blank", for example, clears the second child where the two moves have put it, over the
    // first.
    const std::vector<std::pair<const char*, std::function<void(State&)>>> steps = {
        {"repainted", [](State& s) { s.first = 0xFFFFFF00; }},
        {"moved", [](State& s) { s.secondAt = {60, 30}; }},
        {"moved back over the first", [](State& s) { s.secondAt = {20, 15}; }},
        {"through a target of its own", [](State& s) { s.thirdOpacity = 0.5f; }},
        {"out of it again", [](State& s) { s.thirdOpacity = 1.0f; }},
        {"painted blank", [](State& s) { s.second = 0; }},
        {"failing", [](State& s) { s.firstFails = true; }},
        {"back", [](State& s) { s.firstFails = false; }},
    };
    onGL([&](QelRenderContext& context) {
        State state;
        auto tree = build(state);
        frame(context, {tree});
        for (const auto& [name, change] : steps)
        {
            change(state);
            apply(tree, state);
            std::vector<uint32_t> pixels, expected;
            frame(context, {tree}, &pixels);
            // The tree built here has new scaffolds with nothing cached, so all of it is painted
            // and composited.
            frame(context, {build(state)}, &expected);
            ASSERT_EQ(pixels.size(), expected.size());
            size_t wrong = 0;
            // Counting the differing pixels keeps a failure readable; comparing the vectors would
            // print from 480000 values.
            for (size_t i = 0; i < pixels.size(); ++i)
                wrong += pixels[i] != expected[i];
            EXPECT_EQ(wrong, 0u) << name;
        }
    });
}

TEST_F(RenderTree, RetainedFrameRedrawsOnlyWhatChangedAndShowsTheWholeFramesPicture)
{
    struct State
    {
        uint32_t first = 0xFFFF0000;
        juce::Point<int> looseAt{300, 200};
        float looseOpacity = 1.0f;
        bool extraRoot = false, firstFails = false;
    };
    // A content target with two children, and a root of its own beside it.
    const auto build = [](const State& s) {
        auto content = makeNode({0, 0, 400, 300}, 0);
        content.scaffold->useRenderTarget = true;
        content.children = {makeNode({10, 10, 40, 40}, s.first), makeNode({200, 100, 60, 30}, 0x8000FF00)};
        painterOf(content.children[0]).data.staged.fail = s.firstFails;
        painterOf(content.children[0]).data.publish();
        std::vector<QelRenderNode> roots{content, makeNode({s.looseAt.x, s.looseAt.y, 50, 50}, 0xFF0000FF)};
        roots[1].opacity = s.looseOpacity;
        if (s.extraRoot)
            roots.push_back(makeNode({500, 400, 80, 80}, 0xFFFFFFFF));
        return roots;
    };
    // Marks just what differs from the state, because this test also measures the area redrawn and
    // a needless dirty flag would widen it.
    const auto apply = [&build](std::vector<QelRenderNode>& roots, const State& s) {
        auto& first = painterOf(roots[0].children[0]);
        if (first.data.staged.argb != s.first || first.data.staged.fail != s.firstFails)
        {
            first.data.staged.argb = s.first;
            first.data.staged.fail = s.firstFails;
            first.data.publish();
            roots[0].children[0].scaffold->dirty = true;
        }
        if (roots[1].positionInEditor != s.looseAt.toFloat())
            roots[1].scaffold->dirty = true; // repainted where it lands, not three frames later
        roots[1].boundsInParent.setPosition(s.looseAt);
        roots[1].positionInEditor = s.looseAt.toFloat();
        roots[1].opacity = s.looseOpacity;
        // The third root alone is taken from the fresh build, so the two already in the tree keep
        // their scaffolds.
        if (s.extraRoot && roots.size() == 2)
            roots.push_back(build(s)[2]);
        if (!s.extraRoot)
            roots.resize(2);
    };
    using Areas = std::vector<juce::Rectangle<float>>;
    // One change to the state, with the areas it may cause to be drawn again.
    struct Step
    {
        const char* name;
        std::function<void(State&)> change;
        // Each area drawn lies within one of these, so what is drawn is
        // bounded by their sum. None: the whole picture is drawn again.
        std::optional<Areas> within;
    };
    // The bounds leave two pixels of room on each side: a child covering 10 to 50 gives {8, 8, 44,
    // 44}. A moved root counts with its old and new place: from 300, 200 to 320, 210 at size 50 it
    // spans 300 to 370 and 200 to 260, hence {298, 198, 74, 64}.
    const std::vector<Step> steps = {
        {"repainted under the target", [](State& s) { s.first = 0xFFFFFF00; }, Areas{{8, 8, 44, 44}}},
        {"a root moved", [](State& s) { s.looseAt = {320, 210}; }, Areas{{298, 198, 74, 64}}},
        {"a root through a target of its own", [](State& s) { s.looseOpacity = 0.5f; }, Areas{{318, 208, 54, 54}}},
        {"a root added", [](State& s) { s.extraRoot = true; }, std::nullopt},
        {"failing under the target", [](State& s) { s.firstFails = true; }, Areas{{8, 8, 44, 44}}},
        {"back", [](State& s) { s.firstFails = false; }, Areas{{8, 8, 44, 44}}},
        {"repainted under the target and a root moved far from it",
         [](State& s) {
             s.first = 0xFF00FFFF;
             s.looseAt = {330, 220};
         },
         Areas{{8, 8, 44, 44}, {318, 208, 64, 64}}},
        {"nothing changed", [](State&) {}, Areas{}},
        {"a root removed", [](State& s) { s.extraRoot = false; }, std::nullopt},
    };
    onGL([&](QelRenderContext& context) {
        // Not released at the frame's end, since it plays the window that all the steps present
        // to.
        Offscreen window(context, 800, 600, false);
        QelRetainedFrame retained;
        // Draws one frame in the order the retained frame needs: begin readies it at the window's
        // size, the tree is prepared, addTree gathers what changed, drawChanged draws that into
        // the retained target, and present puts the whole picture on the window.
        const auto draw = [&](const std::vector<QelRenderNode>& roots, std::vector<uint32_t>* pixels) {
            context.pushRenderTarget(window.target.get());
            EXPECT_TRUE(retained.begin(context, 800, 600));
            prepareRenderTree(context, roots);
            retained.addTree(roots);
            const auto areas = retained.areas();
            // Pushed inside the window's target, so popping it deletes nothing; resources marked
            // for release last until present is done.
            context.pushRenderTarget(retained.target());
            // The callback clears and draws the whole tree without regard to areas. Keeping that
            // within the changed parts is the job of drawChanged.
            retained.drawChanged(*retained.target(), [&] {
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
                glEnable(GL_BLEND);
                drawRenderTree(context, roots);
            });
            context.popRenderTarget();
            retained.present();
            if (pixels != nullptr)
                *pixels = window.read();
            context.popRenderTarget();
            return areas;
        };
        State state;
        auto roots = build(state);
        EXPECT_FALSE(draw(roots, nullptr).isValid()) << "the first frame draws everything";
        for (const auto& step : steps)
        {
            step.change(state);
            apply(roots, state);
            std::vector<uint32_t> pixels, expected;
            const auto areas = draw(roots, &pixels);
            // The expected picture comes from a new tree drawn in one go, with no retained frame
            // involved.
            frame(context, build(state), &expected);
            ASSERT_EQ(pixels.size(), expected.size());
            size_t wrong = 0;
            for (size_t i = 0; i < pixels.size(); ++i)
                wrong += pixels[i] != expected[i];
            EXPECT_EQ(wrong, 0u) << step.name;
            // Invalid areas mean that the whole picture is drawn, as after adding or removing a
            // root. A valid but empty list means that nothing is drawn, which is why the unchanged
            // step gives Areas{} and not nullopt.
            EXPECT_EQ(areas.isValid(), step.within.has_value()) << step.name;
            if (areas.isValid() && step.within.has_value())
            {
                // With an empty bound list any_of is false, so in the unchanged step a single area
                // is enough to fail.
                for (const auto& area : areas.get())
                {
                    EXPECT_TRUE(std::any_of(step.within->begin(), step.within->end(),
                                            [&](const auto& bound) { return bound.contains(area); }))
                        << step.name << ": " << area.toString();
                }
            }
        }
        // Pushing a null target makes the pop below an outermost one, which deletes what is marked
        // in between.
        context.pushRenderTarget(nullptr);
        retained.release();
        window.target->markedForRelease = true;
        context.popRenderTarget();
    });
}

TEST_F(RenderTree, ZeroWidthReleasesTextureAndTargetAtTheFramesEnd)
{
    // Half opacity gives the node a render target besides its texture, so both can be seen to go.
    auto node = makeNode({0, 0, 40, 20}, 0xFF00FF00, 0.5f);
    onGL([&](QelRenderContext& context) {
        frame(context, {node});
        const auto texture = node.scaffold->texture.lock();
        const auto target = node.scaffold->renderTarget.lock();
        ASSERT_TRUE(texture && target);
        // Counted between frames, when each frame's own screen target has already been deleted and
        // can't disturb the difference.
        const int textures = QelGLObjectCounts::live().textures;

        node.boundsInParent.setWidth(0);
        frame(context, {node});
        EXPECT_EQ(texture->id, 0u);
        EXPECT_EQ(target->framebuffer, 0u);
        EXPECT_FALSE(node.scaffold->texture.lock());
        EXPECT_FALSE(node.scaffold->surface);
        EXPECT_EQ(QelGLObjectCounts::live().textures, textures - 2); // its own and the target's

        // After a release the node must be able to make both again once it has a size.
        node.boundsInParent.setWidth(40);
        frame(context, {node});
        EXPECT_TRUE(node.scaffold->texture.lock());
        EXPECT_TRUE(node.scaffold->renderTarget.lock());
    });
}

TEST_F(RenderTree, FailingPainterSitsOutTheFrameAndTheRestIsDrawn)
{
    auto failing = makeNode({0, 0, 20, 20}, 0xFFFF0000);
    auto good = makeNode({30, 0, 20, 20}, 0xFF0000FF);
    // More pixel memory than a surface can have: std::bad_alloc inside the frame.
    const auto huge = makeNode({0, 0, 100000, 100000}, 0xFF00FF00);
    auto& painter = painterOf(failing);
    painter.data.staged.fail = true;
    painter.data.publish();
    onGL([&](QelRenderContext& context) {
        std::vector<uint32_t> pixels;
        // The good node comes last, so it shows that the frame went on after both failures.
        frame(context, {failing, huge, good}, &pixels);
        EXPECT_EQ(pixels[5 * 800 + 5], 0u);
        EXPECT_EQ(pixels[5 * 800 + 35], rgbaWord(0xFF0000FF));
        EXPECT_FALSE(huge.scaffold->texture.lock());

        // No dirty flag is set here: a failed paint must itself leave the node due for another
        // try.
        painter.data.staged.fail = false;
        painter.data.publish();
        frame(context, {failing, good}, &pixels);
        EXPECT_EQ(pixels[5 * 800 + 5], rgbaWord(0xFFFF0000)) << "tried again in the next frame";
    });
}

TEST_F(RenderTree, ReplacedResourcesAreDeletedOnlyAtTheOutermostPop)
{
    onGL([&](QelRenderContext& context) {
        Offscreen outer(context, 64, 64), inner(context, 32, 32);
        auto marked = std::make_shared<QelTexture>(8, 8);
        auto kept = std::make_shared<QelTexture>(8, 8);
        context.own(marked);
        context.own(kept);

        context.pushRenderTarget(outer.target.get());
        context.pushRenderTarget(inner.target.get());
        // Marked while two targets are pushed. The inner pop must leave the texture alone, as the
        // outer pass might still draw with it.
        marked->markedForRelease = true;
        context.popRenderTarget();
        EXPECT_NE(marked->id, 0u);
        GLint framebuffer = 0, viewport[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(GLuint(framebuffer), outer.target->framebuffer);
        EXPECT_EQ(viewport[2], 64);
        // The quad keeps its own copy of the viewport size. Had it stayed at 32, later quads in
        // the outer target would be placed for the wrong size.
        EXPECT_EQ(context.quad->viewportWidth, 64);
        context.popRenderTarget();
        EXPECT_EQ(marked->id, 0u);
        EXPECT_NE(kept->id, 0u);
        // The context also drops its reference, or its list would grow with each replaced texture.
        EXPECT_EQ(std::count(context.owned.begin(), context.owned.end(), marked), 0);
        EXPECT_EQ(std::count(context.owned.begin(), context.owned.end(), kept), 1);
        kept->markedForRelease = true;
    });
}

TEST_F(RenderTree, StateSaverPutsBackEveryBinding)
{
    const auto node = makeNode({0, 0, 4, 4}, 0xFF00FF00);
    onGL([&](QelRenderContext& context) {
        const std::vector<GLenum> bindings{GL_TEXTURE_BINDING_2D, GL_VERTEX_ARRAY_BINDING, GL_ARRAY_BUFFER_BINDING,
                                           GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_FRAMEBUFFER_BINDING};
        Offscreen screen(context, 16, 16, false);
        // Real, non-zero objects are bound so that a binding put back can be told from one left at
        // 0.
        GLuint texture = 0, vertexArray = 0, buffers[2] = {};
        glGenTextures(1, &texture);
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(2, buffers);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // Bound after the vertex array, because in OpenGL the element buffer binding belongs to
        // whichever vertex array is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBindFramebuffer(GL_FRAMEBUFFER, screen.target->framebuffer);
        const auto read = [&] {
            std::vector<GLint> values;
            for (GLenum b : bindings)
            {
                GLint v = 0;
                glGetIntegerv(b, &v);
                values.push_back(v);
            }
            return values;
        };
        const auto before = read();
        {
            // The saver records the bindings here and puts them back when the block ends, after
            // each has been set to 0.
            GLStateSaver saver(bindings);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            auto made = std::make_shared<QelTexture>(4, 4); // binds internally, restores
            made->release();
        }
        EXPECT_EQ(read(), before);

        // The outermost push and pop keep the vertex-array and texture bindings.
        context.pushRenderTarget(screen.target.get());
        compositeRenderTree(context, {node});
        glBindFramebuffer(GL_FRAMEBUFFER, screen.target->framebuffer);
        context.popRenderTarget();
        EXPECT_EQ(read(), before);

        // Everything is unbound before it is deleted, so the shared context is left without
        // bindings from this test.
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteTextures(1, &texture);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(2, buffers);
        screen.target->markedForRelease = true;
    });
}

TEST_F(RenderTree, QuadCoversExactlyItsPixelsAndKeepsRowsUpright)
{
    onGL([&](QelRenderContext& context) {
        // Top row red, the rest blue, uploaded first row first.
        std::vector<uint32_t> texels(201 * 41, rgbaWord(0xFF0000FF));
        // The texture is 201 texels wide, so the first 201 words are its top row.
        std::fill_n(texels.begin(), 201, rgbaWord(0xFFFF0000));
        auto texture = std::make_shared<QelTexture>(201, 41);
        context.own(texture);
        // At 10.5 the quad must still cover 201 whole pixels, 10 to 210, and not spill into a
        // 202nd.
        texture->upload(texels.data(), 10.5f, 20.0f);

        struct Case
        {
            float originX, originY;
            int left, top; // first covered pixel
        };
        // The second case moves the target's origin to 10, 20. The origin is subtracted from the
        // quad's position, so the same quad starts at pixel 0, 0.
        for (const Case c : {Case{0, 0, 10, 20}, Case{10, 20, 0, 0}})
        {
            Offscreen screen(context, 800, 600);
            screen.target->x = c.originX;
            screen.target->y = c.originY;
            context.pushRenderTarget(screen.target.get());
            // Without blending, a covered pixel holds what the quad wrote and nothing of the
            // background.
            glDisable(GL_BLEND);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            context.quad->draw(*texture);
            const auto pixels = screen.read();
            context.popRenderTarget();

            const auto at = [&](int x, int y) { return pixels[size_t(y * 800 + x)]; };
            const int right = c.left + 200, bottom = c.top + 40; // last covered pixel
            for (int y : {c.top, c.top + 1, bottom})
                for (int x : {c.left, c.left + 100, right})
                    EXPECT_NE(at(x, y), 0u) << x << "," << y << " origin " << c.originX;
            for (int y = c.top; y <= bottom; y += 8)
                EXPECT_EQ(at(right + 1, y), 0u) << "right of the quad, origin " << c.originX;
            for (int x = c.left; x <= right; x += 25)
                EXPECT_EQ(at(x, bottom + 1), 0u) << "below the quad, origin " << c.originX;
            // At 0 there is no pixel before the first one, so the outer edge is checked just in
            // the case where the quad stands clear of the border.
            if (c.left > 0)
            {
                EXPECT_EQ(at(c.left - 1, c.top + 5), 0u);
            }
            if (c.top > 0)
            {
                EXPECT_EQ(at(c.left + 5, c.top - 1), 0u);
            }
            // Upright: red on top, blue below.
            EXPECT_GT(at(c.left + 100, c.top) & 0xFF, 0x70u);
            EXPECT_EQ(at(c.left + 100, c.top + 10), rgbaWord(0xFF0000FF));
        }

        // A render target's picture drawn back through its flipped colour
        // texture is upright too.
        Offscreen offscreen(context, 40, 30), screen(context, 800, 600);
        context.pushRenderTarget(screen.target.get());
        // The strip is drawn into this target first; after the pop the target's colour texture
        // becomes the source for a second quad on the screen.
        context.pushRenderTarget(offscreen.target.get());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        auto strip = std::make_shared<QelTexture>(40, 1);
        // Can be marked before use, since deletion waits for the outermost pop at the end.
        strip->markedForRelease = true;
        context.own(strip);
        std::vector<uint32_t> red(40, rgbaWord(0xFFFF0000));
        strip->upload(red.data(), 0, 0);
        context.quad->draw(*strip);
        context.popRenderTarget();
        // Placed at 100, 200, the 30-row picture covers rows 200 to 229. The strip filled its top
        // row, so red belongs in row 200; upside down it would appear in row 229.
        offscreen.target->colourTexture->x = 100;
        offscreen.target->colourTexture->y = 200;
        context.quad->draw(*offscreen.target->colourTexture);
        const auto pixels = screen.read();
        context.popRenderTarget();
        EXPECT_EQ(pixels[200 * 800 + 110], rgbaWord(0xFFFF0000));
        EXPECT_EQ(pixels[201 * 800 + 110], 0u);
        EXPECT_EQ(pixels[229 * 800 + 110], 0u);
        // Turned off for the loop above, blending is put back on for whatever the context draws
        // next.
        glEnable(GL_BLEND);
        texture->markedForRelease = true;
    });
}

} // namespace
