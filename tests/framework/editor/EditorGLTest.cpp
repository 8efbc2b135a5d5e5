// The editor as a host shows it: a top-level window under the test display
// with its OpenGL context, its timer and its render thread.

#include "EditorWindowFixture.h"
#include "GLTestWindow.h"
#include "XWindowSize.h"

#include "product/TWLParamConversion.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

using EditorGL = EditorFixture;

TEST_F(EditorGL, TheXWindowHasTheComputedSize)
{
    for (const int percent : {80, 100, 200})
    {
        setUIScale(percent);
        auto& e = show();
        const int width = int(std::floor(534.0f * float(percent) * 0.01f));
        const int height = int(std::floor(404.0f * (float(width) / 534.0f)));
        EXPECT_TRUE(waitUntilViewable(e));
        EXPECT_TRUE(dispatchUntil([&] { return serverWindowSize(e) == juce::Rectangle<int>(width, height); }))
            << percent << "%: " << serverWindowSize(e).toString();
        editor.reset();
    }
}

TEST_F(EditorGL, FramesCompositeADisplayWithoutPreparationAndAResizeRedrawsTheLayout)
{
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    // The processor was never prepared: the display comes from the default
    // DSP information.
    ASSERT_TRUE(dispatchUntil([&] { return e.productSketch.displaysBuilt.load() >= 1; }));
    ASSERT_TRUE(dispatchUntil([&] { return e.framesCompleted.load() >= 2; }));
    EXPECT_EQ(e.glStatus.load(), QelAudioProcessorEditor::GLStatus::ready);

    const int paints = e.layoutPaints.load();
    e.setAdvancedPaneOpen(true, false);
    EXPECT_TRUE(dispatchUntil([&] { return e.layoutPaints.load() > paints; }));
    EXPECT_EQ(e.getWidth(), 822);
}

TEST_F(EditorGL, MidiLearnFrameIsDrawnWhileClicksReachTheControls)
{
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    ASSERT_TRUE(dispatchUntil([&] { return e.framesCompleted.load() >= 4; }));

    // The frame's pink along the window's top edge, as the server shows it:
    // the panel's light background turns pink (green drops, red stays).
    const auto top = e.getScreenPosition() + juce::Point<int>(e.getWidth() / 2, 0);
    const auto before = grabScreen({top.x, top.y, 1, 1}).rgba(0, 0);
    e.toggleMidiLearn();
    QelControl* depth = e.controlFor(Depth);
    ASSERT_NE(depth, nullptr);
    // The overlay lies over the control and is transparent to the mouse.
    const auto centre = e.getLocalArea(depth, depth->getLocalBounds()).getCentre();
    EXPECT_EQ(e.getComponentAt(centre), depth);
    std::array<int, 4> after{};
    EXPECT_TRUE(dispatchUntil([&] {
        after = grabScreen({top.x, top.y, 1, 1}).rgba(0, 0);
        return after[1] < before[1] - 30 && after[0] > after[1] + 30 && after[2] > after[1];
    })) << before[0] << "," << before[1] << "," << before[2] << " -> " << after[0] << "," << after[1] << ","
        << after[2];
    if (const char* dump = std::getenv("TWL_EDITOR_DUMP"))
    {
        // The whole window for a person to look at, once the display is drawn.
        dispatchUntil([&] { return e.productSketch.displaysBuilt.load() >= 1; });
        const int frames = e.framesCompleted.load();
        dispatchUntil([&] { return e.framesCompleted.load() > frames + 4; });
        const TestImage shot = grabScreen(e.getScreenBounds());
        juce::Image image(juce::Image::ARGB, shot.width, shot.height, true);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const auto c = shot.rgba(x, y);
                image.setPixelAt(x, y, juce::Colour(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])));
            }
        juce::FileOutputStream out{juce::File(dump)};
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

// Runs as its own CTest entry with MESA_GL_VERSION_OVERRIDE=2.1, under which
// the version check fails for real.
TEST_F(EditorGL, AFailedVersionCheckLeavesTheWindowBlankAndTheTimerRunning)
{
    const char* version = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (version == nullptr || std::strcmp(version, "2.1") != 0)
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=2.1";
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    const int ticks = e.ticks.load();
    ASSERT_TRUE(dispatchUntil([&] { return e.ticks.load() > ticks + 20; }));
    EXPECT_EQ(e.framesCompleted.load(), 0);
    EXPECT_NE(e.glStatus.load(), QelAudioProcessorEditor::GLStatus::ready);
    // Once the render thread reported the failure, the context goes for good.
    if (e.glStatus.load() == QelAudioProcessorEditor::GLStatus::failed)
    {
        EXPECT_TRUE(dispatchUntil([&] { return !e.isGLAttached(); }));
    }
    // Parameters still reach the controls.
    setReal(Depth, 75.0f);
    EXPECT_TRUE(dispatchUntil([&] {
        return convertFrom0to1(Depth, e.controlFor(Depth)->displayValue.load()) == 75.0f;
    }));
}
