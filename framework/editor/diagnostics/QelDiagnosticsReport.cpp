/*
 * Builds the report by asking the processor, the editor's copy of the DSP information, JUCE's
 * system queries and the preference objects in turn. The DSP keys are left out while that copy is
 * unset, so a reader must expect missing keys. Collecting is not free of side effects: both forms
 * write a test value to the preferences store and synchronise it. Host and system descriptions are
 * reduced to single lines before they enter the map, because the report is later shown and copied
 * line by line.
 */
#include "framework/editor/diagnostics/QelDiagnosticsReport.h"

#include "framework/processor/QelPrefsStore.h"
#include "framework/processor/QelSettingsUrl.h"
#include "framework/widgets/QelTextSanitising.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
// A null description (a wrapper type JUCE does not know) reads as empty.
juce::String textOf(const char* description) { return description != nullptr ? juce::String(description) : juce::String(); }

bool isPackageFolder([[maybe_unused]] const juce::File& file)
{
#if JUCE_MAC
    return file.isBundle();
#else
    return false; // no package folders: the host description stays
#endif
}

juce::String preferenceLines(const std::map<QelUserPrefs::Prefs, QelUserPrefs::PrefBase*>& registry)
{
    std::vector<std::pair<std::string, const QelUserPrefs::PrefBase*>> named;
    // Walks the enum by number up to GPUAcceleration. A preference numbered above it does not
    // appear until this bound is moved.
    for (int32_t id = 0; id <= int32_t(QelUserPrefs::Prefs::GPUAcceleration); ++id)
    {
        const auto found = registry.find(QelUserPrefs::Prefs(id));
        const QelUserPrefs::PrefBase* pref = found != registry.end() ? found->second : nullptr;
        // An id without an object gets an empty name and a null pointer; it sorts to the front and
        // is skipped when the lines are written.
        named.emplace_back(pref != nullptr ? pref->getName() : std::string(), pref);
    }
    // Stable, so preferences with equal names keep their enum order. The comparison is by
    // character code: capitals come before small letters.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string lines;
    for (const auto& [name, pref] : named)
        if (pref != nullptr)
            lines += name + ": " + pref->getCurrentValueText() + "\n";
    return juce::String::fromUTF8(lines.c_str());
}
} // namespace

juce::String channelLayoutDisplayName(int layoutIndex)
{
    return QelAudioProcessor::channelSetForLayoutIndex(layoutIndex)
        .getDescription()
        .replace("Quadraphonic", "Quad")
        .replace(" Surround", "");
}

juce::String runPrefsTest()
{
    const std::string domain = makePrefsAppId("");
    // The current second serves as the test value because it differs from what an earlier run
    // stored, so an old entry left in the store is not mistaken for a successful write.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    PrefType entry(domain, "Diagnostic");
    entry.setString(std::to_string(now));
    // The store keeps a value it could not save in memory, where it reads
    // back unchanged: only a saved value passes.
    const bool saved = synchronizePrefs(domain);
    // atoll gives 0 for an empty or non-numeric text, which cannot equal the current time, so a
    // lost value counts as a failure.
    const long long readBack = std::atoll(entry.getString().c_str());
    return saved && readBack == now ? "Passed" : "Failed";
}

juce::String hostNameFromExecutable(const juce::String& hostDescription, const juce::File& executable,
                                    const std::function<bool(const juce::File&)>& isPackage)
{
    if (executable.getFullPathName().isEmpty() || !executable.exists()) return hostDescription;
    // Climbs from the executable itself, so the innermost package wins. From
    // /Applications/Host.app/Contents/MacOS/Host the fourth folder tested is /Applications, but
    // Host.app matches before it and gives "Host" with its version in brackets.
    for (juce::File current = executable; current.getFullPathName().isNotEmpty() && current.exists();)
    {
        if (isPackage(current))
            return current.getFileNameWithoutExtension() + " (" + current.getVersion() + ")";
        const juce::File parent = current.getParentDirectory();
        // The root folder is its own parent; without this test the loop would not end there.
        if (parent == current) break;
        current = parent;
    }
    return hostDescription;
}

QelDiagnosticsReport collectDiagnostics(const QelDiagnosticsSources& sources, bool brief)
{
    QelDiagnosticsReport report;
    report["architecture"] = "x86_64";
    report["version"] = juce::String(versionString);
    report["format"] = textOf(juce::AudioProcessor::getWrapperTypeDescription(sources.processor.wrapperType));
    if (sources.dspInfo.isValid())
    {
        const QelAudioProcessor::AudioParamsForUI& info = sources.dspInfo.get();
        // Stored in kilohertz: 44100 becomes "44.1". The Info page divides the latency in samples
        // by this text's value to get milliseconds, so the unit must not change here alone.
        report["sampleRate"] = juce::String(info.hostSampleRate / 1000.0);
        report["bufferSize"] = juce::String(uint32_t(info.hostBlockSize));
        report["channels"] = channelLayoutDisplayName(info.inputLayoutIndex) + " -> " +
                             channelLayoutDisplayName(info.outputLayoutIndex);
        report["latency"] = juce::String(uint32_t(info.latencySamples));
    }
    report["scale"] = juce::String(sources.scaleFactor, 2);
    const auto& presets = sources.processor.presetController->presets;
    // Only user presets are counted; the factory number is the remainder. Of 12 presets with 3
    // from the user, 9 are factory presets.
    const auto users = std::count_if(presets.begin(), presets.end(), [](const auto& p) { return p.isUser != 0; });
    report["numFactoryPresets"] = juce::String(int64_t(presets.size()) - int64_t(users));
    report["numUserPresets"] = juce::String(int64_t(users));
    report["prefsTest"] = runPrefsTest();

    if (!brief)
    {
        // Texts of the system and the host: each kept to one line of valid
        // UTF-8, whatever bytes they hold, so the report's lines stay lines.
        report["daw"] = qelSingleLineText(hostNameFromExecutable(
            textOf(juce::PluginHostType().getHostDescription()),
            juce::File::getSpecialLocation(juce::File::hostApplicationPath), isPackageFolder));
        report["setting"] = makeSettingsUrl(sources.processor);
        report["model"] = qelSingleLineText(juce::SystemStats::getDeviceManufacturer() + " " +
                                            juce::SystemStats::getDeviceDescription());
        report["os"] = qelSingleLineText(juce::SystemStats::getOperatingSystemName());
        report["processor"] = qelSingleLineText(juce::SystemStats::getCpuModel());
        report["cores"] = juce::String(juce::SystemStats::getNumPhysicalCpus());
        // Without preference objects the key is still set, to an empty text, so the page prints
        // nothing under that heading instead of "?".
        report["preferences"] = sources.prefs != nullptr ? preferenceLines(*sources.prefs) : juce::String();
    }
    synchronizePrefs(makePrefsAppId(""));
    return report;
}
