#pragma once

// The editor as a host runs it: a real processor with audio flowing through
// processBlock at real-time pace on its own thread, the editor from
// createEditor in a top-level window on the test display, and input through
// the X server. Values are read as a host reads them, through the
// parameters.

#include "../../../support/Soak.h"
#include "EditorWindowFixture.h"
#include "GLTestWindow.h"
#include "RealTimeAudio.h"
#include "WindowInput.h"

#include "framework/processor/QelMidiMap.h"
#include "framework/processor/QelUndoManager.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

// The pointer events that reached the editor, for waiting until an injected
// click, drag or wheel step has been handled.
struct EditorPointerEvents : juce::MouseListener
{
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    std::atomic<int> ups{0}, wheels{0};
};

// A host's window: a top-level component that holds the editor and takes
// the size of the editor's bounds after the editor's own transform, which is
// where a host's scale factor goes, as plug-in wrappers do.
struct HostWindow : juce::Component
{
    void childBoundsChanged(juce::Component* child) override
    {
        setSize(getLocalArea(child, child->getLocalBounds()).getRight(),
                getLocalArea(child, child->getLocalBounds()).getBottom());
    }
};

// Puts the editor into the host's window at a screen position and waits
// until the server shows it and the editor has drawn two frames.
inline bool showInHostWindow(QelAudioProcessorEditor& e, HostWindow& host, float hostScale = 1.0f,
                             juce::Point<int> at = {40, 40})
{
    host.addAndMakeVisible(e);
    if (hostScale != 1.0f)
        e.setScaleFactor(hostScale);
    host.childBoundsChanged(&e);
    host.addToDesktop(0);
    host.setTopLeftPosition(at);
    host.setVisible(true);
    host.toFront(true);
    return waitUntilViewable(host) && dispatchUntil([&] { return e.framesCompleted.load() >= 2; });
}

// The MIDI map as the state chunk a host saves holds it.
inline QelMidiMap midiMapInState(juce::AudioProcessor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation(chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), int(chunk.getSize()));
    const auto* state = xml != nullptr ? xml->getChildByName("PluginState") : nullptr;
    return state != nullptr ? midiMapFromJson(state->getStringAttribute("MidiMap").toStdString()) : QelMidiMap{};
}

// A screen area of the editor as the server shows it, a few frames on.
inline TestImage grabAfterFrames(QelAudioProcessorEditor& e, juce::Rectangle<int> screenArea)
{
    const int frames = e.framesCompleted.load();
    dispatchUntil([&] { return e.framesCompleted.load() > frames + 4; });
    return grabScreen(screenArea);
}

// The area once two grabs some frames apart agree (nothing left gliding).
inline TestImage settledGrab(QelAudioProcessorEditor& e, juce::Rectangle<int> screenArea)
{
    TestImage previous = grabAfterFrames(e, screenArea);
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        TestImage next = grabAfterFrames(e, screenArea);
        if (next.pixels == previous.pixels)
            break;
        previous = std::move(next);
    }
    return previous;
}

struct HostedEditorFixture : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Every gesture its own undo step, however quickly the next follows.
        processor->undoManager->clock = [t = int64_t(0)]() mutable { return t += 1000; };
        audio = std::make_unique<RealTimeAudio>(*processor);
    }
    void TearDown() override
    {
        close();
        audio.reset();
        EditorFixture::TearDown();
    }

    // The editor in its window, once the server shows it and the audio has
    // run; the pointer parked on the background.
    bool showAndWait(float hostScale = 1.0f)
    {
        auto& e = open();
        e.addMouseListener(&seen, true);
        host = std::make_unique<HostWindow>();
        // The window's focus as JUCE hears of it, before any input: a focus
        // event read late hands the keyboard focus to the editor itself, away
        // from a control a step has just clicked.
        return showInHostWindow(e, *host, hostScale) && WindowInput::focusWindow(e)
               && (audio == nullptr || dispatchUntil([&] { return audio->blocks.load() > 8; }));
    }

    void close()
    {
        if (editor != nullptr)
            editor->removeMouseListener(&seen);
        editor.reset();
        host.reset();
    }

    float real(unsigned index) const
    {
        return convertFrom0to1(index, processor->getParameters()[int(index)]->getValue());
    }
    int undoSteps() const { return processor->undoManager->position; }
    bool gesturesClosed() const
    {
        for (unsigned i = 0; i < unsigned(numParams); ++i)
            if (processor->getParameterAt(i).getOpenGestureCount() != 0)
                return false;
        return true;
    }

    // A point of a control in the editor's own coordinates, from fractions
    // of its size; the window's transform (host scale) maps it to the screen.
    juce::Point<int> pointOf(unsigned index, juce::Point<float> fraction)
    {
        QelControl& c = *editor->controlFor(index);
        const auto area = editor->getLocalArea(&c, c.getLocalBounds()).toFloat();
        return (area.getPosition() + juce::Point<float>(area.getWidth() * fraction.x, area.getHeight() * fraction.y))
            .roundToInt();
    }

    std::unique_ptr<RealTimeAudio> audio;
    std::unique_ptr<HostWindow> host;
    EditorPointerEvents seen;
};
