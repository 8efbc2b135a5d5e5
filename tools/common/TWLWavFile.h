#pragma once

#include <filesystem>
#include <stdexcept>
#include <vector>

// Audio as the command-line tools and the host tests exchange it: WAV files
// read into and written from per-channel float arrays (libsndfile).
struct TWLWavFile
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    size_t numFrames() const { return channels.empty() ? 0 : channels.front().size(); }

    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Throws Error when the file cannot be read as audio.
    static TWLWavFile read(const std::filesystem::path& path);

    // 32-bit float WAV, so that a file written and read again holds the same
    // samples. Throws Error when the file cannot be written or the channels
    // differ in length.
    void write(const std::filesystem::path& path) const;
};
