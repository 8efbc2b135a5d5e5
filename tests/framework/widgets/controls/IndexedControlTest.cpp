// QelIndexedControl bound to a real processor's parameters: the click zones
// and halves, Return and the arrows, the choice menu (its items, its
// rebuild on a value change, its result and the double-click reset), the
// tooltip and the painter; then the Trem Type menu in a real window under
// the test display, opened and chosen from through the X server.

#include "ControlTestSupport.h"
#include "GLTestWindow.h"
#include "GoldenImage.h"

#include "framework/widgets/controls/QelIndexedControl.h"

#include "framework/ui/QelControlColour.h"
#include "framework/ui/QelDrawableCustomComponent.h"
#include "framework/ui/drawing/QeDrawingJSON.h"
#include "framework/processor/QelLanguage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Records each menu it is asked to show; shows it for real only when asked.
class TestIndexed : public MouseDriven<QelIndexedControl>
{
public:
    // Passes on the row in paramDescriptors, the table the other tests read too, so the caller has
    // no row to keep alive.
    TestIndexed(QelAudioProcessor& processor, unsigned index)
        : TestIndexed(processor, index, paramDescriptors.at(index))
    {
    }
    // The row must outlive the control.
    TestIndexed(QelAudioProcessor& processor, unsigned index, const ParamDescriptor& row)
        : MouseDriven(&processor.getParameterAt(index), index, row)
    {
        // Held keys come from heldCodes, not the real keyboard, so a test decides when a key
        // counts as down.
        keyIsDown = [this](int code) { return std::find(heldCodes.begin(), heldCodes.end(), code) != heldCodes.end(); };
        // Time stands still until a test changes now, which makes the double-click checks
        // independent of how fast the test runs.
        clock = [this] { return now; };
        // The control takes the size its descriptor gives, so the positions in the tests are the
        // control's own coordinates.
        const ProductRect& b = descriptor.bounds;
        setSize(int(b.width), int(b.height));
        menuOpenChanged.connect(&Receiver::changed, &receiver);
    }
    // A menu shown for real targets this control, so it is dismissed before the control goes.
    ~TestIndexed() override { juce::PopupMenu::dismissAllActiveMenus(); }

    // Most tests put the control in no window, where it could not gain real focus; key handling is
    // tested as if it had it.
    bool ownsKeyboardFocus() override { return true; }

    // As the editor's timer does: the value the parameter holds comes back.
    void sync() { setDisplayValue(parameter->getValue()); }

    // Press and release share one time and place. The sync afterwards matters because the next
    // step or menu starts from the value the control displays.
    void click(juce::Point<float> p)
    {
        down(p, now);
        up(p, now);
        sync();
    }
    // A key pressed through the key handler, as JUCE calls it; its release
    // separately.
    bool press(int code)
    {
        // The code is recorded before the handler runs, so a look at keyIsDown during keyPressed
        // already finds the key held.
        heldCodes.push_back(code);
        return keyPressed(juce::KeyPress(code), this);
    }
    void release(int code)
    {
        // The code leaves heldCodes first, since keyStateChanged names no key: the handler has to
        // ask keyIsDown to learn which one was lifted.
        heldCodes.erase(std::remove(heldCodes.begin(), heldCodes.end(), code), heldCodes.end());
        keyStateChanged(false, this);
        sync();
    }

    // A copy of what one showing was given. Copied menus share their items' reference-counted
    // custom components, so the pointers itemsOf returns stay valid while this record exists.
    struct Shown
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
    };
    // Keeps the menuOpenChanged signals in order, true for an opening and false for a close, so
    // tests can check the whole sequence and not just the last state.
    struct Receiver : QelSignals::Trackable
    {
        void changed(bool open) { signals.push_back(open); }
        std::vector<bool> signals;
    } receiver;

    std::vector<Shown> shown;
    // While false no menu window appears and no result arrives; the test delivers the result
    // itself through choiceMenuFinished.
    bool showForReal = false;
    std::vector<int> heldCodes;
    int64_t now = 1000;

protected:
    void showChoiceMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& menuOptions) override
    {
        // Recorded before the real showing, because the menu is moved away in the call below.
        shown.push_back({menu, menuOptions});
        if (showForReal)
            QelIndexedControl::showChoiceMenu(std::move(menu), menuOptions);
    }
};

// One menu item flattened for checking. The drawn pointer is null for an item that shows plain
// text, and it does not own the component.
struct MenuItemInfo
{
    int id;
    bool enabled, ticked;
    juce::String text;
    QelDrawableCustomComponent* drawn;
};

// Lists the items in menu order, without descending into submenus. The menu, or a copy of it, must
// outlive the use of the drawn pointers.
std::vector<MenuItemInfo> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<MenuItemInfo> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({item.itemID, item.isEnabled, item.isTicked, item.text,
                         dynamic_cast<QelDrawableCustomComponent*>(item.customComponent.get())});
    }
    return items;
}

// Adds nothing to the base; it gives these tests a suite name of their own.
struct IndexedFixture : BoundControlFixture
{
};

} // namespace

TEST_F(IndexedFixture, TremTypeStepZonesStepAndWrapAndTheMiddleOpensTheMenu)
{
    TestIndexed trem(processor, TremType);
    HostListener host(param(TremType));
    struct Case
    {
        float x;
        float from, to;
    };
    // The left 29 pixels (17 + 12) go back, the right 29 forward; both wrap.
    const Case cases[] = {{0, 0, 8}, {28.5f, 8, 7}, {28.5f, 3, 2}, {113, 2, 3}, {141.5f, 8, 0}, {120, 0, 1}};
    // The positions sit on both sides of the zone edges: 28.5 still steps back while 29, further
    // down, opens the menu, and 113 is already in the right zone. Starting at 0 and going back
    // gives 8, the last of the nine values; going forward from 8 gives 0.
    for (const Case& c : cases)
    {
        setReal(TremType, c.from);
        trem.sync();
        trem.click({c.x, 33});
        EXPECT_EQ(real(TremType), c.to) << "click at x " << c.x << " from " << c.from;
    }
    EXPECT_TRUE(trem.shown.empty()) << "a step zone opens no menu";
    expectGesturesBalanced(host);
    // Stops here if nothing was written, since back() on an empty vector is undefined. Entry 0 of
    // the record is the mouse's count of open gestures at the moment of the write.
    ASSERT_FALSE(host.sourcesAtWrite.empty());
    EXPECT_EQ(host.sourcesAtWrite.back()[0], 1) << "a step is written inside the press's mouse gesture";

    setReal(TremType, 4);
    trem.sync();
    // Baseline for the check that neither of the two menu clicks writes to the parameter.
    const size_t written = host.values.size();
    trem.click({29, 33});
    // A press at y 5 lies above the box, which starts at y 14, and still opens the menu: the box's
    // height does not limit the middle zone.
    trem.click({71, 5});
    ASSERT_EQ(trem.shown.size(), 2u) << "outside the zones a press opens the menu";
    EXPECT_EQ(host.values.size(), written) << "opening the menu writes nothing";
    EXPECT_EQ(trem.receiver.signals, std::vector<bool>({true, true}));
    // No result has been delivered for either showing, so both still count as open.
    EXPECT_EQ(trem.openMenuCount, 2);

    const auto& options = trem.shown.back().options;
    // Item IDs are the value plus one, because JUCE reports 0 for a menu dismissed without a
    // choice. Value 4 is therefore item 5.
    EXPECT_EQ(options.getInitiallySelectedItemId(), 5) << "Treble (4) pre-selected";
    EXPECT_EQ(options.getMinimumWidth(), 108);
    EXPECT_EQ(options.getStandardItemHeight(), 22);
    EXPECT_EQ(options.getMaximumNumColumns(), 1);
    EXPECT_EQ(options.getTargetComponent(), &trem);
    EXPECT_EQ(options.getTargetScreenArea(), trem.menuAnchor.getScreenBounds());
    // The box itself runs from y 14 to 40; 6 more on both sides gives 8 to 46, a height of 38.
    EXPECT_EQ(trem.menuAnchor.getBounds(), juce::Rectangle<int>(17, 8, 108, 38)) << "the box, 6 more above and below";

    const auto items = itemsOf(trem.shown.back().menu);
    ASSERT_EQ(items.size(), 9u);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(items[size_t(i)].id, i + 1);
        EXPECT_EQ(items[size_t(i)].ticked, i == 4) << i;
        EXPECT_TRUE(items[size_t(i)].enabled) << i;
        // An assertion, not an expectation, because the pointer is used just below.
        ASSERT_NE(items[size_t(i)].drawn, nullptr) << "Trem Type's values are drawn";
        int w = 0, h = 0;
        items[size_t(i)].drawn->getIdealSize(w, h);
        EXPECT_EQ(h, 26) << i;
        EXPECT_GT(w, 16 + 10) << i;
    }
}

TEST_F(IndexedFixture, ValuesTheLayoutRejectsAreDisabledAndExcludedIntegersLeftOut)
{
    // A mono layout refuses the stereo types (Mid/Side, Mid Only, Side Only).
    juce::AudioProcessor::BusesLayout mono;
    // Input and output are both set to mono before the processor is prepared, so the allowed
    // values are judged against this layout.
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor.setBusesLayout(mono));
    processor.prepareToPlay(48000, 512);
    // Checks the premise first: if value 6 were allowed here, the menu check below would be
    // testing the wrong situation.
    ASSERT_FALSE(param(TremType).isValueAllowed(6.0f));

    TestIndexed trem(processor, TremType);
    trem.click({71, 33});
    ASSERT_EQ(trem.shown.size(), 1u);
    const auto items = itemsOf(trem.shown.back().menu);
    ASSERT_EQ(items.size(), 9u);
    // Items 1 to 6 are the values 0 to 5, which mono accepts; items 7 to 9 are the values 6 to 8,
    // the three stereo types. Refused values stay in the list, greyed out, so the count is still
    // nine.
    for (const auto& item : items)
        EXPECT_EQ(item.enabled, item.id <= 6) << "item " << item.id;
    processor.releaseResources();
}

TEST_F(IndexedFixture, ChoiceMenuOfUndrawnValuesAndExcludedIntegers)
{
    // Master On/Off has drawings but no drawn choices: text items.
    TestIndexed power(processor, MasterOnOff);
    // Opened directly, because a click on a two-value control toggles it and would show no menu.
    power.openChoiceMenu();
    ASSERT_EQ(power.shown.size(), 1u);
    const auto items = itemsOf(power.shown.back().menu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].drawn, nullptr);
    EXPECT_EQ(items[0].text, "Off");
    EXPECT_EQ(items[1].text, "On");

    // A list whose descriptor excludes the integer 2: its item is left out.
    ParamDescriptor row = paramDescriptors.at(TremType);
    // The position in the list is the excluded integer, so the third entry stands for value 2.
    // Values beyond the end of this short list, 3 to 8, are not excluded.
    row.excludedIntegers = {false, false, true};
    TestIndexed trem(processor, TremType, row);
    trem.openChoiceMenu();
    std::vector<int> ids;
    for (const auto& item : itemsOf(trem.shown.back().menu))
        ids.push_back(item.id);
    // Only ID 3 is missing and the later items keep their numbers: value 3 is still item 4, so a
    // result converts back to its value without knowing what was left out.
    EXPECT_EQ(ids, std::vector<int>({1, 2, 4, 5, 6, 7, 8, 9}));
}

TEST_F(IndexedFixture, HostAutomationWhileTheMenuIsOpenRebuildsItAndClosesOnce)
{
    setReal(TremType, 1);
    TestIndexed trem(processor, TremType);
    HostListener host(param(TremType));
    // The clock then stays at this moment for the whole test, so the dismissal below comes no time
    // at all after the click, the case most easily taken for a double click.
    trem.now = juce::Time::currentTimeMillis();
    trem.click({71, 33});
    ASSERT_EQ(trem.openMenuCount, 1);
    EXPECT_TRUE(trem.keyHandlingSuspended);
    EXPECT_FALSE(trem.isKeyHandlerFor(&trem)) << "keys go to the menu while it is open";

    // The host moves Trem Type to Mid/Side a moment after the click.
    setReal(TremType, 6);
    // The sync notices the changed value and shows a fresh menu, since the tick and the
    // preselected item of the old one are out of date.
    trem.sync();
    ASSERT_EQ(trem.shown.size(), 2u) << "the open menu is shown again";
    EXPECT_EQ(trem.shown.back().options.getInitiallySelectedItemId(), 7);
    const auto items = itemsOf(trem.shown.back().menu);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_TRUE(items[6].ticked);
    EXPECT_FALSE(items[1].ticked);
    // Counts menus whose result is still due. It goes from 1 to 2 at the rebuild, to 1 when the
    // old menu reports its dismissal and to 0 with the choice; the close signal and the return of
    // the keys wait for 0.
    EXPECT_EQ(trem.openMenuCount, 2);

    // The replaced menu finishes dismissed, within the double-click time of
    // the click that opened it: no reset, no close signal.
    QelIndexedControl::choiceMenuFinished(0, &trem);
    EXPECT_EQ(real(TremType), 6.0f) << "a replaced menu's dismissal is no double click";
    EXPECT_EQ(trem.openMenuCount, 1);
    EXPECT_TRUE(trem.keyHandlingSuspended);
    EXPECT_EQ(trem.receiver.signals, std::vector<bool>({true, true}));

    // "Bass" chosen in the new menu.
    QelIndexedControl::choiceMenuFinished(4, &trem);
    // Result 4 less one is value 3.
    EXPECT_EQ(real(TremType), 3.0f);
    ASSERT_FALSE(host.sourcesAtWrite.empty());
    EXPECT_EQ(host.sourcesAtWrite.back()[0], 1) << "the choice is written inside a mouse gesture";
    // The choice itself changes the displayed value, which looks just like host automation; by now
    // the control must no longer regard a menu as open, or this sync would show a third one.
    trem.sync();
    EXPECT_EQ(trem.shown.size(), 2u) << "the chosen value does not open the finished menu again";
    EXPECT_EQ(trem.openMenuCount, 0);
    EXPECT_FALSE(trem.keyHandlingSuspended);
    EXPECT_EQ(trem.receiver.signals, std::vector<bool>({true, true, false}));
    expectGesturesBalanced(host);
}

TEST_F(IndexedFixture, DoubleClickInTheMiddleResetsToStandardUnlessItEntersKeys)
{
    struct Case
    {
        int doubleClickEntry;
        int64_t closedAfterMs;
        float expected;
    };
    // Starting from 5: a dismissal at the time of the click resets to the standard value 0; with
    // doubleClickEntry 1 the value stays; 2000 ms later it is too late to be a double click and
    // the value stays too.
    const Case cases[] = {{0, 0, 0.0f}, {1, 0, 5.0f}, {0, 2000, 5.0f}};
    for (const Case& c : cases)
    {
        setReal(TremType, 5);
        TestIndexed trem(processor, TremType);
        trem.doubleClickEntry = c.doubleClickEntry;
        trem.click({71, 33});
        ASSERT_EQ(trem.openMenuCount, 1);
        // The second click lands outside the open menu, which closes it.
        trem.now += c.closedAfterMs;
        // The open menu swallows the second click, so the control sees only a result of 0. The
        // time since the press tells a double click from a plain dismissal.
        QelIndexedControl::choiceMenuFinished(0, &trem);
        EXPECT_EQ(real(TremType), c.expected) << "entry " << c.doubleClickEntry << ", " << c.closedAfterMs << " ms";
        EXPECT_EQ(trem.receiver.signals, std::vector<bool>({true, false}));
        // The reset must also close the gesture it writes in, and the two other cases must leave
        // none behind.
        EXPECT_EQ(param(TremType).getOpenGestureCount(), 0);
    }
}

TEST_F(IndexedFixture, ResultForADestroyedControlIsDropped)
{
    setReal(TremType, 2);
    auto trem = std::make_unique<TestIndexed>(processor, TremType);
    // The callback is owned here, as no modal manager takes it. JUCE keeps the control behind a
    // safe pointer and passes null once it is gone, so choiceMenuFinished has to accept a null
    // control. The cast makes the pointer's type match the function's parameter.
    std::unique_ptr<juce::ModalComponentManager::Callback> callback(
        juce::ModalCallbackFunction::forComponent(QelIndexedControl::choiceMenuFinished,
                                                  static_cast<QelIndexedControl*>(trem.get())));
    trem.reset();
    // Result 8 would choose value 7, so the unchanged 2 proves that it was dropped.
    callback->modalStateFinished(8);
    EXPECT_EQ(real(TremType), 2.0f);
}

TEST_F(IndexedFixture, ReturnTogglesTwoValueControlsAndOpensOneListMenu)
{
    setReal(TempoSync, 0);
    TestIndexed sync(processor, TempoSync);
    HostListener host(param(TempoSync));
    // The toggle happens on the press; the release does no more than end the keyboard gesture.
    EXPECT_TRUE(sync.press(juce::KeyPress::returnKey));
    EXPECT_EQ(real(TempoSync), 1.0f);
    EXPECT_EQ(param(TempoSync).getGestureCount(QelAudioParameter::sourceKeyboard), 1) << "open while the key is held";
    // The host switches it back while the key is held: shown, gesture kept.
    setReal(TempoSync, 0);
    sync.sync();
    EXPECT_EQ(sync.getRealValue(), 0.0f);
    sync.release(juce::KeyPress::returnKey);
    EXPECT_EQ(param(TempoSync).getGestureCount(QelAudioParameter::sourceKeyboard), 0);
    // Starts from the 0 the host set, so the result 1 shows that the toggle works from the
    // displayed value and not from the control's own last write.
    sync.press(juce::KeyPress::returnKey);
    sync.release(juce::KeyPress::returnKey);
    EXPECT_EQ(real(TempoSync), 1.0f) << "and on again";
    EXPECT_TRUE(sync.shown.empty());
    expectGesturesBalanced(host);

    setReal(TremType, 0);
    TestIndexed trem(processor, TremType);
    EXPECT_TRUE(trem.press(juce::KeyPress::returnKey));
    trem.release(juce::KeyPress::returnKey);
    ASSERT_EQ(trem.shown.size(), 1u);
    EXPECT_FALSE(trem.press(juce::KeyPress::returnKey)) << "the open menu has the keys";
    // Clears the code from heldCodes; press records it even when the control refuses the key.
    trem.release(juce::KeyPress::returnKey);
    // Even handed to the control, a second Return opens no second menu.
    QelKeyHandler::KeyRecord second;
    // Calls the control below the check that refuses keys while a menu is open. The key is still
    // reported as handled, but neither a menu nor a write follows.
    second.key = juce::KeyPress(juce::KeyPress::returnKey);
    second.origin = &trem;
    EXPECT_TRUE(trem.handleKeyDown(second));
    EXPECT_EQ(trem.shown.size(), 1u) << "a second Return while the menu is open opens nothing";
    EXPECT_EQ(trem.openMenuCount, 1);
    EXPECT_EQ(real(TremType), 0.0f);
}

TEST_F(IndexedFixture, ArrowsRunDownTheListAndClicksToggleTwoValueControls)
{
    setReal(TremType, 3);
    TestIndexed trem(processor, TremType);
    HostListener host(param(TremType));
    struct Key
    {
        int code;
        float expected;
    };
    // Up and left lower the value, down and right raise it, as value 0 is at the top of the list.
    // From 3 the run gives 2, 1, 2, 3, 2.
    for (const Key k : {Key{juce::KeyPress::upKey, 2}, Key{juce::KeyPress::leftKey, 1},
                        Key{juce::KeyPress::downKey, 2}, Key{juce::KeyPress::rightKey, 3}, Key{juce::KeyPress::upKey, 2}})
    {
        trem.press(k.code);
        trem.release(k.code);
        EXPECT_EQ(real(TremType), k.expected) << "key " << k.code;
    }
    expectGesturesBalanced(host);

    // Master On/Off, Tempo Sync and HQ Mode toggle wherever the click lands.
    for (const unsigned index : {unsigned(MasterOnOff), unsigned(TempoSync), unsigned(HQMode)})
    {
        setReal(index, 0);
        TestIndexed control(processor, index);
        const ProductRect& b = paramDescriptors.at(index).bounds;
        // Two pixels from either edge, where Trem Type would step back or forward. The first click
        // turns 0 into 1, the second turns it back.
        for (const float x : {2.0f, b.width - 2})
        {
            const float before = real(index);
            control.click({x, b.height / 2});
            EXPECT_EQ(real(index), 1.0f - before) << "parameter " << index << " at x " << x;
        }
        EXPECT_TRUE(control.shown.empty());
    }
}

TEST_F(IndexedFixture, PressGestureEndsOnceWhateverTheMouseDid)
{
    setReal(TremType, 0);
    HostListener host(param(TremType));
    {
        TestIndexed trem(processor, TremType);
        // Left zone, so 0 wraps to 8, and it does so on the press, before any release.
        trem.down({5, 33}, trem.now);
        EXPECT_EQ(real(TremType), 8.0f);
        trem.sync();
        // The grab was lost: no release came before the next press.
        trem.down({5, 33}, trem.now);
        EXPECT_EQ(real(TremType), 7.0f);
        EXPECT_EQ(param(TremType).getGestureCount(QelAudioParameter::sourceMouse), 1);
        // Released outside the control, then a stray second release.
        trem.up({-50, 200}, trem.now);
        trem.up({-50, 200}, trem.now);
        // Two presses and two releases make one begin and one end: the release outside closes the
        // gesture, the stray one finds nothing to close.
        EXPECT_EQ(host.gestures, std::vector<bool>({true, false}));

        // Host automation in mid-press: shown, and the press's gesture kept.
        trem.down({130, 33}, trem.now);
        setReal(TremType, 2);
        trem.sync();
        EXPECT_EQ(trem.getRealValue(), 2.0f);
        EXPECT_EQ(param(TremType).getGestureCount(QelAudioParameter::sourceMouse), 1);
        // The control goes while the button is still down.
    }
    expectGesturesBalanced(host);
    // Two begins and two ends: one pair for the doubled press, one for the press cut short by the
    // destructor.
    EXPECT_EQ(host.gestures.size(), 4u);
}

TEST_F(IndexedFixture, ValueDrawingFallsBackToEnglishAndIsEmptyWithoutAnEntry)
{
    const auto drawing = QeDrawingJSON::getShared();
    QeDrawingLayer english, hebrew, none;
    QelIndexedControl::loadValueDrawing(english, drawing, TremType, 2, 0, 0);
    QelIndexedControl::loadValueDrawing(hebrew, drawing, TremType, 2, int(QelLanguage::Hebrew), 0);
    QelIndexedControl::loadValueDrawing(none, drawing, Depth, 0, 0, 0);
    // Guards the access to the first element below, as the Hebrew drawing must then have the same
    // number of elements.
    ASSERT_FALSE(english.empty());
    ASSERT_EQ(hebrew.elements.size(), english.elements.size());
    EXPECT_EQ(hebrew.elements[0].bounds.width, english.elements[0].bounds.width);
    EXPECT_TRUE(none.empty());
}

TEST_F(IndexedFixture, TooltipNamesTheValueOnlyOverTheBox)
{
    setReal(TremType, 1);
    TestIndexed trem(processor, TremType);
    trem.sync();
    // No pointer has been over the control yet, so the name stands alone.
    EXPECT_EQ(trem.getTooltipText(), "Trem Type");
    trem.mouseMove(mouseEventAt(trem, {71, 27}, {}, 0));
    EXPECT_EQ(trem.getTooltipText(), "Trem Type: Harmonic");
    setReal(TremType, 7);
    // The pointer has not moved since; the text follows the displayed value without a new mouse
    // event.
    trem.sync();
    EXPECT_EQ(trem.getTooltipText(), "Trem Type: Mid Only");
    // Below the box, which ends at y 40, though still at the same x.
    trem.mouseMove(mouseEventAt(trem, {71, 60}, {}, 0));
    EXPECT_EQ(trem.getTooltipText(), "Trem Type");
}

TEST_F(IndexedFixture, PainterDrawsTheBoxTheValueAndBrighterHoveredArrow)
{
    setReal(TremType, 2);
    TestIndexed trem(processor, TremType);
    trem.updateStyle({0, 0}, false);
    trem.sync();
    auto render = [&] {
        TestImage image(trem.getWidth(), trem.getHeight(), kRGBA_8888_SkColorType);
        // Starts fully transparent, so the alpha values read later come from the painter alone.
        image.canvas()->clear(0);
        // Puts the animations at their end, so that a hover is measured in its final state and not
        // part way through a fade.
        for (auto& a : trem.painter->animations)
            a.progress = 1.0f, a.running = false;
        trem.painter->paint(image.canvas());
        return image;
    };
    const TestImage rest = render();
    const uint32_t accent = qelControlColourFromChannels(paramDescriptors.at(TremType).lightColour);
    // Inside the box, which begins at x 17, but left of the area searched for the value's drawing,
    // so this pixel is the plain fill.
    const auto box = rest.rgba(22, 27);
    EXPECT_EQ(box, (std::array<int, 4>{int((accent >> 16) & 0xFF), int((accent >> 8) & 0xFF), int(accent & 0xFF), 255}))
        << "style 2: the box filled with the accent";
    // The value drawing: pixels of another colour inside the box.
    int drawn = 0;
    for (int y = 18; y < 36; ++y)
        for (int x = 30; x < 112; ++x)
        {
            const auto p = rest.rgba(x, y);
            // The three channel differences are added up, and a sum over 60 counts as another
            // colour; slight variations of the fill do not.
            drawn += std::abs(p[0] - box[0]) + std::abs(p[1] - box[1]) + std::abs(p[2] - box[2]) > 60 ? 1 : 0;
        }
    EXPECT_GT(drawn, 30) << "the value's drawing";

    // Arrows 8 pixels beside the box, the hovered one opaque.
    auto alphaAround = [](const TestImage& image, int cx) {
        int most = 0;
        for (int y = 20; y < 34; ++y)
            for (int x = cx - 5; x <= cx + 5; ++x)
                most = std::max(most, image.rgba(x, y)[3]);
        return most;
    };
    // A quarter of 255 is about 64. The centres lie 8 pixels off the box's edges at 17 and 125,
    // which gives 9 and 133.
    EXPECT_NEAR(alphaAround(rest, 9), 64, 8) << "a quarter opacity at rest";
    EXPECT_NEAR(alphaAround(rest, 133), 64, 8);
    trem.mouseMove(mouseEventAt(trem, {135, 27}, {}, 0));
    // 2 stands for the right arrow; the left one must keep its resting opacity.
    EXPECT_EQ(trem.indexedPainter().hoveredArrow.load(), 2);
    const TestImage hovered = render();
    EXPECT_EQ(alphaAround(hovered, 133), 255);
    EXPECT_NEAR(alphaAround(hovered, 9), 64, 8);
}

// ---------------------------------------------------------------------------
// Real window: the Trem Type menu opened by a click through the X server.

TEST(IndexedControlWindow, TremTypeMenuOpensAtTheControlAndChoosingBassSetsTheParameter)
{
    QelAudioProcessor processor;
    // setValue takes the 0 to 1 form, hence the conversion. Starting at 1 makes the later change
    // to 3 a real one.
    processor.getParameterAt(TremType).setValue(convertTo0to1(TremType, 1.0f));
    GLTestWindow window{300, 200};
    // Declared after the processor and the window, so it is destroyed before both.
    TestIndexed trem(processor, TremType);
    trem.showForReal = true;
    // Real input arrives in this test, so the frozen clock and the simulated keys give way to the
    // real ones.
    trem.clock = [] { return juce::Time::currentTimeMillis(); };
    trem.keyIsDown = [](int code) { return juce::KeyPress::isKeyCurrentlyDown(code); };
    trem.setTopLeftPosition(40, 30);
    trem.updateStyle({0, 0}, false);
    trem.sync();
    window.addAndMakeVisible(trem);
    trem.setVisible(true);
    ASSERT_TRUE(window.waitUntilRendering()) << "no OpenGL 3.2 window on this display";
    window.toFront(true);
    ASSERT_TRUE(waitUntilViewable(window));
    // Also runs when an assertion leaves the test early, and before the control and its window are
    // destroyed.
    const juce::ScopeGuard closeMenus{[] { juce::PopupMenu::dismissAllActiveMenus(); }};

    // The middle of the box; the first input to a new window may be lost.
    for (int attempt = 0; attempt < 10 && trem.shown.empty(); ++attempt)
    {
        window.click({40 + 71, 30 + 27});
        dispatchUntil([&] { return !trem.shown.empty(); }, 3000);
    }
    ASSERT_EQ(trem.shown.size(), 1u) << "the click never opened the menu";
    const auto items = itemsOf(trem.shown.back().menu);
    ASSERT_EQ(items.size(), 9u);
    // Item 3 is value 3, Bass. The safe pointer turns null if the component is deleted while
    // messages are dispatched, so it is tested before each use in the waits below.
    juce::Component::SafePointer<juce::Component> bass(items[3].drawn);
    ASSERT_TRUE(dispatchUntil([&] { return bass != nullptr && bass->isShowing(); })) << "no menu on screen";
    juce::Component& menuWindow = *bass->getTopLevelComponent();
    const auto anchor = trem.menuAnchor.getScreenBounds();
    const auto menuBounds = menuWindow.getScreenBounds();
    // Either wholly below the anchor or wholly above it, since JUCE may place a menu on the side
    // with more room.
    EXPECT_TRUE(menuBounds.getY() >= anchor.getBottom() || menuBounds.getBottom() <= anchor.getY())
        << "the menu leaves the box visible";
    EXPECT_GE(menuBounds.getWidth(), 108);
    TestImage grab(1, 1);
    ASSERT_TRUE(waitUntilShown(menuWindow, grab));
    const auto result = compareWithReference(grab, "indexed_trem_type_menu", 2);
    EXPECT_TRUE(result.ok) << result.message;

    // JUCE's menu takes a click on an item once the pointer has been over it.
    movePointerTo(bass->getScreenBounds().getCentre());
    ASSERT_TRUE(dispatchUntil([&] { return bass != nullptr && items[3].drawn->isItemHighlighted(); }));
    // Clicks again until the control has received the menu's result; a closed menu ends the loop,
    // so no click lands on what lies beneath.
    for (int attempt = 0; attempt < 10 && trem.openMenuCount > 0; ++attempt)
    {
        if (bass != nullptr)
            clickAt(bass->getScreenBounds().getCentre());
        dispatchUntil([&] { return trem.openMenuCount == 0; }, 3000);
    }
    EXPECT_EQ(processor.getParameterAt(TremType).getRealValue(), 3.0f) << "Bass";
    EXPECT_EQ(processor.getParameterAt(TremType).getOpenGestureCount(), 0);
    // One opening and one close, so the retried clicks and the choice caused no second menu.
    EXPECT_EQ(trem.receiver.signals, std::vector<bool>({true, false}));
}
