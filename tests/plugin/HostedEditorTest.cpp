// The built VST3's editor as a host opens it through JUCE's VST3 hosting: the
// plug-in's view embedded in a top-level window of the host under the test
// display at the editor's size, closed and opened again; two instances with
// their editors open together while audio runs through both; and the host's
// windows under a window manager that moves, focuses and resizes them.

#include "HostedPlugin.h"
#include "RealTimeAudio.h"
#include "ValidationSignals.h"
#include "X11Client.h"
#include "../support/ResidentMemory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        dispatchMessagesFor(10);
    }
    return true;
}

Display* testDisplay() { return x11::sharedDisplay(); }

::Window nativeWindow(juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? ::Window(peer->getNativeHandle()) : ::Window(0);
}

x11::Geometry screenArea(juce::Rectangle<int> r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }

// Distinct colours in the component's area of the screen as the X server
// shows it: the host's empty window is one colour, a drawn editor has text,
// controls and the display, with many more from their anti-aliased edges.
constexpr size_t minimumDrawnColours = 64;

size_t coloursOnScreen(juce::Component& component)
{
    return testDisplay() != nullptr ? x11::coloursOnScreen(testDisplay(), screenArea(component.getScreenBounds())) : 0;
}

// The plug-in's own X window inside the host's, viewable at that size: an X
// child window stays viewable inside a smaller parent, clipped to it.
bool viewableChildOfSize(juce::Component& host, int width, int height)
{
    const auto window = nativeWindow(host);
    return testDisplay() != nullptr && window != 0
           && x11::hasViewableDescendantOfSize(testDisplay(), window, width, height);
}

// The host's window: a top-level component the plug-in's view is embedded
// in, sized to the view as it arrives and as it changes. Only the parent's
// size shows the view whole.
struct HostWindow : juce::Component
{
    explicit HostWindow(juce::Point<int> at = {20, 20})
    {
        setOpaque(true);
        addToDesktop(0);
        setTopLeftPosition(at);
    }
    void embed(juce::Component& view)
    {
        addAndMakeVisible(view);
        setSize(view.getWidth(), view.getHeight());
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void childBoundsChanged(juce::Component* child) override { setSize(child->getWidth(), child->getHeight()); }
};

// An instance's editor in a host window of its own, from the moment the host
// asked for it.
struct OpenedEditor
{
    OpenedEditor(juce::AudioProcessor& instance, juce::Point<int> at)
        : host(at), editor(instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        host.embed(*editor);
        host.setVisible(true);
    }
    ~OpenedEditor() { close(); }
    // JUCE's host posts a message that points at its part of the embedded
    // plug-in window whenever the server reports that window's new geometry
    // (a window manager moving and resizing windows makes many), and the
    // message outlives that part when the editor is closed before it is
    // delivered. Its own message closes the editor: every such message posted
    // before it has run by then, and none is posted between the two, the
    // server's events being read only between messages.
    void close()
    {
        if (editor == nullptr)
            return;
        auto closing = std::make_shared<std::unique_ptr<juce::AudioProcessorEditor>>(std::move(editor));
        juce::MessageManager::callAsync([closing] { closing->reset(); });
        EXPECT_TRUE(dispatchUntil([&] { return *closing == nullptr; })) << "the message closing the editor never ran";
    }
    // The editor at that size, viewable in the host's window and drawn.
    bool drawnAt(int width, int height)
    {
        return editor->getWidth() == width && editor->getHeight() == height
               && viewableChildOfSize(host, width, height) && coloursOnScreen(*editor) >= minimumDrawnColours;
    }

    // What drawnAt reads, for a failure's message.
    std::string describe()
    {
        std::ostringstream out;
        out << "editor " << editor->getWidth() << " x " << editor->getHeight() << ", its window viewable at that size: "
            << viewableChildOfSize(host, editor->getWidth(), editor->getHeight()) << ", "
            << coloursOnScreen(*editor) << " colours on the screen at "
            << editor->getScreenBounds().toString().toStdString();
        return out.str();
    }

    const Clock::time_point opened = Clock::now();
    HostWindow host;
    std::unique_ptr<juce::AudioProcessorEditor> editor; // goes before its host window
};

// A fresh user's window: UIScale 100, the advanced pane closed.
constexpr int closedWidth = 534, openWidth = 822, editorHeight = 404;
// The advanced pane's button on the right-hand bar, at UIScale 100.
constexpr juce::Point<int> paneButton{503, 300};

// Resident memory once the allocator has handed its free pages back: what
// is still held, not what a freed editor left cached.
double residentMegabytes()
{
    return double(residentBytes()) / (1024.0 * 1024.0);
}

// The plug-in's preferences go to a scratch folder, not the user's.
class HostedVst3Editor : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.getFile().createDirectory());
        setenv("XDG_CONFIG_HOME", config.getFile().getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        audio.clear();
        for (auto& instance : instances)
            instance.reset();
        unsetenv("XDG_CONFIG_HOME");
    }

    // Two instances with audio running through each on a thread of its own,
    // as a host runs two tracks.
    void startTwoInstances()
    {
        for (auto& instance : instances)
        {
            instance = loadVst3Instance();
            ASSERT_TRUE(instance->hasEditor());
            audio.push_back(std::make_unique<RealTimeAudio>(*instance));
        }
    }
    const juce::TemporaryFile config;
    std::array<std::unique_ptr<juce::AudioPluginInstance>, 2> instances;
    std::vector<std::unique_ptr<RealTimeAudio>> audio;
};
} // namespace

TEST_F(HostedVst3Editor, OpensInTheHostsWindowAndClosesTwice)
{
    auto instance = loadVst3Instance();
    instance->prepareToPlay(48000.0, 512);
    ASSERT_TRUE(instance->hasEditor());
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        OpenedEditor opened(*instance, {20, 20});
        ASSERT_NE(opened.editor, nullptr);
        auto& editor = *opened.editor;
        EXPECT_TRUE(dispatchUntil([&] { return editor.getWidth() == closedWidth && editor.getHeight() == editorHeight; }))
            << editor.getWidth() << " x " << editor.getHeight();
        // The plug-in's own window inside the host's, viewable at the
        // editor's size, and the host's window as large: the editor's
        // frames reach the screen, not the host's black.
        EXPECT_TRUE(dispatchUntil([&] { return viewableChildOfSize(opened.host, closedWidth, editorHeight); }));
        EXPECT_EQ(opened.host.getBounds(), juce::Rectangle<int>(20, 20, closedWidth, editorHeight));
        size_t colours = 0;
        EXPECT_TRUE(dispatchUntil([&] {
            colours = coloursOnScreen(editor);
            return colours >= minimumDrawnColours;
        })) << colours << " colours";
        testing::Test::RecordProperty("colours" + std::to_string(opening), int(colours));
        opened.close();
        dispatchMessagesFor(50);
    }
    instance->releaseResources();
}

TEST_F(HostedVst3Editor, TwoInstancesOpenTheirEditorsTogetherWhileAudioRuns)
{
    startTwoInstances();
    const int openings = soaking() ? 100 : 20;
    std::vector<double> firstFrameMs;
    double residentAfterFirst = 0;
    for (int opening = 0; opening < openings; ++opening)
    {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        const std::array<int64_t, 2> blocks{audio[0]->blocks.load(), audio[1]->blocks.load()};
        std::array<std::unique_ptr<OpenedEditor>, 2> windows;
        for (size_t i = 0; i < windows.size(); ++i)
        {
            windows[i] = std::make_unique<OpenedEditor>(*instances[i], juce::Point<int>(20 + 600 * int(i), 20));
            ASSERT_NE(windows[i]->editor, nullptr);
        }
        // Both editors drawn, each in its own window; the time from the
        // host's request to the first drawn frame on the screen.
        std::array<bool, 2> drawn{};
        ASSERT_TRUE(dispatchUntil([&] {
            for (size_t i = 0; i < windows.size(); ++i)
                if (!drawn[i] && windows[i]->drawnAt(closedWidth, editorHeight))
                {
                    drawn[i] = true;
                    firstFrameMs.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - windows[i]->opened).count());
                }
            return drawn[0] && drawn[1];
        })) << "drawn: " << drawn[0] << ", " << drawn[1] << "; first " << windows[0]->describe() << "; second "
             << windows[1]->describe();
        EXPECT_TRUE(dispatchUntil([&] { return audio[0]->blocks > blocks[0] && audio[1]->blocks > blocks[1]; }))
            << "the audio stopped while the editors opened";
        // Closed in turn, the first or the second first: the editor left
        // open keeps drawing.
        const size_t first = size_t(opening % 2), second = 1 - first;
        windows[first].reset();
        EXPECT_TRUE(dispatchUntil([&] { return windows[second]->drawnAt(closedWidth, editorHeight); }));
        windows[second].reset();
        dispatchMessagesFor(50);
        if (opening == 0)
            residentAfterFirst = residentMegabytes();
    }
    std::sort(firstFrameMs.begin(), firstFrameMs.end());
    const double growth = residentMegabytes() - residentAfterFirst;
    std::printf("[figures] hosted VST3, two editors opened together %d times while audio runs: request to first drawn "
                "frame median %.0f ms, slowest %.0f ms; resident memory %.1f MB after the first opening, %+.1f MB "
                "after the last (%+.0f kB per opening)\n",
                openings, firstFrameMs[firstFrameMs.size() / 2], firstFrameMs.back(), residentAfterFirst, growth,
                growth * 1024.0 / double(openings - 1));
}

// Run under a window manager (with-xvfb.sh --window-manager); skipped without one.
TEST_F(HostedVst3Editor, FollowsAWindowManagersMovesFocusAndResizes)
{
    Display* display = testDisplay();
    ASSERT_NE(display, nullptr);
    if (!x11::windowManagerRunning(display))
    {
        if (std::getenv("TWL_EXPECT_WINDOW_MANAGER") != nullptr)
            FAIL() << "the window manager did not announce itself on the display";
        GTEST_SKIP() << "no window manager on this display";
    }
    startTwoInstances();
    std::array<std::unique_ptr<OpenedEditor>, 2> windows;
    for (size_t i = 0; i < windows.size(); ++i)
    {
        windows[i] = std::make_unique<OpenedEditor>(*instances[i], juce::Point<int>(20 + 600 * int(i), 20));
        ASSERT_NE(windows[i]->editor, nullptr);
    }
    const auto bothDrawn = [&](int width0) {
        return windows[0]->drawnAt(width0, editorHeight) && windows[1]->drawnAt(closedWidth, editorHeight);
    };
    ASSERT_TRUE(dispatchUntil([&] { return bothDrawn(closedWidth); }));

    // The host's idea of where its window is must follow the server's: the
    // plug-in places its menus and maps the pointer by it.
    const auto hostAgrees = [&](OpenedEditor& w) {
        return x11::geometry(display, nativeWindow(w.host)) == screenArea(w.host.getScreenBounds());
    };

    // Focus: each window activated in turn; both editors keep drawing.
    for (int round = 0; round < 2; ++round)
        for (auto& w : windows)
        {
            // Asked again each second until it holds: one request can be lost
            // when it meets another focus change on a loaded machine (the
            // server drops a focus change older than the last one).
            int polls = 0;
            EXPECT_TRUE(dispatchUntil([&] {
                if (x11::focusIsWithin(display, nativeWindow(w->host)))
                    return true;
                if (polls++ % 100 == 0)
                    x11::requestActivation(display, nativeWindow(w->host));
                return false;
            }));
            EXPECT_TRUE(dispatchUntil([&] { return bothDrawn(closedWidth); }));
        }

    // Moves: the editor draws at its new place on the screen.
    for (const auto to : {juce::Point<int>(300, 400), juce::Point<int>(40, 500)})
    {
        auto& w = *windows[0];
        const auto before = x11::geometry(display, nativeWindow(w.host));
        x11::requestMoveResize(display, nativeWindow(w.host), {to.x, to.y, before.width, before.height});
        EXPECT_TRUE(dispatchUntil([&] {
            const auto now = x11::geometry(display, nativeWindow(w.host));
            return now.x != before.x && now.y != before.y && hostAgrees(w);
        })) << "moving to " << to.toString().toStdString();
        EXPECT_TRUE(dispatchUntil([&] { return bothDrawn(closedWidth); }));
    }

    // A resize by the window manager reaches the host's window; the editor,
    // which sizes itself, keeps its size and draws.
    {
        auto& w = *windows[0];
        const auto before = x11::geometry(display, nativeWindow(w.host));
        x11::requestMoveResize(display, nativeWindow(w.host), {before.x, before.y, 700, 500});
        EXPECT_TRUE(dispatchUntil([&] { return w.host.getWidth() == 700 && w.host.getHeight() == 500 && hostAgrees(w); }))
            << w.host.getBounds().toString().toStdString();
        EXPECT_TRUE(dispatchUntil([&] { return bothDrawn(closedWidth); }));
    }

    // The editor's own resize, the advanced pane opened by a click: the
    // host's window follows it, and the window manager lets it.
    {
        auto& w = *windows[0];
        x11::click(display, nativeWindow(w.host), paneButton.x, paneButton.y);
        EXPECT_TRUE(dispatchUntil([&] {
            const auto server = x11::geometry(display, nativeWindow(w.host));
            return server.width == openWidth && server.height == editorHeight && hostAgrees(w);
        })) << w.host.getBounds().toString().toStdString();
        EXPECT_TRUE(dispatchUntil([&] { return bothDrawn(openWidth); }));
    }
    windows[0].reset();
    windows[1].reset();
    dispatchMessagesFor(50);
}
