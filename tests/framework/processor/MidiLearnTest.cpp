/*
 * Drives MIDI mapping and learning on a processor with a silent engine. Events go in either
 * through whole blocks or straight into the mapping and learning functions, and the results are
 * read from two places: the processor's own midiMap, used while processing, and the copy in
 * pluginState. The two are brought into step through the message loop and the audio ring, so the
 * tests dispatch messages or drain the ring before comparing them. The test's thread plays both
 * the audio and the message thread.
 */
#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamSpec.h"

#include "../../support/AllocationCounter.h"
#include "MessageLoop.h"
#include "SilentEngine.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Type = QelMidiMessageType;
using juce::MidiMessage;

struct MidiLearn : ::testing::Test
{
    QelAudioProcessor processor{[](const TWLAbstractDSP::HostConfig& config, unsigned factor) {
        return std::make_shared<SilentEngine>(config, factor);
    }};
    int mapSignals = 0;
    // Turns midiMapChanged into a number the tests can wait for.
    struct Counter : QelSignals::Trackable
    {
        int* count = nullptr;
        void bump() { ++*count; }
    } counter;

    void SetUp() override
    {
        processor.prepareToPlay(48000.0, 64);
        counter.count = &mapSignals;
        processor.midiMapChanged.connect(&Counter::bump, &counter);
    }

    void process(std::initializer_list<MidiMessage> events)
    {
        // Same length as the 64 samples given to prepareToPlay.
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        int position = 0;
        // Events land at samples 4, 8, 12 and so on, which keeps their order definite. Up to 15
        // fit inside the block.
        for (const MidiMessage& m : events)
            midi.addEvent(m, position += 4);
        processor.processBlock(buffer, midi);
    }

    // The real value the event sets on a parameter mapped to it, or none.
    std::optional<float> mappedValue(const MidiMessage& message, int32_t index)
    {
        // The 3 is an arbitrary sample position that must come back as the key of the resulting
        // change.
        const auto info = QelAudioProcessor::classifyMidi(message, 3);
        QelAudioProcessor::MidiChangeMap changes;
        // The map passed in has a single entry, from this event's source to the parameter, so
        // processor.midiMap plays no part.
        if (!processor.applyMidiMap(info, changes, {{{info.type, info.number}, index}}))
            return std::nullopt;
        std::vector<std::pair<float, int32_t>> made;
        for (const auto& [position, list] : changes)
            for (const auto& change : list)
            {
                EXPECT_EQ(position, 3);
                made.push_back(change);
            }
        EXPECT_EQ(made.size(), 1u);
        // EXPECT_EQ does not stop the function, so this return guards the access to made[0].
        if (made.size() != 1)
            return std::nullopt;
        const auto [normalised, target] = made[0];
        EXPECT_EQ(target, index);
        QelAudioParameter& p = processor.getParameterAt(size_t(index));
        // The parameter itself does the conversion to a real value. Its old value is put back so
        // that one case does not affect the next.
        const float before = p.getValue();
        p.setValue(normalised);
        const float real = p.getRealValue();
        p.setValue(before);
        return real;
    }
};

TEST_F(MidiLearn, MappedEventsSetValuesOrAreRefused)
{
    struct Case
    {
        MidiMessage message;
        int32_t index;
        std::optional<float> expected;
    };
    // A note's velocity scales Depth but merely switches MasterOnOff: velocity 1 is already on. A
    // note off counts as 0 whatever its release velocity, so 127 still gives Depth 0. 16383 is the
    // top of the 14-bit pitch wheel.
    const Case cases[] = {
        {MidiMessage::controllerEvent(1, 74, 127), Depth, 100.0f},
        {MidiMessage::controllerEvent(1, 74, 0), Depth, 0.0f},
        {MidiMessage::noteOn(1, 60, juce::uint8(1)), MasterOnOff, 1.0f},
        {MidiMessage::noteOn(1, 60, juce::uint8(0)), MasterOnOff, 0.0f}, // velocity 0 is an off
        {MidiMessage::noteOff(1, 60, juce::uint8(64)), MasterOnOff, 0.0f},
        {MidiMessage::aftertouchChange(1, 60, 127), MasterOnOff, std::nullopt},
        {MidiMessage::noteOn(1, 60, juce::uint8(127)), Depth, 100.0f},
        {MidiMessage::noteOff(1, 60, juce::uint8(127)), Depth, 0.0f},
        {MidiMessage::noteOff(1, 60, juce::uint8(0)), Tempo, std::nullopt}, // 0 is below Tempo's range
        {MidiMessage::controllerEvent(1, 20, 127), MasterOnOff, 1.0f},
        {MidiMessage::pitchWheel(1, 16383), Depth, 100.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mappedValue(c.message, c.index), c.expected) << c.message.getDescription();

    // The same mapping once more through processBlock, now using the processor's own map.
    processor.midiMap = {{{Type::controller, 74}, Depth}};
    process({MidiMessage::controllerEvent(1, 74, 127)});
    EXPECT_EQ(processor.getParameterAt(Depth).getRealValue(), 100.0f);
}

TEST_F(MidiLearn, LearnsOnlyTheBlocksLastUnmappedEventAndStoresIt)
{
    processor.midiMap = {{{Type::controller, 1}, Depth}};
    processor.midiLearnTarget = Tempo;
    processor.midiLearnArmed = true;
    // Controllers 20 and 21 are both unmapped and the later one wins. Controller 1 comes last of
    // all but is already mapped, so it is passed over.
    process({MidiMessage::controllerEvent(1, 20, 10), MidiMessage::controllerEvent(1, 21, 127),
             MidiMessage::controllerEvent(1, 1, 0)});
    const QelMidiMap expected{{{Type::controller, 1}, Depth}, {{Type::controller, 21}, Tempo}};
    EXPECT_EQ(processor.midiMap, expected);
    EXPECT_EQ(processor.getParameterAt(Tempo).getRealValue(), 300.0f); // moved in the learning block
    // The signal is sent from the message loop, not from within the block.
    ASSERT_TRUE(dispatchMessagesUntil([&] { return mapSignals == 1; }));
    // Controller 1 is absent here because the test wrote it directly into processor.midiMap, past
    // the stored state.
    EXPECT_EQ(processor.pluginState.getMidiMap(), (QelMidiMap{{{Type::controller, 21}, Tempo}}));

    // Mapped but refused (a note off on Tempo) still counts as a candidate.
    processor.midiMap[{Type::note, 62}] = Tempo;
    process({MidiMessage::noteOff(1, 62, juce::uint8(0))});
    EXPECT_EQ(processor.midiMap.at({Type::note, 62}), Tempo);
}

TEST_F(MidiLearn, NothingIsLearnedForHQModeNoTargetOrOtherMessages)
{
    struct Case
    {
        int target;
        bool active;
        MidiMessage message;
    };
    // One reason per row: a parameter that cannot be learned, no target (-1), learning not armed,
    // and two message types that are no mapping source.
    const Case cases[] = {
        {HQMode, true, MidiMessage::controllerEvent(1, 5, 127)},
        {-1, true, MidiMessage::controllerEvent(1, 5, 127)},
        {Depth, false, MidiMessage::controllerEvent(1, 5, 127)},
        {Depth, true, MidiMessage::programChange(1, 5)},
        {Depth, true, MidiMessage::channelPressureChange(1, 5)},
    };
    for (const Case& c : cases)
    {
        processor.midiLearnTarget = c.target;
        processor.midiLearnArmed = c.active;
        process({c.message});
        EXPECT_TRUE(processor.midiMap.empty()) << c.message.getDescription();
    }
    // A signal would arrive late, so the loop runs for a while before the count is taken as zero.
    dispatchMessagesFor(20);
    EXPECT_EQ(mapSignals, 0);
}

TEST_F(MidiLearn, LearningAndClearingDoNotAllocateOnTheAudioThread)
{
    processor.midiLearnArmed = true;
    processor.midiLearnTarget = Depth;
    // More new sources than the spare nodes hold: the message thread refills
    // them after each learn.
    for (int cc = 0; cc < 20; ++cc)
    {
        const auto info = QelAudioProcessor::classifyMidi(MidiMessage::controllerEvent(1, cc, 64), 0);
        QelAudioProcessor::MidiChangeMap changes;
        processor.audioRing.drain(&processor); // as a block starts
        {
            NoAllocationScope scope("learning a new source");
            processor.learnMidiSource(info, Depth, changes);
        }
        // The learned event was classified at position 0, and its value change must be listed
        // there once, in the same call that learns it.
        size_t learnt = 0;
        for (const auto& [position, list] : changes)
            learnt += position == 0 ? list.size() : 0;
        EXPECT_EQ(learnt, 1u);
        // Besides checking the signal, this gives the message thread its turn before the next
        // source is learned.
        ASSERT_TRUE(dispatchMessagesUntil([&] { return mapSignals == cc + 1; }));
    }
    EXPECT_EQ(processor.midiMap.size(), 20u);
    EXPECT_EQ(processor.pluginState.getMidiMap(), processor.midiMap);

    // Controller 3 is mapped and note 99 is not. The unknown source is ignored, so 20 entries
    // become 19.
    const QelMidiMap left = processor.midiClearMap({{Type::controller, 3}, {Type::note, 99}});
    EXPECT_EQ(left.size(), 19u);
    EXPECT_EQ(processor.pluginState.getMidiMap(), left);
    {
        NoAllocationScope scope("taking a cleared map");
        // The stored state already matches; the processor's own map is compared after this drain,
        // which must take the new map without allocating.
        processor.audioRing.drain(&processor);
    }
    EXPECT_EQ(processor.midiMap, left);
}

TEST_F(MidiLearn, RestoredMapsWithCraftedEntriesNameOnlyValidSources)
{
    juce::XmlElement state("PluginState");
    // Entries read as [[type, number], parameter]. Two of the five survive: [2,61] is note 61 on
    // parameter 0, and [0,-1] is the pitch bend, whose number is -1, on parameter 5. Note -1000,
    // the unknown type 7 and number 128, above MIDI's limit of 127, are dropped.
    state.setAttribute("MidiMap", R"([[[2,-1000],1],[[2,61],0],[[7,1],1],[[1,128],2],[[0,-1],5]])");
    processor.pluginState.replace(state);
    EXPECT_EQ(processor.pluginState.getMidiMap(),
              (QelMidiMap{{{Type::pitchBend, -1}, 5}, {{Type::note, 61}, MasterOnOff}}));
    // No message loop has run since the restore, so this one signal was sent during replace
    // itself.
    EXPECT_EQ(mapSignals, 1);
}
} // namespace
