/*
 * Turns a host write into a real value on the parameter's grid and passes the news on. setValue
 * checks the gate, enabled and linkActive, then stores through setValueDirect, which has no gate,
 * and last tells the parameters in targets through linkedParameterChanged. The value, its two
 * previous values and two packed caches are atomics, so threads share them without a lock, while
 * the gesture counts are a plain map for the message thread. The editor learns of stores from the
 * flag that pollValueChange clears. Links work only once targets and sources have been filled
 * after construction.
 */
#include "framework/processor/QelAudioParameter.h"

#include "framework/processor/QelParameterValues.h"
#include "framework/processor/TWLFloatPair.h"
#include "dsp/TWLPublicDSP.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// The conversion formulas, then the grid. convertFrom0to1 already lands on the
// value grid and in range.
float realFromNormalised(int32_t index, float normalised)
{
    return convertFrom0to1(uint32_t(index), normalised);
}

// The table's names are bytes of Latin-1, each one code point.
juce::String latin1(const char* bytes)
{
    juce::String text;
    // A null pointer gives an empty string. The cast keeps bytes above 127 positive where char is
    // signed: 0xE9 becomes code point 233, not -23.
    for (const char* p = bytes; p != nullptr && *p != '\0'; ++p)
        text += juce::String::charToString(juce::juce_wchar(static_cast<unsigned char>(*p)));
    return text;
}

// The host id: the index as text, except in the LV2 format. LV2 names each
// parameter in Turtle, where a name cannot start with a digit, and JUCE's LV2
// wrapper replaces a leading digit by "_": "1", "11" and "21" (and every id
// "0" to "9") would name one property, so most parameters could not be set.
juce::String hostParameterId(int32_t parameterIndex)
{
    const juce::String id(parameterIndex);
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2 ? "p" + id : id;
}
} // namespace

QelAudioParameter::QelAudioParameter(int32_t parameterIndex, float initialValue)
    : juce::AudioProcessorParameterWithID(
          juce::ParameterID(hostParameterId(parameterIndex), paramDescriptors.at(size_t(parameterIndex)).versionHint),
          latin1(paramDescriptors.at(size_t(parameterIndex)).name))
    , index(parameterIndex)
    , value(initialValue)
    , previousForAudio(initialValue)
    , normalisedCache(packFloatPair(initialValue, convertTo0to1(uint32_t(parameterIndex), initialValue)))
    , snapCache(packFloatPair(initialValue, snapToGrid(uint32_t(parameterIndex), initialValue)))
    , numSteps(0)
    , hasExcludedIntegers(false)
    , defaultValue(initialValue)
    , automatable(true)
    , discrete(false)
{
    const ParamDescriptor& d = paramDescriptors.at(size_t(parameterIndex));
    const int32_t steps = int32_t(d.numSteps);
    numSteps = steps < 2 ? 1 : steps;
    excludedIntegers = d.excludedIntegers;
    hasExcludedIntegers = !excludedIntegers.empty();
    // An automationKind of 2 bars automation, 1 means discrete but automatable, and other values
    // leave a continuous, automatable parameter.
    automatable = d.automationKind != 2;
    discrete = d.automationKind == 1;
    linkId = parameterIndex;
    invertLink = d.followInverted == 1;
    // Equal halves read as "not moved" in linkedParameterChanged, so a switch that has not been
    // written yet changes no follower.
    const float n = toNormalised(initialValue);
    lastSet.store(packFloatPair(n, n));
}

float QelAudioParameter::toNormalised(float real) const
{
    return convertTo0to1(uint32_t(index), real);
}

float QelAudioParameter::getValue() const
{
    const float x = value.load();
    // Both halves come from one 64-bit load, so they belong together even while another thread
    // refills the cache.
    const auto [cachedReal, cachedNormalised] = unpackFloatPair(normalisedCache.load());
    if (cachedReal == x) // false for not a number
        return cachedNormalised;
    const float n = toNormalised(x);
    normalisedCache.exchange(packFloatPair(x, n));
    return n;
}

float QelAudioParameter::setValueDirect(float normalised)
{
    const float snapped = realFromNormalised(index, normalised);
    const float before = value.exchange(snapped);
    // A write that snaps to the value already held keeps both previous values, yet still raises
    // changedForUI and counts as a write.
    if (before != snapped)
    {
        previousForAudio.exchange(before);
        previousForUI.exchange(before);
    }
    changedForUI.exchange(true);
    // Counted after the value: a reader that sees the new count sees the value.
    if (writeCounter)
        writeCounter->fetch_add(1);
    return before;
}

void QelAudioParameter::setValue(float normalised)
{
    if (!enabled.load() || !linkActive.load())
        return;
    const float before = setValueDirect(normalised);
    if (targets.empty())
        return;
    // Stored before the targets are told, because they read it back through getLastSet. It pairs
    // the new normalised value with the old real one: turning a 0/1 switch on gives (1, 0).
    storeLastSet({normalised, before});
    for (auto& [id, target] : targets)
        target->linkedParameterChanged(linkId);
}

float QelAudioParameter::getDefaultValue() const
{
    const float n = toNormalised(defaultValue);
    // Tested before the clamp, which would hand a NaN back unchanged.
    if (std::isnan(n))
        return 0.0f;
    return std::clamp(n, 0.0f, 1.0f);
}

int QelAudioParameter::getNumSteps() const
{
    return numSteps;
}

bool QelAudioParameter::isDiscrete() const
{
    return discrete;
}

bool QelAudioParameter::isAutomatable() const
{
    return automatable;
}

bool QelAudioParameter::isMetaParameter() const
{
    return !targets.empty();
}

juce::String QelAudioParameter::getText(float normalised, int) const
{
    float s = snapToGrid(uint32_t(index), convertFrom0to1(uint32_t(index), normalised));
    // Negative zero compares equal to zero, so this replaces it with plain zero and no minus sign
    // reaches the text.
    if (s == 0.0f)
        s = 0.0f;
    std::string text = formatValueText(uint32_t(index), s).first;
    const std::string unit = getUnitText(uint32_t(index), s);
    if (!unit.empty())
        text += " " + unit;
    if (hasExcludedIntegers && isExcludedInteger(excludedIntegers, s))
        text = "(" + text + ")";
    return juce::String::fromUTF8(text.c_str());
}

float QelAudioParameter::getValueForText(const juce::String& text) const
{
    // The parameter's own value texts read back as the values they show
    // ("Harmonic", "On", "1/2 D"); any other text by its leading number.
    const std::string s = text.toStdString();
    if (const std::optional<float> named = readValueName(uint32_t(index), s))
        return toNormalised(*named);
    return toNormalised(readLeadingNumber(s));
}

bool QelAudioParameter::pollValueChange(float& current, float& previous)
{
    // The flag is cleared before the values are read: a store landing in between raises it again
    // and the next poll reports it.
    if (!changedForUI.exchange(false))
        return false;
    previous = toNormalised(previousForUI.exchange(value.load()));
    current = getValue();
    return true;
}

float QelAudioParameter::getUIValue() const
{
    return getValue();
}

int32_t QelAudioParameter::getOpenGestureCount() const
{
    return std::accumulate(gestureCounts.begin(), gestureCounts.end(), 0,
                           [](int32_t sum, const auto& entry) { return sum + entry.second; });
}

int32_t QelAudioParameter::getGestureCount(int32_t source) const
{
    const auto found = gestureCounts.find(source);
    return found == gestureCounts.end() ? 0 : found->second;
}

void QelAudioParameter::beginGesture(int32_t source)
{
    // Summed before the increment, so only the first gesture over all sources opens one at the
    // host. With the mouse already holding one, a keyboard gesture finds a total of 1 and stays
    // silent.
    const int32_t total = getOpenGestureCount();
    gestureCounts[source] += 1;
    if (total == 0 && isAutomatable())
        beginChangeGesture();
}

void QelAudioParameter::endGesture(int32_t source)
{
    if (gestureCounts.empty() || getOpenGestureCount() < 1)
        return;
    int32_t& count = gestureCounts[source];
    // Never drops below zero, so a surplus end from one source cannot cancel a gesture another
    // source still holds open.
    count = count >= 2 ? count - 1 : 0;
    if (getOpenGestureCount() == 0 && isAutomatable())
        endChangeGesture();
}

void QelAudioParameter::setValueFromMeta(bool notifyHost, float normalised)
{
    if (enabled.load() && linkActive.load())
    {
        beginGesture(sourcePlugin);
        // The guard only closes, hence the explicit beginGesture before it. It closes on leaving
        // this block, after the notification, which therefore falls inside the gesture.
        ScopedGesture gesture(*this, sourcePlugin);
        setValue(normalised);
        if (notifyHost)
            sendValueChangedMessageToListeners(normalised);
        return;
    }
    setValue(normalised);
    if (notifyHost)
        sendValueChangedMessageToListeners(normalised);
}

bool QelAudioParameter::notifyHostOfMidiChange()
{
    if (!changedByMidi.exchange(false))
        return false;
    beginGesture(sourcePlugin);
    endGesture(sourcePlugin);
    sendValueChangedMessageToListeners(getValue());
    return true;
}

float QelAudioParameter::snapAndCache(float real)
{
    const float snapped = snapToGrid(uint32_t(index), real);
    snapCache.exchange(packFloatPair(real, snapped));
    return snapped;
}

float QelAudioParameter::takePreviousForAudio()
{
    // The exchange leaves the current value behind. After a change from 3 to 5 the first call
    // returns 3 and the next returns 5, as long as nothing is stored in between.
    return snapThroughCache(previousForAudio.exchange(value.load()));
}

bool QelAudioParameter::isValueAllowed(float real) const
{
    return isValueAllowedFor(uint32_t(index), excludedIntegers, excludedValues, real);
}

// Runs on the follower and reads what the source last stored. A source id not in sources is
// ignored.
void QelAudioParameter::linkedParameterChanged(int32_t sourceLinkId)
{
    const auto found = sources.find(sourceLinkId);
    if (found == sources.end())
        return;
    QelMetaParameter& source = *found->second;
    auto firstSourceOfType = [this](int32_t type) -> QelMetaParameter* {
        for (auto& [id, s] : sources)
            if (s->linkType == type)
                return s;
        return nullptr;
    };
    auto followed = [this](float x) { return invertLink ? 1.0f - x : x; };

    switch (source.linkType)
    {
        case linkEngine:
            notifyEngineOfLink(source);
            break;
        case linkSwitch:
        {
            QelMetaParameter* leader = firstSourceOfType(linkLeader);
            if (leader == nullptr)
                return;
            const Pair switchSet = source.getLastSet();
            // Equal halves mean the switch was written without moving: 1 written over 1 gives (1,
            // 1), while a real change gives (1, 0) or (0, 1). This relies on the switch having the
            // same value in real and normalised form.
            if (switchSet.normalised == switchSet.real)
                return;
            const float x = followed(leader->getLastSet().normalised);
            if (switchSet.normalised != 0.0f)
            {
                // The direct store takes the leader's value whatever the gate says. Once
                // linkActive is false, setValue refuses writes to this follower.
                setValueDirect(x);
                linkActive.store(false);
            }
            else
            {
                setValue(x);
                sendValueChangedMessageToListeners(x);
                linkActive.store(true);
            }
            break;
        }
        case linkLeader:
        {
            QelMetaParameter* switcher = firstSourceOfType(linkSwitch);
            // The leader's moves count only while the switch is on. An inverted follower then
            // turns a leader at 0.3 into 0.7, stored directly because its own gate is shut.
            if (switcher == nullptr || switcher->getLastSet().normalised == 0.0f)
                return;
            setValueDirect(followed(source.getLastSet().normalised));
            break;
        }
        default:
            break;
    }
}

void QelAudioParameter::notifyEngineOfLink(QelMetaParameter& source)
{
    // The lock keeps the DSP host alive for the length of the call. With no host, or one already
    // destroyed, the notice is dropped.
    if (const std::shared_ptr<TWLPublicDSP> host = dsp.lock())
        if (host->activeDSP != nullptr)
            host->activeDSP->linkedParameterChanged(*this, source);
}
