/*
 * Gives preset tests a private place on disk and the means to fill it. The fixture owns a fresh
 * folder, derives a user path and a factory path from it, and builds processors that read both
 * from there. The JSON helpers nest: preset() objects go into section(), sections into file(), and
 * writeText() puts the dumped text on disk. Neither preset file exists until something writes it,
 * and the whole tree goes with the fixture. ReadOnlyFolder stands apart: a test engages it to make
 * writes fail and releases it, or lets it go out of scope, to undo that.
 */
#pragma once

// A processor whose preset files live in a temporary folder, and a folder
// made read-only for the test thread.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelPresetFile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <string>

// Made with mkdtemp: test processes run in parallel, and a name picked first
// and created afterwards could be picked by two of them.
struct TemporaryFolder
{
    juce::File folder = make();
    ~TemporaryFolder() { folder.deleteRecursively(); }

    static juce::File make()
    {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string,
        // and the same string names the created folder afterwards.
        std::string path = juce::File::getSpecialLocation(juce::File::tempDirectory)
                               .getChildFile("twl-presets-XXXXXX")
                               .getFullPathName()
                               .toStdString();
        if (mkdtemp(path.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        return juce::File(path);
    }
};

// The user file and its folder made read-only. Root writes regardless of
// the permission bits, so this thread also gives up overriding them while
// engaged (the controller writes on the calling thread).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(juce::File userFile) : file(std::move(userFile)) {}
    ~ReadOnlyFolder() { release(); }

    void engage()
    {
        ::chmod(file.getFullPathName().toRawUTF8(), 0444);
        ::chmod(file.getParentDirectory().getFullPathName().toRawUTF8(), 0555);
        // Version 3 of the capability interface spreads the bits over two 32-bit words, so the
        // arrays have two elements. If the read fails, nothing is dropped and only the permission
        // bits apply.
        if (syscall(SYS_capget, &header, saved) == 0)
        {
            __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
            // cap / 32 picks the word and cap % 32 the bit: CAP_DAC_OVERRIDE is 1 and CAP_FOWNER
            // is 3, so bits 1 and 3 of word 0 are cleared. Only the effective set changes; the
            // permitted set stays, which is what lets release() raise them again.
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_FOWNER})
                reduced[cap / 32].effective &= ~(1u << (cap % 32));
            dropped = syscall(SYS_capset, &header, reduced) == 0;
        }
        engaged = true;
    }

    void release()
    {
        // Makes a second call harmless, such as the destructor's after an explicit release().
        if (!engaged)
            return;
        // The capabilities come back before the chmod calls, so these run with the rights engage()
        // started with.
        if (dropped)
            syscall(SYS_capset, &header, saved);
        dropped = false;
        ::chmod(file.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
        ::chmod(file.getFullPathName().toRawUTF8(), 0644);
        engaged = false;
    }

private:
    juce::File file;
    // Process id 0 means the calling thread, so engage() and release() have to run on the same
    // thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false, engaged = false;
};

struct PresetFixture : ::testing::Test
{
    // Declared before the two paths because members are initialised in order and both paths are
    // built from this folder.
    TemporaryFolder temporary;
    juce::File userFile = temporary.folder.getChildFile("Music/Tarnwell/TwlUserPresets.json");
    juce::File factoryFile = temporary.folder.getChildFile("Bundle/QePresets.json");

    std::unique_ptr<QelAudioProcessor> makeProcessor()
    {
        // Every call makes a new processor on the same two paths, so a second one can load what
        // the first one stored.
        return std::make_unique<QelAudioProcessor>(QelAudioProcessor::makeProductEngine,
                                                   QelAudioProcessor::PresetFileLocations{userFile, factoryFile});
    }

    static void writeText(const juce::File& file, const std::string& text)
    {
        // The paths lie several folders deep and nothing else in the fixture creates those
        // folders. A failed ASSERT below leaves this helper only; the calling test runs on.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText(juce::String::fromUTF8(text.c_str())));
    }

    static std::string readText(const juce::File& file)
    {
        std::string text;
        QelPresetFile::readBytes(file, text);
        return text;
    }

    // Text that is not JSON, an empty string included, makes parse throw, which fails the test.
    static nlohmann::json readJson(const juce::File& file) { return nlohmann::json::parse(readText(file)); }

    // A preset object; values given as {index, real}.
    static nlohmann::json preset(const std::string& name, const std::string& uuid,
                                 std::initializer_list<std::pair<int, double>> values = {{7, 50.0}})
    {
        // Starts as an object so that an empty value list gives {} and not null. The keys are
        // decimal strings: the default list {7, 50.0} becomes "7": 50.0.
        nlohmann::json v = nlohmann::json::object();
        for (const auto& [i, x] : values)
            v[std::to_string(i)] = x;
        nlohmann::json p = {{"name", name}, {"values", v}};
        // Without a uuid the key is left out altogether, rather than stored as an empty string.
        if (!uuid.empty())
            p["uuid"] = uuid;
        return p;
    }

    static nlohmann::json file(nlohmann::json sections, nlohmann::json favourite = nullptr)
    {
        nlohmann::json product = {{"sections", std::move(sections)}};
        // A null favourite, the default, leaves the key out.
        if (!favourite.is_null())
            product["favorite"] = std::move(favourite);
        return {{"OD3Q", std::move(product)}};
    }

    static nlohmann::json section(const std::string& name, nlohmann::json presets)
    {
        return {{"section", name}, {"presets", std::move(presets)}};
    }

    static std::array<float, numParams> defaults()
    {
        // Real units, as in the spec table, not the host's 0 to 1.
        std::array<float, numParams> v{};
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = paramSpecs[i].defaultValue;
        return v;
    }

    static std::vector<std::string> names(const QelPresetController& c)
    {
        std::vector<std::string> out;
        for (const auto& p : c.presets)
            out.push_back(p.name.toStdString());
        return out;
    }
};
