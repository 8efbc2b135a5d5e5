/*
 * Keeps the link from MIDI sources to parameters in two copies: midiMap, which the audio thread
 * uses, and the one held by pluginState. Learning changes midiMap at once with a node taken from
 * midiNodePool, then a task on asyncQueue writes the same link to pluginState and sends a full
 * pool back. Other edits start from pluginState and reach the audio thread as a whole map through
 * audioRing.
 */
#include "framework/processor/QelAudioProcessor.h"

#include "product/TWLParamSpec.h"

QelAudioProcessor::MidiNodePool QelAudioProcessor::makeMidiNodePool()
{
    MidiNodePool pool;
    MidiMap scratch;
    // The numbers differ so that the keys do: emplace adds nothing for a duplicate key, and the
    // pool would come out short.
    for (size_t i = 0; i < MidiNodePool::capacity; ++i)
        scratch.emplace(MidiKey{MidiMessageType::other, int32_t(i)}, 0);
    while (!scratch.empty())
        pool.nodes[pool.count++] = scratch.extract(scratch.begin());
    return pool;
}

void QelAudioProcessor::learnMidiSource(const MidiEventInfo& candidate, int32_t target, MidiChangeMap& changes)
{
    if (target < 0 || target >= numParams || target == HQMode || !isValidMidiSource(candidate.type, candidate.number))
        return;
    const MidiKey key{candidate.type, candidate.number};
    bool usedSpareNode = false;
    if (const auto found = midiMap.find(key); found != midiMap.end())
    {
        found->second = target;
    }
    else
    {
        // With no spare node a new source is dropped and nothing is stored, because inserting it
        // would have to allocate.
        if (midiNodePool.count == 0)
            return;
        MidiMap::node_type node = std::move(midiNodePool.nodes[--midiNodePool.count]);
        // The key can be written only while the node is outside a map; insert then links the node
        // in without allocating.
        node.key() = key;
        node.mapped() = target;
        midiMap.insert(std::move(node));
        usedSpareNode = true;
    }
    const LearnedSource learned{int16_t(key.first), int16_t(key.second), int16_t(target), int16_t(usedSpareNode)};
    asyncQueue->push([this, learned](LockFreeAsyncUpdateQueue*) { storeLearnedSource(learned); });
    applyMidiMap(candidate, changes, midiMap);
}

void QelAudioProcessor::storeLearnedSource(LearnedSource learned)
{
    MidiMap map = pluginState.getMidiMap();
    map[{MidiMessageType(learned.type), learned.number}] = learned.target;
    pluginState.setMidiMap(map);
    // Retargeting a known source takes no node, so the pool needs no refill.
    if (learned.usedSpareNode != 0)
    {
        // The audio thread swaps the full pool in; its used one comes back
        // here inside the task and is freed when the slot is reused.
        auto pool = std::make_shared<MidiNodePool>(makeMidiNodePool());
        audioRing.pushWaiting([pool](QelAudioProcessor* p) { std::swap(p->midiNodePool, *pool); });
    }
    midiMapChanged.emit();
}

void QelAudioProcessor::sendMidiMapToAudio(MidiMap map)
{
    // The swap leaves the old map inside the task, so swapping frees no nodes.
    audioRing.pushWaiting([map = std::move(map)](QelAudioProcessor* p) mutable { p->midiMap.swap(map); });
}

void QelAudioProcessor::midiMapUpdated()
{
    sendMidiMapToAudio(pluginState.getMidiMap());
    midiMapChanged.emit();
}

QelAudioProcessor::MidiMap QelAudioProcessor::midiClearMap(const std::vector<MidiKey>& keys)
{
    MidiMap map = pluginState.getMidiMap();
    for (const MidiKey& key : keys)
        map.erase(key);
    pluginState.setMidiMap(map);
    sendMidiMapToAudio(map);
    return map;
}
