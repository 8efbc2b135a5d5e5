/*
 * Saves processor state to the binary chunk a host stores, restores it, and feeds the restore
 * damaged input. A chunk is an eight-byte header, XML text and a closing zero byte; the root
 * element carries the parameter values and a child element the locks, MIDI map and last preset.
 * Most checks compare whole saved chunks, so a change to any saved field shows. A restored MIDI
 * map reaches the audio side only when the next block is processed.
 */
#include "framework/processor/QelAudioProcessor.h"
#include "product/TWLParamSpec.h"

#include "../../support/HostileStateChunks.h"
#include "MessageLoop.h"
#include "SilentEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using Type = QelMidiMessageType;

// The processor is handed a factory for its engine, not an engine. The silent one has the
// product's parameters, which is all these tests need.
std::unique_ptr<QelAudioProcessor> makeProcessor()
{
    return std::make_unique<QelAudioProcessor>(
        [](const TWLAbstractDSP::HostConfig& config, unsigned factor) {
            return std::make_shared<SilentEngine>(config, factor);
        });
}

// Normalized values from 0 to 1, as the host sees them, not real ones.
std::vector<float> valuesOf(QelAudioProcessor& p)
{
    std::vector<float> values;
    for (int i = 0; i < numParams; ++i)
        values.push_back(p.getParameterAt(size_t(i)).getValue());
    return values;
}

juce::MemoryBlock chunkOf(QelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Builds a chunk with JUCE's own header around hand-written XML. The text must be well formed,
// since parseXML returns null otherwise and the result is dereferenced here.
juce::MemoryBlock chunkFromXml(const std::string& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(juce::String(xml)), block);
    return block;
}

// Counts value changes per parameter index. It must be removed from the parameters before it is
// destroyed, as they keep a pointer to it.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int index, float) override { ++changes[size_t(index)]; }
    void parameterGestureChanged(int, bool) override {}
    std::array<int, numParams> changes{};
};

// A saved instance with values, locks, a MIDI map and a last preset that
// differ from a fresh one.
struct SavedInstance : ::testing::Test
{
    std::unique_ptr<QelAudioProcessor> original = makeProcessor();
    // Written out of key order on purpose: the saved text lists pitch bend, controller, note.
    // Pitch bend has no number and uses -1.
    QelMidiMap map{{{Type::controller, 74}, Depth}, {{Type::note, 60}, MasterOnOff}, {{Type::pitchBend, -1}, 5}};
    QelParameterLocks locks{};

    void SetUp() override
    {
        // Cycles through ten different values, 0, 0.7, 0.4, 0.1 and so on, so neighbouring
        // parameters differ and a shifted index would be noticed.
        for (int i = 0; i < numParams; ++i)
            original->getParameterAt(size_t(i)).setValue(float((i * 7) % 10) / 10.0f);
        locks[5] = locks[22] = true;
        original->pluginState.setParameterLockStates(locks);
        original->pluginState.setMidiMap(map);
        original->pluginState.setLastPresetRecorded("0b5c3c2e-1d2b-4f0a-9f5e-2a3c4d5e6f70");
    }
};

TEST_F(SavedInstance, RestoresEverythingInAFreshInstanceAndSavesTheSameBytes)
{
    const juce::MemoryBlock chunk = chunkOf(*original);
    // Skips the eight header bytes; the nine taken off the size are those and the closing zero.
    const std::string text(static_cast<const char*>(chunk.getData()) + 8, chunk.getSize() - 9);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind(R"(<?xml version="1.0" encoding="UTF-8"?> <MYPLUGINSETTINGS _0=)", 0), 0u) << text;
    EXPECT_NE(text.find("MidiMap=\"[[[0,-1],5],[[1,74],7],[[2,60],0]]\""), std::string::npos);

    auto restored = makeProcessor();
    restored->prepareToPlay(48000.0, 64);
    HostLog log;
    for (int i = 0; i < numParams; ++i)
        restored->getParameterAt(size_t(i)).addListener(&log);
    int mapSignals = 0;
    struct Counter : QelSignals::Trackable
    {
        int* count;
        void bump() { ++*count; }
    } counter;
    counter.count = &mapSignals;
    restored->midiMapChanged.connect(&Counter::bump, &counter);

    restored->setStateInformation(chunk.getData(), int(chunk.getSize()));

    EXPECT_EQ(valuesOf(*restored), valuesOf(*original));
    for (int n : log.changes)
        EXPECT_GE(n, 1); // the host hears of every value
    EXPECT_EQ(restored->pluginState.getParameterLockStates(), locks);
    EXPECT_EQ(restored->pluginState.getMidiMap(), map);
    EXPECT_EQ(restored->pluginState.getLastPresetRecorded(), "0b5c3c2e-1d2b-4f0a-9f5e-2a3c4d5e6f70");
    EXPECT_EQ(restored->pluginState.getElement().getStringAttribute("InstantiationVersion"), "3.15.0");
    // One signal for the whole map, not one per entry, and it has arrived by the time the restore
    // returns.
    EXPECT_EQ(mapSignals, 1);

    // The audio thread takes the restored map at its next block.
    EXPECT_TRUE(restored->midiMap.empty());
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    restored->processBlock(buffer, midi);
    EXPECT_EQ(restored->midiMap, map);

    const juce::MemoryBlock again = chunkOf(*restored);
    // Byte equality also requires a fixed order of attributes and numbers that survive the trip
    // through text unchanged.
    EXPECT_EQ(again, chunk);
    // The log is declared after the processor and so destroyed before it; without this the
    // parameters would be left with dangling pointers.
    for (int i = 0; i < numParams; ++i)
        restored->getParameterAt(size_t(i)).removeListener(&log);
}

TEST_F(SavedInstance, UnusableChunksChangeNothing)
{
    const juce::MemoryBlock good = chunkOf(*original);
    auto target = makeProcessor();
    target->pluginState.setLastPresetRecorded("kept");
    // A single target takes all the bad chunks, and each result is compared with this one
    // snapshot.
    const juce::MemoryBlock before = chunkOf(*target);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                   // empty
    bad.emplace_back(good.getData(), 8);                  // header only
    juce::MemoryBlock badMagic(good);
    // Flips one bit of the header's first four bytes, leaving the length and text intact.
    static_cast<char*>(badMagic.getData())[0] ^= 1;
    bad.push_back(badMagic);
    juce::MemoryBlock zeroLength(good);
    // Bytes 4 to 7 hold the text length, lowest byte first.
    for (int i = 4; i < 8; ++i)
        static_cast<char*>(zeroLength.getData())[i] = 0;
    bad.push_back(zeroLength);
    juce::MemoryBlock negativeLength(good);
    // The highest byte of the length, so the number is negative when read as signed.
    static_cast<unsigned char*>(negativeLength.getData())[7] = 0xff;
    bad.push_back(negativeLength);
    // A well-formed chunk with plausible content, refused for its root name alone.
    bad.push_back(chunkFromXml("<OTHERSETTINGS _7=\"0.5\"><PluginState LastPresetRecorded=\"x\"/></OTHERSETTINGS>"));
    auto texts = hostileStateTexts(std::string(static_cast<const char*>(good.getData()) + 8, good.getSize() - 9));
    texts.emplace_back("not XML", "not xml <<<");
    for (const auto& [name, text] : texts)
    {
        const std::string chunk = stateChunkOfText(text);
        bad.emplace_back(chunk.data(), chunk.size());
    }
    std::mt19937 random(7);
    juce::MemoryBlock noise(1 << 20);
    for (size_t i = 0; i < noise.getSize(); ++i)
        static_cast<unsigned char*>(noise.getData())[i] = static_cast<unsigned char>(random());
    bad.push_back(noise);
    juce::MemoryBlock noiseWithMagic(noise);
    // With the right first four bytes the noise passes that check, so its random length and text
    // must be refused in turn.
    static_cast<uint32_t*>(noiseWithMagic.getData())[0] = 0x21324356;
    bad.push_back(noiseWithMagic);

    for (size_t i = 0; i < bad.size(); ++i)
    {
        target->setStateInformation(bad[i].getData(), int(bad[i].getSize()));
        EXPECT_EQ(chunkOf(*target), before) << "case " << i;
    }
    // Every truncation of a real chunk: those that still parse may restore,
    // none may crash; those cut inside the XML text change nothing.
    for (size_t n = 0; n < good.getSize(); n += 3)
    {
        // A new instance for each cut, so that no restore can affect the next comparison.
        auto fresh = makeProcessor();
        const juce::MemoryBlock freshChunk = chunkOf(*fresh);
        fresh->setStateInformation(good.getData(), int(n));
        // A cut of exactly one byte loses only the closing zero. The XML is then complete and may
        // restore, so that length is not checked.
        if (n < good.getSize() - 1)
            EXPECT_EQ(chunkOf(*fresh), freshChunk) << "cut at " << n;
    }
}

TEST(StateChunk, FieldByFieldRestoreRules)
{
    auto p = makeProcessor();
    p->getParameterAt(Depth).setValue(0.25f);
    p->getParameterAt(Tempo).setValue(0.5f);
    p->pluginState.setLastPresetRecorded("before");
    p->pluginState.setMidiMap({{{Type::controller, 1}, 2}});

    // Lowercase root, no "_7" (Depth keeps its value), "_3" no number (Tempo
    // to its minimum), no "PluginState" (the running state stays).
    const juce::MemoryBlock noState = chunkFromXml(R"(<myPluginSettings _3="abc" _9="1"/>)");
    p->setStateInformation(noState.getData(), int(noState.getSize()));
    EXPECT_FLOAT_EQ(p->getParameterAt(Depth).getValue(), 0.25f);
    EXPECT_EQ(p->getParameterAt(Tempo).getRealValue(), 30.0f);
    EXPECT_EQ(p->pluginState.getLastPresetRecorded(), "before");
    EXPECT_EQ(p->pluginState.getMidiMap().size(), 1u);

    // A state element without a version reads as the oldest one; attributes
    // it lacks are gone.
    const juce::MemoryBlock old = chunkFromXml(R"(<MYPLUGINSETTINGS><pluginstate MidiMap="[[[2,-4],1],[[1,7],7]]"/></MYPLUGINSETTINGS>)");
    p->setStateInformation(old.getData(), int(old.getSize()));
    EXPECT_EQ(p->pluginState.getElement().getStringAttribute("InstantiationVersion"), "3.6.4");
    EXPECT_EQ(p->pluginState.getLastPresetRecorded(), "");
    // The element has no lock attribute, which means all unlocked, not the locks from before.
    EXPECT_EQ(p->pluginState.getParameterLockStates(), QelParameterLocks{});
    EXPECT_EQ(p->pluginState.getMidiMap(), (QelMidiMap{{{Type::controller, 7}, 7}}));
}
} // namespace
