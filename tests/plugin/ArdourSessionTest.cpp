// The built plug-in in a real DAW, headless: Ardour 7's Lua session tool
// (Dummy backend) puts the LV2 or the VST3 after a test tone on a track, sets
// parameters, records a take so that the session has a range, and saves; the
// session is reopened to read the parameters back, and Ardour's exporter
// renders it, on which the tremolo's rate and depth are measured.
// Skips where Ardour 7 is not installed.

#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLProductIdentity.h"
#include "tests/plugin/HostCommand.h"
#include "tests/plugin/TremoloEnvelope.h"
#include "tools/common/TWLWavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace twltest;

namespace
{

const fs::path luaTool = "/usr/bin/ardour7-lua";
const fs::path exportTool = "/usr/bin/ardour7-export";
const fs::path vst3Scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
const fs::path scripts = TWL_ARDOUR_SCRIPTS;

// Wall-clock seconds of the recorded take: the exported length.
constexpr double recordSeconds = 3.0;
// A hung Ardour (engine, scanner) fails the test instead of stalling it.
const std::string timeoutSeconds = "60";
// The shell's statuses for a command that `timeout` stopped, that aborted
// (SIGABRT) or that crashed (SIGSEGV).
constexpr int exportTimedOut = 124;
constexpr int exportAborted = 128 + 6;
constexpr int exportSegfaulted = 128 + 11;

struct Setting
{
    ParamIndex index;
    float value; // in the parameter's units
};

struct ArdourCase
{
    const char* format; // as session.lua names it
    double rateHz;
    double depthPercent;
};

// Test names in CTest carry the case's format, not its bytes.
void PrintTo(const ArdourCase& c, std::ostream* os) { *os << c.format; }

// Rates and depths away from the defaults (4 Hz, 100 %), so that the export
// shows restored values, not fresh ones. Hz mode, free running, raised
// cosine, no tube colour or noise, no volume compensation: the gain then runs
// between 1 - d and 1 with d = sqrt(Depth / 100).
std::vector<Setting> settingsFor(const ArdourCase& c)
{
    return {{RateMode, 1.f},  {TempoSync, 0.f}, {Wave, 50.f},       {Symmetry, 50.f},
            {Bias, 50.f},     {TubeColor, 0.f}, {VolumeComp, 0.f},  {Rate, float(c.rateHz)},
            {Depth, float(c.depthPercent)}};
}

std::string settingArguments(const std::vector<Setting>& settings)
{
    std::string text;
    for (const auto& s : settings)
    {
        char argument[160];
        std::snprintf(argument, sizeof argument, "%d|%s|%.9g|%.9g", int(s.index), paramDescriptors[s.index].name,
                      double(s.value), double(convertTo0to1(uint32_t(s.index), s.value)));
        text += " " + quoted(argument);
    }
    return text;
}

class ArdourSession : public ::testing::TestWithParam<ArdourCase>
{
protected:
    void SetUp() override
    {
        if (!fs::exists(luaTool) || !fs::exists(exportTool))
            GTEST_SKIP() << "Ardour 7 is not installed (no " << luaTool << " or " << exportTool << ")";
        folder = fs::path(TWL_TEST_SCRATCH_DIR) / (std::string("ardour-") + GetParam().format);
        fs::remove_all(folder);
        // A private home: Ardour's configuration, plug-in cache and scan
        // logs go there, never into the user's.
        home = folder / "home";
        fs::create_directories(home / ".config/ardour7/scripts");
        fs::copy_file(scripts / "test-tone.lua", home / ".config/ardour7/scripts/test-tone.lua");
    }

    // Only our bundles on the plug-in paths: nothing else is scanned.
    std::string environment() const
    {
        const fs::path lv2 = fs::canonical(TWL_LV2_BUNDLE).parent_path();
        const fs::path vst3 = fs::canonical(TWL_VST3_BUNDLE).parent_path();
        return "env HOME=" + quoted(home.string()) + " XDG_CONFIG_HOME=" + quoted((home / ".config").string()) +
               " XDG_CACHE_HOME=" + quoted((home / ".cache").string()) +
               " XDG_DATA_HOME=" + quoted((home / ".local/share").string()) + " LV2_PATH=" + quoted(lv2.string()) +
               " VST3_PATH=" + quoted(vst3.string()) + " timeout " + timeoutSeconds + " ";
    }

    CommandResult runLua(const std::string& arguments) const
    {
        // Line buffering keeps the script's output when Ardour crashes.
        return runCommand(environment() + "stdbuf -oL " + quoted(luaTool.string()) + " " +
                          quoted((scripts / "session.lua").string()) + " " + arguments);
    }

    fs::path folder;
    fs::path home;
};

std::map<int, double> readBack(const std::string& output)
{
    std::map<int, double> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        int index = 0;
        char kind[16] = {};
        double value = 0.0;
        if (std::sscanf(line.c_str(), "param %d %15s %lf", &index, kind, &value) == 3)
            values[index] = std::string(kind) == "normalised" ? convertFrom0to1(uint32_t(index), float(value)) : value;
    }
    return values;
}

TEST_P(ArdourSession, RendersTheTremoloAndRestoresTheParametersOfTheReopenedSession)
{
    const ArdourCase& c = GetParam();
    const bool isVst3 = std::string(c.format) == "VST3";
    const std::string plugin = isVst3 ? fs::canonical(TWL_VST3_BUNDLE).string() : productPageUrl;
    const auto settings = settingsFor(c);
    const fs::path sessionDir = folder / "session";

    if (isVst3)
    {
        // The session tool reads VST3 plug-ins from the scanner's cache only.
        const CommandResult scan = runCommand(environment() + "env LD_LIBRARY_PATH=/usr/lib/ardour7 " +
                                              quoted(vst3Scanner.string()) + " -q " + quoted(plugin));
        ASSERT_EQ(scan.status, 0) << scan.output;
    }

    const CommandResult made = runLua("make " + quoted(sessionDir.string()) + " twl " + c.format + " " +
                                      quoted(plugin) + " " + std::to_string(recordSeconds) +
                                      settingArguments(settings));
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_NE(made.output.find("saved"), std::string::npos) << made.output;

    const CommandResult reopened = runLua("check " + quoted(sessionDir.string()) + " twl " + c.format + " " +
                                          quoted(plugin) + settingArguments(settings));
    ASSERT_EQ(reopened.status, 0) << reopened.output;
    const auto restored = readBack(reopened.output);
    std::string restoredText;
    // Ardour reads a VST3 parameter from the plug-in's controller; an LV2
    // property of a reopened session it does not know (see session.lua), so
    // the LV2's restored values are proven by the export alone.
    if (isVst3)
    {
        for (const auto& s : settings)
        {
            SCOPED_TRACE(paramDescriptors[s.index].name);
            ASSERT_EQ(restored.count(s.index), 1u) << reopened.output;
            EXPECT_NEAR(restored.at(s.index), s.value, 1e-3 * std::max(1.f, std::fabs(s.value)));
        }
        char text[96];
        std::snprintf(text, sizeof text, " restored Rate=%g Depth=%g", restored.at(Rate), restored.at(Depth));
        restoredText = text;
    }

    // Ardour 7.3's exporter itself fails now and then: measured over 1,000
    // exports, it aborts on a heap found corrupted as it frees its export
    // graph in 1-6 % of exports with any LV2 on the track (also Debian's
    // example amplifier and MIDI gate and a bare JUCE gain plug-in), and hangs
    // after writing in about 1 %, also with no plug-in at all. An export that
    // ends that way (abort, segmentation fault, timeout) is run again, at most
    // three times; any other failure, or three in a row, fails the test.
    const fs::path rendered = folder / "export.wav";
    CommandResult exported;
    int exporterFaults = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        fs::remove(rendered);
        exported = runCommand(environment() + quoted(exportTool.string()) + " -s 48000 -b float -o " +
                              quoted(rendered.string()) + " " + quoted(sessionDir.string()) + " twl");
        if (exported.status != exportTimedOut && exported.status != exportAborted &&
            exported.status != exportSegfaulted)
            break;
        ++exporterFaults;
        std::printf("ardour7-export ended with status %d (its own fault, run again):\n%s\n", exported.status,
                    exported.output.substr(exported.output.size() > 600 ? exported.output.size() - 600 : 0).c_str());
    }
    ASSERT_EQ(exported.status, 0) << exported.output;
    const TWLWavFile out = TWLWavFile::read(rendered);
    ASSERT_EQ(out.channels.size(), 2u);
    ASSERT_GE(double(out.numFrames()), 0.8 * recordSeconds * sampleRate) << "the export is shorter than the take";

    const double expectedDepth = std::sqrt(c.depthPercent / 100.0);
    std::string figures;
    for (size_t ch = 0; ch < out.channels.size(); ++ch)
    {
        const Modulation m = measure(out.channels[ch]);
        EXPECT_NEAR(m.rateHz, c.rateHz, 0.02 * c.rateHz) << "channel " << ch;
        EXPECT_NEAR(m.depth, expectedDepth, 0.03) << "channel " << ch;
        char text[96];
        std::snprintf(text, sizeof text, " ch%zu rate %.3f Hz depth %.3f;", ch + 1, m.rateHz, m.depth);
        figures += text;
    }
    std::printf("[figures] ardour %s: set %g Hz depth %.3f;%s %.2f s exported (%d exporter faults run again);%s\n",
                c.format, c.rateHz, expectedDepth, figures.c_str(), double(out.numFrames()) / sampleRate,
                exporterFaults, restoredText.empty() ? " restored values shown by the audio only" : restoredText.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourSession,
                         ::testing::Values(ArdourCase{"LV2", 3.0, 49.0}, ArdourCase{"VST3", 7.0, 81.0}),
                         [](const auto& info) { return std::string(info.param.format); });

} // namespace
