#pragma once

// The window and GL context of the render benchmarks, and the render thread's
// CPU clock. Needs an X display with GLX.

#include "framework/ui/gl/QelRenderContext.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

class GLBenchWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    GLBenchWindow()
    {
        setBounds(0, 0, 822, 404);
        addToDesktop(0);
        setVisible(true);
        context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
        context.setRenderer(this);
        context.setComponentPaintingEnabled(false);
        context.attachTo(*this);
    }
    ~GLBenchWindow() override { context.detach(); }

    // Runs the message loop until the context is up; false after a minute.
    bool waitUntilReady()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready && std::chrono::steady_clock::now() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ready;
    }

    juce::OpenGLContext context;
    std::unique_ptr<QelRenderContext> renderContext;
    std::atomic<bool> ready{false};

private:
    void newOpenGLContextCreated() override
    {
        renderContext = std::make_unique<QelRenderContext>();
        ready = true;
    }
    void renderOpenGL() override {}
    void openGLContextClosing() override
    {
        renderContext->releaseAll();
        renderContext.reset();
    }
};

// The window the render benchmarks draw in, made by their shared main.
extern GLBenchWindow* benchWindow;

// CPU time of the calling thread: on a shared machine, time spent waiting for
// a core would otherwise count as rendering.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
