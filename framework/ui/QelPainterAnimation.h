#pragma once

#include "dsp/signals/QelSignals.h"

#include <atomic>
#include <vector>

// One timed transition of a painter. The owner starts it and sets its
// duration and repeats on the message thread; the render thread advances it
// once per painted frame; the end is reported back on the message thread
// through `finished`. Everything both threads touch is atomic.
struct QelPainterAnimation
{
    QelPainterAnimation();
    QelPainterAnimation(const QelPainterAnimation&) = delete;
    QelPainterAnimation& operator=(const QelPainterAnimation&) = delete;

    // Emitted on the message thread, once per run that ended.
    QelSignals::Signal<void()> finished;

    std::atomic<bool> running{false};
    std::atomic<float> progress{1.0f}; // 0..1, 1 at rest
    std::atomic<float> durationMs{150.0f};
    std::atomic<float> rate{0.0f};     // progress per frame
    float base = 0.0f;                 // e^-5
    // A start before the first frame jumps to the end: a control that comes
    // up in its final state does not animate into it.
    std::atomic<bool> freshStart{true};
    std::atomic<bool> animateProgress{true};
    float frameRate = 60.0f;
    // Per-frame factor of an exponential follower that covers all but e^-5
    // of the distance in one duration.
    std::atomic<float> coefficient{0.0f};
    std::atomic<int> repeatCount{0};
    std::atomic<int> repeatStep{1}; // 0 with a repeat count above 0 repeats for ever
    std::atomic<bool> finishNow{false};
    int repeatCounter = 0; // render thread only
    std::atomic<bool> restartRequested{false};
    std::atomic<bool> finishedFlag{false};

    // Message thread.
    void start();
    void setDuration(float ms);

    // Render thread: one frame of the record.
    void advance();

    // value moved one frame toward target while the record runs short of its
    // end; the target itself otherwise.
    float follow(float value, float target) const;
    // Message thread: whether the owner's step must follow this record: it
    // runs, or its end has not been dispatched yet (the step that lands on
    // the target).
    bool stepping() const { return running.load() || finishedFlag.load(); }
};

// Render thread, after each painted frame.
void qelAdvanceAnimations(std::vector<QelPainterAnimation>& animations);
// Message thread, from the owner's per-frame update: emits `finished` of each
// record whose end the render thread flagged.
void qelDispatchAnimationEvents(std::vector<QelPainterAnimation>& animations);
