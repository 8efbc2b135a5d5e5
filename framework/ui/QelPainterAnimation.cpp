/*
 * Steps a progress value from 0 to 1 at a fixed rate per frame and derives an exponential follower
 * that covers the same span. The message thread starts a run, the render thread advances it and
 * flags its end, and dispatch on the message thread turns that flag into the signal. Dispatch also
 * clears the restart mark, which is how a start counts as seen.
 */
#include "framework/ui/QelPainterAnimation.h"

#include "framework/ui/QelSeriesExp.h"

#include <algorithm>
#include <cmath>

QelPainterAnimation::QelPainterAnimation() : base(seriesExp(-5.0f))
{
    const float ms = durationMs.load();
    // At the default 60 frames per second and 150 ms this is 1/9, so a run takes about nine
    // frames. The coefficient is then e^(-5/9), about 0.57, and nine such factors multiply to
    // e^-5.
    rate = 1.0f / (frameRate * ms / 1000.0f);
    coefficient = std::pow(base, rate.load());
}

void QelPainterAnimation::start()
{
    running = true;
    restartRequested = true;
    progress = (freshStart || !animateProgress) ? 1.0f : 0.0f;
}

void QelPainterAnimation::setDuration(float ms)
{
    // The negated comparison turns away NaN as well as zero and negative durations, none of which
    // gives a usable rate.
    if (ms == durationMs.load() || !(ms > 0.0f))
        return;
    durationMs = ms;
    const float r = 1.0f / (frameRate * ms / 1000.0f);
    rate = r;
    coefficient = std::pow(base, r);
}

void QelPainterAnimation::advance()
{
    freshStart = false;
    if (!running.load())
        return;

    float p = progress.load();
    if (p < 1.0f)
    {
        p = finishNow.load() ? 1.0f : std::min(1.0f, p + rate.load());
        progress = p;
    }
    if (p < 1.0f)
        return;

    const bool finishing = finishNow.exchange(false);
    if (finishing || repeatCounter >= repeatCount.load())
    {
        repeatCounter = 0;
        // A start that the message thread has not yet seen through keeps the
        // record running for another frame; the end is flagged only when the
        // record stops, so that one run reports one end.
        const bool again = restartRequested.exchange(false);
        running = again;
        if (!again)
            finishedFlag = true;
    }
    else
    {
        // With a repeat count of 2 and a step of 1 the counter goes 0, 1, 2, so the run makes
        // three passes.
        repeatCounter += repeatStep.load();
        progress = 0.0f;
    }
}

float QelPainterAnimation::follow(float value, float target) const
{
    if (running.load() && progress.load() < 1.0f)
        return target + coefficient.load() * (value - target);
    return target;
}

void qelAdvanceAnimations(std::vector<QelPainterAnimation>& animations)
{
    for (auto& a : animations)
        a.advance();
}

void qelDispatchAnimationEvents(std::vector<QelPainterAnimation>& animations)
{
    for (auto& a : animations)
    {
        if (a.finishedFlag.exchange(false))
            a.finished.emit();
        a.freshStart = false;
        a.restartRequested = false;
    }
}
