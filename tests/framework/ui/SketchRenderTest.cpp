// The sketch host's render pass on the render thread of a real GL context:
// backings, failing sketches, whole redraws, the forced redraw's clock.

#include "GLTestWindow.h"

#include "framework/ui/gl/QelTexture.h"
#include "framework/ui/sketch/QelSketchAbstract.h"

#include <gtest/gtest.h>

using namespace juce::gl;

namespace
{
// Counts the drawings of each of its two layers; throws while asked to.
struct CountingSketch : TWLSketch
{
    explicit CountingSketch(int id) : TWLSketch(id)
    {
        // Each layer's function holds this object's address, so a sketch must stay where it was
        // built. The tests keep it in a shared_ptr and never copy it.
        for (unsigned n = 0; n < 2; ++n)
            defineSkiaDrawLayer(n, [this, n](SkCanvas* canvas) {
                // Throws before the count goes up, so a failed drawing leaves draws at 0.
                if (throwing)
                    throw std::runtime_error("sketch fault");
                ++draws[n];
                if (canvas != nullptr)
                    canvas->drawColor(SkColor4f{1, 1, 1, 1}, SkBlendMode::kSrc);
            });
    }
    int draws[2] = {0, 0};
    bool throwing = false;
};

struct Host : QelSketchAbstract
{
    Host() : QelSketchAbstract(Config{})
    {
        // A clock the test moves by hand.
        now = [this] { return time; };
        // Starts the one-second interval at the hand-moved clock's own zero, not at a real time
        // that it would never reach.
        lastForcedRedraw = time;
    }
    Clock::time_point time{};
};

class SketchRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<GLTestWindow>(822, 404);
        ASSERT_TRUE(window->waitUntilRendering());
    }
    void TearDown() override
    {
        // GL objects must be freed with their context current, so the host releases them and is
        // destroyed on the render thread while the window still exists.
        window->runOnGLThread([this](QelRenderContext&) {
            if (host)
                host->releaseGPUResources();
            host.reset();
        });
    }
    // prepare and render pass as the public component runs them, on the render thread.
    void frame(float scale, bool rebuild)
    {
        // The scale is set first because the preparation sizes the backings by it. A failed
        // assertion in here leaves only frame(), and the calling test runs on.
        ASSERT_TRUE(window->runOnGLThread([&](QelRenderContext&) {
            host->uiScale = scale;
            host->prepareCurrent(1.0f, rebuild);
            host->renderPass(nullptr, INT32_MIN, INT32_MAX);
            host->advanceTransition();
        }));
    }

    std::unique_ptr<GLTestWindow> window;
    std::unique_ptr<Host> host = std::make_unique<Host>();
};
} // namespace

TEST_F(SketchRender, BackingsAtTheScaleAndNoneForABadScale)
{
    auto meter = std::make_shared<CountingSketch>(0);
    host->children.push_back(meter);
    frame(1.25f, true);
    ASSERT_TRUE(meter->backing && meter->backing->isValid());
    // (401, 36, 71, 250) at 1.25: origin (501, 45), fraction (0.25, 0).
    EXPECT_EQ(meter->backing->origin[0], 501.0f);
    EXPECT_EQ(meter->backing->origin[1], 45.0f);
    // The width is 71 * 1.25 = 88.75 plus the fraction 0.25, exactly 89. The height is 250 * 1.25
    // = 312.5, rounded up to 313.
    EXPECT_EQ(meter->backing->texture->width, 89);
    EXPECT_EQ(meter->backing->texture->height, 313);
    EXPECT_FLOAT_EQ(meter->backing->extent[0], 88.75f + 0.25f);
    EXPECT_EQ(meter->draws[0], 1);

    // NaN fails every ordered comparison, so a plain test for a scale at or below zero would let
    // it through. The valid scale afterwards shows that a bad one does no lasting harm.
    for (const float bad : {0.0f, std::nanf("")})
    {
        frame(bad, true);
        EXPECT_FALSE(meter->backing->isValid()) << bad;
    }
    frame(2.0f, true);
    ASSERT_TRUE(meter->backing->isValid());
    EXPECT_EQ(meter->backing->texture->width, 142);
}

TEST_F(SketchRender, ThrowingSketchDisappearsForGoodWhileOthersRender)
{
    auto meter = std::make_shared<CountingSketch>(0);
    auto sidebar = std::make_shared<CountingSketch>(1);
    host->children.push_back(meter);
    host->children.push_back(sidebar);
    sidebar->throwing = true;
    frame(1.0f, true);
    EXPECT_EQ(host->failedSketches.count(1), 1u);
    EXPECT_EQ(meter->draws[0], 1);
    sidebar->throwing = false;
    // Without a rebuild a clean layer is not redrawn, so the meter is marked dirty to show that it
    // still renders beside the failed sketch.
    meter->layers[0].state = 1;
    frame(1.0f, false);
    EXPECT_EQ(host->visibleChildren.size(), 1u);
    EXPECT_EQ(sidebar->draws[0], 0) << "never drawn again";
    EXPECT_EQ(meter->draws[0], 2);
}

TEST_F(SketchRender, SketchShownAgainOrWithANewBackingIsRedrawnWhole)
{
    auto meter = std::make_shared<CountingSketch>(0);
    host->children.push_back(meter);
    frame(1.0f, true);
    EXPECT_EQ(meter->draws[0], 1);
    EXPECT_EQ(meter->draws[1], 1);
    meter->layers[0].state = 1; // only layer 0 is dirty
    frame(1.0f, false);
    EXPECT_EQ(meter->draws[0], 2);
    EXPECT_EQ(meter->draws[1], 1);

    // No layer is dirty here. Clearing the flag alone makes the next pass treat the sketch as
    // newly shown and draw both layers.
    meter->visible = false; // as a pane's sketch leaving and coming back
    frame(1.0f, false);
    EXPECT_EQ(meter->draws[0], 3);
    EXPECT_EQ(meter->draws[1], 2);

    ASSERT_TRUE(window->runOnGLThread([&](QelRenderContext&) { host->releaseGPUResources(); }));
    frame(1.0f, true);
    EXPECT_EQ(meter->draws[0], 4);
    EXPECT_EQ(meter->draws[1], 3);
}

TEST_F(SketchRender, ForcedRedrawOnceASecondOnTheInjectedClock)
{
    auto meter = std::make_shared<CountingSketch>(0);
    host->children.push_back(meter);
    frame(1.0f, true);
    EXPECT_FALSE(host->forceRedraw.load()) << "cleared after the pass";
    host->time += std::chrono::milliseconds(999);
    // Runs the preparation without the render pass, which would clear the flag before it could be
    // read.
    ASSERT_TRUE(window->runOnGLThread([&](QelRenderContext&) { host->prepareCurrent(1.0f, false); }));
    EXPECT_FALSE(host->forceRedraw.load());
    // Brings the clock to exactly 1000 ms, so the limit itself already counts as due.
    host->time += std::chrono::milliseconds(1);
    ASSERT_TRUE(window->runOnGLThread([&](QelRenderContext&) { host->prepareCurrent(1.0f, false); }));
    EXPECT_TRUE(host->forceRedraw.load());
}

TEST_F(SketchRender, SlowSketchSkipsFramesUntilItsTimeDecays)
{
    auto meter = std::make_shared<CountingSketch>(0);
    host->children.push_back(meter);
    // Every drawing takes 20 ms on the injected clock.
    meter->layers[0].draw = [this, m = meter.get()](SkCanvas*) {
        ++m->draws[0];
        host->time += std::chrono::milliseconds(20);
    };
    meter->layers[0].state = 2;
    frame(1.0f, true);
    ASSERT_EQ(meter->draws[0], 1);
    // The average starts at zero and takes about 26 % of each new time: 20 * 0.2643578 = 5.29 ms.
    EXPECT_NEAR(meter->drawTimeMs, 20.0f * (1.0f - 0.7356422f), 1e-3f);
    int skipped = 0;
    // The bound of 30 ends the test if the sketch is never drawn again.
    for (int i = 0; i < 30 && meter->draws[0] == 1; ++i)
    {
        // Marked dirty every round, so a frame without a drawing is a real skip. One skip takes
        // 5.29 ms to 5.29 * 0.7356 = 3.89 ms, and the next frame draws.
        meter->layers[0].state = 1;
        frame(1.0f, false);
        skipped += meter->draws[0] == 1 ? 1 : 0;
    }
    // 5.29 ms decays below the 4.17 ms budget after one skipped frame.
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(meter->draws[0], 2);
}
