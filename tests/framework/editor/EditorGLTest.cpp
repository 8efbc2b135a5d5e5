// The editor as a host shows it: a top-level window under the test display
// with its OpenGL context, its timer and its render thread.

#include "../../support/Soak.h"
#include "../processor/RealTimeAudio.h"
#include "EditorWindowFixture.h"
#include "GLTestWindow.h"
#include "XWindowSize.h"

#include "WindowInput.h"

#include "framework/editor/QelEditorRenderer.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace
{
struct ShownEditor : EditorFixture
{
    // The preferences and the state a musician would have left: the next
    // editor opens at this scale, in this scheme, with the pane as given.
    void prepareOpening(int percent, bool paneOpen, bool dark)
    {
        setUIScale(percent);
        QelUserPrefs prefs;
        prefs.darkMode.set(dark ? QelUserPrefs::DarkModeValue::on : QelUserPrefs::DarkModeValue::off);
        processor->pluginState.setAttribute("AdvancedPaneOpen", paneOpen ? "1" : "0");
    }

    // The whole window as the server shows it once the display is drawn and
    // two grabs some frames apart agree (nothing left animating).
    TestImage settledGrab(QelAudioProcessorEditor& e)
    {
        // No hover highlight and no tooltip in the picture.
        movePointerTo(e.getScreenBounds().getBottomRight() + juce::Point<int>(120, 120));
        EXPECT_TRUE(dispatchUntil([&] { return e.productSketch.displaysBuilt.load() >= 1; }));
        // The display has drawn every sketch: on a loaded machine a slow one
        // sits out frames, and grabs agree while it waits.
        EXPECT_TRUE(dispatchUntil([&] { return !e.renderer->moreFramesWanted.load(); }));
        TestImage previous = grabScreen(e.getScreenBounds());
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            const int frames = e.framesCompleted.load();
            dispatchUntil([&] { return e.framesCompleted.load() > frames + 3; });
            TestImage grab = grabScreen(e.getScreenBounds());
            if (grab.pixels == previous.pixels)
                return grab;
            previous = std::move(grab);
        }
        ADD_FAILURE() << "the window never settled";
        return previous;
    }

    // Sets Depth and waits for a frame to present it.
    void presentDepth(QelAudioProcessorEditor& e, float depth)
    {
        const int presented = e.framesPresented.load();
        setReal(Depth, depth);
        ASSERT_TRUE(dispatchUntil([&] { return e.framesPresented.load() > presented; }));
    }

    // The window as after an expose: a frame no tick asked for draws the
    // picture whole and JUCE swaps it onto the window.
    TestImage wholeRepaint(QelAudioProcessorEditor& e)
    {
        const int presented = e.framesPresented.load();
        e.glContext.triggerRepaint();
        EXPECT_TRUE(dispatchUntil([&] { return e.framesPresented.load() > presented; }));
        return settledGrab(e);
    }

    void expectWindowMatches(int percent, bool paneOpen, bool dark, const std::string& reference)
    {
        prepareOpening(percent, paneOpen, dark);
        auto& e = show();
        ASSERT_TRUE(waitUntilViewable(e));
        const TestImage grab = settledGrab(e);
        const auto result = compareWithReference(grab, reference, 8);
        EXPECT_TRUE(result.ok) << reference << ": " << result.message;
        editor.reset();
    }
};

// Pixels of the area (window coordinates) whose colour moved by more than
// 40 (sum over the channels) between two grabs of the whole window.
int changedPixels(const TestImage& before, const TestImage& after, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = std::max(0, area.getY()); y < std::min(after.height, area.getBottom()); ++y)
        for (int x = std::max(0, area.getX()); x < std::min(after.width, area.getRight()); ++x)
        {
            const auto a = before.rgba(x, y), b = after.rgba(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40)
                ++changed;
        }
    return changed;
}
} // namespace

using EditorGL = ShownEditor;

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

TEST_F(EditorGL, WholeWindowMatchesItsReferencesAtBothScalesAndInDark)
{
    expectWindowMatches(100, false, false, "editor_window_100_closed_light");
    expectWindowMatches(100, true, false, "editor_window_100_open_light");
    expectWindowMatches(200, true, true, "editor_window_200_open_dark");
}

// With Rate Mode on BPM the Note grid is what a musician picks a note value
// from: every one of its cells shows its value, not only the selected one.
// The whole window, pane closed and open, at both scales, in both schemes and
// in English and French, against its reviewed reference.
TEST_F(EditorGL, EveryNoteCellShowsItsValueWhileRateModeIsOnBpm)
{
    setReal(RateMode, 0.0f);
    const struct
    {
        int percent;
        bool paneOpen, dark;
        QelLanguage::Language language;
    } cases[] = {
        {100, false, false, QelLanguage::English}, {100, true, false, QelLanguage::English},
        {200, true, false, QelLanguage::English},  {100, false, true, QelLanguage::English},
        {100, true, true, QelLanguage::English},   {200, true, true, QelLanguage::English},
        {100, false, false, QelLanguage::French},  {100, true, false, QelLanguage::French},
        {200, true, false, QelLanguage::French},   {100, false, true, QelLanguage::French},
        {100, true, true, QelLanguage::French},    {200, true, true, QelLanguage::French},
    };
    for (const auto& c : cases)
    {
        const std::string name = "editor_bpm_" + std::to_string(c.percent) + (c.paneOpen ? "_open_" : "_closed_")
                                 + (c.dark ? "dark_" : "light_") + QelLanguage::languageCode(c.language);
        SCOPED_TRACE(name);
        prepareOpening(c.percent, c.paneOpen, c.dark);
        QelUserPrefs prefs;
        prefs.language.set(c.language);
        auto& e = show();
        ASSERT_TRUE(waitUntilViewable(e));
        const TestImage grab = settledGrab(e);
        QelControl* note = e.controlFor(Note);
        ASSERT_NE(note, nullptr);
        const float scale = float(c.percent) / 100.0f;
        const auto toWindow = [&](float x, float y) {
            return note->localPointToGlobal(juce::Point<float>(x, y)).roundToInt() - e.getScreenPosition();
        };
        // The grid's own background: its top right corner, right of the
        // shorter top row.
        const auto emptySpot = toWindow(175, 12);
        const auto ground = grab.rgba(emptySpot.x, emptySpot.y);
        const ParamDescriptor& d = paramDescriptors[Note];
        for (size_t v = 0; v < d.valueRects.size(); ++v)
        {
            const ProductRect& r = d.valueRects[v];
            // Inside the cell, clear of the selection's outline.
            const auto from = toWindow(r.x - d.bounds.x + 4, r.y - d.bounds.y + 4);
            const auto to = toWindow(r.x - d.bounds.x + r.width - 4, r.y - d.bounds.y + r.height - 4);
            int ink = 0;
            for (int y = from.y; y < to.y; ++y)
                for (int x = from.x; x < to.x; ++x)
                {
                    const auto p = grab.rgba(x, y);
                    if (std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 150)
                        ++ink;
                }
            EXPECT_GE(float(ink), 12 * scale * scale) << "no value drawn in the cell of " << d.valueNames[v];
        }
        const auto result = compareWithReference(grab, name, 8);
        EXPECT_TRUE(result.ok) << result.message;
        editor.reset();
    }
}

// Runs as its own CTest entry with LC_NUMERIC=de_DE.UTF-8: a host that takes
// its numeric locale from the environment (GTK's do) reads "0,5" for a half.
TEST_F(EditorGL, DrawsUnderTheEnvironmentsNumericLocale)
{
    const char* numeric = std::getenv("LC_NUMERIC");
    if (numeric == nullptr)
        GTEST_SKIP() << "needs LC_NUMERIC (de_DE.UTF-8)";
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "") == nullptr)
        GTEST_SKIP() << "the locale " << numeric << " is not installed";
    const juce::ScopeGuard restore{[&] { std::setlocale(LC_NUMERIC, previous.c_str()); }};
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    expectWindowMatches(100, false, false, "editor_window_100_closed_light");
}

TEST_F(EditorGL, TabWalksEveryControlWithTheRingShown)
{
    prepareOpening(100, true, false);
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    const TestImage unfocused = settledGrab(e);
    const auto origin = e.getScreenPosition();

    auto traverser = e.createKeyboardFocusTraverser();
    auto* order = dynamic_cast<QelKeyboardFocusTraverser*>(traverser.get());
    ASSERT_NE(order, nullptr);
    std::set<juce::Component*> focusable;
    for (unsigned p = 0; p < unsigned(numParams); ++p)
        if (order->canFocus(p))
            focusable.insert(e.controlFor(unsigned(parametersInDisplayOrder.at(p))));
    EXPECT_GE(focusable.size(), size_t(20)) << "the defaults leave nearly every control enabled";

    // The window's focus first: when JUCE hears of it later it hands the
    // focus to the editor itself, the control loses it and Tab has nowhere to
    // go from there.
    ASSERT_TRUE(WindowInput::focusWindow(e));
    juce::Component* first = order->getNextComponent(nullptr);
    ASSERT_NE(first, nullptr);
    first->grabKeyboardFocus();
    std::set<juce::Component*> visited;
    juce::Component* current = first;
    for (size_t step = 0; step <= focusable.size(); ++step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step);
        ASSERT_TRUE(dispatchUntil([&] { return current->hasKeyboardFocus(false); }));
        visited.insert(current);
        // The timer moves the ring's layer over the control; the dashes
        // follow the control's outline (a slider's thumb) within it.
        const auto control = e.contentComponent->getLocalArea(current, current->getLocalBounds());
        const auto ring = control.expanded(8);
        ASSERT_TRUE(dispatchUntil([&] { return e.focusRingParent->getBounds() == ring; }))
            << e.focusRingParent->getBounds().toString();
        const auto toWindow = [&](juce::Rectangle<int> r) {
            return e.contentComponent->localAreaToGlobal(r) - origin;
        };
        int changed = 0;
        EXPECT_TRUE(dispatchUntil([&] {
            const TestImage now = grabScreen(e.getScreenBounds());
            changed = changedPixels(unfocused, now, toWindow(ring));
            return changed >= 20;
        })) << "no ring around control " << dynamic_cast<QelControl*>(current)->index << " (" << changed
            << " pixels changed)";

        juce::Component* next = order->getNextComponent(current);
        ASSERT_NE(next, nullptr);
        if (step == focusable.size())
            break;
        ASSERT_TRUE(WindowInput::keyUntil(e, XK_Tab, 0, [&] { return next->hasKeyboardFocus(false); }));
        current = next;
    }
    EXPECT_EQ(current, first) << "Tab comes back to the first control";
    EXPECT_EQ(visited, focusable);
}

TEST_F(EditorGL, AFrameBeforeAnyTreeShowsOnlyTheBackgroundAndTakesNoGpuSample)
{
    auto& e = open();
    // As if the timer had never ticked: no tree, and none to come.
    e.stopTimer();
    e.renderTree.staged = {};
    e.renderTree.publish();
    e.gpuLoad->enabled = true;
    e.addToDesktop(0);
    e.setTopLeftPosition(40, 40);
    e.setVisible(true);
    ASSERT_TRUE(waitUntilViewable(e));

    int64_t lastStart = e.lastFrameStartNs.load();
    int started = 0;
    ASSERT_TRUE(dispatchUntil([&] {
        if (e.lastFrameStartNs.load() != lastStart)
        {
            lastStart = e.lastFrameStartNs.load();
            ++started;
        }
        if (e.isGLAttached())
            e.glContext.triggerRepaint();
        return started >= 4;
    }));
    EXPECT_EQ(e.framesCompleted.load(), 0);
    EXPECT_EQ(e.glStatus.load(), QelAudioProcessorEditor::GLStatus::unchecked);
    EXPECT_EQ(e.gpuLoad->percent.load(), -1.0f) << "no GPU load sample";

    // The cleared background (0.2 grey) and nothing of the layout or controls.
    std::array<int, 4> odd{};
    EXPECT_TRUE(dispatchUntil([&] {
        const TestImage grab = grabScreen(e.getScreenBounds());
        for (int y = 0; y < grab.height; ++y)
            for (int x = 0; x < grab.width; ++x)
            {
                const auto c = grab.rgba(x, y);
                if (std::abs(c[0] - 51) > 1 || std::abs(c[1] - 51) > 1 || std::abs(c[2] - 51) > 1)
                {
                    odd = c;
                    return false;
                }
            }
        return true;
    })) << odd[0] << "," << odd[1] << "," << odd[2];

    // With a tree the frames complete and are measured.
    e.startTimer(16);
    EXPECT_TRUE(dispatchUntil([&] { return e.framesCompleted.load() >= 2; }));
    EXPECT_TRUE(dispatchUntil([&] { return e.gpuLoad->percent.load() >= 0.0f; }));
}

// With Metering off nothing on the panel moves by itself, even while audio
// runs and the oscillator turns: once the window has settled, ticks go by
// without a frame reaching the window, and a change brings one at once.
TEST_F(EditorGL, AWindowWhereNothingChangesPresentsNoFrame)
{
    {
        QelUserPrefs prefs;
        prefs.metering.set(QelUserPrefs::Toggle::off);
    }
    const RealTimeAudio audio(*processor);
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    ASSERT_TRUE(dispatchUntil([&] { return e.productSketch.displaysBuilt.load() >= 1; }));
    // The window's first picture is on the screen.
    ASSERT_TRUE(dispatchUntil([&] {
        return e.framesPresented.load() >= 1 && e.glStatus.load() == QelAudioProcessorEditor::GLStatus::ready;
    }));

    // Settled: twenty ticks in a row without a presented frame.
    int presented = e.framesPresented.load(), quietSince = e.ticks.load();
    ASSERT_TRUE(dispatchUntil([&] {
        if (e.framesPresented.load() != presented)
        {
            presented = e.framesPresented.load();
            quietSince = e.ticks.load();
        }
        return e.ticks.load() >= quietSince + 20;
    })) << "the window never settled";

    // Sixty more ticks: none presents a frame, and each counts as completed.
    const int frames = e.framesCompleted.load(), ticks = e.ticks.load();
    ASSERT_TRUE(dispatchUntil([&] { return e.ticks.load() >= ticks + 60; }));
    EXPECT_EQ(e.framesPresented.load(), presented);
    EXPECT_GE(e.framesCompleted.load(), frames + 50);

    // A changed value is drawn.
    setReal(Depth, convertFrom0to1(Depth, processor->getParameterAt(Depth).getValue() > 0.5f ? 0.2f : 0.8f));
    EXPECT_TRUE(dispatchUntil([&] { return e.framesPresented.load() > presented; }));
}

// Where the window takes boxes by themselves, frames after its first whole
// picture draw their changes straight into it. What they leave there is what
// a whole repaint shows, and after that repaint's swap they start over.
TEST_F(EditorGL, FramesDrawnIntoTheWindowAddUpToTheWholePicture)
{
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    settledGrab(e);
    for (const float depth : {20.0f, 85.0f})
    {
        SCOPED_TRACE(depth);
        const int intoWindow = e.framesIntoWindow.load();
        for (const float step : {0.0f, 7.0f, 3.0f})
            ASSERT_NO_FATAL_FAILURE(presentDepth(e, depth + step));
        const TestImage drawn = settledGrab(e);
        EXPECT_GT(e.framesIntoWindow.load(), intoWindow) << "no frame was drawn into the window";

        const TestImage whole = wholeRepaint(e);
        EXPECT_EQ(changedPixels(drawn, whole, {0, 0, whole.width, whole.height}), 0);
        EXPECT_TRUE(drawn.pixels == whole.pixels);
    }
}

// While only the display moves, frames drawn into the window are composed on
// the CPU and put into its back buffer; the window then shows what a whole
// repaint shows, pixel for pixel.
TEST_F(EditorGL, FramesComposedOnTheCpuAddUpToTheWholePicture)
{
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    settledGrab(e);
    constexpr int blockSize = 256;
    processor->prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto play = [&](int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
        }
    };
    for (const float percent : {100.0f, 200.0f})
    {
        SCOPED_TRACE(percent);
        e.setWindowScale(percent);
        settledGrab(e);
        // Depth changed once: the next asked-for frame puts the whole picture
        // into the window, and the window holds it from then on.
        ASSERT_NO_FATAL_FAILURE(presentDepth(e, percent == 100.0f ? 60.0f : 40.0f));
        const int composed = e.framesComposedOnCpu.load();
        ASSERT_TRUE(dispatchUntil([&] {
            play(4);
            return e.framesComposedOnCpu.load() > composed + 3;
        }));
        const TestImage drawn = settledGrab(e);
        const TestImage whole = wholeRepaint(e);
        EXPECT_EQ(changedPixels(drawn, whole, {0, 0, whole.width, whole.height}), 0);
        EXPECT_TRUE(drawn.pixels == whole.pixels);
    }
}

// A software rasteriser's back buffer takes the window's size only after a
// swap. A frame a tick asked for at a new window size, while frames went to
// the window without swaps, still lands in place, larger or smaller.
TEST_F(EditorGL, AnAskedForFrameAtANewSizeLandsInPlace)
{
    auto& e = show();
    ASSERT_TRUE(waitUntilViewable(e));
    settledGrab(e);
    for (const float percent : {120.0f, 100.0f})
    {
        SCOPED_TRACE(percent);
        const int intoWindow = e.framesIntoWindow.load();
        ASSERT_NO_FATAL_FAILURE(presentDepth(e, percent == 100.0f ? 30.0f : 70.0f));
        ASSERT_TRUE(dispatchUntil([&] { return e.framesIntoWindow.load() > intoWindow; }));

        // The resize's own repaint finds the frame asked for.
        e.renderer->frameAsked = true;
        e.setWindowScale(percent);
        const TestImage resized = settledGrab(e);
        ASSERT_EQ(resized.width, e.getWidth());

        const TestImage whole = wholeRepaint(e);
        EXPECT_EQ(changedPixels(resized, whole, {0, 0, whole.width, whole.height}), 0);
    }
}

// The editor opened and closed again and again while the audio thread
// processes at real-time pace. TWL_VALIDATION_SOAK=1 (or "long") runs 50
// cycles; the sanitizer passes catch what a few already show.
TEST_F(EditorGL, OpensAndClosesWhileAudioRuns)
{
    const int cycles = soaking() ? 50 : 3;
    constexpr int blockSize = 256;
    processor->prepareToPlay(48000.0, blockSize);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::microseconds(blockSize * 1000000 / 48000);
        auto next = std::chrono::steady_clock::now();
        while (!stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < blockSize; ++k)
                    buffer.setSample(c, k, 0.25f);
            processor->processBlock(buffer, midi);
            ++blocks;
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    const juce::ScopeGuard stopAudio{[&] {
        stop = true;
        audio.join();
    }};

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        auto& e = show();
        ASSERT_TRUE(waitUntilViewable(e));
        const long before = blocks.load();
        ASSERT_TRUE(dispatchUntil([&] { return e.framesCompleted.load() >= 3 && blocks.load() > before + 2; }));
        setReal(Depth, float(10 + 5 * (cycle % 10)));
        // Odd cycles close as a frame has just completed, even ones wherever
        // the render thread happens to be.
        if (cycle % 2 == 1)
        {
            const int frames = e.framesCompleted.load();
            dispatchUntil([&] { return e.framesCompleted.load() > frames; });
        }
        editor.reset();
    }
    EXPECT_GT(blocks.load(), 0);
}
