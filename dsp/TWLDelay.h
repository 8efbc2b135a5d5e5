#pragma once

#include <memory>
#include <vector>

#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLCircularBuffer.h"
#include "vector/TWLArray.h"

// Multichannel delay line by whole samples, on an overwrite-mode circular
// buffer of maxBlock + maxDelay samples. After write() of a block, read(delay)
// returns that block delayed by exactly delay samples (delay 0: the block
// itself). Reads need delay + n <= maxBlock + maxDelay, and the buffer forms
// no more output channels than the line has.
template <typename T>
class TWLDelay
{
public:
    TWLDelay() = default;

    // History all zeros, full.
    virtual void clear();
    // The whole history becomes v.
    virtual void fill(T v);
    virtual ~TWLDelay() = default;
    // False, with the history left empty, when n exceeds the capacity.
    virtual bool write(const TWLAudioBuffer<T>& in, unsigned n);
    // One-channel lines only.
    virtual bool write(const TWLArray<T>& in, unsigned n);
    virtual void read(unsigned delay, TWLAudioBuffer<T>& out, unsigned n);
    virtual void read(const std::vector<unsigned>& delays, TWLAudioBuffer<T>& out, unsigned n);
    virtual void read(unsigned delay, TWLArray<T>& out, unsigned n);
    virtual void read(unsigned delay, T* out, unsigned n);
    // out[i] := source[trunc(i - delays[i] + offset)]: a fractional delay is
    // truncated, never interpolated. n <= maxBlock.
    virtual void readIndexed(const T* source, const T* delays, T* out, T offset, unsigned n);
    // Copies n samples starting at base + distance - delay.
    virtual void readChannel(const T* base, unsigned distance, unsigned delay, T* out, unsigned n);

    // Replaces any earlier line. Allocates.
    void prepare(unsigned numChannels, unsigned maxBlock, unsigned maxDelay);

    std::unique_ptr<TWLCircularBuffer<T>> ring;
    TWLArray<T> scratch;

private:
    void readFromChannel(unsigned channel, unsigned delay, T* out, unsigned n);
};

extern template class TWLDelay<float>;
