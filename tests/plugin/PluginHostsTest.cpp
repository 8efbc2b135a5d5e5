// The built plug-in in real hosts: its LV2 through lilv (tools/lv2host) and
// its VST3 through JUCE's VST3 hosting (tools/renderer). The tremolo is
// measured on the envelope of the rendered audio, not assumed.

#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamSpec.h"
#include "tests/plugin/HostCommand.h"
#include "tests/plugin/TremoloEnvelope.h"
#include "tools/common/TWLWavFile.h"
#include "tools/lv2host/TWLLv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace twltest;

namespace
{

// Except for the bundle declaration test, which loads the LV2 in this process, the tests build
// shell command lines, run the host programs as child processes and judge them by exit status,
// printed text and the WAV files they leave. The input is one generated tone or a variant made
// from it, and settings travel as "Name=value" arguments. Files pass through a shared scratch
// folder that outlives a test, so each render needs its own file name, or a check that the run
// succeeded before its output is read.
constexpr double seconds = 4.0;

// Creates the folder on demand, so callers can write to the returned path at once; an existing
// folder is left as it is, with the files in it.
fs::path scratch(const std::string& name)
{
    const fs::path folder = fs::path(TWL_TEST_SCRATCH_DIR);
    fs::create_directories(folder);
    return folder / name;
}

// Writes the tone on first use and afterwards returns the file already there, so the renders
// compared with each other start from the same input.
fs::path toneFile()
{
    const fs::path path = scratch("tone-1k.wav");
    if (!fs::exists(path))
    {
        TWLWavFile tone;
        tone.sampleRate = sampleRate;
        std::vector<float> wave(static_cast<size_t>(seconds * sampleRate));
        for (size_t k = 0; k < wave.size(); ++k)
            wave[k] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * toneHz * static_cast<double>(k) / sampleRate));
        // Both channels get the same wave, so a difference between the output channels can only
        // come from the plug-in or its host.
        tone.channels.assign(2, wave);
        tone.write(path);
    }
    return path;
}

// Settings that leave the tremolo alone on a clean signal: Hz mode, free
// running, raised-cosine wave, no tube colour (and so no tube noise), no
// volume compensation. The gain then runs between 1 - d and 1, with
// d = sqrt(Depth / 100).
std::vector<std::string> tremoloSettings(double rateHz, double depthPercent)
{
    // %g drops trailing zeros, so 5.0 becomes "Rate=5". Its default six significant digits keep
    // the text well inside 32 bytes.
    char rate[32], depth[32];
    std::snprintf(rate, sizeof rate, "Rate=%g", rateHz);
    std::snprintf(depth, sizeof depth, "Depth=%g", depthPercent);
    return {"Rate Mode=1", "Tempo Sync=0", "Wave=50", "Symmetry=50", "Bias=50",
            "Tube Color=0", "Volume Comp=0", rate, depth};
}

// Each setting gets a space in front, so the result can be appended straight to a command. An
// empty list gives an empty string, which leaves the plug-in at its defaults.
std::string join(const std::vector<std::string>& settings)
{
    std::string text;
    for (const auto& s : settings)
        text += " " + quoted(s);
    return text;
}

// Renders the shared tone and reads the result back. The "-lv2" suffix keeps the file apart from
// the VST3 render of the same name, and RepeatedRendersAreTheSameFileBytes relies on it to find
// the files again.
TWLWavFile renderLv2(const std::string& name, const std::vector<std::string>& settings, int block = 512)
{
    const fs::path out = scratch(name + "-lv2.wav");
    const CommandResult run = runCommand(quoted(TWL_LV2HOST) + " " + quoted(TWL_LV2_BUNDLE) + " " + quoted(out.string()) +
                               " --input " + quoted(toneFile().string()) + " --block " + std::to_string(block) +
                               join(settings));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a TWLWavFile.
    EXPECT_EQ(run.status, 0) << run.output;
    return TWLWavFile::read(out);
}

// The counterpart of renderLv2 for the other command line: here the input is a positional argument
// before the output, where the LV2 host takes it through --input.
TWLWavFile renderVst3(const std::string& name, const std::vector<std::string>& settings, int block = 512)
{
    const fs::path out = scratch(name + "-vst3.wav");
    const CommandResult run = runCommand(quoted(TWL_RENDERER) + " " + quoted(TWL_VST3_BUNDLE) + " " +
                               quoted(toneFile().string()) + " " + quoted(out.string()) + " --block " +
                               std::to_string(block) + join(settings));
    EXPECT_EQ(run.status, 0) << run.output;
    return TWLWavFile::read(out);
}

struct TremoloCase
{
    double rateHz;
    double depthPercent;
};

// By the depth formula above these give d = 0.5, 0.8 and 1.0, so the lowest gain is 0.5, 0.2 and
// 0: a partial, a deep and a complete tremolo.
const TremoloCase tremoloCases[] = {{2.0, 25.0}, {5.0, 64.0}, {8.0, 100.0}};

// The fatal assertions leave only this function, so a caller's loop still goes on to its next
// case.
void expectTremolo(const TWLWavFile& out, const TremoloCase& c)
{
    ASSERT_EQ(out.channels.size(), 2u);
    // The output must be as long as the input tone: a host may neither cut the end nor append a
    // tail.
    ASSERT_EQ(out.numFrames(), static_cast<size_t>(seconds * sampleRate));
    const double expectedDepth = std::sqrt(c.depthPercent / 100.0);
    for (const auto& channel : out.channels)
    {
        const Modulation m = measure(channel);
        // The rate tolerance is relative and the depth tolerance absolute. For 5 Hz and 64 % the
        // measured rate may lie from 4.9 to 5.1 Hz and the depth from 0.77 to 0.83.
        EXPECT_NEAR(m.rateHz, c.rateHz, 0.02 * c.rateHz) << "Rate " << c.rateHz << " Hz";
        EXPECT_NEAR(m.depth, expectedDepth, 0.03) << "Depth " << c.depthPercent << " %";
    }
}

std::string caseName(const TremoloCase& c)
{
    // Gives "rate2-depth25" for the first case. The name becomes part of a file name and the
    // fractions are cut off, so two cases that differ only after the decimal point would share a
    // file.
    return "rate" + std::to_string(int(c.rateHz)) + "-depth" + std::to_string(int(c.depthPercent));
}

} // namespace

TEST(Lv2Bundle, DeclaresEveryProductParameterWithItsRangeAndDefault)
{
    TWLLv2Host host(TWL_LV2_BUNDLE, sampleRate, 512);
    EXPECT_EQ(host.numAudioInputs(), 2u);
    EXPECT_EQ(host.numAudioOutputs(), 2u);
    ASSERT_EQ(host.parameters().size(), size_t(numParams));

    // JUCE declares a parameter either in its real range or, for a parameter
    // without a JUCE range object, normalised to 0..1.
    for (int32_t i = 0; i < numParams; ++i)
    {
        SCOPED_TRACE(paramDescriptors[i].name);
        const auto* p = host.findParameter(paramDescriptors[i].name);
        // Fatal, because p is dereferenced just below.
        ASSERT_NE(p, nullptr);
        const ParamSpec& spec = paramSpecs[size_t(i)];
        // The comparison is exact. A parameter whose real range is itself 0 to 1 takes this branch
        // too, and its default is then compared unconverted.
        if (p->minimum == spec.minValue && p->maximum == spec.maxValue)
        {
            EXPECT_FLOAT_EQ(p->defaultValue, spec.defaultValue);
        }
        else
        {
            EXPECT_EQ(p->minimum, 0.0f);
            EXPECT_EQ(p->maximum, 1.0f);
            EXPECT_NEAR(p->defaultValue, convertTo0to1(uint32_t(i), spec.defaultValue), 1e-5);
        }
    }
    std::vector<std::string> uris;
    for (const auto& p : host.parameters())
        uris.push_back(p.uri);
    // Sorting puts equal URIs next to each other, so adjacent_find reaches the end only if there
    // is no duplicate.
    std::sort(uris.begin(), uris.end());
    EXPECT_EQ(std::adjacent_find(uris.begin(), uris.end()), uris.end()) << "two parameters share one URI";
}

TEST(Lv2Host, RendersTheTremoloAtTheSetRateAndDepth)
{
    for (const auto& c : tremoloCases)
    {
        SCOPED_TRACE(caseName(c));
        expectTremolo(renderLv2(caseName(c), tremoloSettings(c.rateHz, c.depthPercent)), c);
    }
}

TEST(Vst3Renderer, RendersTheTremoloAtTheSetRateAndDepth)
{
    for (const auto& c : tremoloCases)
    {
        SCOPED_TRACE(caseName(c));
        expectTremolo(renderVst3(caseName(c), tremoloSettings(c.rateHz, c.depthPercent)), c);
    }
}

// The default settings too: tube colour, tube noise (seeded from the
// parameter values) and volume compensation must come out alike.
TEST(PluginFormats, GiveTheSameAudioForTheSameSettings)
{
    // The empty list renders with the plug-in's defaults; the last one changes a few parameters
    // and leaves the rest at their defaults.
    const std::vector<std::vector<std::string>> settings{
        tremoloSettings(5.0, 64.0),
        {},
        {"Trem Type=1", "Rate=3", "Stereo Phase=90", "Tube Color=150"},
    };
    for (size_t i = 0; i < settings.size(); ++i)
    {
        SCOPED_TRACE("settings " + std::to_string(i) + ":" + join(settings[i]));
        const std::string name = "same-" + std::to_string(i);
        const TWLWavFile lv2 = renderLv2(name, settings[i]);
        const TWLWavFile vst3 = renderVst3(name, settings[i]);
        // These two checks must be fatal: the loops below take their bounds from the LV2 render
        // and use them to index the VST3 render.
        ASSERT_EQ(lv2.channels.size(), vst3.channels.size());
        ASSERT_EQ(lv2.numFrames(), vst3.numFrames());
        double largest = 0.0, difference = 0.0;
        for (size_t c = 0; c < lv2.channels.size(); ++c)
            for (size_t k = 0; k < lv2.numFrames(); ++k)
            {
                // The peak of the LV2 render is tracked because two silent files would also agree.
                // The input peaks at 0.5, so 0.05 leaves room for the tremolo's attenuation.
                largest = std::max(largest, double(std::fabs(lv2.channels[c][k])));
                difference = std::max(difference, double(std::fabs(lv2.channels[c][k] - vst3.channels[c][k])));
            }
        EXPECT_GT(largest, 0.05) << "silent output proves nothing";
        EXPECT_LE(difference, 1e-6);
    }
}

TEST(Hosts, RejectUnknownParameterNames)
{
    // No input file is given here, only a length. The setting is in single quotes so that the
    // shell passes it on as one argument.
    const CommandResult lv2 = runCommand(quoted(TWL_LV2HOST) + " " + quoted(TWL_LV2_BUNDLE) + " " +
                               quoted(scratch("unknown-lv2.wav").string()) + " --seconds 0.1 'Speed=3'");
    EXPECT_NE(lv2.status, 0);
    EXPECT_NE(lv2.output.find("no parameter named \"Speed\""), std::string::npos) << lv2.output;

    const CommandResult vst3 = runCommand(quoted(TWL_RENDERER) + " " + quoted(TWL_VST3_BUNDLE) + " " +
                                quoted(toneFile().string()) + " " + quoted(scratch("unknown-vst3.wav").string()) +
                                " 'Speed=3'");
    EXPECT_NE(vst3.status, 0);
    EXPECT_NE(vst3.output.find("no parameter named \"Speed\""), std::string::npos) << vst3.output;
}

namespace
{

// `shell` comes first on the command line: a limit for the renderer to run under.
CommandResult runRenderer(const fs::path& input, const fs::path& output, const std::vector<std::string>& settings,
                          const std::string& shell = "")
{
    // exec replaces the shell with the renderer, which keeps the limits and ignored signals set by
    // the prefix. The exit status is then the renderer's own.
    return runCommand(shell + "exec " + quoted(TWL_RENDERER) + " " + quoted(TWL_VST3_BUNDLE) + " " +
                      quoted(input.string()) + " " + quoted(output.string()) + join(settings));
}

// A file that cannot be opened gives an empty string, so two missing files compare equal; check
// that the runs succeeded before comparing.
std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts the tone to its first channel, then fills up with copies of it, so 6 gives six equal
// channels and 1 a mono file. The count must be at least 1, and it is part of the file name.
fs::path toneWithChannels(size_t channels)
{
    const fs::path path = scratch("tone-" + std::to_string(channels) + "ch.wav");
    TWLWavFile tone = TWLWavFile::read(toneFile());
    tone.channels.resize(1);
    tone.channels.resize(channels, tone.channels.front());
    tone.write(path);
    return path;
}

} // namespace

TEST(Vst3Renderer, RefusesWhatItCannotReadBeforeRenderingAndWritesNothing)
{
    struct Case
    {
        std::string setting;
        const char* message;
    };
    // The messages are matched as substrings, so an entry may stop before a list or a range whose
    // rest does not matter to it.
    const Case cases[] = {
        {"Depth=banana", "Depth does not take \"banana\": it takes a number from 0 % to 100 %"},
        {"Rate=0x10", "Rate does not take \"0x10\": it takes a number from"},
        {"Trem Type=Harmonix", "Trem Type does not take \"Harmonix\": it takes one of Standard, Harmonic,"},
        {"Trem Type=2.5", "Trem Type does not take \"2.5\": it takes one of Standard, Harmonic,"},
        {"Trem Type=99", "Trem Type does not take \"99\": it takes one of Standard, Harmonic,"},
        {"MIDI CC 0|1=3", "no parameter named \"MIDI CC 0|1\"; the closest names are"},
        {"Bypass=1", "no parameter named \"Bypass\""},
        {"Deptj=50", "the closest names are \"Depth\""},
        {std::string(100000, 'D') + "=50", "the closest names are"},
    };
    for (const Case& c : cases)
    {
        // Shortened because the last case has a name of 100000 characters, which would flood a
        // failure report.
        SCOPED_TRACE(c.setting.substr(0, 40));
        const fs::path out = scratch("refused.wav");
        // Removed before each run, so that the check for a missing file speaks of this run and not
        // of an earlier one.
        fs::remove(out);
        const CommandResult run = runRenderer(toneFile(), out, {c.setting});
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("rendered"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(out));
    }

    const fs::path out = scratch("six-channels.wav");
    fs::remove(out);
    const CommandResult six = runRenderer(toneWithChannels(6), out, {});
    EXPECT_NE(six.status, 0);
    EXPECT_NE(six.output.find("has 6 channels; the plug-in takes at most 2"), std::string::npos) << six.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST(Vst3Renderer, LeavesNoPartOfAFileAndNeverReplacesAFolder)
{
    const fs::path folder = scratch("output-folder");
    // The folder starts out empty, so whatever is_empty finds at the end was left by the runs
    // below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const CommandResult intoFolder = runRenderer(toneFile(), folder, {});
    EXPECT_NE(intoFolder.status, 0);
    EXPECT_NE(intoFolder.output.find("is a folder"), std::string::npos) << intoFolder.output;
    EXPECT_TRUE(fs::is_directory(folder));

    // A file size limit stops the write part way, as a full disk would.
    const CommandResult cutShort = runRenderer(toneFile(), folder / "cut-short.wav", {}, "trap '' XFSZ; ulimit -f 64; ");
    // With XFSZ ignored, a write past the limit fails with an error instead of killing the
    // process, so the renderer lives on to report it and clean up.
    EXPECT_NE(cutShort.status, 0);
    EXPECT_NE(cutShort.output.find("cannot write all of"), std::string::npos) << cutShort.output;
    EXPECT_TRUE(fs::is_empty(folder)) << "neither the output nor a temporary file stays";
}

// The data size in a WAV header is a claim the file may not hold (here 4 GB
// in a file of a tenth of a second); reading by the claim would take
// gigabytes, which the address space limit refuses.
TEST(Vst3Renderer, RendersWhatAWavFileHoldsWhateverItsHeaderClaims)
{
    TWLWavFile tone = TWLWavFile::read(toneFile());
    // 4800 frames is the true content of the file, which the output must match at the end.
    for (auto& channel : tone.channels)
        channel.resize(4800);
    const fs::path claiming = scratch("claims-4gb.wav");
    tone.write(claiming);
    std::string bytes = bytesOf(claiming);
    // Searching from the front finds the chunk's name in the header before any sample bytes. The
    // four bytes after the name are its size, lowest byte first.
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // Reads as 0xFFFFFFF0, or 4294967280 bytes. None of the four bytes is zero, so the literal is
    // taken at its full length; the file keeps its real size.
    bytes.replace(data + 4, 4, "\xf0\xff\xff\xff");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the renderer opens it.
    std::ofstream(claiming, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    const fs::path out = scratch("claims-4gb-out.wav");
    // ulimit -v counts in KiB, so the limit is about 3.07 GB: room for the renderer itself, but
    // less than the size claimed.
    const CommandResult run = runRenderer(claiming, out, {}, "ulimit -v 3000000; ");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(TWLWavFile::read(out).numFrames(), 4800u);
}

TEST(Vst3Renderer, ValueTextsRenderAsTheirNumbersAndAMonoFileStaysMono)
{
    const std::pair<std::string, std::string> pairs[] = {
        {"Trem Type=Harmonic", "Trem Type=1"},
        {"HQ Mode=On", "HQ Mode=1"},
        {"Note=1/4", "Note=6"},
        {"Rate=4.00 Hz", "Rate=4"},
    };
    for (const auto& [text, number] : pairs)
    {
        SCOPED_TRACE(text);
        // Each pair overwrites the same two files. The fatal status checks below keep a failed run
        // from being compared through the files of the pair before.
        const fs::path a = scratch("by-text.wav"), b = scratch("by-number.wav");
        const CommandResult byText = runRenderer(toneFile(), a, {text, "Rate Mode=Hz"});
        const CommandResult byNumber = runRenderer(toneFile(), b, {number, "Rate Mode=1"});
        ASSERT_EQ(byText.status, 0) << byText.output;
        ASSERT_EQ(byNumber.status, 0) << byNumber.output;
        EXPECT_EQ(bytesOf(a), bytesOf(b)) << "the same value by its text and by its number";
    }

    const fs::path out = scratch("mono.wav");
    const CommandResult mono = runRenderer(toneWithChannels(1), out, {});
    ASSERT_EQ(mono.status, 0) << mono.output;
    EXPECT_NE(mono.output.find("1 in / 1 out"), std::string::npos) << mono.output;
    EXPECT_EQ(TWLWavFile::read(out).channels.size(), 1u);
}

TEST(Vst3Renderer, ListShowsTheProductParametersWithWhatEachTakes)
{
    const CommandResult list =
        runCommand(quoted(TWL_RENDERER) + " " + quoted(TWL_VST3_BUNDLE) + " --list");
    ASSERT_EQ(list.status, 0) << list.output;
    // One line per parameter and nothing else: a heading or an extra entry would break the count.
    EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), numParams) << list.output;
    // The hosted VST3 may expose MIDI controller parameters of its own; they must stay out of the
    // list, just as setting one is refused above.
    EXPECT_EQ(list.output.find("MIDI CC"), std::string::npos);
    for (const auto& d : paramDescriptors)
        EXPECT_NE(list.output.find(d.name), std::string::npos) << d.name;
    EXPECT_NE(list.output.find("one of Standard, Harmonic, Deep Harmonic"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("a number from 0 % to 100 %"), std::string::npos) << list.output;
}

// Offline renders of the same settings are the same file bytes (the WAV
// writer stores no time of writing).
TEST(Lv2Host, RepeatedRendersAreTheSameFileBytes)
{
    const std::vector<std::string> settings{"HQ Mode=1", "Rate=5"};
    // The returned audio is not needed, only the files, whose names must differ or the second
    // render would overwrite the first.
    renderLv2("repeat-a", settings);
    renderLv2("repeat-b", settings);
    EXPECT_EQ(bytesOf(scratch("repeat-a-lv2.wav")), bytesOf(scratch("repeat-b-lv2.wav")));
}
