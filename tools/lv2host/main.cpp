// twl_lv2host: loads an LV2 bundle, sets parameters by name, and renders a
// tone (or a WAV file) through it in blocks into a WAV file.

#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "tools/common/TWLWavFile.h"
#include "tools/lv2host/TWLLv2Host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Printed by main after the error message when an argument is refused, with exit code 2. The
// defaults named here repeat the initialisers in Options, so change both together.
const char* const usage =
    "usage: twl_lv2host BUNDLE.lv2 OUTPUT.wav [options] [Name=value ...]\n"
    "  --input FILE.wav   process this file instead of a tone\n"
    "  --tone HZ          sine tone frequency (default 1000)\n"
    "  --amplitude A      tone peak amplitude (default 0.5)\n"
    "  --seconds S        tone length (default 2)\n"
    "  --rate HZ          tone sample rate (default 48000)\n"
    "  --channels N       tone channels (default 2)\n"
    "  --block N          frames per processed block (default 512)\n"
    "  --list             print the plug-in's parameters and exit\n"
    "Values are in the parameter's units as the product shows them (Rate=4 is 4 Hz).\n";

// The command line after parsing. The numeric members have been checked by parseOptions, but the
// names in settings are only looked up in run, once the plug-in is loaded.
struct Options
{
    std::string bundle;
    std::string output;
    // Empty means that run makes a tone; otherwise tone, amplitude, seconds, rate and channels
    // have no effect on the render.
    std::string input;
    double tone = 1000.0;
    double amplitude = 0.5;
    double seconds = 2.0;
    double rate = 48000.0;
    int channels = 2;
    int block = 512;
    bool list = false;
    // Name and value in command-line order, still in the product's units; lv2ValueFor turns them
    // into what the plug-in takes.
    std::vector<std::pair<std::string, float>> settings;
};

// Accepts text only if std::stod consumes all of it: "4" passes, while "4Hz" stops after one of
// three characters and is refused. "inf" and "nan" parse but fail the finite check.
double parseNumber(const std::string& text, const std::string& what)
{
    size_t used = 0;
    double value = 0.0;
    try
    {
        value = std::stod(text, &used);
    }
    catch (const std::exception&)
    {
        // Empty, non-numeric and out-of-range text makes std::stod throw; a count of zero sends
        // these cases to the same error as trailing characters, which names the option or
        // parameter.
        used = 0;
    }
    if (used == 0 || used != text.size() || !std::isfinite(value))
        throw std::invalid_argument("not a number for " + what + ": \"" + text + "\"");
    return value;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Advances the loop's own index, so the value is not read again as an argument. It is
        // taken whatever it looks like, so "--tone -5" yields -5. Since arg is a copy, it still
        // names the option afterwards.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--input")
            options.input = next();
        else if (arg == "--tone")
            options.tone = parseNumber(next(), arg);
        else if (arg == "--amplitude")
            options.amplitude = parseNumber(next(), arg);
        else if (arg == "--seconds")
            options.seconds = parseNumber(next(), arg);
        else if (arg == "--rate")
            options.rate = parseNumber(next(), arg);
        else if (arg == "--channels")
            options.channels = static_cast<int>(parseNumber(next(), arg));
        else if (arg == "--block")
            options.block = static_cast<int>(parseNumber(next(), arg));
        else if (arg == "--list")
            options.list = true;
        else if (arg.rfind("--", 0) == 0)
            throw std::invalid_argument("unknown option " + arg);
        else if (const auto eq = arg.find('='); eq != std::string::npos)
            options.settings.emplace_back(arg.substr(0, eq),
                                          static_cast<float>(parseNumber(arg.substr(eq + 1), arg.substr(0, eq))));
        else
            positional.push_back(arg);
    }
    // Listing needs only the bundle and ignores an output file if one is given; rendering needs
    // exactly two positional arguments.
    if (positional.empty() || (positional.size() < 2 && !options.list) || positional.size() > 2)
        throw std::invalid_argument("expected a bundle folder and an output file");
    options.bundle = positional[0];
    if (positional.size() > 1)
        options.output = positional[1];
    // Block and channels were truncated to int before this, so "--block 0.5" becomes 0 and is
    // refused. The product of seconds and rate bounds the tone's length in frames; the defaults
    // give 2 * 48000 = 96000. These checks apply even when an input file replaces the tone.
    if (options.block < 1 || options.channels < 1 || options.channels > 64 || !(options.rate > 0.0) ||
        !(options.seconds > 0.0) || options.seconds * options.rate > 1e9)
        throw std::invalid_argument("block, channels, rate and seconds must be positive and sensible");
    return options;
}

// The product index of a parameter name, or none.
std::optional<uint32_t> productIndexOf(const std::string& name)
{
    // The match is exact, including case. A descriptor may have a null name, which must be skipped
    // before the comparison with a std::string.
    for (uint32_t i = 0; i < paramDescriptors.size(); ++i)
        if (paramDescriptors[i].name != nullptr && name == paramDescriptors[i].name)
            return i;
    return std::nullopt;
}

// The value to send for a real value. A plug-in that declares the product's
// own range takes real values; one that declares 0..1 takes the normalised
// form, which only the product's conversion knows.
float lv2ValueFor(const TWLLv2Host::Parameter& parameter, float real)
{
    const auto index = productIndexOf(parameter.label);
    // A label the product does not know passes its value unchanged, and testing that first keeps
    // the index from being dereferenced when empty. This test also precedes the 0..1 one, so a
    // parameter whose product range is itself 0..1 is not converted.
    if (!index || (parameter.minimum == paramMinValues[*index] && parameter.maximum == paramMaxValues[*index]))
        return real;
    // Only the normalised form is clamped here; real values go on as typed.
    if (parameter.minimum == 0.0f && parameter.maximum == 1.0f)
        return std::clamp(convertTo0to1(*index, real), 0.0f, 1.0f);
    throw std::invalid_argument("the plug-in declares " + parameter.label + " with a range this host cannot map");
}

TWLWavFile makeTone(const Options& options)
{
    TWLWavFile tone;
    tone.sampleRate = options.rate;
    const auto frames = static_cast<size_t>(std::llround(options.seconds * options.rate));
    std::vector<float> wave(frames);
    // Phase advance per frame in radians: 1000 Hz at 48000 Hz gives about 0.131, or 48 frames per
    // cycle. Multiplying it by the frame number, instead of adding it up, keeps rounding errors
    // from accumulating over a long tone.
    const double step = 2.0 * M_PI * options.tone / options.rate;
    for (size_t k = 0; k < frames; ++k)
        wave[k] = static_cast<float>(options.amplitude * std::sin(step * static_cast<double>(k)));
    tone.channels.assign(static_cast<size_t>(options.channels), wave);
    return tone;
}

int run(const Options& options)
{
    // Comes before the host because the plug-in is instantiated at the input's sample rate. Even a
    // listing without an input file makes the tone, just to supply that rate.
    const TWLWavFile input = options.input.empty() ? makeTone(options) : TWLWavFile::read(options.input);
    const auto block = static_cast<uint32_t>(options.block);
    TWLLv2Host host(options.bundle, input.sampleRate, block);

    if (options.list)
    {
        // These are the ranges the plug-in declares, so a parameter may show 0 to 1 here although
        // its setting is typed in the product's units. Settings on the same command line are not
        // applied or checked.
        for (const auto& p : host.parameters())
            std::printf("%-26s min %g max %g default %g  <%s>\n", p.label.c_str(), p.minimum, p.maximum,
                        p.defaultValue, p.uri.c_str());
        return 0;
    }

    std::printf("plug-in: %s <%s>, %u in, %u out\n", host.pluginName().c_str(), host.pluginUri().c_str(),
                host.numAudioInputs(), host.numAudioOutputs());
    // Queued before the first block, so the values arrive at its frame 0 and hold from the start
    // of the render. An unknown name or unmappable range throws before any audio is processed or
    // written.
    for (const auto& [name, real] : options.settings)
    {
        const auto* parameter = host.findParameter(name);
        if (parameter == nullptr)
            throw std::invalid_argument("the plug-in has no parameter named \"" + name + "\"");
        const float sent = lv2ValueFor(*parameter, real);
        host.setParameter(*parameter, sent);
        std::printf("set %s = %g (sent %g)\n", name.c_str(), real, sent);
    }

    const size_t frames = input.numFrames();
    const auto inputChannels = input.channels.size();
    TWLWavFile output;
    output.sampleRate = input.sampleRate;
    // Allocated at full length up front: the loop hands out pointers into these vectors, which
    // must not be resized while it runs.
    output.channels.assign(host.numAudioOutputs(), std::vector<float>(frames));

    // A plug-in input beyond the file's channels takes the file's last one:
    // a mono file feeds both inputs of a stereo plug-in.
    std::vector<const float*> in(host.numAudioInputs());
    std::vector<float*> out(host.numAudioOutputs());
    size_t blocks = 0;
    for (size_t start = 0; start < frames; start += block, ++blocks)
    {
        // The last block may be shorter, and none exceeds the maximum given to the host: 96000
        // frames in blocks of 512 make 187 full blocks and one of 256.
        const auto count = static_cast<uint32_t>(std::min<size_t>(block, frames - start));
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = input.channels[std::min(c, inputChannels - 1)].data() + start;
        for (size_t c = 0; c < out.size(); ++c)
            out[c] = output.channels[c].data() + start;
        host.process(in.data(), out.data(), count);
    }
    // Written only after every block has been processed, so an error during rendering leaves an
    // existing output file untouched. The output has as many frames as the input; nothing is
    // rendered past its end.
    output.write(options.output);
    std::printf("rendered %zu frames at %g Hz in %zu blocks of up to %u frames: %s -> %s\n", frames,
                input.sampleRate, blocks, block,
                options.input.empty() ? "tone" : options.input.c_str(), options.output.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // std::invalid_argument derives from std::exception, so its handler must come first for bad
    // arguments to show the usage and return 2. Other failures, such as the host's Error, return 1
    // without it.
    try
    {
        return run(parseOptions(argc, argv));
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << "twl_lv2host: " << e.what() << "\n" << usage;
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "twl_lv2host: " << e.what() << "\n";
        return 1;
    }
}
