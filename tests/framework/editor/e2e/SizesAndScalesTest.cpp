// The editor at every window size, with the advanced pane closed and open,
// under the scale factors hosts set: the X window has the size the design
// computes, a click at each control's scaled centre reaches that control,
// and the scaled windows match their reviewed pictures.

#include "HostedEditor.h"
#include "MenuWindows.h"
#include "XWindowSize.h"

#include <string>

namespace
{
struct Size
{
    int percent;
    bool paneOpen;
    float hostScale;
};

struct SizesAndScales : HostedEditorFixture
{
    // Opens the editor as the preferences and the state say, at the host's
    // scale.
    bool open(const Size& s)
    {
        close();
        setUIScale(s.percent);
        processor->pluginState.setAdvancedPaneOpen(s.paneOpen);
        return showAndWait(s.hostScale);
    }

    // The window's size in logical pixels, as the design computes it.
    static juce::Rectangle<int> designSize(const Size& s)
    {
        const int base = s.paneOpen ? 822 : 534;
        const int width = int(std::floor(float(base) * float(s.percent) * 0.01f));
        const int height = int(std::floor(404.0f * (float(width) / float(base))));
        return {width, height};
    }

    static std::string describe(const Size& s)
    {
        return std::to_string(s.percent) + " %, pane " + (s.paneOpen ? "open" : "closed") + ", host scale "
               + juce::String(s.hostScale).toStdString();
    }
};
} // namespace

TEST_F(SizesAndScales, TheWindowHasTheComputedSizeAndClicksReachEachControl)
{
    // Tempo edited by hand, not following the host.
    processor->getParameterAt(TempoSync).setValueNotifyingHost(0.0f);
    for (const int percent : {80, 100, 120, 140, 200})
        for (const bool paneOpen : {false, true})
            for (const float hostScale : {1.0f, 1.5f, 2.0f})
            {
                const Size size{percent, paneOpen, hostScale};
                const std::string what = describe(size);
                ASSERT_TRUE(open(size)) << what;
                // The server's window is the design's size times the host's
                // scale, within the pixel a rounding of the product may take.
                const auto design = designSize(size);
                juce::Rectangle<int> server;
                EXPECT_TRUE(dispatchUntil([&] {
                    server = serverWindowSize(*host);
                    return std::abs(float(server.getWidth()) - float(design.getWidth()) * hostScale) <= 1.0f
                           && std::abs(float(server.getHeight()) - float(design.getHeight()) * hostScale) <= 1.0f;
                })) << what << ": " << server.toString() << " for " << design.toString();

                int reached = 0;
                for (unsigned index = 0; index < unsigned(numParams); ++index)
                {
                    QelControl& control = *editor->controlFor(index);
                    if (!control.isShowing())
                        continue;
                    auto& parameter = processor->getParameterAt(index);
                    const float before = parameter.getValue();
                    WindowInput::click(*editor, pointOf(index, {0.5f, 0.5f}), 1);
                    const bool hit = dispatchUntil([&] {
                        return gesturesClosed() && (control.hasKeyboardFocus(true) || parameter.getValue() != before);
                    });
                    EXPECT_TRUE(hit) << what << ": the click missed " << paramDescriptors.at(index).name;
                    reached += hit;
                    // A choice control's list opened by the click is closed,
                    // as the next click would only close it.
                    ASSERT_TRUE(MenuWindows::closeAll() && dispatchUntil([&] { return !editor->menuOpen; })) << what;
                    // The host puts the value back, so that a switch that
                    // hides other controls leaves them where they were.
                    if (parameter.getValue() != before)
                    {
                        parameter.setValueNotifyingHost(before);
                        ASSERT_TRUE(dispatchUntil(
                            [&] { return std::abs(control.displayValue.load() - before) < 1e-6f; }))
                            << what;
                    }
                }
                EXPECT_GE(reached, paneOpen ? 20 : 12) << what;
            }
}

TEST_F(SizesAndScales, ScaledWindowsMatchTheirReviewedPictures)
{
    for (const float hostScale : {1.5f, 2.0f})
        for (const bool paneOpen : {false, true})
        {
            const Size size{100, paneOpen, hostScale};
            ASSERT_TRUE(open(size)) << describe(size);
            // The pointer away from the window: no hover in the picture.
            movePointerTo(host->getScreenBounds().getBottomRight() + juce::Point<int>(40, 40));
            const int frames = editor->framesCompleted.load();
            ASSERT_TRUE(dispatchUntil([&] { return editor->framesCompleted.load() > frames + 8; }));
            const std::string name = std::string("editor_host_scale_") + (hostScale == 2.0f ? "200" : "150")
                                     + (paneOpen ? "_open" : "_closed");
            const auto result = compareWithReference(grabScreen(host->getScreenBounds()), name, 8, 0.002);
            EXPECT_TRUE(result.ok) << result.message;
        }
}
