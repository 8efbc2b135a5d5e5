// twl_renderer: loads a VST3 plug-in through JUCE's VST3 hosting, sets its
// parameters by name, and renders a WAV file through it in blocks of a
// chosen size into another WAV file, offline and without a display.

#include "tools/common/TWLWavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

const char* const usage =
    "usage: twl_renderer PLUGIN.vst3 INPUT.wav OUTPUT.wav [--block N] [Name=value ...]\n"
    "       twl_renderer PLUGIN.vst3 --list\n"
    "A value is one of the parameter's own value texts (Trem Type=Harmonic, HQ Mode=On)\n"
    "or a number in its units (Rate=4 is 4 Hz); --list shows what each takes.\n";

struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Options
{
    juce::String plugin;
    juce::String input;
    juce::String output;
    int block = 512;
    bool list = false;
    std::vector<std::pair<juce::String, juce::String>> settings;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    juce::StringArray positional;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::CharPointer_UTF8(argv[i]);
        if (arg == "--block")
        {
            if (i + 1 >= argc)
                throw UsageError("--block needs a value");
            const juce::String text = argv[++i];
            options.block = text.getIntValue();
            if (!text.containsOnly("0123456789") || options.block < 1 || options.block > 65536)
                throw UsageError("--block needs a whole number from 1 to 65536");
        }
        else if (arg == "--list")
            options.list = true;
        else if (arg.startsWith("--"))
            throw UsageError("unknown option " + arg.toStdString());
        else if (arg.containsChar('='))
            options.settings.emplace_back(arg.upToFirstOccurrenceOf("=", false, false),
                                          arg.fromFirstOccurrenceOf("=", false, false));
        else
            positional.add(arg);
    }
    const int wanted = options.list ? 1 : 3;
    if (positional.size() != wanted)
        throw UsageError(options.list ? "expected a plug-in" : "expected a plug-in, an input and an output file");
    options.plugin = positional[0];
    if (!options.list)
    {
        options.input = positional[1];
        options.output = positional[2];
    }
    return options;
}

juce::File absoluteFile(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(const juce::File& bundle, double sampleRate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
        throw std::runtime_error("no VST3 plug-in in " + bundle.getFullPathName().toStdString());

    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], sampleRate, block, error);
    if (instance == nullptr)
        throw std::runtime_error("cannot load " + bundle.getFullPathName().toStdString() + ": " + error.toStdString());
    return instance;
}

// The plug-in's own parameters, without the host bypass and the MIDI
// controller parameters that JUCE's VST3 wrapper adds for its MIDI mapping
// ("MIDI CC 0|1", not automatable).
std::vector<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : plugin.getParameters())
    {
        const bool midiMapping = !parameter->isAutomatable() && parameter->getName(1024).startsWith("MIDI CC ");
        if (!midiMapping && parameter != plugin.getBypassParameter())
            own.push_back(parameter);
    }
    return own;
}

juce::String trimmedLower(const juce::String& text)
{
    return text.trim().toLowerCase();
}

// A name in lower case as code points, at most `limit` of them.
std::u32string lowerCodePoints(const juce::String& name, int limit)
{
    const juce::String lower = name.substring(0, limit).toLowerCase();
    return std::u32string(reinterpret_cast<const char32_t*>(lower.toUTF32().getAddress()));
}

// Levenshtein distance without regard to case: how far a mistyped name is.
// The work grows with the product of the two lengths, and parameter names are
// short: only the start of a typed name is compared.
int distance(const juce::String& a, const juce::String& b)
{
    constexpr int comparedLength = 64;
    const std::u32string x = lowerCodePoints(a, comparedLength), y = lowerCodePoints(b, comparedLength);
    std::vector<int> row(y.size() + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (size_t i = 1; i <= x.size(); ++i)
    {
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= y.size(); ++j)
        {
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

juce::AudioProcessorParameter& findParameter(const std::vector<juce::AudioProcessorParameter*>& parameters,
                                             const juce::String& name)
{
    for (auto* parameter : parameters)
        if (parameter->getName(1024) == name)
            return *parameter;
    std::vector<std::pair<int, juce::String>> nearest;
    for (auto* parameter : parameters)
        nearest.emplace_back(distance(name, parameter->getName(1024)), parameter->getName(1024));
    std::sort(nearest.begin(), nearest.end());
    juce::StringArray closest;
    for (size_t k = 0; k < std::min<size_t>(3, nearest.size()); ++k)
        closest.add("\"" + nearest[k].second + "\"");
    throw UsageError("the plug-in has no parameter named \"" + name.toStdString() + "\"; the closest names are " +
                     closest.joinIntoString(", ").toStdString() + " (--list shows them all)");
}

// A discrete parameter names each of its values; any other takes numbers.
std::vector<std::pair<juce::String, float>> namedValues(juce::AudioProcessorParameter& parameter)
{
    std::vector<std::pair<juce::String, float>> named;
    const int steps = parameter.getNumSteps();
    if (!parameter.isDiscrete() || steps < 2 || steps > 1024)
        return named;
    for (int k = 0; k < steps; ++k)
    {
        const float value = float(k) / float(steps - 1);
        named.emplace_back(parameter.getText(value, 1024), value);
    }
    return named;
}

// What a parameter accepts, in words.
juce::String accepted(juce::AudioProcessorParameter& parameter)
{
    const auto named = namedValues(parameter);
    if (named.empty())
        return "a number from " + parameter.getText(0.0f, 1024) + " to " + parameter.getText(1.0f, 1024);
    juce::StringArray names;
    for (const auto& [text, value] : named)
        names.add(text);
    return "one of " + names.joinIntoString(", ") + " (or its number, 0 to " + juce::String(int(named.size()) - 1) + ")";
}

// The unit the parameter shows after its numbers ("Hz", "%"), or none.
juce::String unitOf(juce::AudioProcessorParameter& parameter)
{
    const juce::String text = parameter.getText(parameter.getDefaultValue(), 1024).trim();
    return text.trimCharactersAtStart("+-0123456789.eE").trim();
}

// A decimal number, alone or followed by the parameter's unit: what the
// plug-in reads as the number it shows. Hexadecimal, "inf" or "nan" would
// pass a C number parser and reach the plug-in as some other value.
std::optional<double> numberIn(juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const std::string s = text.trim().toStdString();
    const char* start = s.data();
    const char* const end = start + s.size();
    const char* digits = start + (start != end && (*start == '+' || *start == '-') ? 1 : 0);
    if (digits == end || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.'))
        return std::nullopt;
    double number = 0.0;
    const auto [rest, error] = std::from_chars(digits, end, number, std::chars_format::general);
    if (error != std::errc() || !std::isfinite(number))
        return std::nullopt;
    const juce::String after = juce::String(juce::CharPointer_UTF8(rest), juce::CharPointer_UTF8(end)).trim();
    const juce::String unit = unitOf(parameter);
    if (after.isNotEmpty() && (unit.isEmpty() || !after.equalsIgnoreCase(unit)))
        return std::nullopt;
    return *start == '-' ? -number : number;
}

// The normalised value for a text the user gave: one of the parameter's own
// value texts (as the plug-in reads it back) or a number; for a parameter
// with named values, the number of one of them. Anything else is refused
// with what the parameter takes.
float valueForSetting(juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const float value = parameter.getValueForText(text);
    const bool ownText = trimmedLower(parameter.getText(value, 1024)) == trimmedLower(text);
    const auto named = namedValues(parameter);
    const bool isName = std::any_of(named.begin(), named.end(),
                                    [&](const auto& entry) { return trimmedLower(entry.first) == trimmedLower(text); });
    const std::optional<double> number = numberIn(parameter, text);
    const bool isIndex = number && *number == std::floor(*number) && *number >= 0.0 && *number < double(named.size());
    if (ownText || isName || (number && (named.empty() || isIndex)))
        return value;
    throw UsageError(parameter.getName(1024).toStdString() + " does not take \"" + text.toStdString() + "\": it takes " +
                     accepted(parameter).toStdString());
}

void listParameters(juce::AudioPluginInstance& plugin)
{
    for (auto* parameter : ownParameters(plugin))
        std::printf("%-24s %-14s %s\n", parameter->getName(1024).toRawUTF8(),
                    parameter->getCurrentValueAsText().toRawUTF8(), accepted(*parameter).toRawUTF8());
}

juce::AudioBuffer<float> readInput(const juce::File& file, double& sampleRate)
{
    const TWLWavFile wav = TWLWavFile::read(file.getFullPathName().toStdString());
    if (wav.numFrames() > size_t(std::numeric_limits<int>::max()))
        throw std::runtime_error(file.getFullPathName().toStdString() + " is too long");

    juce::AudioBuffer<float> audio(int(wav.channels.size()), int(wav.numFrames()));
    for (size_t c = 0; c < wav.channels.size(); ++c)
        audio.copyFrom(int(c), 0, wav.channels[c].data(), audio.getNumSamples());
    sampleRate = wav.sampleRate;
    return audio;
}

// Written beside its place and moved there whole: a failed write leaves no
// part of a file behind, and an earlier output stays as it was.
void writeOutput(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
        if (!stream->openedOk())
            throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
        juce::FileOutputStream& written = *stream;

        // 32-bit float, so that the file holds exactly what the plug-in produced.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            stream.get(), sampleRate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            throw std::runtime_error("cannot write WAV to " + file.getFullPathName().toStdString());
        stream.release(); // the writer owns the stream now
        // The writer's flush puts the header in place; the stream's reports
        // whether the buffered end of the audio reached the disk.
        const bool whole = writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()) && writer->flush();
        written.flush();
        if (!whole || written.getStatus().failed())
            throw std::runtime_error("cannot write all of " + file.getFullPathName().toStdString());
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error("cannot replace " + file.getFullPathName().toStdString());
}

int run(const Options& options)
{
    const auto bundle = absoluteFile(options.plugin);
    if (options.list)
    {
        auto plugin = loadPlugin(bundle, 48000.0, options.block);
        listParameters(*plugin);
        return 0;
    }

    const auto inputFile = absoluteFile(options.input);
    const auto outputFile = absoluteFile(options.output);
    if (outputFile.isDirectory())
        throw std::runtime_error(outputFile.getFullPathName().toStdString() + " is a folder, not a file to write");
    double sampleRate = 0.0;
    const auto input = readInput(inputFile, sampleRate);

    auto plugin = loadPlugin(bundle, sampleRate, options.block);
    std::printf("plug-in: %s (%s)\n", plugin->getName().toRawUTF8(), bundle.getFullPathName().toRawUTF8());

    plugin->enableAllBuses();
    // The file's channels as the plug-in's main buses if it has that layout
    // (a mono file through the mono layout); a mono file otherwise feeds every
    // input, and more channels than the plug-in takes are refused.
    const int fileChannels = input.getNumChannels();
    auto layout = plugin->getBusesLayout();
    if (!layout.inputBuses.isEmpty() && !layout.outputBuses.isEmpty())
    {
        auto wanted = layout;
        wanted.inputBuses.getReference(0) = juce::AudioChannelSet::canonicalChannelSet(fileChannels);
        wanted.outputBuses.getReference(0) = juce::AudioChannelSet::canonicalChannelSet(fileChannels);
        if (wanted != layout && plugin->checkBusesLayoutSupported(wanted))
            plugin->setBusesLayout(wanted);
    }
    const int mainInputs = plugin->getMainBusNumInputChannels();
    if (fileChannels > mainInputs)
        throw std::runtime_error(inputFile.getFullPathName().toStdString() + " has " + std::to_string(fileChannels) +
                                 " channels; the plug-in takes at most " + std::to_string(mainInputs));

    // Every setting is checked before anything is rendered or written.
    const auto parameters = ownParameters(*plugin);
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> values;
    for (const auto& [name, text] : options.settings)
    {
        auto& parameter = findParameter(parameters, name);
        values.emplace_back(&parameter, valueForSetting(parameter, text));
    }

    plugin->setNonRealtime(true);
    plugin->prepareToPlay(sampleRate, options.block);
    const int numInputs = plugin->getTotalNumInputChannels();
    const int numOutputs = plugin->getTotalNumOutputChannels();

    // Set after preparing: the values reach the processor with the first block.
    for (size_t k = 0; k < values.size(); ++k)
    {
        auto& [parameter, value] = values[k];
        parameter->setValue(value);
        std::printf("set %s = %s -> %s\n", parameter->getName(1024).toRawUTF8(),
                    options.settings[k].second.toRawUTF8(), parameter->getCurrentValueAsText().toRawUTF8());
    }

    const int frames = input.getNumSamples();
    juce::AudioBuffer<float> output(numOutputs, frames);
    juce::AudioBuffer<float> work(std::max({numInputs, numOutputs, 1}), options.block);
    juce::MidiBuffer midi;
    int blocks = 0;
    for (int start = 0; start < frames; start += options.block, ++blocks)
    {
        const int count = std::min(options.block, frames - start);
        work.setSize(work.getNumChannels(), count, false, false, true);
        work.clear();
        // A plug-in input beyond the file's channels takes the file's last one:
        // a mono file feeds both inputs of a stereo plug-in.
        for (int c = 0; c < numInputs; ++c)
            work.copyFrom(c, 0, input, std::min(c, input.getNumChannels() - 1), start, count);
        midi.clear();
        plugin->processBlock(work, midi);
        for (int c = 0; c < numOutputs; ++c)
            output.copyFrom(c, start, work, c, 0, count);
    }
    plugin->releaseResources();

    writeOutput(outputFile, output, sampleRate);
    std::printf("rendered %d frames at %g Hz in %d blocks of up to %d frames, %d in / %d out: %s -> %s\n", frames,
                sampleRate, blocks, options.block, numInputs, numOutputs, inputFile.getFullPathName().toRawUTF8(),
                outputFile.getFullPathName().toRawUTF8());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The VST3 hosting needs JUCE's message manager on this thread; no window
    // is opened, so no display is needed.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        return run(parseOptions(argc, argv));
    }
    catch (const UsageError& e)
    {
        std::cerr << "twl_renderer: " << e.what() << "\n" << usage;
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "twl_renderer: " << e.what() << "\n";
        return 1;
    }
}
