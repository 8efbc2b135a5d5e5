// The toolbars and the task-button column in a real window under the test
// display, over the panel drawing, placed where the editor places them:
// clicks through the X server (XTest) and grabs in both colour schemes
// compared with reviewed references.

#include "EditorTestSupport.h"
#include "GLTestWindow.h"

#include "framework/editor/QelMainToolbar.h"
#include "framework/editor/QelTaskButtons.h"
#include "framework/editor/QelToolbar.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/ui/drawing/QeDrawingLayer.h"

#include <gtest/gtest.h>

namespace
{
// The main panel's background from the compiled-in drawing, in the scheme
// the look has when it is built.
class PanelBackdrop : public QelComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(std::shared_ptr<const QeDrawingLayer> layer_) : layer(std::move(layer_)) {}
        void paint(SkCanvas* canvas) override { layer->draw(canvas); }
        const std::shared_ptr<const QeDrawingLayer> layer;
    };

    PanelBackdrop() { setInterceptsMouseClicks(false, false); }

    void build(int scheme)
    {
        const auto document = QeDrawingData::getShared()->json->document();
        ASSERT_NE(document, nullptr);
        auto layer = std::make_shared<QeDrawingLayer>(
            QeDrawingLayer::fromJSON(document->at("bg"), scheme == 1 ? "dark" : "default", {}));
        setPainter(std::make_shared<Painter>(std::move(layer)));
    }
};

TestImage crop(const TestImage& image, juce::Rectangle<int> area)
{
    TestImage part(area.getWidth(), area.getHeight(), image.type);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            part.pixels[size_t(y * area.getWidth() + x)] =
                image.pixels[size_t((area.getY() + y) * image.width + area.getX() + x)];
    return part;
}

struct ToolbarWindow : ::testing::Test
{
    std::shared_ptr<QelLookAndFeelWrapper> look = QelLookAndFeelWrapper::getShared();
    GLTestWindow window{534, 404};
    PanelBackdrop backdrop;
    QelMainToolbar main{0};
    QelBannerToolbar banner;
    QelTaskButtons tasks;
    ClickRecorder recorder;

    void SetUp() override
    {
        look->lookAndFeel.setColourScheme(0);
        backdrop.build(0);
        window.addAndMakeVisible(backdrop);
        backdrop.setBounds(window.getLocalBounds());
        for (juce::Component* c : std::initializer_list<juce::Component*>{&main, &banner, &tasks})
            window.addAndMakeVisible(*c);
        main.setBounds(0, 352, 472, 30);
        banner.setBounds(0, 382, 472, 22);
        tasks.setBounds(472, 0, 62, 404);
        main.setModified(false);
        main.setPresetName("Deep Harmonic Pulse", false);
        banner.updateZoomButtons(100, 100, 2000, 534);
        recorder.listen(main.buttons);
        recorder.listen(banner.buttons);
        recorder.listen(tasks.buttons, true);
        ASSERT_TRUE(window.waitUntilRendering()) << "no OpenGL 3.2 window on this display";
        window.toFront(true);
        tick();
    }

    void TearDown() override { look->lookAndFeel.setColourScheme(2); }

    // One editor tick: animations, then the tree to the render thread.
    void tick(bool force = false)
    {
        main.updateAnimation(force);
        banner.updateAnimation(force);
        tasks.updateAnimation(force);
        window.publishTree();
        window.renderFrames(3);
    }

    juce::Point<int> centreOf(juce::Component& c)
    {
        return window.getLocalPoint(&c, c.getLocalBounds().getCentre());
    }

    // Clicks (the first input to a new window may be dropped) until the
    // condition holds, ticking between.
    bool clickUntil(juce::Component& target, const std::function<bool()>& condition)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            window.click(centreOf(target));
            tick();
            if (dispatchUntil(condition, 6000))
                return true;
        }
        return false;
    }

    bool reported(int id, int state) const
    {
        return std::find(recorder.clicks.begin(), recorder.clicks.end(), std::make_pair(id, state)) !=
               recorder.clicks.end();
    }

    bool anyHovered()
    {
        for (auto* buttons : {&main.buttons, &banner.buttons, &tasks.buttons})
            for (auto& [id, button] : *buttons)
                if (button->stagedData().hovered)
                    return true;
        return false;
    }

    void setScheme(int scheme)
    {
        look->lookAndFeel.setColourScheme(scheme);
        backdrop.build(scheme);
        main.sendLookAndFeelChange();
        banner.sendLookAndFeelChange();
        tick(true);
    }
};

} // namespace

TEST_F(ToolbarWindow, UndoWithoutHistoryIgnoresClicksAndTheColumnTogglesThePane)
{
    main.setUndoRedoState(false, false);
    tick();
    // The click passes through the dimmed button (and the toolbar) to the
    // window and reports nothing.
    QelTextButton& undo = *main.buttons.at(undoButton);
    const int before = window.clicks;
    ASSERT_TRUE(clickUntil(undo, [&] { return window.clicks > before; }));
    EXPECT_FALSE(reported(undoButton, 0) || reported(undoButton, 1));

    main.setUndoRedoState(true, false);
    tick();
    ASSERT_TRUE(clickUntil(undo, [&] { return reported(undoButton, 1); }));

    QelTextButton& pane = *tasks.buttons.at(advancedControls);
    ASSERT_TRUE(clickUntil(pane, [&] { return pane.getState() == 1; }));
    EXPECT_TRUE(reported(advancedControls, 1));
    ASSERT_TRUE(clickUntil(pane, [&] { return pane.getState() == 0; }));
    EXPECT_TRUE(reported(advancedControls, 0));
}

TEST_F(ToolbarWindow, MainToolbarAndTaskButtonsMatchTheirReferencesInLightAndDark)
{
    main.setUndoRedoState(true, false);
    // The pointer away from the window (an earlier test may have left it
    // over a button): no hover highlight in the picture.
    movePointerTo(window.getScreenBounds().getBottomRight() + juce::Point<int>(200, 200));
    ASSERT_TRUE(dispatchUntil([&] { return !anyHovered(); }));
    for (const int scheme : {0, 1})
    {
        const std::string suffix = scheme == 1 ? "dark" : "light";
        setScheme(scheme);
        const TestImage grab = window.grabWindow();
        auto result = compareWithReference(crop(grab, {0, 352, 472, 30}), "editor_main_toolbar_" + suffix, 8);
        EXPECT_TRUE(result.ok) << result.message;
        result = compareWithReference(crop(grab, {472, 0, 62, 404}), "editor_task_buttons_" + suffix, 8);
        EXPECT_TRUE(result.ok) << result.message;
    }
}
