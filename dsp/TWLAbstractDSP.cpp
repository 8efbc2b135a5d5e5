/*
 * Sizes an engine from the host's block size and rate, then keeps the transport and parameter
 * state that concrete engines read while processing. The setters run first, beginBlock acts on
 * what they marked, and endBlock forgets the marks for the next block. Transport, block calls,
 * resets and latency queries recurse through children, while a parameter stays with the engine it
 * was set on. The contexts built here share one registry, which is how reset reaches the blocks
 * made from them.
 */
#include "dsp/TWLAbstractDSP.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

// The parameter record type is the product's; only its default is read here.
#include "product/TWLParamSpec.h"

bool TWLAbstractDSP::HostConfig::operator==(const HostConfig& other) const
{
    return blockSize == other.blockSize && sampleRate == other.sampleRate &&
           numInputChannels == other.numInputChannels && numOutputChannels == other.numOutputChannels &&
           numSidechainChannels == other.numSidechainChannels && inputLayoutIndex == other.inputLayoutIndex &&
           outputLayoutIndex == other.outputLayoutIndex && sidechainLayoutIndex == other.sidechainLayoutIndex &&
           inputChannelTypes == other.inputChannelTypes && wrapperType == other.wrapperType;
}

namespace
{
TWLAudioConfig makeContext(int32_t blockSize, double sampleRate, const std::shared_ptr<TWLResetter>& resetter,
                           int32_t numChannels)
{
    // Negative counts become 0 before the cast; as uint32_t, -1 would otherwise turn into
    // 4294967295.
    return TWLAudioConfig{uint32_t(std::max(blockSize, 0)), sampleRate, resetter, uint32_t(std::max(numChannels, 0))};
}
} // namespace

// A factor of 0 is sized like 1, but only 0 leaves isOversampled false. With 512 samples at 48000
// Hz and factor 4, the internal values are 2048 and 192000, and dividing by the factor gives the
// host values back. The host values are computed from the internal ones, so the members'
// declaration order matters.
TWLAbstractDSP::TWLAbstractDSP(const HostConfig& hostConfigIn, unsigned factor, const ParamSpec* specs,
                               unsigned paramCount, unsigned numExtraValues, unsigned numMeters,
                               ValueFunction transform, ValueFunction normaliser)
    : hostConfig(hostConfigIn),
      internalBlockSize(hostConfig.blockSize * int32_t(std::max(factor, 1u))),
      internalSampleRate(hostConfig.sampleRate * double(std::max(factor, 1u))),
      numInputChannels(hostConfig.numInputChannels),
      numOutputChannels(hostConfig.numOutputChannels),
      numSidechainChannels(hostConfig.numSidechainChannels),
      oversamplingFactor(factor),
      hostBlockSize(factor == 0 ? internalBlockSize : internalBlockSize / int32_t(factor)),
      hostSampleRate(factor == 0 ? hostConfig.sampleRate : internalSampleRate / double(factor)),
      numParams(paramCount),
      valueTransform(std::move(transform)),
      normalise(std::move(normaliser)),
      paramStates(paramCount, TWLTrackedValue<float>{0.0f, 0.0f, true, false, false, false}),
      resetter(std::make_shared<TWLResetter>())
{
    // The wider side decides: 1 input and 2 outputs give contexts of 2 channels.
    const int32_t widest = std::max(numInputChannels, numOutputChannels);
    config = makeContext(internalBlockSize, internalSampleRate, resetter, widest);
    inputConfig = makeContext(internalBlockSize, internalSampleRate, resetter, numInputChannels);
    monoConfig = makeContext(internalBlockSize, internalSampleRate, resetter, 1);
    stereoConfig = makeContext(internalBlockSize, internalSampleRate, resetter, 2);
    hostRateConfig = makeContext(hostBlockSize, hostSampleRate, resetter, widest);
    extraValues.assign(numExtraValues, 0.0f);
    meterMessaging = std::make_shared<MeterMessaging>(numMeters);
    isOversampled = oversamplingFactor != 0;
    isPlaying.changed = true;
    meterListening.changed = true;
    // Value and previous start equal, so a first setParameter call with exactly the default value
    // returns early.
    for (unsigned i = 0; i < numParams; ++i)
        paramStates[i].value = paramStates[i].previous = specs[i].defaultValue;
}

TWLAbstractDSP::~TWLAbstractDSP() = default;

void TWLAbstractDSP::process64(const TWLAudioBuffer<double>&, TWLAudioBuffer<double>&, const TWLAudioBuffer<double>&,
                               unsigned, bool)
{
    throw std::runtime_error("Unimplemented 64-bit process function!");
}

void TWLAbstractDSP::postProcess(TWLAudioBuffer<float>&, unsigned) {}

void TWLAbstractDSP::reset()
{
    // A block's reset never joins or leaves the registry, so the entries stay put.
    for (TWLResettable* block : *resetter)
        block->reset();
    // Runs after the registered blocks are reset, so whatever an engine sets up in them here is
    // not wiped by the loop above.
    onRestart();
    for (const auto& child : children)
        child->reset();
}

void TWLAbstractDSP::linkedParameterChanged(QelMetaParameter&, QelMetaParameter&) {}

uint32_t TWLAbstractDSP::getTotalLatencySamples()
{
    uint32_t total = uint32_t(ownLatency);
    for (const auto& child : children)
        total += child->getTotalLatencySamples();
    return total;
}

// Each child is asked through the same method, so an engine that overrides only one of the two
// latency queries changes only that sum.
uint32_t TWLAbstractDSP::getLatencySamples()
{
    uint32_t total = uint32_t(ownLatency);
    for (const auto& child : children)
        total += child->getLatencySamples();
    return total;
}

// The transport setters must run before this. isPlaying.changed starts true, so an engine whose
// first realtime block is already playing restarts there. The restart calls onRestart, not reset,
// so this method does not itself clear the registered blocks.
void TWLAbstractDSP::beginBlock()
{
    meterListening.set(meterMessaging != nullptr && meterMessaging->isListening());
    // Offline renders do not restart on transport start.
    if (isPlaying.changed && isPlaying.value && !nonRealtime)
        onRestart();
    for (const auto& child : children)
        child->beginBlock();
}

void TWLAbstractDSP::endBlock()
{
    // A state has something to forget only when set marked a change (every
    // change sets changed): at small blocks the stores to every parameter's
    // state cost more than the test.
    if (paramStatesMayHaveChanged)
    {
        for (TWLTrackedValue<float>& state : paramStates)
            if (state.changed)
                state.endBlock();
        paramStatesMayHaveChanged = false;
    }
    for (auto& entry : extraValueStates)
        entry.second.endBlock();
    isPlaying.endBlock();
    meterListening.endBlock();
    tempoChanged = false;
    for (const auto& child : children)
        child->endBlock();
}

void TWLAbstractDSP::onRestart() {}

// Unlike the transport setters, this passes nothing on to children.
void TWLAbstractDSP::setParameter(unsigned index, bool applyTransform, float value)
{
    TWLTrackedValue<float>& state = paramStates[index];
    // Compared before the transform: an unchanged raw value costs nothing.
    if (state.value == value)
        return;
    state.set(applyTransform ? valueTransform(index, value) : value);
    // Without this flag endBlock would skip its walk, and the state would still read as changed in
    // later blocks.
    paramStatesMayHaveChanged = true;
}

void TWLAbstractDSP::setPositionAndTempo(double ppq, double newBpm)
{
    // Compared before bpm is overwritten, while the old tempo is still known. bpm starts at 0, so
    // a first tempo of 120 counts as a change.
    tempoChanged = newBpm != bpm;
    ppqPosition = ppq;
    bpm = newBpm;
    for (const auto& child : children)
        child->setPositionAndTempo(ppq, newBpm);
}

void TWLAbstractDSP::setIsPlaying(bool playing)
{
    isPlaying.set(playing);
    for (const auto& child : children)
        child->setIsPlaying(playing);
}

void TWLAbstractDSP::setTimeInSeconds(double seconds)
{
    timeInSeconds = seconds;
    for (const auto& child : children)
        child->setTimeInSeconds(seconds);
}

void TWLAbstractDSP::setNonRealtime(bool offline)
{
    nonRealtime = offline;
    for (const auto& child : children)
        child->setNonRealtime(offline);
}

void TWLAbstractDSP::setFrameRate(int code)
{
    frameRate = code;
    for (const auto& child : children)
        child->setFrameRate(code);
}
