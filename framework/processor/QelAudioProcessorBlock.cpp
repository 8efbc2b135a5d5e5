/*
 * Runs one host block on the audio thread: MIDI events become parameter changes at sample
 * positions, the play head is recorded, and the audio is cut into segments that start where the
 * changes apply. At each segment start, values flow from the host parameters through the pending
 * arrays to the engine, and are skipped when nothing that decides them has moved. Queued tasks run
 * first, since they may replace state the block reads. The change map, pending arrays and
 * transport records are members reused from block to block, so nothing here may run for two blocks
 * at once.
 */
#include "framework/processor/QelAudioProcessor.h"

#include "framework/processor/QelParameterValues.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>

namespace
{
// Folds base rate, pull-down and drop-frame into one code from 1 to 19, with 0 for a base rate not
// listed. For example, base 30 with pull-down and drop gives 5, and without either gives 6. Drop
// is looked at only for the bases 30, 60 and 120, so for the others it does not change the code.
int32_t frameRateCode(const juce::AudioPlayHead::FrameRate& rate)
{
    const bool drop = rate.isDrop();
    const bool pullDown = rate.isPullDown();
    switch (rate.getBaseRate())
    {
        case 24: return pullDown ? 1 : 2;
        case 25: return 3;
        case 30: return pullDown ? (drop ? 5 : 4) : (drop ? 7 : 6);
        case 48: return pullDown ? 8 : 9;
        case 50: return 10;
        case 60: return pullDown ? (drop ? 12 : 11) : (drop ? 14 : 13);
        case 100: return 15;
        case 120: return pullDown ? (drop ? 17 : 16) : (drop ? 19 : 18);
        default: return 0;
    }
}

float unitValue(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}
} // namespace

// Reads the raw bytes and masks off the channel, so the same note or controller on two channels
// gives the same map key. Bytes absent from a short message count as 0, and message kinds without
// a case keep the type other.
QelAudioProcessor::MidiEventInfo QelAudioProcessor::classifyMidi(const juce::MidiMessage& message, int32_t position)
{
    MidiEventInfo info;
    info.samplePosition = position;
    const juce::uint8* data = message.getRawData();
    const int size = message.getRawDataSize();
    const int status = size > 0 ? data[0] & 0xF0 : 0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;
    switch (status)
    {
        case 0x80:
        case 0x90:
        case 0xA0:
            // Note-off, note-on and key pressure share one type, so one learnt key answers to all
            // three. A note-on with velocity 0 counts as off, as MIDI defines it. Key pressure
            // clears hasOnOff because it says nothing about the key going down or up.
            info.type = MidiMessageType::note;
            info.number = d1;
            info.value = unitValue(float(d2) / 127.0f);
            info.isOn = status == 0x90 && d2 > 0;
            info.hasOnOff = status != 0xA0;
            break;
        case 0xB0:
            info.type = MidiMessageType::controller;
            info.number = d1;
            info.value = unitValue(float(d2) / 127.0f);
            break;
        case 0xE0:
            info.type = MidiMessageType::pitchBend;
            // Pitch bend has no number of its own, so -1 fills the key. The value joins two 7-bit
            // halves, low byte first: the centre, d1 = 0 and d2 = 64, gives 8192 / 16383, just
            // over 0.5.
            info.number = -1;
            info.value = unitValue(float(d2 * 128 + d1) / 16383.0f);
            break;
        default:
            break;
    }
    return info;
}

// Works in real units until the end, because the grid and the allowed-value check are in those
// units, then converts back to 0..1 for the change map. A false result leaves the event free to
// become the learn candidate.
bool QelAudioProcessor::applyMidiMap(const MidiEventInfo& event, MidiChangeMap& changes, const MidiMap& map) const
{
    const auto found = map.find({event.type, event.number});
    if (found == map.end())
        return false;
    const int32_t i = found->second;
    const QelAudioParameter& p = getParameterAt(size_t(i));
    float r = 0.0f;
    if (event.type == MidiMessageType::note && p.getNumSteps() == 2)
    {
        // A two-step parameter follows the key's state and not its velocity, so even a soft
        // note-on switches it on. Key pressure carries no state and is turned away.
        if (!event.hasOnOff)
            return false;
        r = event.isOn ? 1.0f : 0.0f;
    }
    else if (event.type == MidiMessageType::note && event.hasOnOff && !event.isOn)
    {
        // Releasing the key asks for real value 0 whatever the release velocity; the check below
        // may still refuse it where 0 is not allowed.
        r = 0.0f;
    }
    else
    {
        r = snapToGrid(uint32_t(i), convertFrom0to1(uint32_t(i), event.value));
    }
    if (!p.isValueAllowed(r))
        return false;
    changes.add(event.samplePosition, convertTo0to1(uint32_t(i), r), i);
    return true;
}

// Makes all the nodes in a scratch map, since a map node can only be obtained from a map, then
// moves them out with their reserved lists. Reserving spareNodes first means that returning nodes
// later never reallocates. The final clear takes one node for position 0, leaving 127 spare.
QelAudioProcessor::MidiChangeMap::MidiChangeMap()
{
    spareNodes.reserve(maxPositions);
    Map scratch;
    for (size_t k = 0; k < maxPositions; ++k)
        scratch[int32_t(k)].reserve(maxChangesPerPosition);
    while (!scratch.empty())
        spareNodes.push_back(scratch.extract(scratch.begin()));
    clear();
}

// Nodes only move between the map and the spare list, so their total stays at maxPositions. The
// segment reopened at 0 is what makes every block pass its parameters and transport before its
// first sample.
void QelAudioProcessor::MidiChangeMap::rebuild()
{
    changeCount = 0;
    while (!map.empty())
    {
        spareNodes.push_back(map.extract(map.begin()));
        spareNodes.back().mapped().clear(); // keeps its capacity
    }
    add(0, 0.0f, -1);
}

// Changes at one position keep their order of arrival, so when two address the same parameter the
// later one is applied last and wins. Both limits are checked before anything is taken or stored,
// so neither the node list nor a value list has to grow.
bool QelAudioProcessor::MidiChangeMap::add(int32_t position, float value, int32_t index)
{
    auto found = map.find(position);
    if (found == map.end())
    {
        if (spareNodes.empty())
            return false;
        Map::node_type node = std::move(spareNodes.back());
        spareNodes.pop_back();
        // A node outside the map may have its key rewritten, which is what allows reuse without
        // allocating. The key was just looked up and is absent, so the insertion succeeds.
        node.key() = position;
        found = map.insert(std::move(node)).position;
    }
    // Index -1 only opens the segment.
    if (index < 0)
        return true;
    if (found->second.size() == maxChangesPerPosition)
        return false;
    found->second.emplace_back(value, index);
    ++changeCount;
    return true;
}

// Marks every parameter as pending. Only momentary ones also carry a previous value, taken from
// the parameter here, so that a short press between two segments can still reach the engine.
void QelAudioProcessor::readParametersForSegment()
{
    for (size_t i = 0; i < size_t(numParams); ++i)
    {
        QelAudioParameter& p = getParameterAt(i);
        pendingPrevious[i] = paramDescriptors[i].momentary == 1 ? PendingValue{p.takePreviousForAudio(), true}
                                                                 : PendingValue{};
        pendingValues[i] = {p.getSnappedValue(), true};
    }
}

// Does nothing unless Tempo Sync itself is pending, so it must run after the values are read and
// before they are passed. In a segment whose values were not read, the flags are still clear from
// the last pass and the call has no effect.
void QelAudioProcessor::substituteHostTempo(std::optional<double> hostBpm) noexcept
{
    if (!pendingValues[TempoSync].set || !tempoFollowsHost(pendingValues[TempoSync].value))
        return;
    // Without a tempo the entry is unset, so the engine keeps the Tempo it holds. The previous
    // value is cleared too, or the parameter's own Tempo could be sent ahead of the host's.
    pendingValues[Tempo] = hostBpm ? PendingValue{float(*hostBpm), true} : PendingValue{};
    pendingPrevious[Tempo].set = false;
}

void QelAudioProcessor::passPendingValues(TWLPublicDSP& host)
{
    for (size_t i = 0; i < size_t(numParams); ++i)
    {
        // The previous value goes first, so the engine sees a momentary control change and then
        // settle; equal values need no such step. The comparison below comes after it and so uses
        // what the engine holds by then.
        if (pendingPrevious[i].set && pendingValues[i].set && pendingPrevious[i].value != pendingValues[i].value)
            host.setParameter(unsigned(i), false, pendingPrevious[i].value);
        // The engine host hears only changes: a value the engine holds already
        // would change nothing (the engine compares the same way) but cost a
        // call per parameter and segment, and every HQ Mode value it receives
        // is a request to swap engines (or to give up a prepared one).
        const bool unchanged = pendingValues[i].value == host.activeDSP->paramStates[i].value;
        if (pendingValues[i].set && !unchanged)
            host.setParameter(unsigned(i), false, pendingValues[i].value);
        pendingValues[i].set = false;
        pendingPrevious[i].set = false;
    }
}

// The order matters: queued tasks, MIDI, transport, audio, then the notice to the host. The tasks
// run even when no DSP host is prepared, so the rings still empty.
void QelAudioProcessor::processBlockInternal(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                             BypassState state)
{
    drainAudioRings();
    TWLPublicDSP* const host = audioDsp.load();
    if (host == nullptr)
        return;

    const int n = buffer.getNumSamples();
    const int numIn = std::min(getMainBusNumInputChannels(), buffer.getNumChannels());
    const int numOut = std::min(getMainBusNumOutputChannels(), buffer.getNumChannels());
    float* const* channels = buffer.getArrayOfWritePointers();

    // MIDI: mapped events become changes at their positions; the block's last
    // unmapped event is the learn candidate.
    const bool learning = midiLearnArmed.load();
    const int learnTarget = midiLearnTarget.load();
    MidiChangeMap& changes = blockChanges;
    changes.clear();
    bool haveCandidate = false;
    MidiEventInfo candidate;
    for (const juce::MidiMessageMetadata event : midi)
    {
        // Positions are held to 0..n-1, because a segment starting at or past the end would never
        // be reached and its changes would be lost. An empty block gives position 0.
        const int32_t position = std::clamp(event.samplePosition, 0, std::max(n, 1) - 1);
        const MidiEventInfo info = classifyMidi(event.getMessage(), position);
        const bool handled = applyMidiMap(info, changes, midiMap);
        if (!handled && learning && learnTarget != -1)
        {
            candidate = info;
            haveCandidate = true;
        }
    }
    // Learning waits until the loop is over, so the map does not change while the block's events
    // are looked up in it.
    if (haveCandidate)
        learnMidiSource(candidate, learnTarget, changes);

    bypassState.set(state);
    // Hosts switch between real-time and offline rendering between blocks.
    host->setNonRealtime(isNonRealtime());

    // The records are emptied each block, so a value the host stops supplying is not carried over
    // from an earlier block.
    hostPlaying = {};
    hostTempo = {};
    hostFrameRate = {};
    hostTime = {};
    hostPpq = {};
    if (juce::AudioPlayHead* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            const bool playing = position->getIsPlaying();
            hostPlaying.set(playing);
            // The engine still holds the play state of an earlier block here, as the new one is
            // passed only in processSamples. The editor therefore hears of changes only.
            if (playing != host->isPlaying.value && renderRing.mayReceive())
                renderRing.push([playing](QelEditorTaskTarget* editor) { editor->hostPlayStateChanged(playing); });
            if (const auto rate = position->getFrameRate())
                hostFrameRate.set(frameRateCode(*rate));
            if (const auto seconds = position->getTimeInSeconds())
                hostTime.set(*seconds);
            const auto bpm = position->getBpm();
            const auto ppq = position->getPpqPosition();
            // Tempo and position are recorded together or not at all, since the position of a
            // later segment can only be worked out from both.
            if (bpm && ppq)
            {
                hostPpq.set(*ppq);
                hostTempo.set(*bpm);
                const double p = *ppq;
                const double t = *bpm;
                if (timerRing.mayReceive())
                    timerRing.push([p, t](QelEditorTaskTarget* editor) { editor->hostTempoChanged(p, t); });
                if (renderRing.mayReceive())
                    renderRing.push([p, t](QelEditorTaskTarget* editor) { editor->hostPlayPositionChanged(p, t); });
            }
        }
    }

    if (n > 0)
    {
        cpuUsage->start();
        processSamples(*host, changes, channels, numIn, channels, numOut, n);
        cpuUsage->end(n, host->hostConfig.sampleRate);
    }

    if (changes.noChanges())
        return;
    // The flags are stored before the task is queued, so the task cannot run ahead of them.
    for (const auto& [position, list] : changes)
        for (const auto& [value, index] : list)
            getParameterAt(size_t(index)).changedByMidi.store(true);
    asyncQueue->push([this](LockFreeAsyncUpdateQueue*) {
        for (QelAudioParameter* p : parameters)
            p->notifyHostOfMidiChange();
    });
}

// The buffers hold preparedBlockSize samples; a longer host block is worked
// through in pieces of at most that many, each copied in, processed and
// copied out. When the host supplies every channel the engine host reads and
// writes, the engine host works on the host's channels directly: it copies its
// input before it writes any output, so in place is safe, and the two copies
// per channel and piece would move the same values. Segment starts (where MIDI
// changes apply) are block positions.
void QelAudioProcessor::processSamples(TWLPublicDSP& host, const MidiChangeMap& changes, float* const* in, int numIn,
                                       float* const* out, int numOut, int n)
{
    const double sampleRate = host.hostConfig.sampleRate;
    const int inChannels = std::min(numIn, int(inputBuffer->numChannels));
    const int outChannels = std::min(numOut, int(outputBuffer->numChannels));
    // Both sides must match in full. If the engine host reads two channels and the host supplies
    // one, the copying path is used for input and output alike.
    const bool direct = inChannels == int(inputView->channels.size()) && outChannels == int(outputView->channels.size());
    auto segment = changes.begin();

    // Relies on preparedBlockSize being above 0, or the loop would not advance. With n = 256,
    // pieces of 128 and a change at 100, the engine processes 0..100, 100..128 and 128..256.
    for (int pieceStart = 0; pieceStart < n; pieceStart += preparedBlockSize)
    {
        const int pieceEnd = std::min(n, pieceStart + preparedBlockSize);
        if (!direct)
            for (int c = 0; c < inChannels; ++c)
                std::copy(in[c] + pieceStart, in[c] + pieceEnd, inputBuffer->channels[size_t(c)]);

        int s = pieceStart;
        while (s < pieceEnd)
        {
            // A segment starting here: its changes, the parameters and the
            // transport go to the DSP before its first sample.
            if (segment != changes.end() && segment->first <= s)
            {
                const int start = segment->first;
                // The changes are written before the count is loaded below, so they show in it and
                // the segment passes its values.
                for (const auto& [value, index] : segment->second)
                    getParameterAt(size_t(index)).setValue(value);
                // The count is read before the values: a write it misses
                // shows in the next segment's count.
                const bool tempoKnown = hostPpq.isValid() && hostTempo.isValid();
                const PassedValues passing{parameterWrites->load(), bypassState.get() == BypassState::bypassed,
                                           tempoKnown, tempoKnown ? hostTempo.get() : 0.0};
                // An empty lastPassed equals nothing, so the first segment after it is emptied
                // passes all values.
                const bool valuesSettled = lastPassed == passing;
                if (!valuesSettled)
                {
                    readParametersForSegment();
                    if (passing.bypassed)
                    {
                        // Bypass overrides only the pending value; the parameter keeps its own
                        // setting for when processing resumes.
                        pendingValues[MasterOnOff] = {0.0f, true};
                        pendingPrevious[MasterOnOff].set = false;
                    }
                }
                const double offset = double(start) / sampleRate;
                if (hostTime.isValid())
                    host.activeDSP->setTimeInSeconds(hostTime.get() + offset);
                if (tempoKnown)
                {
                    const double tempo = hostTempo.get();
                    // The host's position is for the block start, so it is moved on to the segment
                    // start. At 48000 Hz and 120 BPM, a segment at sample 24000 lies 0.5 s in,
                    // which adds one quarter note.
                    host.activeDSP->setPositionAndTempo(hostPpq.get() + offset * tempo / 60.0, tempo);
                    substituteHostTempo(tempo);
                }
                // Only the block's first segment starts at 0, so frame rate and play state go out
                // once per block.
                if (start == 0)
                {
                    if (hostFrameRate.isValid())
                        host.activeDSP->setFrameRate(hostFrameRate.get());
                    if (hostPlaying.isValid())
                        host.setIsPlaying(hostPlaying.get());
                }
                if (!valuesSettled)
                {
                    passPendingValues(host);
                    lastPassed = passing;
                }
                ++segment;
            }
            const int segmentEnd = segment != changes.end() ? std::min(segment->first, pieceEnd) : pieceEnd;
            // Never below s, so the position cannot step back; an empty stretch just brings the
            // loop round to take the next segment.
            const int e = std::max(segmentEnd, s);
            if (e > s)
            {
                const int offset = s - pieceStart;
                // The host's channels are indexed from the block start, the buffers from the piece
                // start. In a piece from 128, s = 200 is sample 200 of the host's channel but
                // sample 72 of the buffer.
                for (size_t c = 0; c < inputView->channels.size(); ++c)
                    inputView->channels[c] = direct ? in[c] + s : inputBuffer->channels[c] + offset;
                for (size_t c = 0; c < outputView->channels.size(); ++c)
                    outputView->channels[c] = direct ? out[c] + s : outputBuffer->channels[c] + offset;
                inputView->numSamples = uint32_t(e - s);
                outputView->numSamples = uint32_t(e - s);
                host.process(*inputView, *outputView, unsigned(e - s), false);
            }
            s = e;
        }

        if (!direct)
            for (int c = 0; c < outChannels; ++c)
                std::copy(outputBuffer->channels[size_t(c)],
                          outputBuffer->channels[size_t(c)] + (pieceEnd - pieceStart), out[c] + pieceStart);
    }
}
