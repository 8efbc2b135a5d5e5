/*
 * Moves audio between files that libsndfile can open and one float vector per channel. Both
 * directions pass through an interleaved buffer, because libsndfile's frame calls use that layout.
 * Reading goes block by block and checks the total against the header at the end; writing checks
 * the channel lengths first, then interleaves everything and hands it over in one call. Failed
 * steps throw Error, and the owning handle closes the file on each way out.
 */
#include "tools/common/TWLWavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
struct SndfileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;
} // namespace

TWLWavFile TWLWavFile::read(const std::filesystem::path& path)
{
    SF_INFO info{};
    Sndfile file{sf_open(path.c_str(), SFM_READ, &info)};
    if (!file)
        throw Error("cannot read " + path.string() + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.frames < 0)
        throw Error(path.string() + " holds no audio channels");

    // The header's frame count is a claim, not a size: the audio is kept as
    // the blocks arrive, so a header that claims gigabytes costs no more
    // memory than the file really holds.
    const auto numChannels = static_cast<size_t>(info.channels);
    // A block holds about 65536 samples whatever the channel count, so stereo gets 32768 frames.
    // The lower bound of 1 keeps the loop moving when there are more than 65536 channels.
    const auto blockFrames = std::max<size_t>(1, (size_t(1) << 16) / numChannels);
    std::vector<float> interleaved(numChannels * blockFrames);
    TWLWavFile wav;
    wav.sampleRate = info.samplerate;
    wav.channels.resize(numChannels);
    size_t numFrames = 0;
    while (const auto got = sf_readf_float(file.get(), interleaved.data(), static_cast<sf_count_t>(blockFrames)))
    {
        if (got < 0)
            break;
        const auto frames = static_cast<size_t>(got);
        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            wav.channels[channel].resize(numFrames + frames);
            // In stereo, frame 3 of channel 1 comes from interleaved[3 * 2 + 1], which is element
            // 7.
            for (size_t frame = 0; frame < frames; ++frame)
                wav.channels[channel][numFrames + frame] = interleaved[frame * numChannels + channel];
        }
        numFrames += frames;
    }
    // A file cut short, or a read that failed midway, ends here with too few frames and is refused
    // whole.
    if (static_cast<sf_count_t>(numFrames) != info.frames)
        throw Error("cannot read all of " + path.string());
    return wav;
}

void TWLWavFile::write(const std::filesystem::path& path) const
{
    if (channels.empty())
        throw Error("no channels to write to " + path.string());
    const size_t numFramesToWrite = numFrames();
    // The interleaving below indexes each channel up to the first one's length, so a shorter
    // channel would be read past its end.
    for (const auto& channel : channels)
        if (channel.size() != numFramesToWrite)
            throw Error("channels of different lengths for " + path.string());

    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    Sndfile file{sf_open(path.c_str(), SFM_WRITE, &info)};
    if (!file)
        throw Error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // The float format's PEAK chunk carries the time of writing: without it
    // the same audio gives the same file bytes.
    sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    std::vector<float> interleaved(channels.size() * numFramesToWrite);
    for (size_t frame = 0; frame < numFramesToWrite; ++frame)
        for (size_t channel = 0; channel < channels.size(); ++channel)
            interleaved[frame * channels.size() + channel] = channels[channel][frame];
    const auto frames = static_cast<sf_count_t>(numFramesToWrite);
    if (sf_writef_float(file.get(), interleaved.data(), frames) != frames)
        throw Error("cannot write all of " + path.string());
}
