/*
 * Keeps the instance's extra state as text attributes of one XML element, so the element itself is
 * what gets saved. The getters parse their attribute and the setters write it back as text; the
 * MIDI map alone is cached beside its attribute, and the two must change together. A restore swaps
 * the whole element, drops that cache and then tells the listeners, which can therefore read the
 * new values at once.
 */
#include "framework/processor/QelPluginState.h"

#include "product/TWLProductIdentity.h"

namespace
{
// Version given to restored states written before the attribute existed.
const char* const oldestInstantiationVersion = "3.6.4";
} // namespace

QelPluginState::QelPluginState()
{
    element.setAttribute("LastPresetRecorded", "");
    element.setAttribute("InstantiationVersion", juce::String(versionString));
    element.setAttribute("ParameterLockStates", juce::String(parameterLocksToJson({})));
}

void QelPluginState::replace(const juce::XmlElement& restored)
{
    juce::XmlElement copy(restored);
    // An absent attribute reads as an empty string, so absent and empty need just this one test.
    if (copy.getStringAttribute("InstantiationVersion").isEmpty())
        copy.setAttribute("InstantiationVersion", oldestInstantiationVersion);
    cachedMidiMap.clear();
    midiMapCacheValid = false;
    element = copy;
    stateReplaced.emit();
}

QelParameterLocks QelPluginState::getParameterLockStates() const
{
    return parameterLocksFromJson(element.getStringAttribute("ParameterLockStates").toStdString());
}

void QelPluginState::setParameterLockStates(const QelParameterLocks& locks)
{
    element.setAttribute("ParameterLockStates", juce::String(parameterLocksToJson(locks)));
}

QelMidiMap QelPluginState::getMidiMap()
{
    if (!midiMapCacheValid)
    {
        // A missing or empty attribute means an empty map and does not reach the JSON parser.
        const std::string text = element.getStringAttribute("MidiMap").toStdString();
        cachedMidiMap = text.empty() ? QelMidiMap{} : midiMapFromJson(text);
        midiMapCacheValid = true;
    }
    return cachedMidiMap;
}

void QelPluginState::setMidiMap(const QelMidiMap& map)
{
    element.setAttribute("MidiMap", juce::String(midiMapToJson(map)));
    cachedMidiMap = map;
    midiMapCacheValid = true;
}

std::string QelPluginState::getLastPresetRecorded() const
{
    return element.getStringAttribute("LastPresetRecorded").toStdString();
}

void QelPluginState::setLastPresetRecorded(const std::string& uuid)
{
    element.setAttribute("LastPresetRecorded", juce::String(uuid));
}

namespace
{
bool strictBool(const juce::String& text)
{
    const auto t = text.trim();
    return t == "1" || t.equalsIgnoreCase("true");
}
} // namespace

void QelPluginState::setAdvancedPaneOpen(bool open)
{
    element.setAttribute("AdvancedPaneOpen", open ? 1 : 0);
    element.setAttribute("AdvancedPaneIsOpen", open ? 1 : 0);
}

bool QelPluginState::readAdvancedPaneOpen(bool preference) const
{
    // Presence decides: "AdvancedPaneOpen" at "0" gives false even with a true preference, while a
    // false "AdvancedPaneIsOpen" still leaves the answer to the preference.
    if (element.hasAttribute("AdvancedPaneOpen"))
        return strictBool(element.getStringAttribute("AdvancedPaneOpen"));
    if (strictBool(element.getStringAttribute("AdvancedPaneIsOpen")))
        return true;
    return preference;
}
