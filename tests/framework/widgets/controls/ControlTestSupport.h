#pragma once

// A test kind of QelControl with a minimal paintControl, bound to the real
// parameters of a real QelAudioProcessor; a host listener that records what
// the host hears; mouse and wheel events with chosen times, and controls
// driven by them.

#include "framework/widgets/controls/QelControl.h"

#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkPaint.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The modifier keys the tests press.
inline const juce::ModifierKeys noMods;
inline const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
inline const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
inline const juce::ModifierKeys alt(juce::ModifierKeys::altModifier);
inline const juce::ModifierKeys command(juce::ModifierKeys::commandModifier);

// Fills the track with white and draws the value text centred in it.
class TestControlPainter : public QelControl::Painter
{
public:
    using Painter::Painter;
    void paintControl(SkCanvas* canvas, const Data& d) override
    {
        ++controlPaints;
        const ProductRect& t = descriptor->activeArea;
        if (fillTrack)
        {
            SkPaint fill;
            fill.setColor(0xFFFFFFFFu);
            canvas->drawRect(SkRect::MakeXYWH(t.x, t.y, t.width, t.height), fill);
        }
        if (d.textData)
        {
            // Runs are shaped one after another from x = 0; the line is
            // centred in the track, the cap height centred vertically.
            const TextRunList& list = d.textData->primary;
            const float x = t.x + (t.width - list.totalWidth) / 2;
            for (const TextRun& run : list.runs)
                run.draw(canvas, SkPoint::Make(x, t.y + t.height / 2 - run.bounds.top() / 2), SkRect::MakeEmpty());
        }
    }
    bool fillTrack = true;
    int controlPaints = 0;
};

class TestControl : public QelControl
{
public:
    static Options optionsFor(const ParamDescriptor& d, int entryMode)
    {
        Options o;
        o.entryMode = entryMode;
        o.gestureOnPress = true;
        o.wrapAround = d.controlKind >= 1 && d.controlKind <= 3;
        o.addTapFlags(d);
        return o;
    }

    TestControl(QelAudioProcessor& processor, unsigned index, int entryMode = -1)
        : TestControl(processor, index, entryMode, paramDescriptors.at(index))
    {
    }
    TestControl(QelAudioProcessor& processor, unsigned index, int entryMode, const ParamDescriptor& descriptor)
        : QelControl(&processor.getParameterAt(index), index,
                     optionsFor(descriptor, entryMode >= 0 ? entryMode : defaultEntryMode(descriptor)), descriptor)
    {
        installPainter(std::make_shared<TestControlPainter>(this, 7, &descriptor, displayValue.load()));
        clockMs = [this] { return now; };
        clock = [this] { return int64_t(now); };
        keyIsDown = [this](int code) { return std::find(heldCodes.begin(), heldCodes.end(), code) != heldCodes.end(); };
        const ProductRect& b = descriptor.bounds;
        setSize(int(b.width), int(b.height));
        updateMouseCursor();
        setHostDriven(false, true);
        valueChanged();
        updateAnimation(true);
    }

    static int defaultEntryMode(const ParamDescriptor& d)
    {
        if (d.controlKind >= 1 && d.controlKind <= 3)
            return entrySingleKeystroke;
        return entryNumber;
    }

    bool handleKeyDown(const KeyRecord& r) override
    {
        keyDowns.push_back(r);
        return QelControl::handleKeyDown(r);
    }
    bool ownsKeyboardFocus() override { return focusOverride ? true : QelControl::ownsKeyboardFocus(); }
    void updatePainterData() override
    {
        if (textDirty)
            buildValueText();
    }
    void setAuxText(juce::String text) override { auxTexts.push_back(text); }

    TestControlPainter& testPainter() { return static_cast<TestControlPainter&>(*painter); }

    // As the editor's timer does: the value the parameter holds comes back.
    void syncFromParameter() { setDisplayValue(parameter->getValue()); }

    KeyRecord keyRecord(int code, juce::ModifierKeys mods = {}, juce::juce_wchar ch = 0, bool repeat = false)
    {
        KeyRecord r;
        r.key = juce::KeyPress(code, mods, ch);
        r.eventTime = r.downTime = int64_t(now);
        r.repeat = repeat;
        r.origin = this;
        return r;
    }
    // A key through the key handler, as JUCE calls it.
    bool press(int code, juce::ModifierKeys mods = {}, juce::juce_wchar ch = 0)
    {
        return keyPressed(juce::KeyPress(code, mods, ch), this);
    }
    void type(const char* text)
    {
        for (const char* p = text; *p != 0; ++p)
            press(juce::juce_wchar(*p), {}, juce::juce_wchar(*p));
    }
    bool release(int code)
    {
        heldCodes.erase(std::remove(heldCodes.begin(), heldCodes.end(), code), heldCodes.end());
        return keyStateChanged(false, this);
    }

    double now = 0;
    bool focusOverride = true;
    std::vector<int> heldCodes;
    std::vector<juce::String> auxTexts;
    std::vector<KeyRecord> keyDowns;
};

// A real processor whose parameters the controls under test are bound to,
// read and set in real units.
struct BoundControlFixture : ::testing::Test
{
    QelAudioProcessor processor;
    QelAudioParameter& param(unsigned index) { return processor.getParameterAt(index); }
    float real(unsigned index) { return param(index).getRealValue(); }
    void setReal(unsigned index, float v) { param(index).setValue(convertTo0to1(index, v)); }
};

// What the host hears: values and gestures, with the gesture count of each
// source at the moment of each value.
struct HostListener : juce::AudioProcessorParameter::Listener
{
    explicit HostListener(QelAudioParameter& p) : parameter(p) { parameter.addListener(this); }
    ~HostListener() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float value) override
    {
        values.push_back(value);
        sourcesAtWrite.push_back({parameter.getGestureCount(0), parameter.getGestureCount(1),
                                  parameter.getGestureCount(2)});
    }
    void parameterGestureChanged(int, bool starting) override { gestures.push_back(starting); }

    QelAudioParameter& parameter;
    std::vector<float> values;
    std::vector<std::array<int, 3>> sourcesAtWrite;
    std::vector<bool> gestures;
};

// Every gesture the host heard was closed again, and none is open.
inline void expectGesturesBalanced(const HostListener& host)
{
    const auto begins = std::count(host.gestures.begin(), host.gestures.end(), true);
    EXPECT_EQ(begins, std::ptrdiff_t(host.gestures.size()) - begins);
    for (int source = 0; source < 3; ++source)
        EXPECT_EQ(host.parameter.getGestureCount(source), 0) << "source " << source;
}

inline juce::MouseEvent mouseEventAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, int64_t timeMs,
                                     int clicks = 1, bool dragged = false)
{
    const juce::Time t(timeMs);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, &c, &c, t, p,
                            t, clicks, dragged);
}

// A control driven by the left mouse button as JUCE delivers it: a press,
// drags and a release, at chosen times (ms) and with chosen modifier keys.
template <typename Control>
class MouseDriven : public Control
{
public:
    using Control::Control;

    void down(juce::Point<float> p, int64_t t, juce::ModifierKeys keys = {}, int clicks = 1)
    {
        this->mouseDown(mouseEventAt(*this, p, keys.withFlags(leftButton), t, clicks));
    }
    void drag(juce::Point<float> p, int64_t t, juce::ModifierKeys keys = {})
    {
        this->mouseDrag(mouseEventAt(*this, p, keys.withFlags(leftButton), t, 1, true));
    }
    // dragged: the mouse moved since the press, as the event tells the control.
    void up(juce::Point<float> p, int64_t t, bool dragged = false)
    {
        this->mouseUp(mouseEventAt(*this, p, juce::ModifierKeys(leftButton), t, 1, dragged));
    }

private:
    static constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;
};

inline juce::MouseWheelDetails wheelDelta(float dx, float dy, bool smooth)
{
    juce::MouseWheelDetails w;
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = false;
    w.isSmooth = smooth;
    w.isInertial = false;
    return w;
}
