// QelToggle bound to a real processor's parameters: selection, flip on
// release, drag selection, keys, the highlight and its painter.

#include "ControlTestSupport.h"
#include "GoldenImage.h"

#include "framework/widgets/controls/QelToggle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A toggle on a real parameter with no editor or window around it. Nothing copies the parameter
// back to the display until a test calls sync(), so a test can also hold the display behind the
// parameter on purpose. The row can be replaced while the parameter stays the real one.
class TestToggle : public MouseDriven<QelToggle>
{
public:
    TestToggle(QelAudioProcessor& processor, unsigned index) : TestToggle(processor, index, paramDescriptors.at(index))
    {
    }
    TestToggle(QelAudioProcessor& processor, unsigned index, const ParamDescriptor& row)
        : MouseDriven(&processor.getParameterAt(index), index, row.valueRects, row)
    {
        // The key handler asks this list instead of the keyboard, so key() decides when a key
        // counts as held.
        keyIsDown = [this](int code) { return std::find(heldCodes.begin(), heldCodes.end(), code) != heldCodes.end(); };
        setSize(int(row.bounds.width), int(row.bounds.height));
    }
    // Focus is claimed outright, so key tests do not depend on a focused window.
    bool ownsKeyboardFocus() override { return true; }

    // As the editor's timer does: the value the parameter holds comes back.
    void sync() { setDisplayValue(parameter->getValue()); }
    // A panel point in the toggle's coordinates.
    juce::Point<float> local(float x, float y) const { return {x - descriptor.bounds.x, y - descriptor.bounds.y}; }

    // A key pressed and released through the key handler, as JUCE calls it.
    void key(int code)
    {
        // The code must be listed while keyPressed() runs and gone before keyStateChanged(),
        // because the handler learns of the release by finding the key no longer down. The sync()
        // comes last so that a following key starts from the new value.
        heldCodes.push_back(code);
        keyPressed(juce::KeyPress(code), this);
        heldCodes.clear();
        keyStateChanged(false, this);
        sync();
    }

    std::vector<int> heldCodes;
    const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
};

struct ToggleFixture : BoundControlFixture
{
    // Paints what updatePainterData() last handed to the painter, so call that first.
    static TestImage render(QelToggle& toggle)
    {
        TestImage image(toggle.getWidth(), toggle.getHeight(), kRGBA_8888_SkColorType);
        // Clearing to 0 leaves unpainted pixels transparent, which lets a test tell them from
        // painted ones by alpha.
        image.canvas()->clear(0);
        toggle.painter->paint(image.canvas());
        return image;
    }
};

// Three buttons in a column, value 0 at the bottom, on a nine-value
// parameter: spatial arrows, and values without a button.
ParamDescriptor columnRow()
{
    // A copy, so the changes below do not reach the shared descriptor table.
    ParamDescriptor row = paramDescriptors.at(TremType);
    row.controlKind = 7;
    row.controlStyle = 1;
    row.bounds = {0, 0, 40, 100};
    // The position in the list is the value, and y grows downwards: value 0 sits at y 60, value 2
    // at y 0.
    row.valueRects = {{10, 60, 20, 20}, {10, 30, 20, 20}, {10, 0, 20, 20}};
    return row;
}

} // namespace

TEST_F(ToggleFixture, RateModeClickSelectsTheOtherButtonAtOnceAndFlipsTheSelectedOneOnRelease)
{
    setReal(RateMode, 0);
    TestToggle toggle(processor, RateMode);
    HostListener host(param(RateMode));
    const auto bpm = toggle.local(50, 50), hz = toggle.local(120, 50);

    toggle.down(hz, 1000);
    EXPECT_EQ(real(RateMode), 1.0f) << "selected on the press";
    ASSERT_FALSE(host.sourcesAtWrite.empty());
    EXPECT_EQ(host.sourcesAtWrite.back()[0], 1) << "inside the press gesture";
    // The display already shows Hz when the release comes. The release therefore cannot go by the
    // display alone: it has to know that this same click made the selection, or it would flip back
    // to BPM.
    toggle.sync();
    toggle.up(hz, 1100);
    EXPECT_EQ(real(RateMode), 1.0f) << "the release of a selecting click does not flip back";

    const size_t written = host.values.size();
    toggle.down(hz, 2000);
    EXPECT_EQ(host.values.size(), written) << "a press on the selected button writes nothing";
    toggle.up(hz, 2100);
    EXPECT_EQ(real(RateMode), 0.0f) << "flipped on release";
    toggle.sync();

    toggle.down(bpm, 3000);
    // The last argument marks the release as the end of a drag. BPM is the selected button here,
    // so a plain click would have flipped to Hz.
    toggle.up(bpm, 3100, true);
    EXPECT_EQ(real(RateMode), 0.0f) << "a drag is not a click";

    struct Case
    {
        int64_t focusBeforePress;
        bool flips;
    };
    // A press that comes within 50 ms of the click that gave focus does not flip; 51 ms is the
    // first gap that does.
    for (const Case c : {Case{20, false}, Case{50, false}, Case{51, true}})
    {
        const float before = real(RateMode);
        // Spreads the cases far apart in time: a gap of 20 gives a press at 210000 and a focus
        // click at 209980, a gap of 51 a press at 520000.
        const int64_t t = 10000 * (c.focusBeforePress + 1);
        toggle.focusClickTime = t - c.focusBeforePress;
        // Picks the button that is selected now, since only a click on that one can show a flip.
        const auto selected = before == 0.0f ? bpm : hz;
        toggle.down(selected, t);
        toggle.up(selected, t + 100);
        EXPECT_EQ(real(RateMode) != before, c.flips) << "focus " << c.focusBeforePress << " ms before the press";
        toggle.sync();
    }
    expectGesturesBalanced(host);
}

TEST_F(ToggleFixture, ARateModeClickComparesWithTheParameterBeforeTheDisplayFollows)
{
    // Hz shown, then BPM set by a key the editor's tick has not shown yet.
    setReal(RateMode, 1);
    TestToggle toggle(processor, RateMode);
    toggle.sync();
    // Parameter and display now disagree (0 against 1), and no sync() follows in this test.
    setReal(RateMode, 0);
    const auto bpm = toggle.local(50, 50);
    const auto altClick = toggle.leftButton.withFlags(juce::ModifierKeys::altModifier);
    // The events are built by hand because they need the Alt modifier. The reset writes 1 on the
    // press; a flip on the release would bring the value back to 0.
    toggle.mouseDown(mouseEventAt(toggle, bpm, altClick, 1000));
    toggle.mouseUp(mouseEventAt(toggle, bpm, altClick, 1100));
    EXPECT_EQ(real(RateMode), 1.0f) << "the Alt-click reset stays, the release flips nothing";

    setReal(RateMode, 0);
    // Measured against the stale display, this press would look like a selection of the other
    // button and the release would leave 0. Measured against the parameter, BPM is already
    // selected, so the release flips to 1.
    toggle.down(bpm, 2000);
    toggle.up(bpm, 2100);
    EXPECT_EQ(real(RateMode), 1.0f) << "a click on the selected button flips it";
}

TEST_F(ToggleFixture, RateModeButtonsAreHitWithTheirLeftAndTopEdgesOnly)
{
    TestToggle toggle(processor, RateMode);
    struct Case
    {
        float x, y;
        int button;
    };
    // Panel coordinates. The first button covers x 33 up to but not including 91 and y 43 up to
    // but not including 65; the second starts at x 97, so 91 and 95 fall into the gap.
    const Case cases[] = {{33, 43, 0}, {90.9f, 64.9f, 0}, {91, 50, -1}, {95, 50, -1},
                          {97, 43, 1}, {120, 65, -1},     {32.9f, 50, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(toggle.buttonAt(toggle.local(c.x, c.y)), c.button) << c.x << ", " << c.y;
        // Starting from Hz, only a hit on button 0 can move the value, so a miss shows as an
        // unchanged 1.
        setReal(RateMode, 1);
        toggle.selectButtonAt(toggle.local(c.x, c.y));
        EXPECT_EQ(real(RateMode), c.button == 0 ? 0.0f : 1.0f) << "a point on no button changes nothing";
    }
}

TEST_F(ToggleFixture, NoteDragSelectsEveryButtonPassed)
{
    setReal(Note, 0);
    TestToggle toggle(processor, Note);
    HostListener host(param(Note));
    // Along the lowest row, whose buttons overlap: values 0, 3, 6, 9, 12.
    const float y = 133 + 15;
    toggle.down(toggle.local(20, y), 100);
    EXPECT_TRUE(host.values.empty()) << "a press on the selected button does nothing";
    // Steps of 5 are much narrower than a button, so the drag cannot jump over one.
    for (float x = 20; x <= 130; x += 5)
        toggle.drag(toggle.local(x, y), 200 + int64_t(x));
    toggle.up(toggle.local(130, y), 400, true);

    std::vector<float> passed;
    // The host sees normalised values, converted back here. Repeats in a row count once (3, 3, 6
    // becomes 3, 6), but a return to an earlier button would still show up.
    for (float v : host.values)
        if (const float r = convertFrom0to1(Note, v); passed.empty() || passed.back() != r)
            passed.push_back(r);
    // The press wrote nothing, so the leading 0 comes from the drag itself, which writes the value
    // of the button it starts on.
    EXPECT_EQ(passed, (std::vector<float>{0, 3, 6, 9, 12}));
    for (const auto& sources : host.sourcesAtWrite)
        EXPECT_EQ(sources[0], 1) << "every selection inside the press gesture";
    expectGesturesBalanced(host);
}

TEST_F(ToggleFixture, ReturnAdvancesAndWrapsArrowsFlipOrStep)
{
    setReal(Note, 15);
    TestToggle note(processor, Note);
    HostListener noteHost(param(Note));
    note.key(juce::KeyPress::returnKey);
    EXPECT_EQ(real(Note), 0.0f) << "the last value wraps to the first";
    // Exactly one write for one key, asserted so that the index below is valid.
    ASSERT_EQ(noteHost.sourcesAtWrite.size(), 1u);
    EXPECT_EQ(noteHost.sourcesAtWrite[0][1], 1) << "inside a keyboard gesture";

    setReal(Note, 5);
    note.sync();
    struct Step
    {
        int code;
        float expected;
    };
    // Each step starts where the last one ended: 5, 6, 7, 6, 5. Up and right add one, down and
    // left take one away.
    for (const Step s : {Step{juce::KeyPress::upKey, 6}, Step{juce::KeyPress::rightKey, 7},
                         Step{juce::KeyPress::downKey, 6}, Step{juce::KeyPress::leftKey, 5}})
    {
        note.key(s.code);
        EXPECT_EQ(real(Note), s.expected) << "key " << s.code;
    }
    expectGesturesBalanced(noteHost);

    setReal(RateMode, 0);
    TestToggle rateMode(processor, RateMode);
    HostListener rateHost(param(RateMode));
    float expected = 0;
    // With two values there is no direction to follow, so each arrow goes to the other value: 1,
    // 0, 1, 0.
    for (int code : {juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey})
    {
        rateMode.key(code);
        expected = 1 - expected;
        EXPECT_EQ(real(RateMode), expected) << "key " << code << " flips";
    }
    expectGesturesBalanced(rateHost);
}

TEST_F(ToggleFixture, SpatialArrowsFollowTheButtonsAndIgnoreAValueWithoutOne)
{
    const ParamDescriptor row = columnRow();
    TestToggle toggle(processor, TremType, row);
    HostListener host(param(TremType));
    struct Case
    {
        float start;
        int code;
        float expected;
    };
    const Case cases[] = {
        {0, juce::KeyPress::upKey, 1},    {0, juce::KeyPress::downKey, 0},  {1, juce::KeyPress::upKey, 2},
        {1, juce::KeyPress::downKey, 0},  {2, juce::KeyPress::downKey, 1},
        // Along x the buttons share one centre: the key's own direction.
        {1, juce::KeyPress::leftKey, 0},  {1, juce::KeyPress::rightKey, 2},
        // The top button's next value has no button: it is the end; value 5
        // has none at all.
        {2, juce::KeyPress::upKey, 2},    {5, juce::KeyPress::upKey, 5},    {5, juce::KeyPress::downKey, 5},
    };
    for (const Case& c : cases)
    {
        setReal(TremType, c.start);
        toggle.sync();
        // The record is made by hand so that the arrow handler runs directly, without keyPressed()
        // in front of it.
        QelKeyHandler::KeyRecord record;
        record.key = juce::KeyPress(c.code);
        record.origin = &toggle;
        EXPECT_NO_THROW(toggle.handleArrowKey(record));
        // The key-up has to follow even where the arrow changed nothing, so that no keyboard
        // gesture stays open for the balance check at the end.
        toggle.handleKeyUp(record);
        EXPECT_EQ(real(TremType), c.expected) << "from " << c.start << ", key " << c.code;
    }
    expectGesturesBalanced(host);
}

TEST_F(ToggleFixture, HighlightTakesTheSelectedButtonAndLeadsTheFocusRing)
{
    struct Case
    {
        const char* what;
        unsigned index;
        float value;
        int controlStyle; // -1: the product's
        QelToggle::Rect highlight, ring;
        float dash;
    };
    // The ring normally equals the highlight. For Note it lies one pixel further out on each side:
    // x 17 becomes 16, and the width and height grow by 2.
    const Case cases[] = {
        {"Rate Mode at Hz", RateMode, 1, -1, {97, 7, 58, 22}, {97, 7, 58, 22}, 4},
        {"Note grows its ring", Note, 1, -1, {17, 33, 89.0f / 3, 30}, {16, 32, 89.0f / 3 + 2, 32}, 3},
        {"the switch shrinks it", VolumeComp, 0, 7, {20.25f, 13.25f, 34.5f, 17.5f}, {20.25f, 13.25f, 34.5f, 17.5f}, 3},
    };
    for (const Case& c : cases)
    {
        ParamDescriptor row = paramDescriptors.at(c.index);
        if (c.controlStyle >= 0)
            row.controlStyle = c.controlStyle;
        // Set before the toggle is built, as no sync() follows: the highlight has to come from the
        // value the parameter holds already.
        setReal(c.index, c.value);
        TestToggle toggle(processor, c.index, row);
        // With the animation stopped, the highlight is read at its resting place and not on the
        // way there.
        toggle.painter->animations[0].running = false;
        toggle.updatePainterData();
        // Loaded once, so the four numbers compared below belong to the same rectangle.
        const QelToggle::Rect h = toggle.togglePainter().highlight.load();
        EXPECT_NEAR(h.x, c.highlight.x, 1e-4f) << c.what;
        EXPECT_NEAR(h.y, c.highlight.y, 1e-4f) << c.what;
        EXPECT_NEAR(h.w, c.highlight.w, 1e-4f) << c.what;
        EXPECT_NEAR(h.h, c.highlight.h, 1e-4f) << c.what;
        const QelFocusRing::Data ring = toggle.focusRing->get();
        EXPECT_TRUE(ring.valid) << c.what;
        EXPECT_NEAR(ring.x, c.ring.x, 1e-4f) << c.what;
        EXPECT_NEAR(ring.y, c.ring.y, 1e-4f) << c.what;
        EXPECT_NEAR(ring.w, c.ring.w, 1e-4f) << c.what;
        EXPECT_NEAR(ring.h, c.ring.h, 1e-4f) << c.what;
        EXPECT_EQ(ring.cornerRadius, row.cornerRadius) << c.what;
        EXPECT_EQ(ring.dashLength, c.dash) << c.what;
        EXPECT_EQ(ring.colour[3], 1.0f) << c.what;
    }

    // No buttons: nothing is placed or drawn.
    ParamDescriptor empty = paramDescriptors.at(RateMode);
    // Without rectangles the highlight keeps zero width, the ring is marked invalid, and painting
    // must still get through without throwing.
    empty.valueRects.clear();
    TestToggle none(processor, RateMode, empty);
    none.painter->animations[0].running = false;
    none.updatePainterData();
    const QelToggle::Rect h = none.togglePainter().highlight.load();
    EXPECT_EQ(h.w, 0.0f);
    EXPECT_FALSE(none.focusRing->get().valid);
    EXPECT_NO_THROW(render(none));
}

TEST_F(ToggleFixture, PainterOutlinesTheSelectedButtonAndDrawsTheValueLabels)
{
    setReal(RateMode, 1);
    TestToggle toggle(processor, RateMode);
    toggle.updateStyle({0, 0}, false);
    toggle.painter->animations[0].running = false;
    toggle.updatePainterData();
    const TestImage image = render(toggle);
    EXPECT_EQ(toggle.togglePainter().valueLabels.size(), 2u) << "one drawn label per value";
    // The middle of each button's top edge, over the opaque grey panel:
    // the Hz button carries the outline in the accent colour (0, 138, 138).
    const auto outlined = image.rgba(97 + 29, 7);
    const auto plain = image.rgba(33 + 29, 7);
    // The accent colour has 138 more green than red, while grey has about none, so 80 separates
    // the two clearly.
    EXPECT_GT(outlined[1] - outlined[0], 80) << "teal";
    EXPECT_NEAR(outlined[1], outlined[2], 3);
    EXPECT_LT(std::abs(plain[1] - plain[0]), 20) << "no outline on the other button";
    // Each label lies inside its button.
    for (int button = 0; button < 2; ++button)
    {
        int inked = 0;
        // The scan stays two pixels inside the button. The outline's colour adds up to 276, under
        // the limit of 300, and would otherwise count as ink. The second button lies 64 pixels to
        // the right (97 - 33).
        for (int y = 9; y < 27; ++y)
            for (int x = 35 + 64 * button; x < 89 + 64 * button; ++x)
            {
                const auto c = image.rgba(x, y);
                inked += c[0] + c[1] + c[2] < 300 ? 1 : 0; // dark text on the light panel
            }
        EXPECT_GT(inked, 20) << "label of value " << button;
    }
}

TEST_F(ToggleFixture, SwitchStyleKnobSlidesFromTheRingToTheBar)
{
    // Volume Comp drawn as a switch over two square buttons, at x 18 and 63
    // in the toggle, 22 pixels wide, centred on y 22.
    ParamDescriptor row = paramDescriptors.at(VolumeComp);
    row.controlStyle = 7;
    // The toggle starts at panel x 702, so 720 and 765 become 18 and 63.
    row.valueRects = {{720, 47, 22, 22}, {765, 47, 22, 22}};
    // Each value gets a new toggle, so the second image inherits no knob position from the first.
    auto renderAt = [&](float value) {
        setReal(VolumeComp, value);
        TestToggle toggle(processor, VolumeComp, row);
        toggle.updateStyle({0, 0}, false);
        toggle.painter->animations[0].running = false;
        toggle.updatePainterData();
        return render(toggle);
    };
    const TestImage off = renderAt(0), on = renderAt(1);
    // Beside each button's centre (clear of the ring and the bar marks).
    const auto offKnob = off.rgba(25, 22), offOther = off.rgba(70, 22);
    const auto onKnob = on.rgba(70, 22), onOther = on.rgba(25, 22);
    EXPECT_EQ(offKnob[3], 255);
    EXPECT_LT(offKnob[0], offOther[0] - 30) << "off: the muted knob on the first button";
    EXPECT_EQ(offOther, onOther) << "the panel where no knob is";
    EXPECT_LT(onKnob[0], 80) << "on: the accent knob (29, 89, 105) on the second button";
    EXPECT_NEAR(onKnob[2], 105, 10);
}
