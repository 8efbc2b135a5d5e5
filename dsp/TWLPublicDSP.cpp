#include "dsp/TWLPublicDSP.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "product/TWLParamSpec.h"
#include "vector/TWLEngineLoops.h"
#include "vector/TWLSIMDSelect.h"
#include "vector/vTWL_dazftzSentry.h"

namespace
{
// Every smoothing target of the host ramps over at least a quarter of the
// time a full-scale change takes at the smoother's maximum step.
constexpr float timeFactor = 0.25f;

uint32_t hqFactorFor(double sampleRate)
{
    return sampleRate <= 48000.0 ? 4 : 2; // a NaN rate gives 2
}

const TWLAbstractDSP::HostConfig& checked(const TWLAbstractDSP::HostConfig& config)
{
    if (config.blockSize < 1)
        throw std::runtime_error("TWLPublicDSP: block size is out of bounds");
    if (config.numInputChannels < 0 || config.numOutputChannels < 0 || config.numSidechainChannels < 0)
        throw std::runtime_error("TWLPublicDSP: channel count is out of bounds");
    return config;
}

// Multiplies every channel by the smoother's curve while it ramps, else by its
// steady value.
void scaleChannels(const TWLEasingFloat<float>& gain, TWLAudioBuffer<float>& buffer, unsigned n)
{
    if (gain.isRamping())
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vTWL_simd->vMul(gain.buffer.data(), buffer.channels[c], n);
    else
        for (uint32_t c = 0; c < buffer.numChannels; ++c)
            vTWL_simd->vsMul(buffer.channels[c], gain.value, buffer.channels[c], n);
}

// scaleChannels unless the gain rests at exactly 1, tested inline: at small
// blocks the call cost more than the test.
inline void applyGain(const TWLEasingFloat<float>& gain, TWLAudioBuffer<float>& buffer, unsigned n)
{
    if (gain.isRamping() || gain.value != 1.0f)
        scaleChannels(gain, buffer, n);
}
} // namespace

TWLPublicDSP::TWLPublicDSP(const TWLAbstractDSP::HostConfig& config, bool hqModeOn, EngineFactory factory)
    : hostConfig(checked(config)), engineFactory(std::move(factory)), hqFactor(hqFactorFor(config.sampleRate))
{
    const int32_t inputs = hostConfig.numInputChannels;
    const int32_t outputs = hostConfig.numOutputChannels;
    const int32_t sidechains = hostConfig.numSidechainChannels;
    const uint32_t blockSize = uint32_t(hostConfig.blockSize);
    const double rate = hostConfig.sampleRate;
    const uint32_t hqBlockSize = blockSize * hqFactor;

    // The converters go first: they reject a bad rate before any engine is
    // built at it. They work in whole hertz; both sides come from the whole
    // host rate, so that a fractional host rate (48000.5 Hz) still gives an
    // exact integer ratio rather than a rational one with millions of taps.
    converters = std::make_unique<Converters>();
    const double wholeRate = std::floor(rate);
    const double hqRate = hqFactor * wholeRate;
    unsigned length = blockSize;
    converters->upConverter.setup(&length, nullptr, unsigned(inputs), 0, TWLSRC<double>::LinearPhase, wholeRate,
                                  hqRate);
    if (sidechains > 0)
        converters->sidechainUpConverter.setup(&length, nullptr, unsigned(sidechains), 0, TWLSRC<float>::LinearPhase,
                                               wholeRate, hqRate);
    srcLatency = converters->upConverter.getLatency() / hqFactor;
    unsigned hqLength = hqBlockSize;
    converters->downConverter.setup(&hqLength, nullptr, unsigned(outputs), 0, TWLSRC<double>::LinearPhase, hqRate,
                                    wholeRate);
    srcLatency += converters->downConverter.getLatency();

    activeDSP = buildEngine(0);
    upcomingDSP = activeDSP;
    upcomingDSP = buildEngine(hqFactor);
    const int32_t maxLatency = std::max(hostLatency(*activeDSP), hostLatency(*upcomingDSP));

    hqInputBuffer = std::make_unique<TWLAudioBuffer<float>>(unsigned(inputs + sidechains), hqBlockSize);
    hqOutputBuffer = std::make_unique<TWLAudioBuffer<float>>(unsigned(outputs), hqBlockSize);
    hqInputView = std::make_unique<TWLAudioBuffer<float>>(*hqInputBuffer, 0u, unsigned(inputs));
    hqSidechainView = sidechains > 0 ? std::make_unique<TWLAudioBuffer<float>>(*hqInputBuffer, unsigned(inputs),
                                                                               unsigned(inputs + sidechains))
                                     : std::make_unique<TWLAudioBuffer<float>>(0u);

    const TWLAudioConfig hostContext{blockSize, rate, nullptr, 1};
    swapFade = std::make_unique<TWLEasingFloat<float>>(hostContext);
    swapFade->stepScale = 1.0f;
    swapFade->maxStepPerSample = float(20.0 / rate); // a full fade takes 50 ms
    swapFade->snapTo(1.0f);
    swapFade->setBounds(0.0f, 1.0f);

    upcomingReady = true;
    hqActive = false;
    hqRequested = hqModeOn;
    swapPending = hqRequested.load() != hqActive.load();
    swapInUpcomingDSP(false, false);
    activeLatency = hostLatency(*activeDSP);
    // With HQ mode off the HQ engine stays prepared: its latency is what the
    // host hears while a later swap to it fades out.
    upcomingLatency = upcomingReady.load() ? hostLatency(*upcomingDSP) : activeLatency.load();

    inputBuffer = std::make_unique<TWLAudioBuffer<float>>(unsigned(inputs + sidechains), blockSize);
    outputView = std::make_unique<TWLAudioBuffer<float>>(unsigned(outputs));
    inputView = std::make_unique<TWLAudioBuffer<float>>(*inputBuffer, 0u, unsigned(inputs));
    sidechainView = sidechains > 0 ? std::make_unique<TWLAudioBuffer<float>>(*inputBuffer, unsigned(inputs),
                                                                             unsigned(inputs + sidechains))
                                   : std::make_unique<TWLAudioBuffer<float>>(0u);

    bypassCrossfade = std::make_unique<TWLBypassCrossfader>(unsigned(outputs), blockSize, rate, unsigned(maxLatency));

    for (auto* gain : {&preGain, &postGain})
    {
        *gain = std::make_unique<TWLEasingFloat<float>>(hostContext);
        (*gain)->stepScale = 12.0f;
        (*gain)->maxStepPerSample = float(240.0 / rate);
        (*gain)->addTransform(TWLEasingFloat<float>::DecibelsToGain);
        (*gain)->snapTo(0.0f);
    }
}

TWLPublicDSP::~TWLPublicDSP() = default;

std::shared_ptr<TWLAbstractDSP> TWLPublicDSP::buildEngine(unsigned factor) const
{
    std::shared_ptr<TWLAbstractDSP> engine = engineFactory(hostConfig, factor);
    if (!engine)
        throw std::runtime_error("TWLPublicDSP: the engine factory built no engine");
    engine->reset();
    return engine;
}

int32_t TWLPublicDSP::hostLatency(const TWLAbstractDSP& engine) const
{
    const uint32_t l = const_cast<TWLAbstractDSP&>(engine).getLatencySamples();
    if (engine.oversamplingFactor == 0)
        return int32_t(l);
    return int32_t(double(l) / double(hqFactor) + srcLatency);
}

void TWLPublicDSP::process(const TWLAudioBuffer<float>& in, const TWLAudioBuffer<float>& out, unsigned numSamples,
                           bool withSidechain)
{
    // Over the input copy too: its squares of denormal samples take no slow path.
    const vTWL_dazftzSentry denormalGuard;
    const uint32_t blockSize = uint32_t(hostConfig.blockSize);
    const bool mainOnly = hostConfig.numSidechainChannels > 0 && !withSidechain;
    for (unsigned offset = 0; offset < numSamples; offset += blockSize)
    {
        const unsigned n = std::min(numSamples - offset, blockSize);
        // The copy rule of TWLAudioBuffer::copyFrom, at an offset. Audio from
        // the host may hold NaN, infinity, or a value so large that a gain
        // turns it into one, which a filter's recursion would keep to the end
        // of the render and a converter for its length: such samples come in
        // as silence, before any state sees them (any of 2^64 or more; below
        // that nothing in the chain comes near overflowing).
        const auto copy = [&](uint32_t from, uint32_t to) {
            TWLCopyPlayable(in.channels[from] + offset, inputBuffer->channels[to], n);
        };
        if (mainOnly)
        {
            const uint32_t channels = std::min(in.numChannels, uint32_t(hostConfig.numInputChannels));
            for (uint32_t c = 0; c < channels; ++c)
                copy(c, c);
        }
        else if (in.numChannels == 1)
        {
            for (uint32_t c = 0; c < inputBuffer->numChannels; ++c)
                copy(0, c);
        }
        else
        {
            for (uint32_t c = 0; c < std::min(in.numChannels, inputBuffer->numChannels); ++c)
                copy(c, c);
        }
        for (uint32_t c = 0; c < outputView->numChannels; ++c)
            outputView->channels[c] = out.channels[c] + offset;
        processInternal(n, withSidechain);
    }
}

void TWLPublicDSP::processInternal(unsigned n, bool withSidechain)
{
    if (n == 0)
        return;

    {
        const auto& states = activeDSP->paramStates;
        const TWLTrackedValue<float>& master = states[MasterOnOff];
        const TWLTrackedValue<float>& inGain = states[PreprocessInputGain];
        const TWLTrackedValue<float>& outGain = states[PostprocessOutputGain];
        if (master.changed)
            bypassCrossfade->switcher.requestState(master.value != 0.0f); // NaN counts as on
        // With Master On/Off at 0 both gains glide to 0 dB.
        if (master.changed || inGain.changed)
            preGain->setTarget(master.value * inGain.value, timeFactor);
        if (master.changed || outGain.changed)
            postGain->setTarget(outGain.value * master.value, timeFactor);
    }
    processingStarted = true;

    bypassCrossfade->storeDry(*inputView, n);
    bypassCrossfade->switcher.advance(n);
    // Without a swap pending there is no step to decide, and no job in flight
    // whose end the step would wait for.
    if (swapPending.load())
    {
        settleWorkThreadForOffline();
        swapInUpcomingDSP(true, !nonRealtime);
    }
    TWLAbstractDSP& engine = *activeDSP;
    engine.beginBlock();

    swapFade->process(n);
    const bool fading = swapFade->isRamping() || swapFade->value != 1.0f;
    if (fading)
        applyGain(*swapFade, *inputBuffer, n);
    preGain->process(n);
    applyGain(*preGain, *inputView, n);

    unsigned m = n;
    if (!hqActive.load())
    {
        engine.process(*inputView, *outputView, *sidechainView, n, withSidechain);
        engine.postProcess(*outputView, n);
    }
    else
    {
        Converters& src = *converters;
        unsigned count = 0;
        if (src.upConverter.mSetupSuccess && n <= src.upConverter.mSourceLength)
            src.upConverter.processSrc(*inputView, n, *hqInputView, &count);
        if (hostConfig.numSidechainChannels > 0 && src.sidechainUpConverter.mSetupSuccess &&
            n <= src.sidechainUpConverter.mSourceLength)
        {
            unsigned sidechainCount = 0;
            src.sidechainUpConverter.processSrc(*sidechainView, n, *hqSidechainView, &sidechainCount);
        }
        engine.process(*hqInputView, *hqOutputBuffer, *hqSidechainView, count, withSidechain);
        m = count;
        if (src.downConverter.mSetupSuccess && count <= src.downConverter.mSourceLength)
            src.downConverter.processSrc(*hqOutputBuffer, count, *outputView, &m);
        engine.postProcess(*outputView, m);
    }

    postGain->process(n);
    applyGain(*postGain, *outputView, n);
    bypassCrossfade->mix(*outputView, n, unsigned(std::max(activeLatency.load(), 0)));
    // While the fade rests at 0 the output is silent, dry signal included.
    if (fading)
        applyGain(*swapFade, *outputView, m);
    engine.endBlock();
    isPlaying.endBlock();
}

void TWLPublicDSP::setParameter(unsigned index, bool applyTransform, float value)
{
    if (index == StereoPhase)
    {
        if (hostConfig.numInputChannels == 1 && hostConfig.numOutputChannels == 1)
            value = 0.0f;
        activeDSP->setParameter(index, applyTransform, value);
        return;
    }
    activeDSP->setParameter(index, applyTransform, value);
    if (index == HQMode)
        requestHQ();
}

void TWLPublicDSP::setIsPlaying(bool playing)
{
    isPlaying.set(playing);
    activeDSP->setIsPlaying(playing);
}

void TWLPublicDSP::setNonRealtime(bool offline)
{
    if (offline == nonRealtime && offline == activeDSP->nonRealtime)
        return;
    nonRealtime = offline;
    activeDSP->setNonRealtime(offline);
}

void TWLPublicDSP::settleWorkThreadForOffline()
{
    // A job submitted while processing was real-time (or a cleanup still
    // running) finishes before the swap's next step is decided.
    if (nonRealtime && workThread.isBusy())
        workThread.waitUntilIdle();
}

void TWLPublicDSP::requestHQ()
{
    const bool wanted = activeDSP->paramStates[HQMode].value == 1.0f;
    settleWorkThreadForOffline();
    if (wanted != hqRequested.load() && !swapPending.load())
    {
        hqRequested = wanted;
        swapPending = true;
        if (processingStarted)
            swapFade->setTarget(0.0f, timeFactor);
        if (upcomingReady.load())
        {
            if (!processingStarted)
                swapInUpcomingDSP(false, true);
        }
        else if (processingStarted && !nonRealtime)
        {
            workThread.submit([this] { initUpcomingDSP(); });
        }
        else if (processingStarted)
        {
            // Offline: built now, swapped in when the fade out has ended.
            initUpcomingDSP();
        }
        else
        {
            initUpcomingDSP();
            swapInUpcomingDSP(false, true);
        }
    }
    else if (wanted == hqRequested.load() && !swapPending.load() && upcomingReady.load())
    {
        // The prepared engine is no longer wanted.
        swapPending = true;
        upcomingReady = false;
        cleanupInactiveDSP(!nonRealtime);
    }
    // Otherwise (in particular while a swap is pending) the request is ignored.
}

void TWLPublicDSP::initUpcomingDSP()
{
    const bool hq = hqRequested.load();
    try
    {
        upcomingDSP = buildEngine(hq ? hqFactor : 0);
    }
    catch (...)
    {
        // The running engine keeps playing: the next swap step abandons this
        // swap, and a later request may try again.
        buildFailed = true;
        return;
    }
    if (hq)
    {
        // The active engine runs at the host rate: no block uses the converters.
        converters->upConverter.reset();
        if (hostConfig.numSidechainChannels > 0)
            converters->sidechainUpConverter.reset();
        converters->downConverter.reset();
    }
    upcomingLatency = hostLatency(*upcomingDSP);
    upcomingReady = true; // last: whoever sees it also sees the engine and its latency
}

void TWLPublicDSP::fadeIn()
{
    if (processingStarted)
        swapFade->setTarget(1.0f, timeFactor);
    else
        swapFade->snapTo(1.0f);
}

void TWLPublicDSP::swapInUpcomingDSP(bool waitForFadeOut, bool cleanupOnWorkThread)
{
    if (!swapPending.load())
        return;
    if (buildFailed.exchange(false))
    {
        // The build job has returned and left upcomingDSP empty.
        hqRequested = hqActive.load();
        fadeIn();
        swapPending = false;
        return;
    }
    // The fade reaches exactly 0 with the last sample of its ramp.
    if (waitForFadeOut && swapFade->value != 0.0f)
        return;
    if (!upcomingReady.exchange(false))
        return;

    hqActive = hqRequested.load();
    TWLAbstractDSP& next = *upcomingDSP;
    TWLAbstractDSP& previous = *activeDSP;
    if (&next != &previous)
    {
        // Same parameter count: the copy reuses the upcoming engine's storage.
        next.paramStates = previous.paramStates;
        next.ppqPosition = previous.ppqPosition;
        next.bpm = previous.bpm;
        next.tempoChanged = previous.tempoChanged;
        next.isPlaying = previous.isPlaying;
        next.timeInSeconds = previous.timeInSeconds;
        next.frameRate = previous.frameRate;
        next.meterListening = previous.meterListening;
        next.nonRealtime = previous.nonRealtime;
    }
    // The new engine recomputes everything in its first block.
    for (TWLTrackedValue<float>& state : next.paramStates)
        state.changed = true;
    next.paramStatesMayHaveChanged = true;

    inactiveDSP = activeDSP;
    activeDSP = upcomingDSP;
    activeLatency = hostLatency(next);
    latencyChanged.emit();
    dspChanged.emit();
    fadeIn();
    cleanupInactiveDSP(cleanupOnWorkThread);
}

void TWLPublicDSP::cleanupInactiveDSP(bool onWorkThread)
{
    const auto cleanup = [this] {
        upcomingDSP.reset();
        inactiveDSP.reset(); // the last reference frees the old engine here
        swapPending = false;
    };
    if (onWorkThread)
        workThread.submit(cleanup);
    else
        cleanup();
}

void TWLPublicDSP::reset()
{
    workThread.waitUntilIdle();
    processingStarted = false;
    converters->upConverter.reset();
    if (hostConfig.numSidechainChannels > 0)
        converters->sidechainUpConverter.reset();
    converters->downConverter.reset();
    swapInUpcomingDSP(false, true);
    bypassCrossfade->reset();
    preGain->reset();
    postGain->reset();
    activeDSP->reset();
}
