// The parameter controls' message-thread work: one drag step (the move
// quantised and written with its host notification, the value coming back,
// the value text rebuilt and the painter record published) and one typed
// keystroke (through the key handler, the pattern check and the text
// rebuild). Target: under 0.1 ms each.
// And the render thread's: every control of the product repainted into its
// own surface at scale 1 and 2. Target: under 8 ms at scale 1, half a frame.
#include "ControlSheet.h"

#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkSurface.h"
#include "framework/widgets/controls/QelControl.h"

#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamSpec.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchControl : public QelControl
{
public:
    BenchControl(QelAudioProcessor& processor, unsigned index)
        : QelControl(&processor.getParameterAt(index), index, options())
    {
        setHostDriven(false, true);
        updateAnimation(true);
    }
    static Options options()
    {
        Options o;
        o.entryMode = entryNumber;
        o.gestureOnPress = true;
        return o;
    }
    bool ownsKeyboardFocus() override { return true; }
};

void BM_DragStep(benchmark::State& state)
{
    QelAudioProcessor processor;
    BenchControl control(processor, Depth);
    float from = 0.5f;
    float delta = 2.0f;
    for (auto _ : state)
    {
        const float q = control.dragToValue(QelControl::standard, from, {0, delta});
        delta = -delta;
        control.setDisplayValue(control.parameter->getValue());
        benchmark::DoNotOptimize(control.buildValueText());
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

// A digit typed and taken back: two keystrokes, each with its text rebuild.
void BM_TypedKeystroke(benchmark::State& state)
{
    QelAudioProcessor processor;
    BenchControl control(processor, Tempo);
    control.typeCharacter('1');
    control.typeCharacter('2');
    const juce::KeyPress digit('5', {}, '5');
    const juce::KeyPress back(juce::KeyPress::backspaceKey);
    for (auto _ : state)
    {
        control.keyPressed(digit, &control);
        benchmark::DoNotOptimize(control.buildValueText());
        control.forgetHeldKeys();
        control.keyPressed(back, &control);
        benchmark::DoNotOptimize(control.buildValueText());
        control.forgetHeldKeys();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_TypedKeystroke)->Unit(benchmark::kMicrosecond);

// One surface per control, sized to the control at the scale, as the render
// thread keeps them; each repaint clears it and runs the painter.
void BM_RepaintAllControls(benchmark::State& state)
{
    const float scale = float(state.range(0));
    QelAudioProcessor processor;
    ControlSheet sheet(processor);
    struct Surface
    {
        QelControl* control;
        std::vector<uint32_t> pixels;
        sk_sp<SkSurface> surface;
    };
    std::vector<Surface> surfaces;
    sheet.forEachControl([&](QelControl& c) {
        c.updateAnimation(true);
        const int w = int(std::ceil(float(c.getWidth()) * scale + 1)), h = int(std::ceil(float(c.getHeight()) * scale + 1));
        Surface s{&c, std::vector<uint32_t>(size_t(w) * size_t(h)), nullptr};
        s.surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                                s.pixels.data(), size_t(w) * 4);
        s.surface->getCanvas()->scale(scale, scale);
        surfaces.push_back(std::move(s));
    });
    for (auto _ : state)
        for (Surface& s : surfaces)
        {
            SkCanvas* canvas = s.surface->getCanvas();
            canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
            s.control->painter->paint(canvas);
        }
    state.counters["controls"] = double(surfaces.size());
}
BENCHMARK(BM_RepaintAllControls)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
