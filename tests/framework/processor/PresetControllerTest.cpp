/*
 * Runs the preset controller against real factory and user files and checks both the list in
 * memory and the bytes on disk. A test usually writes its JSON first and then builds a processor,
 * because the controller has read the files by the time makeProcessor returns; after a later
 * change from outside, such as a new bus layout or another instance's save, the test calls
 * loadPresets. User presets come before factory ones in the list, and positions in it serve as
 * indices for applying, moving and deleting, so an index holds only until the list changes.
 */
#include "PresetFixture.h"

#include "product/TWLParamConversion.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>

using nlohmann::json;

namespace
{
using PresetFiles = PresetFixture;

TEST_F(PresetFiles, NoFilesListNothingAndTheFirstSaveCreatesTheUserTemplate)
{
    auto processor = makeProcessor();
    // The controller belongs to the processor, so this reference is good only while the processor
    // lives.
    QelPresetController& c = *processor->presetController;
    EXPECT_TRUE(c.sections.empty());
    EXPECT_TRUE(c.presets.empty());
    EXPECT_EQ(c.defaultIndex, 0u);
    EXPECT_FALSE(c.hasCurrent);
    EXPECT_EQ(c.getLastPresetRecorded().length(), 36);
    // Loading with no files present must not create one; the first save does that.
    EXPECT_FALSE(userFile.exists());

    juce::String uuid;
    ASSERT_TRUE(c.saveNewUserPreset("Mine", "a note", "url", defaults(), uuid).wasOk());
    EXPECT_EQ(uuid.length(), 36);
    EXPECT_EQ(uuid, uuid.toLowerCase());
    const json saved = readJson(userFile);
    const json& first = saved.at("OD3Q").at("sections").at(0);
    EXPECT_EQ(first.at("section"), "User");
    EXPECT_EQ(first.at("about"), "User presets. Hooray!\n");
    ASSERT_EQ(first.at("presets").size(), 1u);
    EXPECT_EQ(first.at("presets").at(0).at("uuid"), uuid.toStdString());
    ASSERT_EQ(c.presets.size(), 1u);
    EXPECT_TRUE(c.hasCurrent);
    EXPECT_EQ(c.presets[c.currentIndex].uuid, uuid);

    // Saving again under the name replaces the entry.
    juce::String second;
    // The new entry takes its own uuid as well, so an id kept from the first save no longer names
    // a preset.
    ASSERT_TRUE(c.saveNewUserPreset("Mine", "", "url", defaults(), second).wasOk());
    EXPECT_EQ(names(c), std::vector<std::string>{"Mine"});
    EXPECT_EQ(c.presets[0].uuid, second);
}

TEST_F(PresetFiles, WritingFormatIsExact)
{
    auto processor = makeProcessor();
    auto values = defaults();
    // The float 0.3 is widened to a double before it is written, which gives the long decimal
    // looked for below. A whole number keeps its fraction, as in 120.0.
    values[Rate] = 0.3f;
    values[Tempo] = 120.0f;
    ASSERT_TRUE(processor->presetController->writeUserPreset(juce::String::fromUTF8("Tr\xC3\xA9molo \"1\""), "", "u", "id-1", values).wasOk());
    const std::string text = readText(userFile);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // without scanning the rest.
    EXPECT_EQ(text.rfind("{\r\n    \"OD3Q\": {\r\n        \"sections\": [\r\n            {\r\n", 0), 0u);
    EXPECT_NE(text.back(), '\n');
    // Each line feed must follow a carriage return; one at byte 0 has nothing before it and fails
    // too.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
    EXPECT_NE(text.find("\"5\": 0.30000001192092896"), std::string::npos);
    EXPECT_NE(text.find("\"3\": 120.0,"), std::string::npos);
    EXPECT_NE(text.find("\"name\": \"Tr\xC3\xA9molo \\\"1\\\"\""), std::string::npos);
    // Keys in byte order.
    const std::vector<std::string> order{"\"name\"", "\"note\"", "\"url\"", "\"uuid\"", "\"values\"",
                                         "\"0\"",    "\"1\"",    "\"10\"",  "\"19\"",   "\"2\"",
                                         "\"20\"",   "\"22\"",   "\"3\"",   "\"9\""};
    // Starts at the presets array so that keys written earlier cannot match. Each search goes on
    // from the last hit, so a key out of order is not found. Byte order compares the names as
    // text, which puts 10 and 19 before 2.
    size_t at = text.find("\"presets\"");
    for (const std::string& key : order)
    {
        const size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
    // Parsing and writing again must give the same bytes, so a save changes nothing in the file
    // beyond what was edited.
    EXPECT_EQ(QelPresetFile::serialise(json::parse(text)), text);
}

TEST_F(PresetFiles, OldProductKeyMigratesOnce)
{
    // The file has only the old key. Loading copies its content under the new key, writes the file
    // out in the usual layout and leaves the old entry in place.
    writeText(userFile, json{{"0004", {{"sections", {section("Old", {preset("Kept", "u1")})}}}}}.dump());
    auto processor = makeProcessor();
    EXPECT_EQ(names(*processor->presetController), std::vector<std::string>{"Kept"});
    const std::string migrated = readText(userFile);
    const json document = json::parse(migrated);
    EXPECT_TRUE(document.contains("0004"));
    EXPECT_TRUE(document.contains("OD3Q"));
    EXPECT_NE(migrated.find("\r\n    \"0004\""), std::string::npos);

    // A date far in the past makes a second write visible even if it were to produce identical
    // bytes.
    const auto stamp = juce::Time(2001, 1, 1, 0, 0);
    ASSERT_TRUE(userFile.setLastModificationTime(stamp));
    // The new key exists by now, so this load has nothing to copy and must not write.
    processor->presetController->loadPresets();
    EXPECT_EQ(userFile.getLastModificationTime(), stamp);
    EXPECT_EQ(readText(userFile), migrated);
}

TEST_F(PresetFiles, FavouriteValuesAndDefaultPrecedence)
{
    const json factorySections = {section("F", {preset("F1", "f1"), preset("F2", "f2"), preset("F3", "f3")})};
    const json userSections = {section("User", {preset("U1", "u1")})};
    struct Case
    {
        json userFavourite;
        json factoryFavourite;
        std::string expectedDefault;
        size_t expectedCount;
        std::string expectedProgram; // the factory default, whatever the user chose
    };
    // A count of 4 is three factory presets and one user preset; 3 means that the user file was
    // rejected because of its favourite. An empty array or object is tolerated there, while a
    // number or a filled array is not. With f2 and gone, the factory favourite matches nothing, so
    // the user's F2 becomes the default, yet the program name stays with the first factory preset.
    const std::vector<Case> cases{
        {nullptr, nullptr, "F1", 4, "F1"},
        {json::array(), nullptr, "F1", 4, "F1"},
        {json::object(), nullptr, "F1", 4, "F1"},
        {5, nullptr, "F1", 3, "F1"},             // the user file contributes nothing
        {json::array({"x"}), nullptr, "F1", 3, "F1"},
        {"u1", "f3", "U1", 4, "F3"},             // a user favourite naming a user preset wins
        {"f2", "f3", "F3", 4, "F3"},             // naming a factory preset yields to the factory's
        {"f2", "gone", "F2", 4, "F1"},
        {"gone", nullptr, "F1", 4, "F1"},
        {nullptr, "f2", "F2", 4, "F2"},
    };
    for (const Case& c : cases)
    {
        json user = file(userSections);
        // Null stands for no favourite, so the key is left out instead of being written as null.
        if (!c.userFavourite.is_null())
            user["OD3Q"]["favorite"] = c.userFavourite;
        writeText(userFile, user.dump());
        writeText(factoryFile, file(factorySections, c.factoryFavourite).dump());
        auto processor = makeProcessor();
        const QelPresetController& controller = *processor->presetController;
        SCOPED_TRACE(user.dump());
        ASSERT_EQ(controller.presets.size(), c.expectedCount);
        EXPECT_EQ(controller.presets[controller.defaultIndex].name.toStdString(), c.expectedDefault);
        // A new processor starts on its default preset.
        EXPECT_EQ(controller.currentIndex, controller.defaultIndex);
        // The host sees a single program however many presets are listed.
        EXPECT_EQ(processor->getNumPrograms(), 1);
        EXPECT_EQ(processor->getProgramName(0).toStdString(), c.expectedProgram);
    }
}

TEST_F(PresetFiles, DefaultPresetGivesInitialValuesAndDefaults)
{
    writeText(factoryFile, file({section("F", {preset("Slow", "f1", {{Depth, 30.0}, {Rate, 999.0}})})}, "f1").dump());
    auto processor = makeProcessor();
    EXPECT_EQ(processor->getParameterAt(Depth).getRealValue(), 30.0f);
    // The preset replaces the parameter's default as well as its value, so going back to the
    // default gives 30 and not the table's number.
    EXPECT_EQ(processor->getParameterAt(Depth).getDefaultRealValue(), 30.0f);
    EXPECT_EQ(processor->getParameterAt(Rate).getRealValue(), 20.0f); // limited to the range
    EXPECT_EQ(processor->getParameterAt(Tempo).getRealValue(), 120.0f); // not in the preset: the table's
}

TEST_F(PresetFiles, ChannelsFilterFollowsTheMainBuses)
{
    auto withChannels = [](const std::string& name, json channels) {
        json p = preset(name, name);
        p["channels"] = std::move(channels);
        return p;
    };
    // Each channel entry pairs an input count with an output count, and one matching pair is
    // enough. A preset whose entry is not a pair, whose list is empty or whose value is null is
    // shown in both layouts below.
    writeText(factoryFile, file({section("F", {withChannels("mono", {{1, 1}}), withChannels("stereo", {{2, 2}, {1, 2}}),
                                               withChannels("odd", {{2}}), withChannels("empty", json::array()),
                                               withChannels("none", nullptr)}),
                                 section("Gone", {withChannels("mono only", {{1, 1}})}), section("Next", {preset("n", "n")})})
                               .dump());
    auto processor = makeProcessor();
    QelPresetController& c = *processor->presetController;
    // The names expected next hold for two input channels, so the starting layout is confirmed
    // first.
    ASSERT_EQ(processor->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(names(c), (std::vector<std::string>{"stereo", "odd", "empty", "none", "n"}));
    // The section Gone has no preset left after filtering and disappears, so Next moves up from
    // third to second and its preset must carry index 1.
    ASSERT_EQ(c.sections.size(), 2u);
    EXPECT_EQ(c.sections[1].name, "Next");
    EXPECT_EQ(c.presets.back().sectionIndex, 1u);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor->setBusesLayout(mono));
    // Loading again filters for the mono layout: the two mono presets come in, stereo goes out,
    // and the section that had vanished returns.
    c.loadPresets();
    EXPECT_EQ(names(c), (std::vector<std::string>{"mono", "odd", "empty", "none", "mono only", "n"}));
}

TEST_F(PresetFiles, ValuesConvertToNormalisedOrStayInvalid)
{
    // Keys are parameter indices written as text. Integers, signed or not, and fractions are
    // accepted; the string "4" and the value true are not, and leave their slots invalid. The keys
    // 23 and x match no parameter and are skipped without spoiling the rest.
    writeText(factoryFile,
              file({section("F", {json{{"name", "p"},
                                       {"values", {{"3", 120}, {"5", "4"}, {"7", true}, {"13", -100.0}, {"11", 400},
                                                   {"23", 1}, {"x", 2}, {"16", 12u}}}}})})
                  .dump());
    auto processor = makeProcessor();
    const auto& values = processor->presetController->presets.at(0).values;
    ASSERT_EQ(values.size(), size_t(numParams));
    // The stored number is the normalised one, so a Tempo of 120 is kept as 0.5.
    EXPECT_EQ(values[Tempo].get(), 0.5f);
    EXPECT_FALSE(values[Rate].isValid());
    EXPECT_FALSE(values[Depth].isValid());
    EXPECT_EQ(values[Swing].get(), 0.0f);
    EXPECT_EQ(values[TubeColor].get(), 2.0f); // not limited when read
    EXPECT_EQ(values[InputTrim].get(), 1.0f);
    // Note is not in the preset. Its slot stays invalid, so a missing value can be told from a
    // real 0.
    EXPECT_FALSE(values[Note].isValid());
}

// A parse error half-way through a section drops the presets read before it
// in that section; earlier sections stay.
TEST_F(PresetFiles, ParseErrorDropsTheSectionItHappensIn)
{
    // The number given as a name in B removes b1, which was read before it, and also ends the
    // reading of this file, so C is not listed either.
    writeText(factoryFile, file({section("A", {preset("a1", "a1")}),
                                 section("B", {preset("b1", "b1"), json{{"name", 5}}, preset("b3", "b3")}),
                                 section("C", {preset("c1", "c1")})})
                               .dump());
    // The bad uuid drops u1 in the same way, but the factory file is still read after this error.
    writeText(userFile, file({section("U", {preset("u1", "u1"), json{{"name", "bad"}, {"uuid", 7}}})}).dump());
    auto processor = makeProcessor();
    const QelPresetController& c = *processor->presetController;
    EXPECT_EQ(names(c), std::vector<std::string>{"a1"});
    // Sections that lost their presets must go as well, and the loop below checks that no preset
    // points past the end of the list.
    ASSERT_EQ(c.sections.size(), 1u);
    for (const auto& p : c.presets)
        EXPECT_LT(p.sectionIndex, c.sections.size());
}

TEST_F(PresetFiles, SavingIntoEmptySectionsAddsTheUserSection)
{
    // The file is valid but holds no section at all, so the save has to create one before it can
    // add the preset.
    writeText(userFile, file(json::array()).dump());
    auto processor = makeProcessor();
    juce::String uuid;
    ASSERT_TRUE(processor->presetController->saveNewUserPreset("Kept", "", "", defaults(), uuid).wasOk());
    processor->presetController->loadPresets();
    EXPECT_EQ(names(*processor->presetController), std::vector<std::string>{"Kept"});
    EXPECT_EQ(readJson(userFile)["OD3Q"]["sections"][0]["section"], "User");
}

TEST_F(PresetFiles, StaleIndicesAreRefused)
{
    writeText(userFile, file({section("User", {preset("a", "a"), preset("b", "b"), preset("c", "c")})}).dump());
    auto processor = makeProcessor();
    QelPresetController& c = *processor->presetController;
    // One past the last preset is the smallest bad index. The largest unsigned value is tried too,
    // since adding 1 to it wraps to 0 and could slip past a careless range check.
    const unsigned past = unsigned(c.presets.size());
    const std::string before = readText(userFile);
    EXPECT_FALSE(c.applyPreset(past, 1, true));
    EXPECT_FALSE(c.applyPreset(~0u, 1, true));
    EXPECT_TRUE(c.deleteUserPreset(past).failed());
    EXPECT_TRUE(c.moveUserPreset(past, 0).failed());
    EXPECT_TRUE(c.setDefaultPreset(past).failed());
    // A refused call must leave the file byte for byte as it was.
    EXPECT_EQ(readText(userFile), before);

    // Moves: within range as given, beyond the end to the end.
    struct Case
    {
        unsigned index, position;
        std::vector<std::string> expected;
    };
    // The moves run one after another on the same list. The position counts after the preset has
    // been taken out: removing a from a, b, c leaves b, c, and position 2 puts it last. The second
    // move changes nothing, and 99 is cut to the end.
    for (const Case& m : std::vector<Case>{{0, 2, {"b", "c", "a"}}, {0, 0, {"b", "c", "a"}}, {0, 99, {"c", "a", "b"}}})
    {
        ASSERT_TRUE(c.moveUserPreset(m.index, m.position).wasOk());
        EXPECT_EQ(names(c), m.expected);
    }
}

TEST_F(PresetFiles, DeletingAPresetWithoutUuidRemovesOnlyThatOne)
{
    // Three presets share the empty uuid, so an id cannot tell them apart. Deleting by id would
    // hit x or all three, where only y at index 1 is meant.
    writeText(userFile, file({section("User", {preset("x", ""), preset("y", ""), preset("z", "z"), preset("w", "")})}).dump());
    auto processor = makeProcessor();
    QelPresetController& c = *processor->presetController;
    ASSERT_TRUE(c.deleteUserPreset(1).wasOk());
    EXPECT_EQ(names(c), (std::vector<std::string>{"x", "z", "w"}));
    // Moving has the same need: w, now at index 2, shares its empty id with x but must be the one
    // that goes to the front.
    ASSERT_TRUE(c.moveUserPreset(2, 0).wasOk());
    EXPECT_EQ(names(c), (std::vector<std::string>{"w", "x", "z"}));
}

TEST_F(PresetFiles, RenamesAndReplacementsKeepPresetsApart)
{
    writeText(factoryFile, file({section("F", {preset("Factory", "f1")})}).dump());
    writeText(userFile, file({section("User", {preset("One", "u1"), preset("Two", "u2")})}).dump());
    auto processor = makeProcessor();
    QelPresetController& c = *processor->presetController;

    const std::string before = readText(userFile);
    // The name Two belongs to another user preset, so the rename fails before anything is written.
    EXPECT_TRUE(c.editUserPreset("u1", "Two", "").failed());
    EXPECT_EQ(readText(userFile), before);
    EXPECT_TRUE(c.editUserPreset("u1", "Uno", "first").wasOk());
    EXPECT_EQ(names(c), (std::vector<std::string>{"Uno", "Two", "Factory"}));
    EXPECT_EQ(c.getPresetNote("u1").get(), "first");

    // Replacing under the id of a factory preset adds an entry to the user file and leaves the
    // factory one listed, so the name Factory appears twice.
    ASSERT_TRUE(c.replaceUserPreset("f1", "Factory", "", "", defaults()).wasOk());
    EXPECT_EQ(c.presets[c.findPresetIndex("f1").get()].isUser, 0); // still reaches the factory preset
    EXPECT_EQ(names(c), (std::vector<std::string>{"Uno", "Two", "Factory", "Factory"}));

    const std::string written = readText(userFile);
    // Updating changes a preset in place, which factory presets do not permit. The message must
    // say so and the user file must stay as it was.
    const juce::Result update = c.updateUserPreset("f1", "", defaults());
    EXPECT_TRUE(update.failed());
    EXPECT_TRUE(update.getErrorMessage().contains("factory"));
    EXPECT_EQ(readText(userFile), written);
    // Looking up f1 gives the factory entry, and only user presets can be deleted.
    EXPECT_TRUE(c.deleteUserPreset(c.findPresetIndex("f1").get()).failed());
}

TEST_F(PresetFiles, DamagedOrUnwritableUserFileFailsWithoutLoss)
{
    // The damage sits at a different depth each time: text cut off, a root that is not an object,
    // sections that are a number, a section that is a number, and a product entry that is a
    // number.
    for (const std::string& text : {std::string("{\"OD3Q\": {\"sections\": [ {\"section\": "), std::string("[1, 2]"),
                                    std::string("{\"OD3Q\": {\"sections\": 5}}"),
                                    std::string("{\"OD3Q\": {\"sections\": [7]}}"), std::string("{\"OD3Q\": 3}")})
    {
        writeText(userFile, text);
        auto processor = makeProcessor();
        QelPresetController& c = *processor->presetController;
        juce::String uuid;
        // Starts as a success, so if the save threw instead of returning, the check for failure
        // below would not pass by accident.
        juce::Result result = juce::Result::ok();
        EXPECT_NO_THROW(result = c.saveNewUserPreset("New", "", "", defaults(), uuid));
        EXPECT_TRUE(result.failed()) << text;
        EXPECT_FALSE(result.getErrorMessage().isEmpty());
        // The damaged text may still matter to its owner, so the failed save must not replace it
        // with a fresh template.
        EXPECT_EQ(readText(userFile), text);
    }

    // A file its owner made read-only: still read, never replaced (a rename
    // over it passes its permissions by, for any user).
    writeText(userFile, file({section("Mine", {preset("A", "a")})}).dump());
    const std::string protectedText = readText(userFile);
    // Owner, group and others may read but not write.
    ASSERT_EQ(::chmod(userFile.getFullPathName().toRawUTF8(), 0444), 0);
    {
        auto processor = makeProcessor();
        QelPresetController& c = *processor->presetController;
        EXPECT_EQ(names(c), std::vector<std::string>{"A"});
        juce::String uuid;
        const juce::Result saved = c.saveNewUserPreset("New", "", "", defaults(), uuid);
        EXPECT_TRUE(saved.failed());
        EXPECT_TRUE(saved.getErrorMessage().contains("read-only")) << saved.getErrorMessage();
        EXPECT_EQ(readText(userFile), protectedText);
        struct stat status{};
        ASSERT_EQ(::stat(userFile.getFullPathName().toRawUTF8(), &status), 0);
        // The mode is checked as well as the text, since a file swapped in by rename would bring
        // its own permissions with it.
        EXPECT_EQ(status.st_mode & 0777, 0444u);
    }
    ::chmod(userFile.getFullPathName().toRawUTF8(), 0644);

    // A folder where the file should be, and a folder that cannot be made.
    userFile.deleteFile();
    // Creating a file below this path makes the path itself a folder, and one with content, which
    // a rename cannot replace with a file.
    userFile.getChildFile("occupied").create();
    {
        auto processor = makeProcessor();
        juce::String uuid;
        EXPECT_TRUE(processor->presetController->saveNewUserPreset("New", "", "", defaults(), uuid).failed());
    }
    // Folders cannot be created under /proc, not even by root, so this case fails in the same way
    // whichever user runs the tests.
    userFile = juce::File("/proc/twl-no-such-folder/TwlUserPresets.json");
    auto processor = makeProcessor();
    juce::String uuid;
    EXPECT_TRUE(processor->presetController->saveNewUserPreset("New", "", "", defaults(), uuid).failed());
}

// A folder or disk that refuses changes is reported as such, whichever step
// meets the refusal first, and never taken for another program's lock.
TEST_F(PresetFiles, ARefusingFolderIsReportedAsReadOnly)
{
    writeText(userFile, file({section("Mine", {preset("A", "a")})}).dump());
    const std::string before = readText(userFile);
    auto processor = makeProcessor();
    juce::String uuid;
    ReadOnlyFolder readOnly(userFile);
    // The folder is closed only after the processor has loaded, and opened again before the
    // results are checked, so the refusal affects the save alone.
    readOnly.engage();
    const juce::Result saved = processor->presetController->saveNewUserPreset("New", "", "", defaults(), uuid);
    readOnly.release();
    EXPECT_EQ(saved.getErrorMessage(), userFile.getFullPathName() + " is in a read-only folder. It was left unchanged.");
    EXPECT_EQ(readText(userFile), before);

    // A read-only disk (EROFS) cannot be made in a test; the text for each
    // step and reason comes from one place.
    using Step = QelAtomicFile::Failure::Step;
    struct Case
    {
        Step step;
        std::errc reason;
        const char* ending;
    };
    // The reason comes before the step: a failed lock on a read-only disk is reported as a
    // read-only folder, and only one that timed out is blamed on another program.
    const Case cases[] = {
        {Step::lock, std::errc::read_only_file_system, " is in a read-only folder. It was left unchanged."},
        {Step::create, std::errc::read_only_file_system, " is in a read-only folder. It was left unchanged."},
        {Step::replace, std::errc::operation_not_permitted, " is in a read-only folder. It was left unchanged."},
        {Step::lock, std::errc::timed_out, " (another program may be using it)."},
        {Step::write, std::errc::no_space_on_device, " (disk full?)"},
    };
    for (const Case& c : cases)
    {
        const juce::String shown = QelPresetFile::failureText({c.step, std::make_error_code(c.reason)}, userFile);
        EXPECT_TRUE(shown.endsWith(c.ending)) << shown;
        // The path is part of each message, so that the user can find the file concerned.
        EXPECT_TRUE(shown.contains(userFile.getFullPathName())) << shown;
    }
}

// A user file kept elsewhere and linked into place: saves reach the file the
// link points at, and the link stays.
TEST_F(PresetFiles, SavesThroughALinkedUserFileReachItsTarget)
{
    const juce::File target = temporary.folder.getChildFile("Synced/Presets.json");
    writeText(target, file({section("User", {preset("A", "a")})}).dump());
    // The link is placed in this folder, so the folder has to exist first. The target is a
    // separate file in another one.
    ASSERT_TRUE(userFile.getParentDirectory().createDirectory());
    ASSERT_TRUE(target.createSymbolicLink(userFile, false));
    {
        auto processor = makeProcessor();
        juce::String uuid;
        ASSERT_TRUE(processor->presetController->saveNewUserPreset("New", "", "", defaults(), uuid).wasOk());
        // A was in the file before New was saved and is still at index 0, so New is the preset
        // that should remain.
        EXPECT_TRUE(processor->presetController->deleteUserPreset(0).wasOk());
    }
    // Renaming a new file onto the link's own path would have turned it into an ordinary file and
    // left the target out of date.
    EXPECT_TRUE(userFile.isSymbolicLink());
    const json presets = readJson(target).at("OD3Q").at("sections").at(0).at("presets");
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets.at(0).at("name"), "New");
    // A new processor finds the result through the link, which shows that reading follows it too.
    EXPECT_EQ(names(*makeProcessor()->presetController), std::vector<std::string>{"New"});
}

TEST_F(PresetFiles, HostileUserFilesAreLeftAsTheyAreAndFactoryPresetsStillLoad)
{
    namespace fs = std::filesystem;
    writeText(factoryFile, file({section("Factory", {preset("F", "f")})}).dump());
    // The FIFO and the link are made with direct system calls, which do not create missing parent
    // folders.
    userFile.getParentDirectory().createDirectory();
    const fs::path path = userFile.getFullPathName().toStdString();
    // An old-format file whose copy into the new entry would recurse past
    // any stack; a FIFO, which blocks a reader; an endless device.
    const std::string deep = R"({"0004": {"sections": [{"section": "Old", "presets": [{"name": "Kept"}]}], "x": )" +
                             std::string(200000, '[') + std::string(200000, ']') + "}}";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"deep old-format entry", [&] { writeText(userFile, deep); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }},
    };
    // Describes the path without reading from a FIFO or an endless device, which would hang the
    // test. The link test comes first because is_fifo follows links, and readText is reached only
    // for an ordinary file.
    const auto describe = [&] {
        if (fs::is_symlink(path))
            return "link to " + fs::read_symlink(path).string();
        return fs::is_fifo(path) ? std::string("FIFO") : readText(userFile);
    };
    for (const auto& [name, make] : cases)
    {
        // Removes the link itself and not the device it points to.
        fs::remove(path);
        make();
        const std::string before = describe();
        auto processor = makeProcessor();
        QelPresetController& c = *processor->presetController;
        // A refused user file must not take the factory presets down with it.
        EXPECT_EQ(names(c), std::vector<std::string>{"F"}) << name;
        juce::String uuid;
        EXPECT_TRUE(c.saveNewUserPreset("New", "", "", defaults(), uuid).failed()) << name;
        // Compared as a plain condition, so that a failure does not print the 400,000 brackets of
        // the deep file.
        EXPECT_TRUE(describe() == before) << name;
    }
}

TEST_F(PresetFiles, InstancesSavingAtOnceLoseNothing)
{
    // Both instances work on the same user file, but each thread uses only its own processor, so
    // what is tested is the sharing of the file and not of a controller.
    auto first = makeProcessor();
    auto second = makeProcessor();
    constexpr int perInstance = 15;
    // The prefixes keep the names of the two threads apart. Equal names would replace each other
    // and lower the count for a legitimate reason.
    auto save = [](QelAudioProcessor* p, const std::string& prefix) {
        for (int i = 0; i < perInstance; ++i)
        {
            juce::String uuid;
            const juce::Result r = p->presetController->saveNewUserPreset(prefix + std::to_string(i), "", "", defaults(), uuid);
            EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
        }
    };
    std::thread a(save, first.get(), "a");
    std::thread b(save, second.get(), "b");
    a.join();
    b.join();
    // The first instance may not have seen the last saves of the second, so it reads the file
    // again. If a save wrote back a list read before the other's change, fewer than 30 presets
    // would be left.
    first->presetController->loadPresets();
    EXPECT_EQ(first->presetController->presets.size(), size_t(2 * perInstance));
}

// Random edits keep the file loadable and lose only what was deleted.
TEST_F(PresetFiles, RandomOperationSequencesLoseNoPreset)
{
    writeText(factoryFile, file({section("F", {preset("F1", "f1"), preset("F2", "f2")})}).dump());
    // The seed is fixed and the numbers are taken with a plain remainder, so a failing sequence
    // can be run again with the same choices.
    std::mt19937 random(1234);
    // Five names for up to eight steps make clashes frequent, which exercises replacing on save
    // and refusing on rename.
    const std::vector<std::string> pool{"a", "b", "c", "d", "e"};
    for (int sequence = 0; sequence < 200; ++sequence)
    {
        // Without its file the next sequence starts with no user presets, matching the empty
        // model.
        userFile.deleteFile();
        auto processor = makeProcessor();
        QelPresetController& c = *processor->presetController;
        std::map<std::string, std::string> model; // uuid -> name of the user presets
        for (int step = 0; step < 8; ++step)
        {
            const int op = int(random() % 5);
            const std::string name = pool[random() % pool.size()];
            // An empty list would mean a remainder by zero, so 0 is used, and isUser is then
            // false.
            const unsigned any = c.presets.empty() ? 0 : unsigned(random() % c.presets.size());
            const bool isUser = !c.presets.empty() && c.presets[any].isUser == 1;
            if (op == 0)
            {
                juce::String uuid;
                ASSERT_TRUE(c.saveNewUserPreset(name, "", "", defaults(), uuid).wasOk());
                // Mirrors the rule that saving under a used name replaces the old entry: drop
                // whatever has the name, then add the new uuid. The erase call returns the next
                // position, which keeps the loop valid.
                for (auto it = model.begin(); it != model.end();)
                    it = it->second == name ? model.erase(it) : std::next(it);
                model[uuid.toStdString()] = name;
            }
            else if (op == 1 && isUser)
            {
                const std::string uuid = c.presets[any].uuid.toStdString();
                // Keeping its own name is not a clash, so the preset being edited is left out of
                // the search.
                const bool taken = std::any_of(model.begin(), model.end(),
                                               [&](const auto& e) { return e.second == name && e.first != uuid; });
                EXPECT_EQ(c.editUserPreset(uuid, name, "n").wasOk(), !taken);
                if (!taken)
                    model[uuid] = name;
            }
            else if (op == 2 && isUser)
            {
                // The uuid is read before the deletion, because afterwards the same index may
                // belong to another preset or to none.
                model.erase(c.presets[any].uuid.toStdString());
                ASSERT_TRUE(c.deleteUserPreset(any).wasOk());
            }
            else if (op == 3 && isUser)
                ASSERT_TRUE(c.moveUserPreset(any, unsigned(random() % 4)).wasOk());
            else if (!c.presets.empty())
                c.applyPreset(any, 1, true);

            // Reads everything back from disk, so the comparison covers what was saved and not
            // just what the controller holds in memory.
            c.loadPresets();
            std::map<std::string, std::string> listed;
            for (const auto& p : c.presets)
                if (p.isUser == 1)
                    listed[p.uuid.toStdString()] = p.name.toStdString();
            ASSERT_EQ(listed, model) << "sequence " << sequence << " step " << step;
            // The map above would hide two presets with the same uuid by merging them; the total,
            // with the two factory presets added, would not.
            ASSERT_EQ(c.presets.size(), model.size() + 2);
        }
    }
}
} // namespace
