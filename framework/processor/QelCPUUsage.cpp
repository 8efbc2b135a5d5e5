/*
 * Times the work between start and end, and publishes the mean load while measuring is enabled.
 */
#include "framework/processor/QelCPUUsage.h"

void QelCPUUsage::start()
{
    if (!enabled.load())
        return;
    if (percent.load() == -1.0f)
        count = 0;
    startTime = std::chrono::steady_clock::now();
    measuring = true;
}

void QelCPUUsage::end(int n, double sampleRate)
{
    if (!measuring)
        return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startTime).count();
    // 480 samples at 48000 Hz last 10 ms, so 5 ms of work gives 5 / 480 * 48000 * 0.1 = 50
    // percent.
    const double x = ms / double(n) * sampleRate * 0.1;
    measuring = false;
    if (count == 0)
    {
        runningMean = x;
        m2 = 0.0;
    }
    else
    {
        const double oldMean = runningMean;
        runningMean += (x - oldMean) / double(count + 1);
        m2 += (x - runningMean) * (x - oldMean);
    }
    count += 1;
    percent.store(float(runningMean));
}
