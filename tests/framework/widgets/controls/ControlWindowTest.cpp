// Test controls on Depth, Tempo and Trem Type in a real window under the test
// display: input through the X server (XTest, JUCE's X11 key mapping and
// modifiers), pixels read from the render thread's frame and from the server.

#include "ControlTestSupport.h"
#include "GLTestWindow.h"
#include "WindowInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{

struct WindowFixture : ::testing::Test
{
    QelAudioProcessor processor;
    GLTestWindow window{400, 300};
    TestControl depth{processor, Depth};
    TestControl tempo{processor, Tempo};
    TestControl trem{processor, TremType};
    std::array<TestControl*, 3> controls{&depth, &tempo, &trem};

    void SetUp() override
    {
        depth.setBounds(10, 20, 71, 250);
        tempo.setBounds(100, 20, 94, 58);
        trem.setBounds(220, 20, 142, 66);
        for (TestControl* c : controls)
        {
            // Real time, real focus and JUCE's own key state.
            c->clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
            c->clock = [] { return juce::Time::currentTimeMillis(); };
            c->keyIsDown = [](int code) { return juce::KeyPress::isKeyCurrentlyDown(code); };
            c->focusOverride = false;
            c->updateStyle({0, 0}, true);
            window.addAndMakeVisible(*c);
            c->setVisible(true);
        }
        ASSERT_TRUE(window.waitUntilRendering()) << "no OpenGL 3.2 window on this display";
        window.toFront(true);
    }

    // One editor tick: values come back from the parameters, animations
    // advance, the tree goes to the render thread.
    void tick(int frames = 2)
    {
        for (TestControl* c : controls)
        {
            c->syncFromParameter();
            c->updateAnimation(false);
        }
        window.publishTree();
        window.renderFrames(frames);
    }

    // Until a condition holds, ticking; the first input to a new window may
    // be dropped, so `input` is repeated a few times.
    bool inputUntil(const std::function<void()>& input, const std::function<bool()>& condition)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            input();
            if (dispatchUntil(condition, 6000))
                return true;
        }
        return false;
    }

    void focus(TestControl& c)
    {
        c.grabKeyboardFocus();
        ASSERT_TRUE(dispatchUntil([&] { return c.hasKeyboardFocus(false); }));
    }
};

} // namespace

TEST_F(WindowFixture, HoverDrawsTheBracketsAtTheCorners)
{
    const ProductRect r = paramDescriptors.at(Tempo).hoverMarkerRect;
    tick();
    const TestImage before = window.readFrame();
    ASSERT_TRUE(inputUntil([&] { movePointerTo(window.localPointToGlobal(juce::Point<int>(147, 49))); movePointerTo(window.localPointToGlobal(juce::Point<int>(148, 50))); },
                           [&] { return tempo.painter->mover.staged.hovered; }));
    for (int i = 0; i < 20; ++i)
        tick(3); // the 500 ms hover fade
    const TestImage after = window.readFrame();
    // The largest change of the pixels around a point (the 1 px stroke
    // covers half of two pixels across its edge).
    auto changeNear = [&](int x, int y) {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto p = after.rgba(x + dx, y + dy), q = before.rgba(x + dx, y + dy);
                most = std::max(most, std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]));
            }
        return most;
    };
    const int left = 100 + int(r.x), right = 100 + int(r.x + r.width);
    const int top = 20 + int(r.y), bottom = 20 + int(r.y + r.height);
    EXPECT_GT(changeNear(left, top + 3), 60) << "top-left bracket";
    EXPECT_GT(changeNear(right, top + 3), 60) << "top-right bracket";
    EXPECT_GT(changeNear(left, bottom - 3), 60) << "bottom-left bracket";
    EXPECT_GT(changeNear(right, bottom - 3), 60) << "bottom-right bracket";
    EXPECT_EQ(changeNear((left + right) / 2, top), 0) << "nothing between the brackets";
    EXPECT_EQ(changeNear(left, (top + bottom) / 2), 0);
}

TEST_F(WindowFixture, TabMovesTheFocusAndTypedNinetySetsTempo)
{
    focus(depth);
    ASSERT_TRUE(inputUntil([&] { window.pressKey(XK_Tab); }, [&] { return !depth.hasKeyboardFocus(false); }));
    EXPECT_TRUE(tempo.hasKeyboardFocus(false)) << "Tab moves to the next control";

    ASSERT_TRUE(inputUntil([&] { window.pressKey(XK_9); }, [&] { return tempo.getTypedText() == "9"; }));
    ASSERT_TRUE(inputUntil([&] { window.pressKey(XK_0); }, [&] { return tempo.getTypedText() == "90"; }));
    ASSERT_TRUE(inputUntil([&] { window.pressKey(XK_Return); },
                           [&] { return processor.getParameterAt(Tempo).getRealValue() == 90.0f; }));
    EXPECT_EQ(processor.getParameterAt(Tempo).getOpenGestureCount(), 0);
    // Hover markers off: the picture does not depend on where an earlier
    // test left the pointer.
    tempo.updateStyle({0, 0}, false);
    tick(3);
    const auto text = tempo.painter->mover.staged.textData;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->primary.runs.at(0).text, "90.0");
    // The window as the server shows it: the value text drawn by the render
    // thread in the Tempo box (a reviewed reference image).
    const TestImage grab = window.grabWindow();
    TestImage box(94, 58, grab.type);
    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 94; ++x)
            box.pixels[size_t(y * 94 + x)] = grab.pixels[size_t((20 + y) * grab.width + 100 + x)];
    const auto result = compareWithReference(box, "controls_tempo_typed_90", 8);
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(WindowFixture, ModifiedArrowsStepTempoAndEscapeCancelsTypedText)
{
    processor.getParameterAt(Tempo).setValue(convertTo0to1(Tempo, 120.0f));
    tick();
    focus(tempo);
    ASSERT_TRUE(inputUntil([&] { WindowInput::key(window, XK_Up, WindowInput::ctrl); },
                           [&] { return processor.getParameterAt(Tempo).getRealValue() != 120.0f; }));
    EXPECT_FLOAT_EQ(processor.getParameterAt(Tempo).getRealValue(), 120.1f) << "Ctrl+Up adds 0.1";
    ASSERT_TRUE(dispatchUntil([&] { return processor.getParameterAt(Tempo).getOpenGestureCount() == 0; }))
        << "the key-up closed the keyboard gesture";
    tick();
    ASSERT_TRUE(inputUntil([&] { WindowInput::key(window, XK_Up, WindowInput::shift); },
                           [&] { return processor.getParameterAt(Tempo).getRealValue() != 120.1f; }));
    EXPECT_FLOAT_EQ(processor.getParameterAt(Tempo).getRealValue(), 130.0f) << "Shift+Up: the coarse grid";
    tick();

    ASSERT_TRUE(inputUntil([&] { window.pressKey(XK_5); }, [&] { return tempo.getTypedText().isNotEmpty(); }));
    ASSERT_TRUE(inputUntil([&] { window.pressKey(XK_Escape); }, [&] { return tempo.getTypedText().isEmpty(); }));
    EXPECT_FLOAT_EQ(processor.getParameterAt(Tempo).getRealValue(), 130.0f);
}

TEST_F(WindowFixture, LockedControlShowsTheHatch)
{
    tick();
    const TestImage before = window.readFrame();
    trem.setLocked(true);
    tick(3);
    const TestImage after = window.readFrame();
    // Edge ticks along the top edge of Trem Type (142 x 66 at 220, 20).
    int changed = 0;
    for (int x = 226; x < 356; ++x)
        if (after.rgba(x, 21) != before.rgba(x, 21))
            ++changed;
    EXPECT_GT(changed, 20) << "the hatch's ticks";
    trem.setLocked(false);
    tick(3);
    EXPECT_EQ(window.readFrame().rgba(230, 21), before.rgba(230, 21));
}
