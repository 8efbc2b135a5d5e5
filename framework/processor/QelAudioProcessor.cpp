/*
 * Creates the parameters and their links, translates between JUCE channel sets and layout indices,
 * and builds a DSP host when the configuration changes. The shared pointer dsp owns that host,
 * while audioDsp is the raw pointer loaded where audio needs it. prepareToPlay clears audioDsp
 * before replacing the owner and sets it again only after buffers and layout rules are in place.
 * Latency changes signalled on the audio thread go through asyncQueue before JUCE hears of them.
 * Facts about the running engine reach the timer and the renderer as published records.
 */
#include "framework/processor/QelAudioProcessor.h"

#include "framework/processor/QelOwnerProcessor.h"
#include "framework/processor/QelParameterValues.h"
#include "product/TWL0004DSP.h"
#include "product/TWLChannelLayouts.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLProductIdentity.h"

#include <algorithm>
#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;
using CT = juce::AudioChannelSet::ChannelType;

// Layouts this JUCE version has no factory for, in the channel order of the
// neighbouring factories (sets compare by channel membership).
Set create7point0point6()
{
    return Set::channelSetWithChannels({CT::left, CT::right, CT::centre, CT::leftSurroundSide, CT::rightSurroundSide,
                                        CT::leftSurroundRear, CT::rightSurroundRear, CT::topFrontLeft,
                                        CT::topFrontRight, CT::topSideLeft, CT::topSideRight, CT::topRearLeft,
                                        CT::topRearRight});
}
Set create9point0point4()
{
    return Set::channelSetWithChannels({CT::left, CT::right, CT::centre, CT::leftSurroundSide, CT::rightSurroundSide,
                                        CT::leftSurroundRear, CT::rightSurroundRear, CT::wideLeft, CT::wideRight,
                                        CT::topFrontLeft, CT::topFrontRight, CT::topRearLeft, CT::topRearRight});
}
Set create9point0point6()
{
    return Set::channelSetWithChannels({CT::left, CT::right, CT::centre, CT::leftSurroundSide, CT::rightSurroundSide,
                                        CT::leftSurroundRear, CT::rightSurroundRear, CT::wideLeft, CT::wideRight,
                                        CT::topFrontLeft, CT::topFrontRight, CT::topSideLeft, CT::topSideRight,
                                        CT::topRearLeft, CT::topRearRight});
}
Set create9point1point4()
{
    return Set::channelSetWithChannels({CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurroundSide,
                                        CT::rightSurroundSide, CT::leftSurroundRear, CT::rightSurroundRear,
                                        CT::wideLeft, CT::wideRight, CT::topFrontLeft, CT::topFrontRight,
                                        CT::topRearLeft, CT::topRearRight});
}

// Layout index -> channel set, in index order.
const std::array<Set (*)(), 25> layoutSets{
    &Set::mono,
    &Set::stereo,
    &Set::createLCR,
    &Set::createLCRS,
    &Set::quadraphonic,
    &Set::create5point0,
    &Set::create5point1,
    &Set::create5point1point2,
    &Set::create5point1point4,
    &Set::create6point0,
    &Set::create6point1,
    &Set::create7point0,
    &Set::create7point0SDDS,
    &Set::create7point0point2,
    &Set::create7point0point4,
    &create7point0point6,
    &Set::create7point1,
    &Set::create7point1SDDS,
    &Set::create7point1point2,
    &Set::create7point1point4,
    &Set::create7point1point6,
    &create9point0point4,
    &create9point0point6,
    &create9point1point4,
    &Set::create9point1point6,
};

} // namespace

juce::AudioProcessor& QelOwnerProcessor::asJuceProcessor(QelAudioProcessor& processor)
{
    return processor;
}

// An index past the end gives null instead of throwing, so callers must test the result.
QelAudioParameter* QelOwnerProcessor::parameterAt(const QelAudioProcessor& processor, size_t index)
{
    return index < processor.parameters.size() ? processor.parameters[index] : nullptr;
}

// Called from the base class initialiser, before any member exists, so it may use only static
// functions and tables.
juce::AudioProcessor::BusesProperties QelAudioProcessor::makeBusesProperties()
{
    const auto [in, out] = QelAudioProcessor::defaultBusLayout();
    return juce::AudioProcessor::BusesProperties()
        .withInput("Input", QelAudioProcessor::channelSetForLayoutIndex(in), true)
        .withOutput("Output", QelAudioProcessor::channelSetForLayoutIndex(out), true);
}

namespace
{

// JUCE channel-type number -> the DSP's speaker code.
int32_t speakerCode(int type)
{
    if (type >= 1 && type <= 23)
        return type;
    // These six types map onto the same range in another order, 24 to 26 and 28 to 24 for
    // instance, so no two share a code. Types outside 1..29 become 0.
    switch (type)
    {
        case 24: return 26;
        case 25: return 28;
        case 26: return 29;
        case 27: return 27;
        case 28: return 24;
        case 29: return 25;
        default: return 0;
    }
}

// Rates and sizes the DSP host cannot be built for. A host that asks for them
// gets no DSP (audio passes untouched) instead of an exception.
bool isUsableConfig(double sampleRate, int blockSize)
{
    constexpr double highestRate = 1536000.0; // 8 x 192 kHz
    // The highest rate itself still passes. A NaN or infinite rate and a block size of zero or
    // less are refused.
    return blockSize > 0 && std::isfinite(sampleRate) && sampleRate >= 1.0 && sampleRate <= highestRate;
}
} // namespace

std::pair<int, int> QelAudioProcessor::defaultBusLayout()
{
    // Stays at (-1, -1) when no pair qualifies, and channelSetForLayoutIndex turns that into
    // disabled buses.
    std::pair<int, int> best{-1, -1};
    int bestScore = layoutChannelCounts.at(-1) + layoutChannelCounts.at(-1);
    for (const auto& [in, out] : supportedLayoutPairs)
    {
        const int score = layoutChannelCounts.at(in) + layoutChannelCounts.at(out);
        // Indices below 2 limit the choice to mono and stereo, and the larger channel total wins:
        // with counts of 1 and 2, stereo to stereo scores 4 and beats mono to stereo at 3. On a
        // tie the earlier pair stays.
        if (score > bestScore && in < 2 && out < 2)
        {
            best = {in, out};
            bestScore = score;
        }
    }
    return best;
}

juce::AudioChannelSet QelAudioProcessor::channelSetForLayoutIndex(int index)
{
    if (index < 0 || index >= int(layoutSets.size()))
        return juce::AudioChannelSet::disabled();
    return layoutSets[size_t(index)]();
}

// The inverse of channelSetForLayoutIndex, found by building each set and comparing: stereo gives
// 1. A disabled or unlisted set gives -1.
int QelAudioProcessor::layoutIndexForChannelSet(const juce::AudioChannelSet& set)
{
    for (size_t i = 0; i < layoutSets.size(); ++i)
        if (layoutSets[i]() == set)
            return int(i);
    return -1;
}

std::shared_ptr<TWLAbstractDSP> QelAudioProcessor::makeProductEngine(const TWLAbstractDSP::HostConfig& config,
                                                                     unsigned oversamplingFactor)
{
    return std::make_shared<TWL0004DSP>(config, oversamplingFactor);
}

QelAudioProcessor::QelAudioProcessor(TWLPublicDSP::EngineFactory factory, PresetFileLocations presetFiles)
    : juce::AudioProcessor(makeBusesProperties())
    , engineFactory(std::move(factory))
{
    asyncQueue = std::make_unique<LockFreeAsyncUpdateQueue>();
    updateAudioParamsForUI(false);
    // Comes before the parameter loop, where defaultFromPreset supplies each initial value.
    initPresets(presetFiles);

    for (int32_t i = 0; i < numParams; ++i)
    {
        auto parameter = std::make_unique<QelAudioParameter>(i, defaultFromPreset(i));
        parameter->countWritesIn(parameterWrites);
        parameters.at(size_t(i)) = parameter.get();
        parameterUIs.at(size_t(i)) = parameter.get();
        // JUCE takes ownership here, so the raw pointers kept in parameters and parameterUIs stay
        // good as long as the processor holds its parameters. Adding them in index order makes the
        // host's position equal to the index.
        addParameter(parameter.release());
    }
    // Needs every parameter to exist, since a link may point to a later index.
    buildParameterLinks();
    midiNodePool = makeMidiNodePool();
    pluginState.stateReplaced.connect(&QelAudioProcessor::midiMapUpdated, this);
}

void QelAudioProcessor::buildParameterLinks()
{
    for (size_t i = 0; i < size_t(numParams); ++i)
    {
        const ParamDescriptor& d = paramDescriptors.at(i);
        QelAudioParameter& p = getParameterAt(i);
        if (!d.switchedLinks.empty())
        {
            p.linkType = QelMetaParameter::linkSwitch;
            for (const auto& [leader, followers] : d.switchedLinks)
                for (int32_t follower : followers)
                {
                    getParameterAt(size_t(leader)).targets[follower] = &getParameterAt(size_t(follower));
                    // A follower starts locked when the switch starts on: only a switch value of 0
                    // leaves linkActive true.
                    getParameterAt(size_t(follower)).linkActive.store(p.getValue() == 0.0f);
                }
        }
        else if (d.hasLinks)
        {
            p.linkType = QelMetaParameter::linkLeader;
            for (int32_t follower : d.linkFollowers)
                getParameterAt(size_t(d.linkLeader)).targets[follower] = &getParameterAt(size_t(follower));
        }
        // Tested apart from the branches above, so a parameter with notify targets ends up as
        // linkEngine even if it was given another type there.
        if (!d.notifyTargets.empty())
        {
            p.linkType = QelMetaParameter::linkEngine;
            for (int32_t target : d.notifyTargets)
                p.targets[target] = &getParameterAt(size_t(target));
        }
    }
    // Mirrors targets into sources once all targets are known. The key is the linkId, by which
    // linkedParameterChanged looks up its caller.
    for (QelAudioParameter* p : parameters)
        for (auto& [id, target] : p->targets)
            target->sources[p->linkId] = p;
    // A separate pass, because a follower searches its sources for both leader and switch and must
    // find them complete. A leader's value is copied where the follower's switch is already on.
    // Engine links do nothing yet, as no DSP host exists.
    for (QelAudioParameter* p : parameters)
        for (auto& [id, target] : p->targets)
            target->linkedParameterChanged(p->linkId);
}

QelAudioProcessor::~QelAudioProcessor()
{
    midiMap.clear();
    // Queued tasks capture this, so the queue goes while the members they use still exist.
    asyncQueue.reset();
    audioDsp.store(nullptr);
}

const juce::String QelAudioProcessor::getName() const
{
    return juce::String(productName);
}

juce::StringArray QelAudioProcessor::getAlternateDisplayNames() const
{
    juce::StringArray names;
    for (const std::string& name : displayNameVariants)
        names.add(juce::String(name));
    return names;
}

// Nothing is freed here, which lets a later prepareToPlay with the same configuration reset the
// DSP host instead of building a new one.
void QelAudioProcessor::releaseResources()
{
}

void QelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal(buffer, midi, BypassState::processing);
}

void QelAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal(buffer, midi, BypassState::bypassed);
}

double QelAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool QelAudioProcessor::acceptsMidi() const
{
    return true;
}

bool QelAudioProcessor::producesMidi() const
{
    return false;
}

// The editor library defines the product's editor in place of this one; a
// program without that library (the processor's own tests and benchmarks)
// keeps JUCE's generic parameter editor.
__attribute__((weak)) juce::AudioProcessorEditor* QelAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool QelAudioProcessor::hasEditor() const
{
    return true;
}

int QelAudioProcessor::getNumPrograms()
{
    // JUCE expects at least one program even from a plug-in that ignores program changes.
    return 1;
}

int QelAudioProcessor::getCurrentProgram()
{
    return 0;
}

void QelAudioProcessor::setCurrentProgram(int)
{
}

const juce::String QelAudioProcessor::getProgramName(int)
{
    return programName;
}

void QelAudioProcessor::changeProgramName(int, const juce::String&)
{
}

bool QelAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const juce::AudioChannelSet in = layouts.getMainInputChannelSet();
    const juce::AudioChannelSet out = layouts.getMainOutputChannelSet();
    if (in.isDisabled() || out.isDisabled() || in.isDiscreteLayout() || out.isDiscreteLayout())
        return false;
    // The pair must be listed in this exact direction: mono in and stereo out is (0, 1), which a
    // listed (1, 0) does not cover.
    const std::pair<int32_t, int32_t> pair{layoutIndexForChannelSet(in), layoutIndexForChannelSet(out)};
    for (const auto& supported : supportedLayoutPairs)
        if (supported == pair)
            return true;
    return false;
}

void QelAudioProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    TWLAbstractDSP::HostConfig config;
    config.blockSize = maximumBlockSize;
    config.sampleRate = sampleRate;
    // getBus returns null for a bus that does not exist. The disabled set then gives 0 channels
    // and layout index -1.
    const juce::AudioChannelSet inSet = getBus(true, 0) != nullptr ? getBus(true, 0)->getCurrentLayout()
                                                                   : juce::AudioChannelSet::disabled();
    const juce::AudioChannelSet outSet = getBus(false, 0) != nullptr ? getBus(false, 0)->getCurrentLayout()
                                                                     : juce::AudioChannelSet::disabled();
    config.numInputChannels = inSet.size();
    config.numOutputChannels = outSet.size();
    config.numSidechainChannels = 0;
    config.inputLayoutIndex = layoutIndexForChannelSet(inSet);
    config.outputLayoutIndex = layoutIndexForChannelSet(outSet);
    config.sidechainLayoutIndex = -1;
    for (int c = 0; c < inSet.size(); ++c)
        config.inputChannelTypes.push_back(speakerCode(int(inSet.getTypeOfChannel(c))));
    const int wrapper = int(wrapperType);
    config.wrapperType = wrapper >= 1 && wrapper <= 8 ? wrapper : 0;

    // An unchanged configuration keeps the engine, buffers and signal connections. The realtime
    // mode is passed again because it is not taken into the configuration and may have changed.
    // After a failed build dsp is null, so the next call tries again.
    if (dsp != nullptr && dsp->hostConfig == config)
    {
        dsp->reset();
        dsp->setNonRealtime(isNonRealtime());
        return;
    }

    std::shared_ptr<TWLPublicDSP> built;
    // Built into a local pointer, so the old host stays in place during the work and the mutex is
    // held only for the exchange. An unusable configuration and a failed build both leave it null.
    if (isUsableConfig(sampleRate, maximumBlockSize))
    {
        try
        {
            built = std::make_shared<TWLPublicDSP>(config, getParameterAt(HQMode).getValue() == 1.0f, engineFactory);
        }
        catch (const std::exception&)
        {
            built.reset(); // the host gets no DSP for this configuration
        }
    }
    {
        std::lock_guard<std::mutex> lock(dspMutex);
        // Cleared before dsp lets go of the old host, so a load in between finds null and not a
        // pointer to a destroyed object.
        audioDsp.store(nullptr);
        dsp = built;
    }
    // Parameters hold the host weakly. Without this refresh, notifyEngineOfLink would find the old
    // one expired and drop every notice.
    for (QelAudioParameter* parameter : parameters)
        parameter->dsp = dsp;

    if (dsp == nullptr)
    {
        // Audio passes untouched, as before the first preparation.
        preparedBlockSize = 0;
        inputBuffer.reset();
        outputBuffer.reset();
        inputView.reset();
        outputView.reset();
        // With dsp null this publishes a default record, so readers stop seeing the previous
        // engine's rates and layouts.
        updateAudioParamsForUI(false);
        return;
    }

    dsp->activeDSP->setPositionAndTempo(0.0, 120.0);
    updateAudioParamsForUI(false);
    // Each new host gets its connections once, since the path that reuses a host returns before
    // this point.
    dsp->dspChanged.connect(&QelAudioProcessor::updateAudioParamsForUI, this, false);
    updateHostLatency();
    // The DSP host emits latencyChanged on the audio thread when it swaps
    // engines; JUCE's latency notification calls into the host, which belongs
    // on the message thread.
    dsp->latencyChanged.connect(&QelAudioProcessor::scheduleHostLatencyUpdate, this);
    dsp->latencyChanged.connect(&QelAudioProcessor::updateAudioParamsForUI, this, false);
    dsp->setNonRealtime(isNonRealtime());

    inputBuffer = std::make_unique<TWLAudioBuffer<float>>(unsigned(config.numInputChannels), unsigned(maximumBlockSize));
    outputBuffer = std::make_unique<TWLAudioBuffer<float>>(unsigned(config.numOutputChannels), unsigned(maximumBlockSize));
    inputView = std::make_unique<TWLAudioBuffer<float>>(inputBuffer->numChannels);
    outputView = std::make_unique<TWLAudioBuffer<float>>(outputBuffer->numChannels);
    preparedBlockSize = maximumBlockSize;

    applyLayoutRules(config);
    // Layout rules also change enabled, hidden and excludedValues, which no parameter write
    // counts. The extra step makes a reader that compares counts read everything again.
    parameterWrites->fetch_add(1);
    // Published last, so whoever loads a non-null pointer finds buffers, block size and rules
    // ready.
    audioDsp.store(dsp.get());
    drainAudioRings();
}

void QelAudioProcessor::applyLayoutRules(const TWLAbstractDSP::HostConfig& config)
{
    for (size_t i = 0; i < size_t(numParams); ++i)
    {
        const ParamDescriptor& d = paramDescriptors.at(i);
        QelAudioParameter& p = getParameterAt(i);
        if (!d.layoutOverrides.empty())
        {
            const int32_t in = config.inputLayoutIndex;
            const int32_t out = config.outputLayoutIndex;
            // Goes from the exact pair to the most general, with -1 as the wildcard. For stereo to
            // mono it tries (1, 0), (1, -1), (-1, 0) and (-1, -1), so a rule on the input beats
            // one on the output.
            auto rule = d.layoutOverrides.find({in, out});
            if (rule == d.layoutOverrides.end())
                rule = d.layoutOverrides.find({in, -1});
            if (rule == d.layoutOverrides.end())
                rule = d.layoutOverrides.find({-1, out});
            if (rule == d.layoutOverrides.end())
                rule = d.layoutOverrides.find({-1, -1});

            auto releaseToDefault = [&p] {
                // A parameter that is neither disabled nor locked by a link keeps the user's
                // value. For a disabled one, enabled must rise before the write, because setValue
                // drops writes while it is false.
                if (!p.enabled.load() || !p.linkActive.load())
                {
                    p.enabled.store(true);
                    const float n = p.getDefaultValue();
                    p.setValue(n);
                    p.sendValueChangedMessageToListeners(n);
                }
            };
            if (rule == d.layoutOverrides.end())
            {
                releaseToDefault();
            }
            else if (rule->second.mode == 0 || rule->second.mode == 2)
            {
                const float n = convertTo0to1(uint32_t(i), rule->second.value.get());
                p.setValue(n);
                p.sendValueChangedMessageToListeners(n);
                // Shut only after the value is written, as setValue would refuse it otherwise.
                // From here on host writes bounce off the fixed value, and mode 2 also hides the
                // parameter.
                p.enabled.store(false);
                p.hidden.store(rule->second.mode == 2);
            }
            else
            {
                releaseToDefault();
                p.hidden.store(false);
            }
        }

        p.excludedValues.clear();
        // These are channel counts, unlike the layout indices used above. At 2 in and 2 out, a
        // value whose list holds only (1, 1) is excluded, and so is one with an empty list.
        const std::pair<int32_t, int32_t> channels{config.numInputChannels, config.numOutputChannels};
        for (const auto& [value, allowed] : d.valueChannelConfigs)
            if (std::find(allowed.begin(), allowed.end(), channels) == allowed.end())
                p.excludedValues.insert(float(value));
    }
}

void QelAudioProcessor::runAudioRingTasks()
{
    audioRing.drain(this);
    spareAudioRing.drain(this);
}

// The bool is ignored and only fits the signal connections. Because latencyChanged may arrive on
// the audio thread, this must stay free of locks and slow work.
void QelAudioProcessor::updateAudioParamsForUI(bool)
{
    AudioParamsForUI record;
    if (dsp != nullptr && dsp->activeDSP != nullptr)
    {
        const auto& engine = *dsp->activeDSP;
        const TWLAbstractDSP::HostConfig& config = dsp->hostConfig;
        record.internalBlockSize = engine.internalBlockSize;
        record.internalSampleRate = engine.internalSampleRate;
        record.hostBlockSize = config.blockSize;
        record.hostSampleRate = config.sampleRate;
        record.numInputChannels = config.numInputChannels;
        record.numOutputChannels = config.numOutputChannels;
        record.inputLayoutIndex = config.inputLayoutIndex;
        record.outputLayoutIndex = config.outputLayoutIndex;
        record.latencySamples = currentLatency();
        record.meterMessaging = engine.meterMessaging;
    }
    // Timer and renderer each get their own copy, and a record is staged in full before it is
    // published.
    paramsForTimer.staged = record;
    paramsForTimer.publish();
    paramsForRender.staged = record;
    paramsForRender.publish();
}

int32_t QelAudioProcessor::currentLatency() const
{
    if (dsp == nullptr)
        return 0;
    // During an engine swap the coming engine's latency counts, but only once that engine is
    // ready. Until then the active one's figure holds.
    if (dsp->swapPending.load() && dsp->upcomingReady.load())
        return dsp->upcomingLatency.load();
    return dsp->activeLatency.load();
}

void QelAudioProcessor::updateHostLatency()
{
    if (dsp != nullptr)
        setLatencySamples(currentLatency());
}

void QelAudioProcessor::scheduleHostLatencyUpdate()
{
    // The latency is read when the task runs, not when it is queued, so several queued notices all
    // report the latest figure.
    asyncQueue->push([this](LockFreeAsyncUpdateQueue*) { updateHostLatency(); });
}

void QelAudioProcessor::reset()
{
    if (TWLPublicDSP* host = audioDsp.load())
    {
        readParametersForSegment();
        // Clearing both flags withholds the switch's new value and its previous one from the pass
        // below.
        pendingValues[MasterOnOff].set = false;
        pendingPrevious[MasterOnOff].set = false;
        substituteHostTempo(std::nullopt);
        passPendingValues(*host);
        // Master On/Off and a synced tempo were held back: the next block
        // passes every value again.
        lastPassed.reset();
        host->reset();
    }
    // Outside the DSP test, so the display is reset even when the host has no DSP.
    if (renderRing.mayReceive())
        renderRing.pushWaiting([](QelEditorTaskTarget* editor) { editor->displayReset(); });
}
