// One frame of the product display at render scale 1 and 2: the parameter
// poll, the meter drain, prepare (per-frame update), drawing the dirty
// layers (the animated curves and the tube meter redraw every frame),
// uploading the backings and compositing them.
// Needs an X display with GLX: xvfb-run -a -s "-screen 0 3840x2160x24 +extension GLX".
// Time is the render thread's CPU time; the frame ends with glFlush.

#include "dsp/MeterMessaging.h"
#include "framework/processor/TWLFloatPair.h"
#include "framework/ui/gl/QelRenderContext.h"
#include "framework/ui/graphics/SkSurface.h"
#include "framework/ui/sketch/TWL0004QelSketch.h"
#include "framework/ui/sketch/TWL0004Sidebar.h"
#include "product/TWLParamConversion.h"

#include "GLBenchWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace juce::gl;

namespace
{

void BM_DisplayFrame(benchmark::State& state)
{
    const float scale = float(state.range(0));
    auto channel = std::make_shared<MeterMessaging>(2);
    QelAudioProcessor::AudioParamsForUI params;
    params.internalBlockSize = params.hostBlockSize = 256;
    params.internalSampleRate = params.hostSampleRate = 48000.0;
    params.numInputChannels = params.numOutputChannels = 2;
    std::unique_ptr<TWL0004QelSketch> display;
    ParameterCell cells[numParams];
    for (int i = 0; i < numParams; ++i)
        cells[i].store(packFloatPair(0.5f, 0.5f));
    std::vector<float> tone(256);
    for (size_t k = 0; k < tone.size(); ++k)
        tone[k] = 0.25f * std::sin(float(k) * 0.13f);
    const float* block[] = {tone.data(), tone.data()};

    float phase = 0.0f;
    int frameCount = 0;
    const auto frame = [&] {
        // What the audio thread would have pushed since the last frame.
        for (int b = 0; b < 3; ++b)
        {
            channel->push(TWL0004QelSketch::inputKey, block, 2, 256);
            channel->push(TWL0004QelSketch::phaseKey, phase);
            phase = std::fmod(phase + 0.016f, 1.0f);
        }
        channel->processMessages();
        // A parameter moves every other frame, so the curves are recomputed.
        if (++frameCount % 2 == 0)
        {
            const float v = 0.3f + 0.4f * float(frameCount % 10) / 10.0f;
            cells[Wave].store(packFloatPair(v, v));
        }
        display->pollParameters(true, cells);
        display->prepareCurrent(1.0f, false);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, int(822 * scale), int(404 * scale));
        glEnable(GL_BLEND);
        display->renderPass(nullptr, INT32_MIN, INT32_MAX);
        display->advanceTransition();
        glFlush();
    };

    benchWindow->context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            display = std::make_unique<TWL0004QelSketch>(QelSketchAbstract::Config{}, params, channel.get());
            channel->setDetached(false);
            display->uiScale = scale;
            display->prepareCurrent(1.0f, true);
            frame();
        },
        true);

    for (auto _ : state)
    {
        double seconds = 0;
        benchWindow->context.executeOnGLThread(
            [&](juce::OpenGLContext&) {
                const double start = threadSeconds();
                frame();
                seconds = threadSeconds() - start;
            },
            true);
        state.SetIterationTime(seconds);
    }
    benchWindow->context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            display->releaseGPUResources();
            channel->detach();
            display.reset();
        },
        true);
}
BENCHMARK(BM_DisplayFrame)->ArgNames({"scale"})->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The sidebar's animated layer alone, as each frame of a turning oscillator
// draws it: two curves, each with its trail, into a raster surface at render
// scale 1 and 2.
void BM_SidebarCurves(benchmark::State& state)
{
    const int scale = int(state.range(0));
    TWL0004Sidebar sidebar;
    const auto points = size_t(sidebar.pointCount);
    std::vector<float> left(points), right(points);
    for (size_t i = 0; i < points; ++i)
    {
        const float t = float(i) / float(points - 1);
        left[i] = 0.5f + 0.45f * std::sin(6.2831853f * t);
        right[i] = 0.5f + 0.45f * std::sin(6.2831853f * t + 1.5f);
    }
    sidebar.setCurves(left.data(), right.data());
    const int side = int(std::ceil(sidebar.width())) * scale;
    std::vector<uint32_t> pixels(size_t(side) * size_t(side));
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(side, side), pixels.data(),
                                               size_t(side) * sizeof(uint32_t));
    SkCanvas* canvas = surface->getCanvas();
    for (auto _ : state)
    {
        sidebar.lfoPhase = std::fmod(sidebar.lfoPhase + 0.013f, 1.0f);
        canvas->clear(SK_ColorTRANSPARENT);
        canvas->save();
        canvas->scale(float(scale), float(scale));
        sidebar.redrawAll = true;
        sidebar.drawLayers(canvas, true);
        canvas->restore();
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_SidebarCurves)->ArgNames({"scale"})->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
