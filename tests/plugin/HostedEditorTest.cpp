// The built VST3's editor as a host opens it through JUCE's VST3 hosting: the
// plug-in's view embedded in a top-level window of the host under the test
// display at the editor's size, closed and opened again.

#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h> // last: their macros clash with names above

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

namespace
{
bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        dispatchMessagesFor(10);
    }
    return true;
}

// Distinct colours in an area of the screen as the X server shows it: the
// host's empty window is one colour, a drawn editor has text, controls and
// the display, with many more from their anti-aliased edges.
constexpr size_t minimumDrawnColours = 64;

size_t coloursOnScreen(juce::Rectangle<int> area)
{
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                              unsigned(area.getWidth()), unsigned(area.getHeight()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size();
}

// Whether the host's X window has a viewable descendant window (the
// plug-in's own) of that size.
bool viewableChildOfSize(juce::Component& host, int width, int height)
{
    static Display* const display = XOpenDisplay(nullptr);
    auto* peer = host.getPeer();
    if (display == nullptr || peer == nullptr)
        return false;
    std::function<bool(::Window)> search = [&](::Window window) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i)
        {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable
                && a.width == width && a.height == height)
                found = true;
            else
                found = search(children[i]);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    };
    return search(::Window(peer->getNativeHandle()));
}

// The host's window: a top-level component the plug-in's view is embedded
// in, sized to the view as it arrives and as it changes. An X child window
// stays viewable inside a smaller parent, clipped to it: only the parent's
// size shows the view whole.
struct HostWindow : juce::Component
{
    HostWindow()
    {
        setOpaque(true);
        addToDesktop(0);
        setTopLeftPosition(20, 20);
    }
    void embed(juce::Component& view)
    {
        addAndMakeVisible(view);
        setSize(view.getWidth(), view.getHeight());
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void childBoundsChanged(juce::Component* child) override { setSize(child->getWidth(), child->getHeight()); }
};
} // namespace

TEST(HostedVst3Editor, OpensInTheHostsWindowAndClosesTwice)
{
    // The plug-in's preferences go to a scratch folder, not the user's.
    const juce::TemporaryFile config;
    ASSERT_TRUE(config.getFile().createDirectory());
    setenv("XDG_CONFIG_HOME", config.getFile().getFullPathName().toRawUTF8(), 1);

    auto instance = loadVst3Instance();
    instance->prepareToPlay(48000.0, 512);
    ASSERT_TRUE(instance->hasEditor());
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        HostWindow host;
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        host.embed(*editor);
        host.setVisible(true);
        // A fresh user's window: UIScale 100, the advanced pane closed.
        EXPECT_TRUE(dispatchUntil([&] { return editor->getWidth() == 534 && editor->getHeight() == 404; }))
            << editor->getWidth() << " x " << editor->getHeight();
        // The plug-in's own window inside the host's, viewable at the
        // editor's size, and the host's window as large: the editor's
        // frames reach the screen, not the host's black.
        EXPECT_TRUE(dispatchUntil([&] { return viewableChildOfSize(host, 534, 404); }));
        EXPECT_EQ(host.getBounds(), juce::Rectangle<int>(20, 20, 534, 404));
        size_t colours = 0;
        EXPECT_TRUE(dispatchUntil([&] {
            colours = coloursOnScreen(editor->getScreenBounds());
            return colours >= minimumDrawnColours;
        })) << colours << " colours";
        testing::Test::RecordProperty("colours" + std::to_string(opening), int(colours));
        editor.reset();
        dispatchMessagesFor(50);
    }
    instance->releaseResources();
    instance.reset();
    unsetenv("XDG_CONFIG_HOME");
}
