// The preset list in a real window under Xvfb, grabbed in light and dark and
// compared with reviewed references.

#include "GLTestWindow.h"
#include "MenuWindows.h"
#include "WindowInput.h"
#include "PresetUiFixture.h"

#include "framework/editor/QelPresetView.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamSpec.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace
{
// The browser's panel behind the list.
class Panel : public QelComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override
        {
            SkPaint paint;
            paint.setColor(node->getColour(QelColourId::panel));
            const auto b = node->nodeData.boundsInParent;
            canvas->drawRect(SkRect::MakeWH(float(b.getWidth()), float(b.getHeight())), paint);
        }
    };
    Panel()
    {
        setInterceptsMouseClicks(false, false);
        setPainter(std::make_shared<Painter>(scaffold.get()));
    }
};

// The browser over its panel, filling a window.
struct BrowserWindow
{
    explicit BrowserWindow(std::shared_ptr<QelPresetController> controller) : view(std::move(controller))
    {
        window.addAndMakeVisible(panel);
        panel.setBounds(window.getLocalBounds());
        window.addAndMakeVisible(view);
        view.setBounds(window.getLocalBounds());
    }
    GLTestWindow window{472, 200};
    Panel panel;
    QelPresetView view;
};

struct PresetWindow : PresetUiFixture
{
    void SetUp() override
    {
        // Nothing a window test does may reach the real home folder.
        const char* home = std::getenv("HOME");
        if (home != nullptr)
            savedHome = home;
        setenv("HOME", temporary.folder.getFullPathName().toRawUTF8(), 1);
        setenv("XDG_MUSIC_DIR", temporary.folder.getChildFile("Music").getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        QelLookAndFeelWrapper::getShared()->lookAndFeel.setColourScheme(0);
        if (!savedHome.empty())
            setenv("HOME", savedHome.c_str(), 1);
    }
    // A user section with a note, a factory section.
    void loadBrowserFiles()
    {
        nlohmann::json noted = preset("Slow Pulse", "s");
        noted["note"] = "for pads and keys";
        writeText(userFile,
                  file({section("My Presets", {noted, preset("Chop", "c"), preset("Deep Throb", "d")})}).dump());
        writeText(factoryFile, file({section("Factory", {preset("Vintage", "v"), preset("Stutter", "t")})}).dump());
        load();
    }

    std::string savedHome;
};

TEST_F(PresetWindow, ListMatchesItsReferencesInLightAndDark)
{
    loadBrowserFiles();
    ASSERT_TRUE(controller->applyPreset(1, 1, true));
    ASSERT_TRUE(controller->setDefaultPreset(2).wasOk());
    controller->sections[1].isOpen = false;

    GLTestWindow window(300, 110);
    Panel panel;
    window.addAndMakeVisible(panel);
    panel.setBounds(window.getLocalBounds());
    ASSERT_TRUE(window.waitUntilRendering());
    for (const int scheme : {0, 1})
    {
        SCOPED_TRACE(scheme);
        QelLookAndFeelWrapper::getShared()->lookAndFeel.setColourScheme(scheme);
        panel.scaffold->dirty = true;
        // A scheme change rebuilds the list, as the browser does.
        auto list = std::make_shared<QelPresetComponent>(controller);
        window.addAndMakeVisible(*list);
        list->setBounds(0, 0, 300, 0);
        list->layoutSections();
        ASSERT_TRUE(list->headers[0]->isOpen());
        ASSERT_FALSE(list->headers[1]->isOpen());
        list->markAllDirty();
        list->updateAnimation(true);
        window.publishTree();
        ASSERT_TRUE(window.renderFrames(3));
        const auto result = compareWithReference(window.grabWindow(),
                                                 std::string("preset_list_") + (scheme == 1 ? "dark" : "light"));
        EXPECT_TRUE(result.ok) << result.message;
        window.removeChildComponent(list.get());
    }
}
} // namespace

namespace
{
TEST_F(PresetWindow, BrowserMatchesItsReferencesInLightAndDark)
{
    loadBrowserFiles();
    ASSERT_TRUE(controller->applyPreset(1, 1, true));

    BrowserWindow browser(controller);
    auto& window = browser.window;
    auto& view = browser.view;
    ASSERT_TRUE(window.waitUntilRendering());
    for (const int scheme : {0, 1})
    {
        SCOPED_TRACE(scheme);
        QelLookAndFeelWrapper::getShared()->lookAndFeel.setColourScheme(scheme);
        browser.panel.scaffold->dirty = true;
        view.lookAndFeelChanged();
        view.updateAnimation(true);
        window.publishTree();
        ASSERT_TRUE(window.renderFrames(3));
        const auto result = compareWithReference(window.grabWindow(),
                                                 std::string("preset_view_") + (scheme == 1 ? "dark" : "light"));
        EXPECT_TRUE(result.ok) << result.message;
    }
}
} // namespace

namespace
{
TEST_F(PresetWindow, DraggingARowWithThePointerReordersTheUserFile)
{
    writeStandardFiles();
    load();
    ASSERT_TRUE(controller->applyPreset(1, 1, true));
    GLTestWindow window(300, 400);
    auto list = openList(300);
    window.addAndMakeVisible(*list);
    ASSERT_TRUE(window.waitUntilRendering());
    window.toFront(true);

    auto& header = *list->headers[0];
    auto& row = *header.rows[0]; // "A"
    const int h = row.getHeight();
    const auto start = row.localPointToGlobal(juce::Point<int>(60, h / 2));
    // The first input to a new window may be lost on a loaded machine: press
    // again until the press has applied the row's preset.
    bool pressed = false;
    for (int attempt = 0; attempt < 10 && !pressed; ++attempt)
    {
        movePointerTo(start);
        WindowInput::button(1, true);
        pressed = dispatchUntil([&] { return controller->currentIndex == 0; }, 5000);
        if (!pressed)
            WindowInput::button(1, false);
    }
    ASSERT_TRUE(pressed);
    const int distance = h * 14 / 10; // 1.4 rows: one place down
    for (int step = 1; step <= 4; ++step)
        WindowInput::moveTo(start.translated(0, distance * step / 4));
    ASSERT_TRUE(dispatchUntil([&] { return header.overlay->dragOffset.y == distance; }));
    EXPECT_TRUE(header.overlay->painter->indicatorShown.load());
    WindowInput::button(1, false);
    ASSERT_TRUE(dispatchUntil([&] { return userOrder(0) == std::vector<std::string>{"B", "A", "C", "D"}; }));
    EXPECT_FALSE(header.overlay->isVisible());
    window.removeChildComponent(list.get());
}
} // namespace

namespace
{
// Names and notes in Arabic, Chinese and with emoji, and a note with a line
// break, as users type them: each row is as high as its text + 3, the broken
// note takes two lines, and the rows draw as the reviewed grab shows.
TEST_F(PresetWindow, RowsInOtherScriptsAndWithLineBreaksLayOutAndDraw)
{
    const auto noted = [](const std::string& name, const std::string& uuid, const std::string& note) {
        nlohmann::json p = preset(name, uuid);
        p["note"] = note;
        return p;
    };
    writeText(userFile, file({section("Mine", {noted("\xD9\x86\xD8\xA8\xD8\xB6 \xD8\xA8\xD8\xB7\xD9\x8A\xD8\xA1", "ar",
                                                     "\xD9\x84\xD9\x84\xD8\xA3\xD9\x88\xD8\xAA\xD8\xA7\xD8\xB1"),
                                               noted("\xE6\x85\xA2\xE9\x80\x9F\xE8\x84\x89\xE5\x86\xB2", "zh",
                                                     "\xE9\x80\x82\xE5\x90\x88\xE9\x93\xBA\xE5\xBA\x95"),
                                               noted("Pads \xF0\x9F\x8E\xB9", "emoji", "\xF0\x9F\x8C\x8A waves"),
                                               noted("Two Lines", "lines", "first line\nsecond line"),
                                               preset("Plain", "plain")})})
                              .dump());
    writeText(factoryFile, file({section("Factory", {preset("Vintage", "v")})}).dump());
    load();
    ASSERT_TRUE(controller->applyPreset(4, 1, true));

    GLTestWindow window(300, 140);
    Panel panel;
    window.addAndMakeVisible(panel);
    panel.setBounds(window.getLocalBounds());
    ASSERT_TRUE(window.waitUntilRendering());
    auto list = openList(300);
    window.addAndMakeVisible(*list);
    const auto& rows = list->headers[0]->rows;
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row->name);
        const auto text = std::atomic_load(&row->painter->text);
        ASSERT_TRUE(text != nullptr && text->hasCurrentLayout());
        EXPECT_EQ(row->getHeight(), int(text->getHeight()) + 3);
    }
    EXPECT_EQ(rows[3]->painter->text->getParagraph()->lineNumber(), 2u);
    EXPECT_GT(rows[3]->getHeight(), rows[4]->getHeight() + 10);

    list->markAllDirty();
    list->updateAnimation(true);
    window.publishTree();
    ASSERT_TRUE(window.renderFrames(3));
    const auto result = compareWithReference(window.grabWindow(), "preset_rows_scripts_light");
    EXPECT_TRUE(result.ok) << result.message;
    window.removeChildComponent(list.get());
}
} // namespace

namespace
{
// The browser as a musician uses it: a click on a row applies that preset's
// values to the parameters, and "Make Default" from another row's
// right-click menu moves the default glyph from the old default's row to
// that row on screen.
TEST_F(PresetWindow, AClickedRowAppliesItsValuesAndMakeDefaultMovesTheGlyph)
{
    writeText(userFile, file({section("My Presets", {preset("Slow Pulse", "s", {{Depth, 20.0}}),
                                                     preset("Chop", "c", {{Depth, 80.0}}),
                                                     preset("Deep Throb", "d", {{Depth, 65.0}})})},
                             "s")
                            .dump());
    writeText(factoryFile, file({section("Factory", {preset("Vintage", "v")})}).dump());
    load();
    const unsigned slow = controller->findPresetIndex("s").get(), chop = controller->findPresetIndex("c").get(),
                   deep = controller->findPresetIndex("d").get();
    ASSERT_EQ(controller->defaultIndex, slow);
    ASSERT_EQ(controller->currentIndex, slow);

    BrowserWindow browser(controller);
    auto& window = browser.window;
    auto& view = browser.view;
    ASSERT_TRUE(window.waitUntilRendering());
    window.toFront(true);
    // The list builds its rows again when the preset files change.
    auto rows = [&] { return view.list->headers.at(0)->rows; };
    ASSERT_EQ(rows().size(), 3u);
    auto area = [&](size_t row, juce::Rectangle<int> r) { return window.getLocalArea(rows().at(row).get(), r); };
    auto centreOf = [&](size_t row) { return area(row, rows().at(row)->getLocalBounds()).getCentre(); };

    // The first input to a new window may be lost on a loaded machine.
    bool applied = false;
    for (int attempt = 0; attempt < 10 && !applied; ++attempt)
    {
        WindowInput::click(window, centreOf(1), 1);
        applied = dispatchUntil([&] { return controller->currentIndex == chop; }, 5000);
    }
    ASSERT_TRUE(applied);
    EXPECT_EQ(convertFrom0to1(Depth, processor->getParameters()[Depth]->getValue()), 80.0f);

    // The glyph's corner of each row, as the server shows it.
    using Corner = std::vector<std::array<int, 4>>;
    // Pixels of the corners that differ, so that a failure prints a number.
    auto differing = [](const Corner& a, const Corner& b) {
        size_t n = a.size() != b.size() ? std::max(a.size(), b.size()) : 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i] ? 1 : 0;
        return n;
    };
    auto corners = [&] {
        window.publishTree();
        EXPECT_TRUE(window.renderFrames(3));
        const TestImage grab = window.grabWindow();
        std::vector<Corner> out;
        for (size_t row = 0; row < 3; ++row)
        {
            // The glyph's box, within the row: rows are lower than the box.
            const auto glyph = area(row, rows().at(row)->getLocalBounds().getIntersection({4, 0, 24, 20}));
            Corner& pixels = out.emplace_back();
            for (int y = glyph.getY(); y < glyph.getBottom(); ++y)
                for (int x = glyph.getX(); x < glyph.getRight(); ++x)
                    pixels.push_back(grab.rgba(x, y));
        }
        return out;
    };
    const auto before = corners();

    juce::Component* menu = MenuWindows::openAt(window.localPointToGlobal(centreOf(2)), 3);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(controller->currentIndex, chop) << "a right-click applies nothing";
    // The header, then "Make Default".
    ASSERT_TRUE(MenuWindows::choose(*menu, 1, [&] { return controller->defaultIndex == deep; }));
    ASSERT_TRUE(dispatchUntil([] { return MenuWindows::showing().empty(); }));
    const auto after = corners();
    EXPECT_GT(differing(after[0], before[0]), 20u) << "the old default's glyph stayed";
    EXPECT_EQ(differing(after[0], before[2]), 0u) << "the old default's corner is not as plain as an ordinary row's";
    EXPECT_EQ(differing(after[1], before[1]), 0u);
    EXPECT_EQ(differing(after[2], before[0]), 0u) << "the new default's glyph is not the old one's";
}
} // namespace
