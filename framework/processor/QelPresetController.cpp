/*
 * Builds one flat list of presets from the user and factory JSON files, with sections that mark
 * ranges of it, applies presets to the processor's parameters and edits the user file. Edits go
 * through updateUserFile, which locks the file, lets a callback change the parsed document and
 * writes it back; loadPresets then rebuilds both lists. The current and the default preset are
 * kept as indices into the flat list, so a reload makes indices held elsewhere stale, while a uuid
 * can be looked up again. Signals announce the changes, and their receivers may call back into
 * this class.
 */
#include "framework/processor/QelPresetController.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/QelBundleResources.h"
#include "framework/processor/QelOutsideInput.h"
#include "framework/processor/QelOwnerProcessor.h"
#include "framework/processor/QelPresetFile.h"
#include "product/TWLParamConversion.h"
#include "product/TWLProductIdentity.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

using nlohmann::json;

namespace
{
juce::String fromUtf8(const std::string& s)
{
    return juce::String::fromUTF8(s.data(), int(s.size()));
}

std::string utf8(const juce::String& s)
{
    return s.toStdString();
}

// Doubles beyond the float range become infinities instead of an undefined
// conversion.
float toFloat(double d)
{
    if (d > double(FLT_MAX))
        return INFINITY;
    if (d < -double(FLT_MAX))
        return -INFINITY;
    return float(d);
}

bool hasStringKey(const json& element, const char* key, const std::string& text)
{
    // The types are tested first because find and get_ref throw on a wrong one: an element whose
    // "name" is the number 5 simply does not match.
    if (!element.is_object())
        return false;
    const auto found = element.find(key);
    return found != element.end() && found->is_string() && found->get_ref<const std::string&>() == text;
}

// A preset element that carries no uuid to find it by.
bool lacksUuid(const json& element)
{
    if (!element.is_object())
        return false;
    // Agrees with readFile, where a missing key and an empty text both give a Preset with an empty
    // uuid. A uuid of another type is not counted as lacking; reading it throws, so such an
    // element is never listed.
    const auto found = element.find("uuid");
    return found == element.end() || (found->is_string() && found->get_ref<const std::string&>().empty());
}

juce::Result noPresetAt()
{
    return juce::Result::fail("This preset is no longer in the list. Please reopen the preset browser.");
}

juce::Result fileChanged()
{
    // Returned from inside the change callbacks, where a failure also makes updateUserFile leave
    // without writing.
    return juce::Result::fail("The user preset file was changed elsewhere. Please reopen the preset browser.");
}

// "sections" of the product object, when the document has them.
json* sectionsOf(json& document)
{
    if (!document.is_object())
        return nullptr;
    const auto product = document.find(pluginCode);
    if (product == document.end() || !product->is_object())
        return nullptr;
    const auto sections = product->find("sections");
    if (sections == product->end())
        return nullptr;
    // A missing key gives null, so the caller picks its own answer, but a key of the wrong type
    // throws. updateUserFile catches that and reports an unexpected layout. presetsOf follows the
    // same rule.
    if (!sections->is_array())
        throw std::runtime_error("\"sections\" is not a list");
    return &*sections;
}

// The presets array of a section element, or none.
json* presetsOf(json& section)
{
    if (!section.is_object())
        return nullptr;
    const auto found = section.find("presets");
    if (found == section.end())
        return nullptr;
    if (!found->is_array())
        throw std::runtime_error("\"presets\" is not a list");
    return &*found;
}

// The element a loaded user preset came from: by uuid anywhere when it has
// one, else at its remembered place, checked against its name.
bool locate(json& sections, const QelPresetController::Preset& preset, size_t& section, size_t& position)
{
    for (size_t s = 0; s < sections.size(); ++s)
    {
        json* list = presetsOf(sections[s]);
        if (list == nullptr)
            continue;
        // s and p count what the file holds, including entries that loading skipped, just as
        // readFile counts fileSection and filePosition. A preset without uuid, read from section 0
        // at position 2, matches only if the third element there still has no uuid and still has
        // the same name; otherwise the caller gets false and can refuse the edit.
        for (size_t p = 0; p < list->size(); ++p)
        {
            const json& element = (*list)[p];
            const bool match = preset.uuid.isNotEmpty()
                                   ? hasStringKey(element, "uuid", utf8(preset.uuid))
                                   : int32_t(s) == preset.fileSection && int32_t(p) == preset.filePosition &&
                                         lacksUuid(element) && hasStringKey(element, "name", utf8(preset.name));
            if (match)
            {
                section = s;
                position = p;
                return true;
            }
        }
    }
    return false;
}

// The product's object in a user preset document, created (with the document)
// where missing. A document of another shape is left as it is and reported.
juce::Result productObjectOf(json& document, json*& product)
{
    // A new or empty file arrives as a null document, since updateUserFile parses no empty text.
    if (document.is_null())
        document = json::object();
    if (!document.is_object())
        return juce::Result::fail("The user preset file's top level is not an object. It was left unchanged.");
    // operator[] adds a null entry when the key is missing, so the null test below covers a
    // missing product as well.
    json& entry = document[pluginCode];
    if (entry.is_null())
        entry = json::object();
    if (!entry.is_object())
        return juce::Result::fail("The user preset file's product entry is not an object. It was left unchanged.");
    // Points into the document, so it must not be used after the document is gone.
    product = &entry;
    return juce::Result::ok();
}

} // namespace

QelPresetController::QelPresetController(QelAudioProcessor* owner) : processor(owner) {}

juce::File QelPresetController::standardUserFile()
{
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory)
        .getChildFile("Tarnwell")
        .getChildFile("TwlUserPresets.json");
}

juce::File QelPresetController::standardFactoryFile()
{
    const std::filesystem::path folder = bundleResourceFolder();
    // An empty File has an empty path, which resolve turns into an empty File again, and readFile
    // then passes over the entry.
    if (folder.empty())
        return {};
    return juce::File(juce::String(folder.string())).getChildFile("QePresets.json");
}

void QelPresetController::initPresetFiles()
{
    initPresetFiles(standardUserFile(), standardFactoryFile());
}

void QelPresetController::initPresetFiles(const juce::File& userFile, const juce::File& factoryFile)
{
    // The user file goes first: its presets get the lower indices, and a search by uuid meets a
    // user preset before a factory one. The entries are appended, so this is meant to run once per
    // controller.
    presetFiles.push_back({1, userFile.getFullPathName()});
    presetFiles.push_back({0, factoryFile.getFullPathName()});
    loadPresets();
}

juce::File QelPresetController::resolve(const PresetFile& file) const
{
    if (file.path.isEmpty())
        return {};
    return juce::File(file.path);
}

float QelPresetController::convertTo0to1(unsigned index, float real)
{
    // The leading :: picks the global function; without it the method would call itself.
    return ::convertTo0to1(index, real);
}

void QelPresetController::loadPresets()
{
    // Kept for the open flags, which exist in memory only and would be lost with the old sections.
    const std::vector<Section> previous = sections;
    sections.clear();
    presets.clear();
    std::vector<juce::String> favourites;
    factoryFavourite.invalidate();
    for (const PresetFile& file : presetFiles)
    {
        // A file adds at most one favourite, so a grown list means the factory file named one. It
        // is remembered apart from the user's choice, for findFactoryDefault.
        const size_t before = favourites.size();
        readFile(file, favourites);
        if (file.isUser == 0 && favourites.size() > before)
            factoryFavourite = favourites.back();
    }

    for (Section& section : sections)
    {
        // Matched by name because indices shift between loads. Sections that share a name all take
        // the flag of the first old one; a new section keeps its initial flag.
        const auto old = std::find_if(previous.begin(), previous.end(),
                                      [&](const Section& s) { return s.name == section.name; });
        if (old != previous.end())
            section.isOpen = old->isOpen;
    }

    bool matched = false;
    for (const juce::String& favourite : favourites)
    {
        const TWLChecked<unsigned> found = findPresetIndex(favourite);
        if (!found.isValid())
            continue;
        defaultIndex = found.get();
        matched = true;
        if (presets[defaultIndex].isUser == 1)
            break;
    }
    if (!matched)
    {
        // No favourite names a listed preset: the first factory preset.
        const TWLChecked<unsigned> factory = findFactoryDefault();
        // The 0 may name no preset at all, when the list is empty, so the index is checked against
        // the size before it is used below.
        defaultIndex = factory.isValid() ? factory.get() : 0;
    }

    // The old index belongs to the list just thrown away. Without this reset, applyPreset could
    // take the same number for the same preset and return early.
    hasCurrent = false;
    const juce::String last = readLastPresetRecorded ? readLastPresetRecorded() : juce::String();
    uint32_t chosen = defaultIndex;
    bool found = false;
    if (last.isNotEmpty())
    {
        const TWLChecked<unsigned> index = findPresetIndex(last);
        if (index.isValid())
        {
            chosen = index.get();
            found = true;
        }
    }
    if (chosen < presets.size() && presets[chosen].sectionIndex < sections.size())
    {
        // No values are applied and no change action is recorded: a reload updates which preset is
        // shown as current but leaves the parameters as they are.
        applyPreset(chosen, 0, false);
        sections[presets[chosen].sectionIndex].isOpen = true;
        // The default preset was only assumed here, so the parameters are compared with it. When
        // the last recorded preset was found, the modified flag stays as it was before the reload.
        if (!found)
            updateModifiedState({}, {});
    }
    presetsReloaded.emit();
}

// Appends one file's presets and sections to the lists, and its favourite if it names one.
// Problems are not reported: a file that is missing, unreadable or empty adds nothing, and one
// that fails half-way keeps the sections read before the failure.
void QelPresetController::readFile(const PresetFile& entry, std::vector<juce::String>& favourites)
{
    const juce::File file = resolve(entry);
    if (file == juce::File())
        return;
    std::string text;
    if (!QelPresetFile::readBytes(file, text) || text.empty())
        return;

    // Presets of a section that fails half-way are dropped with it: its
    // record is never listed, so their section index would be wrong.
    size_t sectionStart = presets.size();
    try
    {
        json root = QelOutsideInput::parseJson(text);
        // Text that is not valid JSON parses to a discarded value, which is not an object either.
        if (!root.is_object())
            return;
        // A file that has the product under productNumber alone gets a copy of that object under
        // pluginCode; the old key stays in place. Once pluginCode exists the block is skipped, so
        // this happens once per file.
        if (root.contains(productNumber) && !root.contains(pluginCode))
        {
            {
                std::unique_ptr<QelPresetFile::Lock> lock;
                if (entry.isUser == 1)
                {
                    lock = std::make_unique<QelPresetFile::Lock>(file);
                    // Another instance may have migrated meanwhile.
                    if (QelPresetFile::readBytes(file, text) && !text.empty())
                        root = QelOutsideInput::parseJson(text);
                }
                // Tested again because root may have been read anew under the lock and may already
                // carry the new key.
                if (root.is_object() && root.contains(productNumber) && !root.contains(pluginCode))
                {
                    root[pluginCode] = root[productNumber];
                    QelPresetFile::writeAtomically(file, QelPresetFile::serialise(root));
                }
            }
            // The lists are built from the bytes on disk, not from the copy edited above. The
            // inner scope has ended, so the lock is released by now.
            if (!QelPresetFile::readBytes(file, text) || text.empty())
                return;
            root = QelOutsideInput::parseJson(text);
            if (!root.is_object())
                return;
        }
        const auto product = root.find(pluginCode);
        if (product == root.end() || !product->is_object())
            return;

        const auto favourite = product->find("favorite");
        // Null, an empty list and an empty object count as no favourite. Another value that is not
        // a text throws here, before a section is read, so the file then adds no presets.
        if (favourite != product->end() && !favourite->is_null() &&
            !((favourite->is_array() || favourite->is_object()) && favourite->empty()))
            favourites.push_back(fromUtf8(favourite->get<std::string>()));

        const auto sectionList = product->find("sections");
        if (sectionList == product->end())
            return;
        // Without a processor both counts are 0, so a preset that lists channel pairs is kept only
        // if one of them is 0 in, 0 out.
        const int inputs =
            processor != nullptr ? QelOwnerProcessor::asJuceProcessor(*processor).getMainBusNumInputChannels() : 0;
        const int outputs =
            processor != nullptr ? QelOwnerProcessor::asJuceProcessor(*processor).getMainBusNumOutputChannels() : 0;
        // Counts the sections of this file, listed or not, for finding an element again later. It
        // differs from sectionIndex: if the first section of the user file is empty, presets of
        // the second get fileSection 1 but sectionIndex 0.
        int32_t sectionNumber = 0;
        for (const json& section : *sectionList)
        {
            // Moved on for each section, so a failure drops the presets of the failing section and
            // keeps those of the sections before it.
            sectionStart = presets.size();
            const juce::String sectionName = fromUtf8(section.at("section").get<std::string>());
            if (section.contains("presets"))
            {
                int32_t position = 0;
                for (const json& element : section.at("presets"))
                {
                    // Taken before the channel test can skip the preset, so the positions stay
                    // those in the file.
                    const int32_t filePosition = position++;
                    Preset preset;
                    preset.name = fromUtf8(element.at("name").get<std::string>());
                    if (element.contains("note") && !element.at("note").is_null())
                        preset.note = fromUtf8(element.at("note").get<std::string>());
                    if (element.contains("uuid"))
                        preset.uuid = fromUtf8(element.at("uuid").get<std::string>());
                    if (element.contains("channels") && !element.at("channels").is_null())
                    {
                        // A preset is kept when one of its pairs equals the main bus layout:
                        // [[1,2],[2,2]] fits 1 in, 2 out and also 2 in, 2 out. Entries that are
                        // not pairs are ignored, and a list without a single pair restricts
                        // nothing.
                        bool anyPair = false;
                        bool fits = false;
                        for (const json& pair : element.at("channels"))
                        {
                            if (pair.size() != 2)
                                continue;
                            // Compared as numbers: a huge count must not become an
                            // undefined integer conversion.
                            const double in = pair.at(0).get<double>();
                            const double out = pair.at(1).get<double>();
                            anyPair = true;
                            fits = fits || (in == double(inputs) && out == double(outputs));
                        }
                        if (anyPair && !fits)
                            continue;
                    }
                    // Starts with every value unset. A parameter the file gives no number for
                    // stays unset, and applyPreset then leaves that parameter alone.
                    preset.values.assign(size_t(numParams), TWLChecked<float>());
                    const auto values = element.find("values");
                    if (values != element.end() && values->is_object())
                        for (int32_t i = 0; i < numParams; ++i)
                        {
                            const auto value = values->find(std::to_string(i));
                            if (value != values->end() && value->is_number())
                                preset.values[size_t(i)].set(
                                    convertTo0to1(unsigned(i), toFloat(value->get<double>())));
                        }
                    // The index this section will have once it is appended below. That holds
                    // because a section is appended exactly when it has at least one listed
                    // preset.
                    preset.sectionIndex = uint32_t(sections.size());
                    preset.isUser = entry.isUser;
                    if (entry.isUser == 1)
                    {
                        preset.fileSection = sectionNumber;
                        preset.filePosition = filePosition;
                    }
                    presets.push_back(std::move(preset));
                }
            }
            // A section whose presets were all skipped is not listed. With presets 5, 6 and 7
            // added, firstPreset is 5, numPresets 3 and endPreset 8, one past the last.
            if (presets.size() > sectionStart)
            {
                Section s;
                s.name = sectionName;
                s.firstPreset = uint32_t(sectionStart);
                s.numPresets = uint32_t(presets.size() - sectionStart);
                s.endPreset = s.firstPreset + s.numPresets;
                s.isUser = entry.isUser;
                sections.push_back(s);
            }
            ++sectionNumber;
        }
    }
    catch (const std::exception&)
    {
        // The rest of this file is given up, but loadPresets goes on with the next one.
        presets.resize(sectionStart);
    }
}

TWLChecked<unsigned> QelPresetController::findFactoryDefault() const
{
    if (factoryFavourite.isValid())
        if (const TWLChecked<unsigned> named = findPresetIndex(factoryFavourite.get()); named.isValid())
            return named;
    const auto first = std::find_if(presets.begin(), presets.end(), [](const Preset& p) { return p.isUser == 0; });
    if (first == presets.end())
        return {};
    return unsigned(first - presets.begin());
}

TWLChecked<unsigned> QelPresetController::findPresetIndex(const juce::String& uuid) const
{
    // The first match wins. An empty text would match a preset without uuid, which is why
    // loadPresets tests for an empty one before it searches.
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.uuid == uuid; });
    if (found == presets.end())
        return {};
    return unsigned(found - presets.begin());
}

TWLChecked<juce::String> QelPresetController::getPresetName(const juce::String& uuid) const
{
    const TWLChecked<unsigned> index = findPresetIndex(uuid);
    // The result is valid in every case: an unknown uuid and an unnamed preset both give "None",
    // whereas getPresetNote gives an invalid result for an unknown uuid.
    if (!index.isValid() || presets[index.get()].name.isEmpty())
        return juce::String("None");
    return presets[index.get()].name;
}

TWLChecked<juce::String> QelPresetController::getPresetNote(const juce::String& uuid) const
{
    const TWLChecked<unsigned> index = findPresetIndex(uuid);
    if (!index.isValid())
        return {};
    return presets[index.get()].note;
}

juce::String QelPresetController::getLastRecordedPresetName() const
{
    const juce::String last = readLastPresetRecorded ? readLastPresetRecorded() : juce::String();
    const TWLChecked<unsigned> index = findPresetIndex(last);
    return index.isValid() ? presets[index.get()].name : juce::String();
}

juce::String QelPresetController::getLastPresetRecorded() const
{
    const juce::String last = readLastPresetRecorded ? readLastPresetRecorded() : juce::String();
    // With nothing recorded the product's uuid is the answer. reselectLastRecordedPreset looks it
    // up like a preset's uuid and does nothing when no preset carries it.
    return last.isNotEmpty() ? last : juce::String(productUuid);
}

// Makes a preset the current one and announces it; with applyValues it also sets the parameters
// and clears the modified flag. record 1 wraps the change in a begin and an end signal. Returns
// false, without a signal, for an index past the list and for a preset that is already current and
// unmodified.
bool QelPresetController::applyPreset(unsigned index, int record, bool applyValues)
{
    if (presets.empty() || index >= presets.size())
        return false;
    if (hasCurrent && index == currentIndex && !modified)
        return false;
    // Read before both are overwritten: the begin signal names the preset being left, and
    // previousIndex means nothing if there was none.
    const bool hadCurrent = hasCurrent;
    const uint32_t previousIndex = currentIndex;
    currentIndex = index;
    hasCurrent = true;
    // Copied: the emissions below may reach code that reloads the lists.
    const Preset preset = presets[index];
    if (preset.sectionIndex < sections.size() && !sections[preset.sectionIndex].isOpen)
    {
        sections[preset.sectionIndex].isOpen = true;
        sectionOpened.emit(preset.sectionIndex);
    }
    const bool recording = record == 1 && hadCurrent;
    // Receivers of sectionOpened may have reloaded the lists, so the old index is checked against
    // the present size.
    if (recording)
        changeActionBegins.emit(previousIndex < presets.size() ? presets[previousIndex].uuid : juce::String());
    if (applyValues)
    {
        // Without a callback to ask, no parameter counts as locked.
        std::array<bool, numParams> locks{};
        if (readParameterLocks)
            locks = readParameterLocks();
        for (size_t i = 0; i < size_t(numParams) && i < preset.values.size(); ++i)
        {
            QelAudioParameter* parameter = processor != nullptr ? QelOwnerProcessor::parameterAt(*processor, i) : nullptr;
            // Locked parameters keep their value, and so do those the preset has no number for.
            if (locks[i] || !preset.values[i].isValid() || parameter == nullptr)
                continue;
            // Limits a number from a file to the parameter's range. The two ends are converted and
            // then put in order, because std::clamp needs its lower bound first even if a
            // conversion runs downwards.
            const float a = ::convertTo0to1(unsigned(i), paramSpecs[i].minValue);
            const float b = ::convertTo0to1(unsigned(i), paramSpecs[i].maxValue);
            const float value = std::clamp(preset.values[i].get(), std::min(a, b), std::max(a, b));
            // In JUCE, setValue alone does not tell the listeners, so the message follows with the
            // same value.
            parameter->setValue(value);
            parameter->sendValueChangedMessageToListeners(value);
        }
        // Cleared after the loop: listeners told of the single values may have called
        // updateModifiedState while the parameters were only partly set.
        modified = false;
        modifiedChanged.emit(false);
    }
    presetNameChanged.emit(preset.name, true);
    presetRecorded.emit(preset.uuid);
    currentPresetChanged.emit(index);
    // Tied to the same condition as the begin signal, so the two always come as a pair. The uuid
    // comes from the copy, which stays valid if a receiver reloaded the lists.
    if (recording)
        changeActionEnds.emit(preset.uuid);
    return true;
}

bool QelPresetController::selectPreset(const std::string& uuid)
{
    return applyPreset(findPresetIndex(fromUtf8(uuid)).get(), 1, true);
}

void QelPresetController::reselectLastRecordedPreset()
{
    const TWLChecked<unsigned> index = findPresetIndex(getLastPresetRecorded());
    // This brings back the stored values of a modified preset; for one that is current and
    // unmodified, applyPreset returns at once.
    if (index.isValid())
        applyPreset(index.get(), 1, true);
}

// Takes over a saved choice of preset together with its modified flag. The parameters are not
// touched and the flag is not worked out from them; the caller's word counts. An unknown uuid
// changes nothing.
void QelPresetController::restorePresetState(const juce::String& uuid, bool flag)
{
    const TWLChecked<unsigned> index = findPresetIndex(uuid);
    if (!index.isValid())
        return;
    applyPreset(index.get(), 0, false);
    modified = flag;
    modifiedChanged.emit(flag);
    const juce::String name = presets[index.get()].name;
    presetNameChanged.emit(name, false);
    presetRecorded.emit(uuid);
}

// Reads the user file afresh, hands the parsed document to change and writes the result back. If
// change fails or throws, the file is not written. An ok result can also mean that there was
// nothing to edit, so wrote tells the two apart: it becomes true only after a successful write.
// The lists in memory are left to the caller, which reloads them.
juce::Result QelPresetController::updateUserFile(Missing missing,
                                                 const std::function<juce::Result(json&)>& change, bool* wrote)
{
    if (wrote != nullptr)
        *wrote = false;
    const auto entry = std::find_if(presetFiles.begin(), presetFiles.end(), [](const PresetFile& f) { return f.isUser == 1; });
    if (entry == presetFiles.end() || resolve(*entry) == juce::File())
        return juce::Result::fail("There is no user preset file.");
    const juce::File file = resolve(*entry);
    const juce::String shownPath = file.getFullPathName();
    if (!file.existsAsFile())
    {
        // Without a file there is nothing to delete or move, so this counts as success, with wrote
        // still false.
        if (missing == Missing::skip)
            return juce::Result::ok();
        if (missing == Missing::mustExist)
            return juce::Result::fail("The user preset file " + shownPath + " does not exist.");
        const juce::Result made = QelPresetFile::ensureFolder(file.getParentDirectory());
        if (made.failed())
            return made;
    }
    {
        // Held from reading to writing, so that an edit made by another instance in between is not
        // overwritten. The scope ends before the caller runs loadPresets, which may take the same
        // lock itself.
        QelPresetFile::Lock lock(file);
        if (!lock.isLocked())
            return juce::Result::fail(QelPresetFile::failureText(lock.failure(), file));
        std::string text;
        if (!QelPresetFile::readBytes(file, text))
            return juce::Result::fail("Cannot read the user preset file " + shownPath + ".");
        if (text.empty() && missing == Missing::mustExist)
            return juce::Result::fail("The user preset file " + shownPath + " is empty.");
        json document;
        try
        {
            // An empty text leaves the document null: productObjectOf builds an object from it,
            // while sectionsOf finds no sections.
            if (!text.empty())
                document = QelOutsideInput::parseJson(text);
            // Must come before change, or a damaged file would be replaced by a nearly empty one.
            if (document.is_discarded())
                return juce::Result::fail("The user preset file " + shownPath +
                                          " is damaged (not valid JSON). It was left unchanged.");
            const juce::Result changed = change(document);
            if (changed.failed())
                return changed;
        }
        catch (const std::exception&)
        {
            return juce::Result::fail("The user preset file " + shownPath +
                                      " has an unexpected layout. It was left unchanged.");
        }
        const juce::Result written = QelPresetFile::writeAtomically(file, QelPresetFile::serialise(document));
        if (written.failed())
            return written;
    }
    if (wrote != nullptr)
        *wrote = true;
    return juce::Result::ok();
}

// Stores a preset in the first section of the user file, reloads the lists and makes the preset
// current. The values are real ones, as the file holds them; readFile turns them into normalised
// ones when it loads them.
juce::Result QelPresetController::writeUserPreset(const juce::String& name, const juce::String& note,
                                                  const juce::String& url, const juce::String& uuid,
                                                  const RealValues& values)
{
    json preset = {{"name", utf8(name)}, {"note", utf8(note)}, {"url", utf8(url)}, {"uuid", utf8(uuid)}};
    json valueObject = json::object();
    // The keys are the parameter numbers as decimal text, the form readFile looks up.
    for (int32_t i = 0; i < numParams; ++i)
        valueObject[std::to_string(i)] = double(values[size_t(i)]);
    preset["values"] = std::move(valueObject);

    const juce::Result result = updateUserFile(Missing::create, [&](json& document) {
        json* productEntry = nullptr;
        if (const juce::Result shape = productObjectOf(document, productEntry); shape.failed())
            return shape;
        json& product = *productEntry;
        json& sectionList = product["sections"];
        if (sectionList.is_null())
            sectionList = json::array();
        if (!sectionList.is_array())
            return juce::Result::fail("The user preset file's sections are not a list. It was left unchanged.");
        // An empty list needs a section too, or the saved preset would sit in
        // a section without a name, which the next load refuses.
        if (sectionList.empty())
            sectionList.push_back(QelPresetFile::userSectionTemplate());
        json& first = sectionList[0];
        if (!first.is_object())
            return juce::Result::fail("The user preset file's first section is not an object. It was left unchanged.");
        json& list = first["presets"];
        if (list.is_null())
            list = json::array();
        if (!list.is_array())
            return juce::Result::fail("The user preset file's presets are not a list. It was left unchanged.");
        // Within this section the name decides: an element of the same name is replaced as a
        // whole, uuid included, at its old place; otherwise the preset goes to the end.
        const auto same = std::find_if(list.begin(), list.end(),
                                       [&](const json& e) { return hasStringKey(e, "name", utf8(name)); });
        if (same != list.end())
            *same = preset;
        else
            list.push_back(preset);
        return juce::Result::ok();
    });
    if (result.failed())
        return result;
    // The new preset gets its index from the reload, so it must come before the search by uuid.
    loadPresets();
    const TWLChecked<unsigned> index = findPresetIndex(uuid);
    if (index.isValid())
        applyPreset(index.get(), 1, true);
    // Sent in any case, because applyPreset gives no signal when the reload has already made this
    // preset current and unmodified.
    modifiedChanged.emit(false);
    return result;
}

juce::Result QelPresetController::saveNewUserPreset(const juce::String& name, const juce::String& note,
                                                    const juce::String& url, const RealValues& values,
                                                    juce::String& newUuid)
{
    const juce::String uuid = juce::Uuid().toDashedString();
    const juce::Result result = writeUserPreset(name, note, url, uuid, values);
    // Emptied on failure, so the caller is not left with a uuid that was never written.
    newUuid = result.wasOk() ? uuid : juce::String();
    return result;
}

juce::Result QelPresetController::replaceUserPreset(const juce::String& uuid, const juce::String& name,
                                                    const juce::String& note, const juce::String& url,
                                                    const RealValues& values)
{
    // A user copy carrying a factory preset's uuid would hide the factory
    // preset from every lookup: the copy gets its own uuid.
    const TWLChecked<unsigned> index = findPresetIndex(uuid);
    // A uuid that is not listed is used as given; only that of a listed factory preset is
    // exchanged.
    const bool factory = index.isValid() && presets[index.get()].isUser == 0;
    return writeUserPreset(name, note, url, factory ? juce::Uuid().toDashedString() : uuid, values);
}

juce::Result QelPresetController::updateUserPreset(const juce::String& uuid, const juce::String& url,
                                                   const RealValues& values)
{
    const TWLChecked<unsigned> index = findPresetIndex(uuid);
    if (!index.isValid())
        return noPresetAt();
    // A copy, because writeUserPreset takes the texts by reference and reloads the lists while it
    // still uses the uuid; references into the list would dangle.
    const Preset preset = presets[index.get()];
    if (preset.isUser == 0)
        return juce::Result::fail("\"" + preset.name +
                                  "\" is a factory preset and cannot be updated. Save it as a new preset instead.");
    // The unchanged name makes writeUserPreset replace the stored element instead of adding
    // another.
    return writeUserPreset(preset.name, preset.note, url, preset.uuid, values);
}

juce::Result QelPresetController::editUserPreset(const juce::String& uuid, const juce::String& name,
                                                 const juce::String& note)
{
    const TWLChecked<unsigned> index = findPresetIndex(uuid);
    if (!index.isValid())
        return noPresetAt();
    // Nothing to change means success without touching the file. This comes before the factory
    // test, so confirming a factory preset's own name and note is no error.
    if (getPresetName(uuid).get() == name && presets[index.get()].note == note)
        return juce::Result::ok();
    if (presets[index.get()].isUser == 0)
        return juce::Result::fail("\"" + presets[index.get()].name + "\" is a factory preset and cannot be edited.");

    bool wrote = false;
    const juce::Result result = updateUserFile(Missing::mustExist, [&](json& document) {
        json* sectionList = sectionsOf(document);
        if (sectionList == nullptr || sectionList->empty())
            return fileChanged();
        json* list = presetsOf((*sectionList)[0]);
        if (list == nullptr)
            return fileChanged();
        const auto target = std::find_if(list->begin(), list->end(),
                                         [&](const json& e) { return hasStringKey(e, "uuid", utf8(uuid)); });
        if (target == list->end())
            return fileChanged();
        // Saving finds presets by name: two of one name would let a later
        // update overwrite the other one.
        for (json& section : *sectionList)
            if (json* others = presetsOf(section))
                for (auto it = others->begin(); it != others->end(); ++it)
                    if (it != target && hasStringKey(*it, "name", utf8(name)))
                        return juce::Result::fail("A user preset named \"" + name +
                                                  "\" exists already. Please choose another name.");
        (*target)["name"] = utf8(name);
        (*target)["note"] = utf8(note);
        return juce::Result::ok();
    }, &wrote);
    if (result.failed())
        return result;
    // The name on show changes only if the edited preset is the last one recorded.
    if (wrote && getLastPresetRecorded() == uuid)
        presetNameChanged.emit(name, false);
    loadPresets();
    return result;
}

juce::Result QelPresetController::deleteUserPreset(unsigned index)
{
    if (index >= presets.size())
        return noPresetAt();
    const Preset preset = presets[index];
    if (preset.isUser == 0)
        return juce::Result::fail("\"" + preset.name + "\" is a factory preset and cannot be deleted.");
    bool wrote = false;
    // Runs on the document read under the lock, not on the list in memory, so elements added by
    // other instances meanwhile are kept.
    const juce::Result result = updateUserFile(Missing::skip, [&](json& document) {
        json* sectionList = sectionsOf(document);
        if (sectionList == nullptr)
            return fileChanged();
        if (preset.uuid.isEmpty())
        {
            // Only this preset: others without uuid are not the one chosen.
            size_t s = 0, p = 0;
            if (!locate(*sectionList, preset, s, p))
                return fileChanged();
            json& list = *presetsOf((*sectionList)[s]);
            list.erase(list.begin() + std::ptrdiff_t(p));
            return juce::Result::ok();
        }
        // Removes each element with this uuid, in all sections. If another instance has already
        // deleted it, nothing is removed and the call still succeeds, unlike the search by place
        // above.
        for (json& section : *sectionList)
            if (json* list = presetsOf(section))
                list->erase(std::remove_if(list->begin(), list->end(),
                                           [&](const json& e) { return hasStringKey(e, "uuid", utf8(preset.uuid)); }),
                            list->end());
        return juce::Result::ok();
    }, &wrote);
    // Without a write the lists still match what was loaded.
    if (wrote)
        loadPresets();
    return result;
}

// The position counts the elements of the preset's own list in the file, including those that
// loading skipped for their channels; it is not an index into the flat list.
juce::Result QelPresetController::moveUserPreset(unsigned index, unsigned position)
{
    if (index >= presets.size())
        return noPresetAt();
    const Preset preset = presets[index];
    if (preset.isUser == 0)
        return juce::Result::fail("\"" + preset.name + "\" is a factory preset and cannot be moved.");
    bool wrote = false;
    const juce::Result result = updateUserFile(Missing::skip, [&](json& document) {
        json* sectionList = sectionsOf(document);
        if (sectionList == nullptr)
            return fileChanged();
        const auto moveWithin = [position](json& list, size_t from) {
            // Taken out first, so the position refers to the list without the element. Moving A in
            // A B C D to position 2 leaves B C D and then gives B C A D; position 9 gives B C D A.
            json element = std::move(list[from]);
            list.erase(list.begin() + std::ptrdiff_t(from));
            const size_t to = std::min(size_t(position), list.size()); // beyond the end: last
            list.insert(list.begin() + std::ptrdiff_t(to), std::move(element));
        };
        if (preset.uuid.isEmpty())
        {
            size_t s = 0, p = 0;
            if (!locate(*sectionList, preset, s, p))
                return fileChanged();
            moveWithin(*presetsOf((*sectionList)[s]), p);
            return juce::Result::ok();
        }
        for (json& section : *sectionList)
            if (json* list = presetsOf(section))
            {
                const auto found = std::find_if(list->begin(), list->end(),
                                                [&](const json& e) { return hasStringKey(e, "uuid", utf8(preset.uuid)); });
                if (found != list->end())
                    moveWithin(*list, size_t(found - list->begin()));
            }
        return juce::Result::ok();
    }, &wrote);
    if (wrote)
        loadPresets();
    return result;
}

juce::Result QelPresetController::setDefaultPreset(unsigned index)
{
    if (presets.empty() || index == defaultIndex)
        return juce::Result::ok();
    if (index >= presets.size())
        return noPresetAt();
    const uint32_t previousDefault = defaultIndex;
    // Set ahead of the write and put back if that fails. After a successful write loadPresets
    // works the index out again from the files.
    defaultIndex = index;
    const std::string uuid = utf8(presets[index].uuid);
    const juce::Result result = updateUserFile(Missing::create, [&](json& document) {
        json* productEntry = nullptr;
        if (const juce::Result shape = productObjectOf(document, productEntry); shape.failed())
            return shape;
        json& product = *productEntry;
        product["favorite"] = uuid;
        return juce::Result::ok();
    });
    if (result.failed())
    {
        defaultIndex = previousDefault;
        return result;
    }
    loadPresets();
    defaultPresetChanged.emit();
    return result;
}

// Compares a normalised value with the current preset's, both converted to real values, so two
// normalised values that convert to the same real one do not differ. Parameter 0 is never counted,
// nor is one the preset has no value for; without a current preset nothing differs.
bool QelPresetController::differsFromPreset(unsigned index, float normalised) const
{
    if (index == 0 || presets.empty() || !hasCurrent || currentIndex >= presets.size())
        return false;
    const Preset& preset = presets[currentIndex];
    if (index >= preset.values.size() || !preset.values[index].isValid())
        return false;
    const float a = convertFrom0to1(index, normalised);
    const float b = convertFrom0to1(index, preset.values[index].get());
    // Not a number on either side counts as a difference.
    return !(a == b);
}

// Works out whether the parameters differ from the current preset. A caller may pass a parameter
// with its new value, which is then used in place of the one the parameter reports; with two empty
// arguments all parameters are read.
void QelPresetController::updateModifiedState(TWLChecked<int> index, TWLChecked<float> normalised)
{
    bool flag = false;
    const bool given = index.isValid() && normalised.isValid();
    // The sign is tested before the cast, which would turn -1 into a huge index. A difference
    // found here settles the answer, so the loop is not needed.
    if (given && index.get() >= 0 && differsFromPreset(unsigned(index.get()), normalised.get()))
        flag = true;
    else if (processor != nullptr)
    {
        for (size_t i = 0; i < size_t(numParams); ++i)
        {
            const QelAudioParameter* parameter = QelOwnerProcessor::parameterAt(*processor, i);
            // The given parameter has been judged by its new value already; the one it reports may
            // still be the old one.
            if (parameter == nullptr || (index.isValid() && int(i) == index.get()))
                continue;
            if (differsFromPreset(unsigned(i), parameter->getValue()))
            {
                flag = true;
                break;
            }
        }
    }
    const bool old = modified;
    modified = flag;
    // Signalled only when the flag changes, so a stream of parameter moves does not repeat the
    // same message.
    if (flag != old)
        modifiedChanged.emit(flag);
}
