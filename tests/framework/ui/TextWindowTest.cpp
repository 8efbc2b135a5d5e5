// Text and the panel drawing in real windows under the test display, as the
// X server shows them: the layout components, a popup menu opened by a
// right-click and a tooltip after a hover, all painted by JUCE's software
// renderer under the shared look-and-feel.

#include "GLTestWindow.h"

#include "framework/processor/QelLanguage.h"
#include "framework/ui/QelDrawableCustomComponent.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelPopupMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// A top-level window painted by JUCE itself.
class PlainWindow : public juce::Component
{
public:
    PlainWindow(juce::Rectangle<int> bounds, juce::Colour background_) : background(background_)
    {
        setOpaque(true);
        setWantsKeyboardFocus(true);
        setBounds(bounds);
        addToDesktop(0);
        setVisible(true);
    }
    void paint(juce::Graphics& g) override { g.fillAll(background); }
    void mouseDown(const juce::MouseEvent& event) override
    {
        ++presses;
        if (onMouseDown) onMouseDown(event);
    }

    // Waits until the server shows the window and the process counts as the
    // active application (JUCE closes menus and withholds tooltips otherwise).
    bool makeActive()
    {
        if (!waitUntilViewable(*this)) return false;
        toFront(true);
        grabKeyboardFocus();
        return dispatchUntil([] { return juce::Process::isForegroundProcess(); });
    }

    juce::Colour background;
    std::function<void(const juce::MouseEvent&)> onMouseDown;
    int presses = 0;
};

TEST(TextWindow, LayoutComponentsDrawTheCompiledInPanel)
{
    const auto lookAndFeel = QelLookAndFeelWrapper::getShared();
    struct Case
    {
        QelLanguage::Language language;
        int scheme;
        const char* reference;
    };
    const Case cases[] = {{QelLanguage::English, 0, "layout_window_light_en"},
                          {QelLanguage::French, 1, "layout_window_dark_fr"}};
    for (const Case& c : cases)
    {
        // Both layout components over the whole panel, the advanced pane open.
        PlainWindow window({40, 40, 822, 404}, juce::Colour(0xFF808080));
        QelLayoutComponent main(c.language, c.scheme, false), advanced(c.language, c.scheme, true);
        for (auto* layout : {&main, &advanced})
        {
            window.addAndMakeVisible(*layout);
            layout->setBounds(window.getLocalBounds());
        }
        TestImage grab(1, 1);
        ASSERT_TRUE(waitUntilShown(window, grab)) << c.reference;
        EXPECT_EQ(std::make_pair(main.labelsBuilds(), advanced.labelsBuilds()), std::make_pair(1, 1))
            << "a labels layer left empty (no labels for the language) is rebuilt at every paint";
        const auto result = compareWithReference(grab, c.reference, 2);
        EXPECT_TRUE(result.ok) << result.message;
    }
}

// A header that counts the clicks it receives.
class CountingHeader : public QelPopupMenu::Header
{
public:
    using QelPopupMenu::Header::Header;
    void mouseUp(const juce::MouseEvent&) override { ++releases; }
    int releases = 0;
};

// A live item that notes when it was pressed.
class PressedItem : public QelPopupMenu::CustomComponent
{
public:
    void mouseDown(const juce::MouseEvent& event) override
    {
        pressedAt = juce::Time::getMillisecondCounter();
        ++presses;
        QelPopupMenu::CustomComponent::mouseDown(event);
    }
    uint32_t pressedAt = 0;
    int presses = 0;
};

class Swatch : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF3A7BD5)); }
};

uint32_t fillColour(const nlohmann::json& element, const char* variant)
{
    return element.at(variant).at("fill").at(1).get<uint32_t>();
}

// Pixels of the item that the layer, drawn 16 pixels in, covers fully.
std::vector<juce::Point<int>> coveredPixels(const QeDrawingLayer& layer, juce::Rectangle<int> item)
{
    TestImage mask(item.getWidth(), item.getHeight());
    mask.canvas()->clear(SK_ColorTRANSPARENT);
    mask.canvas()->translate(16, 0);
    layer.draw(mask.canvas());
    std::vector<juce::Point<int>> covered;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.rgba(x, y)[3] == 255) covered.push_back({x, y});
    return covered;
}

TEST(TextWindow, PopupMenuOpenedByARightClick)
{
    const auto lookAndFeel = QelLookAndFeelWrapper::getShared();
    const auto document = QeDrawingJSON::getShared()->document();
    const auto& tremTypes = document->at("param-string-translations").at("12");

    juce::PopupMenu menu;
    menu.setLookAndFeel(&lookAndFeel->lookAndFeel);
    auto header = std::make_unique<CountingHeader>("Trem Type");
    juce::Component::SafePointer<CountingHeader> headerItem(header.get());
    menu.addCustomItem(900, std::move(header));
    menu.addItem(1, "Reset Meters");
    menu.addItem(2, "Open Manual");
    menu.addItem(3, "Copy as URL");
    menu.addItem(4, "Bypass", true, true);
    menu.addItem(5, "MIDI Learn", false, false);
    menu.addSeparator();
    juce::PopupMenu languages;
    languages.addItem(20, "English");
    languages.addItem(21, "Deutsch");
    menu.addSubMenu("Language", languages);
    std::vector<juce::Component::SafePointer<QelDrawableCustomComponent>> values;
    std::vector<nlohmann::json> valueElements;
    for (int i = 0; i < 9; ++i)
    {
        const auto& elements = tremTypes.at(std::to_string(i)).at("en");
        valueElements.push_back(elements.at(0));
        juce::PopupMenu::Item item;
        item.itemID = 100 + i;
        // Trem Type's values are coloured for the filled box they stand on:
        // white in the light scheme, near black in the dark one. The light
        // menu takes the dark variant, its highlight the light one.
        auto value = std::make_unique<QelDrawableCustomComponent>(item, QeDrawingLayer::fromJSON(elements, "dark", {}),
                                                                  QeDrawingLayer::fromJSON(elements, "default", {}));
        values.emplace_back(value.get());
        menu.addCustomItem(100 + i, std::move(value));
    }
    auto pressed = std::make_unique<PressedItem>();
    auto swatch = std::make_unique<Swatch>();
    swatch->setSize(120, 20);
    swatch->setInterceptsMouseClicks(false, false);
    pressed->setContent(std::move(swatch));
    pressed->dismissDelayMs = 850;
    juce::Component::SafePointer<PressedItem> pressedItem(pressed.get());
    menu.addCustomItem(901, std::move(pressed));

    struct Outcome
    {
        int results = 0, lastResult = -1;
        uint32_t closedAt = 0;
    };
    const auto outcome = std::make_shared<Outcome>();
    PlainWindow opener({100, 100, 200, 60}, juce::Colour(0xFFDDDDDD));
    // Whatever fails, no menu outlives the test.
    const juce::ScopeGuard closeMenus{[] { juce::PopupMenu::dismissAllActiveMenus(); }};
    opener.onMouseDown = [&](const juce::MouseEvent& event) {
        if (!event.mods.isPopupMenu() || opener.presses > 1) return;
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(opener.getScreenBounds()),
                           [outcome](int result) {
                               ++outcome->results;
                               outcome->lastResult = result;
                               outcome->closedAt = juce::Time::getMillisecondCounter();
                           });
    };
    ASSERT_TRUE(opener.makeActive());

    // Seldom, on a loaded machine, the first input to a new window is dropped.
    for (int attempt = 0; attempt < 10 && opener.presses == 0; ++attempt)
    {
        clickAt(opener.getScreenBounds().getCentre(), 3);
        dispatchUntil([&] { return opener.presses > 0; }, 6000);
    }
    ASSERT_EQ(opener.presses, 1) << "the right-click never arrived";
    ASSERT_TRUE(dispatchUntil([&] { return headerItem != nullptr && headerItem->isShowing(); })) << "no menu";
    juce::Component& menuWindow = *headerItem->getTopLevelComponent();
    TestImage grab(1, 1);
    ASSERT_TRUE(waitUntilShown(menuWindow, grab));
    const auto result = compareWithReference(grab, "popup_menu_window", 2);
    EXPECT_TRUE(result.ok) << result.message;

    // Hovering a value draws its highlighted drawing 16 pixels in; its
    // neighbour keeps the normal one.
    const int hovered = 2;
    movePointerTo(values[hovered]->getScreenBounds().getCentre());
    ASSERT_TRUE(dispatchUntil([&] { return values[hovered]->isItemHighlighted(); }));
    ASSERT_TRUE(waitUntilShown(menuWindow, grab));
    struct Item
    {
        int index;
        bool highlighted;
    };
    for (const Item item : {Item{hovered, true}, Item{hovered - 1, false}})
    {
        auto& value = *values[size_t(item.index)];
        ASSERT_EQ(value.isItemHighlighted(), item.highlighted);
        const auto bounds = menuWindow.getLocalArea(&value, value.getLocalBounds());
        const auto covered = coveredPixels(value.layers[item.highlighted ? 1 : 0], bounds);
        ASSERT_GT(covered.size(), 20u) << item.index;
        const uint32_t colour = fillColour(valueElements[size_t(item.index)], item.highlighted ? "default" : "dark");
        int wrong = 0;
        for (const auto p : covered)
        {
            EXPECT_GE(p.x, 16);
            const auto got = grab.rgba(bounds.getX() + p.x, bounds.getY() + p.y);
            wrong += std::abs(got[0] - int((colour >> 16) & 0xFF)) > 1 || std::abs(got[1] - int((colour >> 8) & 0xFF)) > 1
                     || std::abs(got[2] - int(colour & 0xFF)) > 1;
        }
        EXPECT_EQ(wrong, 0) << "item " << item.index << ": pixels of the drawing not in its colour";
    }

    // A header click neither closes the menu nor gives a result. On a slow
    // machine (a sanitizer build) a click can be lost on its way to the menu
    // window: it is repeated until one arrives; a header click is harmless.
    for (int attempt = 0; attempt < 10 && headerItem != nullptr && headerItem->releases == 0; ++attempt)
    {
        clickAt(headerItem->getScreenBounds().getCentre());
        dispatchUntil([&] { return headerItem == nullptr || headerItem->releases > 0; }, 6000);
    }
    ASSERT_TRUE(headerItem.getComponent() != nullptr);
    ASSERT_GT(headerItem->releases, 0) << "the header click never arrived";

    // A press on the live item closes every menu 850 ms later (JUCE's timer
    // thread counts up to 100 ms it spent waiting against a new timer).
    for (int attempt = 0; attempt < 10 && pressedItem != nullptr && pressedItem->presses == 0; ++attempt)
    {
        clickAt(pressedItem->getScreenBounds().getCentre());
        dispatchUntil([&] { return pressedItem == nullptr || pressedItem->presses > 0; }, 6000);
    }
    ASSERT_TRUE(pressedItem.getComponent() != nullptr);
    ASSERT_GT(pressedItem->presses, 0) << "the press on the live item never arrived";
    EXPECT_EQ(outcome->results, 0) << "the header click closed the menu";
    ASSERT_TRUE(dispatchUntil([&] { return outcome->results > 0; }));
    EXPECT_EQ(outcome->lastResult, 0);
    EXPECT_GE(int(outcome->closedAt - pressedItem->pressedAt), 850 - 100);
    EXPECT_TRUE(dispatchUntil([&] { return headerItem == nullptr || !headerItem->isShowing(); }));
}

TEST(TextWindow, TooltipAppearsAfterTheHoverFlippedAtTheRightEdge)
{
    const auto lookAndFeel = QelLookAndFeelWrapper::getShared();
    QelTooltipWindow tooltip(nullptr, 700);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    struct TippedWindow : PlainWindow, juce::SettableTooltipClient
    {
        using PlainWindow::PlainWindow;
    } window({screen.getRight() - 200, 300, 200, 80}, juce::Colour(0xFFDDDDDD));
    window.setTooltip("Rate: how fast the volume rises and falls");
    ASSERT_TRUE(window.makeActive());

    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    movePointerTo(window.getScreenBounds().getTopLeft() - juce::Point<int>(40, 0));
    const auto over = window.getScreenBounds().getTopLeft() + juce::Point<int>(190, 40);
    movePointerTo(over);
    dispatchUntil([&] { return mouse.getComponentUnderMouse() == &window; });
    ASSERT_EQ(mouse.getComponentUnderMouse(), &window) << "the pointer never arrived";
    const uint32_t arrived = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(dispatchUntil([&] { return tooltip.isVisible() && tooltip.isOnDesktop(); }))
        << "no tooltip; pointer over the target " << (mouse.getComponentUnderMouse() == &window) << ", active "
        << juce::Process::isForegroundProcess() << ", button down "
        << juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    // JUCE's tooltip clock is its approximate counter, which its timer thread
    // refreshes at least every 100 ms: the tip may show that much early.
    EXPECT_GE(int(juce::Time::getMillisecondCounter() - arrived), 700 - 150);

    TestImage grab(1, 1);
    ASSERT_TRUE(waitUntilShown(tooltip, grab));
    const auto bounds = tooltip.getScreenBounds();
    EXPECT_EQ(bounds.getRight(), over.x - 8) << "flipped to the pointer's left";
    EXPECT_EQ(bounds.getY(), over.y + 18);
    const auto result = compareWithReference(grab, "tooltip_window", 2);
    EXPECT_TRUE(result.ok) << result.message;
}
} // namespace
