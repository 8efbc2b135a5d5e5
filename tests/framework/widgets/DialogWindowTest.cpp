// A dialog-like form in a real window under Xvfb, driven as a person would:
// XTest keys and pointer, the X11 CLIPBOARD shared with a second client
// (xclip), a fake xdg-open on PATH, pixels read back from the composited
// frame and window grabs compared with reviewed references.

#include "FakeBrowser.h"
#include "GLTestWindow.h"
#include "WidgetTestSupport.h"
#include "WindowInput.h"

#include "framework/ui/QelColourId.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/graphics/SkPaint.h"
#include "framework/widgets/QelClickableLink.h"
#include "framework/widgets/QelPresetModal.h"
#include "framework/widgets/QelTextSanitising.h"
#include "framework/widgets/QelViewport.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace
{

using WindowInput::ctrl;
using WindowInput::shift;

// The link is given this string and the browser test expects it back, so the part after # has to
// survive the whole way as well.
const juce::String helpAddress = "https://ondalis.example/faq#copypaste";

// Fills its node with one palette colour.
class Backdrop : public QelComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        // The node is passed on as a raw pointer and the painter does not keep it alive.
        Painter(Scaffold* node, int colourId) : PainterBase(0, node), colourId(colourId) {}
        void paint(SkCanvas* canvas) override
        {
            SkPaint paint;
            // The colour is looked up again at each paint, not stored. After a change of scheme it
            // is therefore enough to mark the node dirty, which setScheme does.
            paint.setColor(node->getColour(colourId));
            const auto b = node->nodeData.boundsInParent;
            // Only the size of the bounds is used. The rectangle starts at 0, 0, so the position
            // in the parent must not be added here.
            canvas->drawRect(SkRect::MakeWH(float(b.getWidth()), float(b.getHeight())), paint);
        }
        const int colourId;
    };
    explicit Backdrop(int colourId)
    {
        // Clicks pass through to whatever lies behind, so a backdrop can never take one meant for
        // a field.
        setInterceptsMouseClicks(false, false);
        setPainter(std::make_shared<Painter>(scaffold.get(), colourId));
    }
};

class TestDialog : public QelPresetModal
{
public:
    // Counts instead of saving, so a test can tell one commit from two. The count is never reset
    // and each test builds its own dialog.
    void commit() override { ++commits; }
    int commits = 0;
};

// Two labelled fields, a checkbox row, the "?" link floating beside the
// notes row, a viewport of 50 text blocks and the button row.
struct DialogWindow
{
    // Later children lie in front of earlier ones, so the order is background, panel, dialog. The
    // panel leaves a margin of 40 pixels left and right (40 + 400 + 40 = 480) and 10 above and
    // below (10 + 450 + 10 = 470).
    DialogWindow() : window(480, 470)
    {
        window.addAndMakeVisible(background);
        background.setBounds(window.getLocalBounds());
        window.addAndMakeVisible(panel);
        panel.setBounds(40, 10, 400, 450);
        window.addAndMakeVisible(dialog);
        dialog.setBounds(window.getLocalBounds());

        name = dialog.makeTextEditorWithLabel("Preset Name", false);
        name->editor->setPlaceholder("New Preset", dialog.scaffold->getColour(QelColourId::whiteSoft));
        notes = dialog.makeTextEditorWithLabel("Notes", true);
        checkbox = dialog.makeCheckboxWithLabel("Make Default");
        link = std::make_shared<QelClickableLink>();
        link->setLink("?", helpAddress.toStdString());
        // A floating child is placed at the running offset below the notes row plus its own y. The
        // negative y lifts it back up beside that row, and the x puts it 30 pixels past the row's
        // width.
        link->setBounds(notes->getWidth() + 30, -28, 30, 24);
        // Without this property the link would take a row of its own and push the checkbox down.
        link->getProperties().set("floating", true);

        viewport = std::make_shared<QelViewport>();
        // At 20 pixels a block, 120 pixels show 6 of the 50. The content is 1000 pixels high, so
        // there is plenty to scroll and the vertical bar appears.
        viewport->setBounds(0, 10, 296, 120);
        viewport->setScrollBarsAllowed(true, false);
        content = std::make_shared<juce::Component>();
        content->setSize(280, 50 * 20);
        for (int i = 0; i < 50; ++i)
        {
            auto block = std::make_shared<QelTextBlock>();
            block->style = QelTextStyle(QelTextItalic, 0xFFFFFFFF, 0, 0xFF111111, 0, 14);
            block->setText("Preset row " + std::to_string(i + 1));
            // The text is laid out at the same width of 270 that the block's bounds get, and
            // before the paragraph is published.
            block->layout(270);
            block->setBounds(6, i * 20, 270, 20);
            block->publishParagraph();
            // Adding by reference leaves ownership with the caller, so the blocks vector has to
            // keep each block alive for as long as the content shows it.
            content->addAndMakeVisible(*block);
            blocks.push_back(block);
        }
        viewport->setViewedComponent(content);

        std::vector<std::shared_ptr<juce::Component>> rows{name, notes, link, checkbox, viewport};
        // The list is filled before the button row is made and handed to setComponents once that
        // row exists. The closing resized() then places the rows.
        dialog.components = rows;
        buttons = dialog.addButtonRow("Save");
        dialog.setComponents(dialog.components);
        dialog.resized();
    }

    // Has to succeed before a test sends input or reads pixels. It waits for the window to draw,
    // asks for the keyboard focus and renders once, and it returns false if the window never gets
    // that far.
    bool start()
    {
        if (!window.waitUntilRendering())
            return false;
        window.toFront(true);
        return render();
    }

    // Changes made to the components reach the pixels through here: the forced update comes first,
    // the tree is published next, and only then are frames drawn. A test that calls readFrame or
    // grabWindow after a change must call this in between.
    bool render()
    {
        dialog.updateAnimation(true);
        window.publishTree();
        return window.renderFrames(3);
    }

    // The form moves its rows by transforms and leaves their bounds as set, so a centre worked out
    // from getBounds() would miss. getLocalPoint takes the transforms into account.
    juce::Point<int> centreOf(juce::Component& c) { return window.getLocalPoint(&c, c.getLocalBounds().getCentre()); }

    // A click that takes the user's path; the first input to a new window
    // can be dropped on a loaded machine, so it is repeated until it lands.
    bool clickUntil(juce::Component& target, const std::function<bool()>& landed)
    {
        // The condition is tested only after a click, so at least one click is sent even if it
        // holds already. Ten attempts of up to 5000 ms each bound the wait.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            window.click(centreOf(target));
            if (dispatchUntil(landed, 5000))
                return true;
        }
        return false;
    }

    QelTextEditor& nameField() { return *name->editor; }

    // Types into the focused field, each character until it has arrived.
    bool typeInto(QelTextEditor& field, const std::string& text)
    {
        for (const char c : text)
        {
            // Expects the character at the end of the present text, so the caret must be at the
            // end with nothing selected. The field need not be empty.
            const juce::String expected = field.getText() + juce::String::charToString(juce::juce_wchar(c));
            // For ASCII characters the keysym equals the character code. A capital is sent as its
            // small letter with Shift: 'M' becomes the key m plus Shift. Other characters get no
            // modifier, so the text should hold none that need Shift.
            const unsigned long sym = c == ' ' ? XK_space : (c >= 'A' && c <= 'Z') ? (unsigned long)(c - 'A' + 'a') : (unsigned long)c;
            const int mods = (c >= 'A' && c <= 'Z') ? WindowInput::shift : 0;
            // Waiting for each character keeps fast typing from losing or swapping keys, and the
            // first one that fails to arrive ends the typing.
            if (!WindowInput::keyUntil(window, sym, mods, [&] { return field.getText() == expected; }))
                return false;
        }
        return true;
    }

    // Declared first and so destroyed last: the backdrops and the dialog leave their parent before
    // the window itself goes.
    GLTestWindow window;
    Backdrop background{QelColourId::window}, panel{QelColourId::modalBackdrop};
    TestDialog dialog;
    std::shared_ptr<QelTextEditorWithLabel> name, notes;
    std::shared_ptr<QelTextButtonWithLabel> checkbox;
    std::shared_ptr<QelClickableLink> link;
    std::shared_ptr<QelViewport> viewport;
    std::shared_ptr<juce::Component> content;
    std::vector<std::shared_ptr<QelTextBlock>> blocks;
    std::shared_ptr<QelTextButtonRow> buttons;
};

// A separate process has to ask the X server for the text, so the answer cannot come from a copy
// kept inside this one.
std::string clipboardOfTheOtherClient()
{
    return WindowInput::runShell("xclip -o -selection clipboard");
}

TEST(DialogWindow, CopyAndPasteTravelThroughTheX11Clipboard)
{
    // The shell prints nothing when the program is not found, so the test stops here with a clear
    // message and not later at a confusing comparison.
    ASSERT_FALSE(WindowInput::runShell("command -v xclip").empty()) << "xclip is not installed";
    DialogWindow d;
    ASSERT_TRUE(d.start());
    auto& field = d.nameField();
    ASSERT_TRUE(d.clickUntil(field, [&] { return field.hasKeyboardFocus(false); }));

    ASSERT_TRUE(d.typeInto(field, "My Preset")) << field.getText();
    // Home puts the caret at 0, so that Shift+End then selects all nine characters of "My Preset",
    // the range 0 to 9.
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_Home, 0, [&] { return field.getCaretPosition() == 0; }));
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_End, shift,
                                      [&] { return field.getHighlightedRegion() == juce::Range<int>(0, 9); }));
    // A marker that differs from the expected text. Without it, "My Preset" left on the clipboard
    // by an earlier run would satisfy the wait below before anything was copied.
    juce::SystemClipboard::copyTextToClipboard("-");
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_c, ctrl,
                                      [&] { return juce::SystemClipboard::getTextFromClipboard() == "My Preset"; }));
    // End drops the selection. With it still in place the paste would replace the text by itself
    // and nothing would seem to happen.
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_End, 0, [&] { return field.getHighlightedRegion().isEmpty(); }));
    EXPECT_TRUE(WindowInput::keyUntil(d.window, XK_v, ctrl, [&] { return field.getText() == "My PresetMy Preset"; }))
        << field.getText();
    // Copying really left the process: the other client reads it.
    EXPECT_EQ(clipboardOfTheOtherClient(), "My Preset");

    // A line break from the other client becomes a space in a one-line field.
    WindowInput::runShell("printf 'a\\nb' | xclip -i -selection clipboard");
    // 18 is twice the nine characters of "My Preset". The paste that follows replaces them all.
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_a, ctrl, [&] { return field.getHighlightedRegion().getLength() == 18; }));
    EXPECT_TRUE(WindowInput::keyUntil(d.window, XK_v, ctrl, [&] { return field.getText() == "a b"; })) << field.getText();

    // Bytes that are not UTF-8 become replacement characters.
    WindowInput::runShell("printf 'ok\\377x\\344\\270' | xclip -i -selection clipboard -t UTF8_STRING");
    // 3 is the length of "a b" from the paste before.
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_a, ctrl, [&] { return field.getHighlightedRegion().getLength() == 3; }));
    // Waits only for the readable start. The exact bytes are compared below, where a failure shows
    // them.
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_v, ctrl, [&] { return field.getText().startsWith("ok"); }))
        << field.getText();
    const std::string raw = field.getText().toRawUTF8();
    // Sanitising valid UTF-8 changes nothing, so an equal result shows that the field holds valid
    // text.
    EXPECT_EQ(qelValidUtf8(raw.data(), raw.size()), raw);
    // The byte 0xFF is never valid and gives one replacement character. 0xE4 0xB8 is the start of
    // a three-byte sequence that breaks off, and the two bytes together give one more. That makes
    // five characters, the length the next select-all waits for.
    EXPECT_EQ(raw, "ok\xEF\xBF\xBDx\xEF\xBF\xBD");

    // Copying it back out hands the other client valid UTF-8; this process
    // owns the clipboard again, which also ends the xclip that served it.
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_a, ctrl, [&] { return field.getHighlightedRegion().getLength() == 5; }));
    // The marker is needed here too, because the clipboard still holds the other client's text,
    // which also starts with "ok".
    juce::SystemClipboard::copyTextToClipboard("-");
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_c, ctrl,
                                      [&] { return juce::SystemClipboard::getTextFromClipboard().startsWith("ok"); }));
    std::string copied;
    for (int attempt = 0; attempt < 10 && copied != raw; ++attempt)
    {
        // The condition is never true, so this simply handles events for 100 ms before the other
        // client asks again.
        dispatchUntil([] { return false; }, 100);
        copied = clipboardOfTheOtherClient();
    }
    EXPECT_EQ(copied, raw);
}

TEST(DialogWindow, TabWalksFieldsAndButtonsAndReturnPressesTheFirstButton)
{
    DialogWindow d;
    ASSERT_TRUE(d.start());
    auto& field = d.nameField();
    ASSERT_TRUE(d.clickUntil(field, [&] { return field.hasKeyboardFocus(false); }));

    // The walk starts in the name field, so that field stands last and proves the wrap. The link
    // and the viewport are not in the list: Tab has to pass them by.
    const std::vector<juce::Component*> order{d.notes->editor.get(), d.checkbox->child.get(), d.buttons->buttons[0].get(),
                                              d.buttons->buttons[1].get(), &field};
    const auto focusIs = [](juce::Component* c) {
        // The pointer is captured by value because the returned lambda outlives this call.
        return [c] { return juce::Component::getCurrentlyFocusedComponent() == c; };
    };
    for (auto* expected : order)
        EXPECT_TRUE(WindowInput::keyUntil(d.window, XK_Tab, 0, focusIs(expected)))
            << "Tab did not reach " << expected->getBounds().toString();
    // Shift+Tab from the first field wraps backwards to the last button, and the Tab after it
    // returns to the name field for the Return test.
    EXPECT_TRUE(WindowInput::keyUntil(d.window, XK_Tab, shift, focusIs(d.buttons->buttons[1].get())));
    ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_Tab, 0, focusIs(&field)));

    // Return in a field reaches the dialog, which commits as its first button would.
    EXPECT_TRUE(WindowInput::keyUntil(d.window, XK_Return, 0, [&] { return d.dialog.commits == 1; }));
    // Return on the focused first button presses it.
    for (auto* next : {static_cast<juce::Component*>(d.notes->editor.get()), static_cast<juce::Component*>(d.checkbox->child.get()),
                       static_cast<juce::Component*>(d.buttons->buttons[0].get())})
        ASSERT_TRUE(WindowInput::keyUntil(d.window, XK_Tab, 0, focusIs(next)));
    // The count is cumulative: one commit came from Return in the field, the second comes from the
    // button.
    EXPECT_TRUE(WindowInput::keyUntil(d.window, XK_Return, 0, [&] { return d.dialog.commits == 2; }));

    // Space and letters on the checkbox do nothing; a click ticks it.
    auto& box = *d.checkbox->child;
    ASSERT_TRUE(d.clickUntil(box, [&] { return box.getState() == 1; }));
    EXPECT_TRUE(box.hasKeyboardFocus(false)) << "the checkbox takes the focus on a click";
}

// The rows of the frame where the vertical bar's thumb is painted.
std::pair<int, int> thumbRows(const TestImage& frame, int column, uint32_t thumb)
{
    // Both stay -1 when no row matches, which the caller checks before it compares positions.
    int first = -1, last = -1;
    // Red, green and blue come from the lower 24 bits. The top byte, the alpha, is ignored.
    const int r = int((thumb >> 16) & 0xFF), g = int((thumb >> 8) & 0xFF), b = int(thumb & 0xFF);
    for (int y = 0; y < frame.height; ++y)
    {
        const auto p = frame.rgba(column, y);
        // Each channel may be off by up to 6, which leaves room for rounding when the frame is
        // composited.
        if (std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

TEST(DialogWindow, WheelScrollsTheViewportAndItsThumbMoves)
{
    DialogWindow d;
    ASSERT_TRUE(d.start());
    auto& bar = d.viewport->getVerticalScrollBar();
    ASSERT_TRUE(bar.isVisible());
    // Four pixels into the bar is the middle of its thickness of 8. The point is mapped to window
    // coordinates because the frame covers the whole window.
    const int column = d.window.getLocalPoint(&bar, juce::Point<int>(4, 0)).x;
    // Asked from the bar's own node, so the search uses the colour the bar would be painted with.
    const uint32_t thumb = bar.scaffold->getColour(0x01000400);
    const auto before = thumbRows(d.window.readFrame(), column, thumb);
    ASSERT_GE(before.first, 0) << "no thumb painted";

    const auto inside = d.centreOf(*d.viewport);
    bool moved = false;
    for (int attempt = 0; attempt < 10 && !moved; ++attempt)
    {
        WindowInput::wheel(d.window, inside, true);
        // Scrolling down moves the content up, so its y turns negative.
        moved = dispatchUntil([&] { return d.content->getY() < 0; }, 5000);
    }
    ASSERT_TRUE(moved) << "the wheel did not scroll the viewport";
    EXPECT_EQ(d.viewport->getViewArea().getY(), -d.content->getY());
    // Without a new render the frame read below would still show the old thumb.
    ASSERT_TRUE(d.render());
    const auto after = thumbRows(d.window.readFrame(), column, thumb);
    EXPECT_GT(after.first, before.first) << "the thumb did not move down";
    // The length depends on how much of the content is visible, not on where the view stands, so
    // scrolling must leave it alone.
    EXPECT_EQ(after.second - after.first, before.second - before.first) << "the thumb changed its length";
}

TEST(DialogWindow, ClickingTheLinkGivesTheBrowserExactlyItsAddress)
{
    // Has to exist before the click, since it sets up PATH and the log file that the started
    // command will use.
    FakeBrowser browser;
    DialogWindow d;
    ASSERT_TRUE(d.start());
    ASSERT_TRUE(d.clickUntil(*d.link, [&] { return browser.opened(); }));
    // The expected array has one entry, so an address split in two or followed by a further
    // argument fails as well.
    EXPECT_EQ(browser.arguments(), juce::StringArray(helpAddress));
}

TEST(DialogWindow, RightClickOpensTheFieldsContextMenuWhoseSelectAllSelects)
{
    DialogWindow d;
    ASSERT_TRUE(d.start());
    auto& field = d.nameField();
    ASSERT_TRUE(d.clickUntil(field, [&] { return field.hasKeyboardFocus(false); }));
    ASSERT_TRUE(d.typeInto(field, "Deep"));

    // The menu counts as open while any modal component exists. The dialog in this window is an
    // ordinary child and is not expected to add to the count.
    const auto menuOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; };
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt)
    {
        // Button 3 is the right mouse button in X11.
        WindowInput::click(d.window, d.centreOf(field), 3);
        opened = dispatchUntil(menuOpen, 5000);
    }
    ASSERT_TRUE(opened) << "no context menu";
    EXPECT_EQ(field.getText(), "Deep") << "a right click does not move the caret or edit";
    // "Select All" is the last item, at the bottom of the menu window.
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    ASSERT_NE(menu, nullptr);
    // In the menu's own coordinates: halfway across and 14 pixels up from the bottom edge, which
    // falls inside the last item.
    const juce::Point<int> lastItem(menu->getWidth() / 2, menu->getHeight() - 14);
    const auto selectedAll = [&] { return field.getHighlightedRegion() == juce::Range<int>(0, 4); };
    // The selection is checked before each click, so no further click is sent once it has landed.
    for (int attempt = 0; attempt < 5 && !selectedAll(); ++attempt)
    {
        WindowInput::click(*menu, lastItem, 1);
        dispatchUntil(selectedAll, 3000);
    }
    EXPECT_TRUE(selectedAll()) << field.getHighlightedRegion().getStart() << ".." << field.getHighlightedRegion().getEnd();
    // The menu may close a little after the selection changes, so this waits and does not test at
    // once.
    EXPECT_TRUE(dispatchUntil([&] { return !menuOpen(); }));
}

void setScheme(DialogWindow& d, int scheme)
{
    // The look-and-feel is shared by the whole process, so a test that changes the scheme has to
    // set it back to 0.
    QelLookAndFeelWrapper::getShared()->lookAndFeel.setColourScheme(scheme);
    // This only marks nodes for repainting; the new colours show after the next render(). The
    // backdrops are siblings of the dialog and the text blocks sit in a plain juce::Component, so
    // they are marked one by one below.
    d.dialog.markAllDirty();
    d.background.scaffold->dirty = true;
    d.panel.scaffold->dirty = true;
    for (auto& block : d.blocks)
        block->scaffold->dirty = true;
    d.viewport->getVerticalScrollBar().scaffold->dirty = true;
}

TEST(DialogWindow, CaretSelectionAndFocusedOutlineMatchTheirReferencesInLightAndDark)
{
    DialogWindow d;
    ASSERT_TRUE(d.start());
    auto& field = d.nameField();
    ASSERT_TRUE(d.clickUntil(field, [&] { return field.hasKeyboardFocus(false); }));
    ASSERT_TRUE(d.typeInto(field, "My Preset")) << field.getText();
    // Set directly because a click would move the focus to the checkbox, and the pictures need it
    // in the name field. The notes text is set directly for the same reason.
    d.checkbox->child->setState(1, false);
    d.notes->editor->setText("Slow and deep");

    for (const int scheme : {0, 1})
    {
        const std::string suffix = scheme == 1 ? "dark" : "light";
        setScheme(d, scheme);
        // In the second round this also clears the selection left by the first.
        field.moveCaretTo(field.getTotalNumChars(), false); // the caret shows from a fresh blink
        ASSERT_TRUE(d.render());
        const auto caret = d.window.grabWindow();
        auto result = compareWithReference(caret, "dialog_caret_" + suffix);
        EXPECT_TRUE(result.ok) << result.message;

        // The caret stood at 9, the end of the text. Moving it to 3 while selecting leaves the
        // range 3 to 9.
        field.moveCaretTo(3, true); // "Preset" selected, no caret
        ASSERT_TRUE(d.render());
        const auto selection = d.window.grabWindow();
        // Two states in two schemes make four references, such as dialog_selection_dark. A
        // mismatch does not stop the loop, so one run reports on all of them.
        result = compareWithReference(selection, "dialog_selection_" + suffix);
        EXPECT_TRUE(result.ok) << result.message;
    }
    // The scheme outlives this test, so later ones in the same process would otherwise start in
    // dark.
    setScheme(d, 0);
}

} // namespace
