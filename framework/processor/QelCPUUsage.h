#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Load in percent of real time, measured while the editor asks for it: the
// audio thread's blocks and the render thread's frames.
struct QelCPUUsage
{
    std::atomic<bool> enabled{false};
    std::atomic<float> percent{-1.0f}; // the published mean load; -1: no data, and writing -1 restarts it
    bool measuring = false;
    std::chrono::steady_clock::time_point startTime;
    int64_t count = 0;
    double runningMean = 0.0;
    double m2 = 0.0;

    void start();
    // Block of n samples at the host rate.
    void end(int n, double sampleRate);
};
