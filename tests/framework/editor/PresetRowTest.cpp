// The preset row: its text and height, the highlight and default marker its
// painter draws, and the controller's reselect action.

#include "PresetUiFixture.h"
#include "WidgetTestSupport.h"

#include "framework/ui/QelColourId.h"

namespace
{
using Row = PresetUiFixture;

// Whether a pixel is close to the colour (opaque ARGB).
bool near(std::array<int, 4> rgba, uint32_t argb)
{
    const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
    return std::abs(rgba[0] - r) <= 2 && std::abs(rgba[1] - g) <= 2 && std::abs(rgba[2] - b) <= 2;
}
} // namespace

TEST_F(Row, NoteFollowsTheNameAndTheHeightIsTheTextHeightPlusThree)
{
    QelPresetController::Preset plain;
    plain.name = "Slow Pulse";
    QelPresetController::Preset noted = plain;
    noted.note = "for pads";
    load();
    QelPresetElement a(controller, plain, 0), b(controller, noted, 0);
    for (QelPresetElement* row : {&a, &b}) // neither current nor default
    {
        row->painter->highlightedIndex = -1;
        row->painter->defaultIndex = -1;
    }
    const int h = a.layoutText(300);
    EXPECT_GT(h, 3 + 10);
    EXPECT_EQ(a.getHeight(), h);
    EXPECT_EQ(a.getWidth(), 300);
    EXPECT_EQ(b.layoutText(300), h);

    const auto textInk = [](const TestImage& image) {
        return pixelBounds(image, [](std::array<int, 4> p) { return p[3] > 40; });
    };
    const SkIRect plainInk = textInk(paintNode(*a.painter, *a.scaffold, 300, h));
    const SkIRect notedInk = textInk(paintNode(*b.painter, *b.scaffold, 300, h));
    EXPECT_GE(plainInk.fLeft, 28);
    EXPECT_EQ(notedInk.fLeft, plainInk.fLeft);
    EXPECT_GT(notedInk.fRight, plainInk.fRight + 40); // the dash and the note after the name

    // A resize drops the layout: a new one at the same width replaces the text.
    const auto before = std::atomic_load(&a.painter->text);
    a.setSize(200, 10);
    EXPECT_EQ(a.layoutText(300), h);
    EXPECT_NE(std::atomic_load(&a.painter->text), before);
    // Same width without a resize: kept.
    const auto kept = std::atomic_load(&a.painter->text);
    a.layoutText(300);
    EXPECT_EQ(std::atomic_load(&a.painter->text), kept);
}

TEST_F(Row, AppliedPresetIsHighlightedAndOnlyTheDefaultRowIsMarked)
{
    writeStandardFiles();
    load();
    auto list = openList();
    ASSERT_TRUE(controller->applyPreset(5, 1, true));
    ASSERT_TRUE(controller->setDefaultPreset(2).wasOk());

    for (const auto& header : list->headers)
        for (const auto& row : header->rows)
        {
            const int h = row->getHeight();
            const TestImage image = paintNode(*row->painter, *row->scaffold, 300, h);
            const uint32_t highlight = row->scaffold->getColour(QelColourId::highlight);
            const bool highlighted = row->presetIndex == 5;
            SCOPED_TRACE(row->presetIndex);
            // The translucent highlight, and at the left edge an opaque bar
            // of its colour at five sixths.
            EXPECT_NEAR(image.rgba(200, h / 2)[3], highlighted ? int(highlight >> 24) : 0, 2);
            if (highlighted)
            {
                EXPECT_TRUE(near(image.rgba(1, h / 2), SkColorSetARGB(0xFF, unsigned(SkColorGetR(highlight) * 0.8333333f),
                                                                      unsigned(SkColorGetG(highlight) * 0.8333333f),
                                                                      unsigned(SkColorGetB(highlight) * 0.8333333f))));
            }
            const SkIRect marker = pixelBounds(image, [](std::array<int, 4> p) { return p[3] > 100; });
            const bool marked = !marker.isEmpty() && marker.fLeft < 28 && !highlighted;
            if (!highlighted)
            {
                EXPECT_EQ(marked, row->presetIndex == 2);
            }
        }
}

TEST_F(Row, RightClickAsksForTheMenuAndSelectsNothing)
{
    writeStandardFiles();
    load();
    auto list = openList();
    const unsigned before = controller->currentIndex;
    std::vector<std::string> asked;
    struct Listener : QelSignals::Trackable
    {
        std::vector<std::string>* out;
        void take(std::string uuid) { out->push_back(uuid); }
    } listener;
    listener.out = &asked;
    auto& header = *list->headers[1];
    header.presetMenuRequested.connect(&Listener::take, &listener);
    auto& row = *header.rows[1];
    row.mouseDown(rowEvent(row, 0, false, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    row.mouseUp(rowEvent(row, 0, false, juce::ModifierKeys()));
    EXPECT_EQ(asked, std::vector<std::string>{"f"});
    EXPECT_EQ(controller->currentIndex, before);

    // A left press applies the row's preset.
    row.mouseDown(rowEvent(row, 0, false));
    row.mouseUp(rowEvent(row, 0, false, juce::ModifierKeys()));
    EXPECT_EQ(controller->currentIndex, unsigned(row.presetIndex));
}

TEST_F(Row, RowsThatOutliveAReloadAndUnknownRecordsDoNothing)
{
    writeStandardFiles();
    load();
    auto list = openList();
    auto row = list->headers[0]->rows[0]; // "A"
    ASSERT_TRUE(controller->applyPreset(2, 1, true));

    // Another instance removes "A": the old row names nothing now.
    writeText(userFile, file({section("Mine", {preset("B", "b"), preset("C", "c")})}).dump());
    controller->loadPresets();
    const unsigned current = controller->currentIndex;
    EXPECT_NO_THROW(row->mouseDown(rowEvent(*row, 0, false)));
    EXPECT_NO_THROW(row->mouseDown(rowEvent(*row, 0, false, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier))));
    EXPECT_NO_THROW(row->mouseUp(rowEvent(*row, 0, false, juce::ModifierKeys())));
    EXPECT_EQ(controller->currentIndex, current);

    // A uuid-less row resolves by its index, not by the empty uuid.
    writeText(userFile, file({section("Mine", {preset("N1", ""), preset("N2", "")})}).dump());
    controller->loadPresets();
    auto fresh = openList();
    auto& second = *fresh->headers[0]->rows[1];
    second.mouseDown(rowEvent(second, 0, false));
    EXPECT_EQ(controller->currentIndex, 1u);

    // Reselect: the recorded preset again, nothing for an unknown record.
    juce::String recorded = "nothing-has-this";
    controller->readLastPresetRecorded = [&] { return recorded; };
    controller->reselectLastRecordedPreset();
    EXPECT_EQ(controller->currentIndex, 1u);
    writeStandardFiles();
    controller->loadPresets();
    recorded = "g";
    controller->reselectLastRecordedPreset();
    EXPECT_EQ(controller->presets[controller->currentIndex].name, "G");
}
