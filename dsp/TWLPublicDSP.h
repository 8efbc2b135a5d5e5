#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "dsp/TWLAbstractDSP.h"
#include "dsp/TWLAudioBuffer.h"
#include "dsp/TWLBypassCrossfader.h"
#include "dsp/TWLEasingFloat.h"
#include "dsp/TWLSRC.h"
#include "dsp/TWLSingleFunctionWorkThread.h"
#include "dsp/TWLTrackedValue.h"
#include "dsp/signals/QelSignals.h"

// Host of one product DSP engine: what every product needs around its engine.
// Runs the active engine at the host rate or, in HQ mode, at hqFactor times the
// rate between two converters; exchanges engines click-free when HQ mode
// changes (fade out, swap at a block boundary, fade in; building and freeing on
// its work thread); applies a Master On/Off bypass whose dry path is delayed by
// the reported latency, and smoothed input and output gains.
//
// Construction, reset and destruction run on the host call thread; process,
// setParameter and setIsPlaying on the audio thread, where nothing allocates,
// locks or throws once processing has started (the one wait is in the work
// thread's submit, for the tail of a job that has already published its state).
class TWLPublicDSP
{
public:
    // Builds an engine for (configuration, oversampling factor; 0 = host rate).
    // Runs on the host call thread or on the work thread; may throw.
    using EngineFactory =
        std::function<std::shared_ptr<TWLAbstractDSP>(const TWLAbstractDSP::HostConfig&, unsigned)>;

    struct Converters
    {
        TWLSRC<double> upConverter;   // host rate to oversampled rate, main input
        TWLSRC<double> downConverter; // oversampled rate to host rate, output
        TWLSRC<float> sidechainUpConverter;
    };

    // Throws std::runtime_error "TWLPublicDSP: block size is out of bounds"
    // (below 1), "TWLPublicDSP: channel count is out of bounds" (negative), the
    // converter's "TWLSRC: source Sr is out of bounds" (a rate below 8000 Hz or
    // not a number), whatever the factory throws, and std::bad_alloc; nothing
    // built is left behind.
    TWLPublicDSP(const TWLAbstractDSP::HostConfig& config, bool hqModeOn, EngineFactory engineFactory);
    TWLPublicDSP(const TWLPublicDSP&) = delete;
    TWLPublicDSP& operator=(const TWLPublicDSP&) = delete;
    // Joins the work thread first (a job not yet started is dropped), then frees
    // everything; the signals go last.
    ~TWLPublicDSP();

    // One audio block from in into out (written in place; out carries at least
    // the output bus's channels). Blocks longer than the configured block size
    // are processed in pieces of at most that size. An input sample that is
    // not finite, or of magnitude 2^64 or more, is taken as silence.
    void process(const TWLAudioBuffer<float>& in, const TWLAudioBuffer<float>& out, unsigned numSamples,
                 bool withSidechain);
    // Forwards a parameter to the active engine; index 20 (HQ mode) may start
    // an engine swap, index 15 (stereo phase) is 0 when input and output are mono.
    void setParameter(unsigned index, bool applyTransform, float value);
    void setIsPlaying(bool playing);
    // Offline (non-real-time) processing: an HQ swap then happens at a fixed
    // point in the audio, whatever the machine's load. The build and the
    // cleanup run on the calling thread, and a block waits for a job that the
    // work thread is still running; the fades stay as they are. Real-time
    // processing never waits for a build.
    void setNonRealtime(bool offline);
    // Waits for the work thread, completes a pending swap whose engine is ready
    // without fades, and resets converters, bypass, gains and the active engine.
    void reset();

    void swapInUpcomingDSP(bool waitForFadeOut, bool cleanupOnWorkThread);
    void initUpcomingDSP();
    void cleanupInactiveDSP(bool onWorkThread);

    // An engine's latency in host samples, converters included when it runs
    // oversampled.
    int32_t hostLatency(const TWLAbstractDSP& engine) const;

    QelSignals::Signal<void()> latencyChanged;
    QelSignals::Signal<void()> dspChanged;
    const TWLAbstractDSP::HostConfig hostConfig;
    const EngineFactory engineFactory;
    const uint32_t hqFactor; // 4 up to 48000 Hz, else 2
    bool processingStarted = false;
    bool nonRealtime = false; // written and read on the audio thread (or before the first block)
    std::atomic<int32_t> upcomingLatency{0}; // host samples
    std::atomic<int32_t> activeLatency{0};   // host samples; also the bypass dry delay
    double srcLatency = 0.0;                 // host samples, converter pair
    std::shared_ptr<TWLAbstractDSP> upcomingDSP;
    std::shared_ptr<TWLAbstractDSP> activeDSP;
    std::shared_ptr<TWLAbstractDSP> inactiveDSP;
    std::unique_ptr<TWLEasingFloat<float>> swapFade; // 1 open, 0 muted
    std::unique_ptr<Converters> converters;
    std::unique_ptr<TWLAudioBuffer<float>> hqInputBuffer;
    std::unique_ptr<TWLAudioBuffer<float>> hqOutputBuffer;
    std::unique_ptr<TWLAudioBuffer<float>> inputBuffer;
    std::unique_ptr<TWLAudioBuffer<float>> inputView;
    std::unique_ptr<TWLAudioBuffer<float>> sidechainView; // zero channels without a sidechain
    std::unique_ptr<TWLAudioBuffer<float>> outputView;    // points into the host's output
    std::unique_ptr<TWLBypassCrossfader> bypassCrossfade;
    std::unique_ptr<TWLEasingFloat<float>> preGain;  // dB in, gain out
    std::unique_ptr<TWLEasingFloat<float>> postGain; // dB in, gain out
    std::atomic<bool> swapPending{false};
    std::atomic<bool> upcomingReady{false};
    std::atomic<bool> hqActive{false};
    std::atomic<bool> hqRequested{false};
    // Set by a build that failed; the next swap step abandons the swap.
    std::atomic<bool> buildFailed{false};
    // The host transport's playing state as last passed in.
    TWLTrackedValue<bool> isPlaying;
    std::unique_ptr<TWLAudioBuffer<float>> hqInputView;
    std::unique_ptr<TWLAudioBuffer<float>> hqSidechainView;
    // Last: destroyed (joined) first, while everything its jobs touch exists.
    TWLSingleFunctionWorkThread workThread;

private:
    void processInternal(unsigned numSamples, bool withSidechain);
    void requestHQ();
    void settleWorkThreadForOffline();
    std::shared_ptr<TWLAbstractDSP> buildEngine(unsigned factor) const;
    void fadeIn();
};
