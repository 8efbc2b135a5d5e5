#include "framework/processor/QelAudioProcessor.h"

namespace
{
const char* const stateTag = "MYPLUGINSETTINGS";
const char* const pluginStateTag = "PluginState";

// XML tag names match without regard to case, as JUCE's own lookups do
// (those also assert on a case-only match, which restored chunks may hold).
const juce::XmlElement* firstChildNamed(const juce::XmlElement& parent, const char* tag)
{
    for (const juce::XmlElement* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;
    return nullptr;
}
} // namespace

void QelAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    juce::XmlElement root(stateTag);
    root.addChildElement(new juce::XmlElement(pluginState.getElement()));
    for (juce::AudioProcessorParameter* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            root.setAttribute("_" + withId->getParameterID(), double(withId->getValue()));
    copyXmlToBinary(root, destination);
}

void QelAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Refuses chunks of 8 bytes or less, a wrong magic number, a length of 0
    // or less and text that does not parse.
    const std::unique_ptr<juce::XmlElement> root = getXmlFromBinary(data, sizeInBytes);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(stateTag))
        return;

    // The plug-in state first: its replacement reloads the MIDI map.
    if (const juce::XmlElement* restored = firstChildNamed(*root, pluginStateTag))
        pluginState.replace(*restored);

    for (juce::AudioProcessorParameter* parameter : getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        if (withId == nullptr)
            continue;
        const juce::String name = "_" + withId->getParameterID();
        // Every value is sent to the host and the listeners, also unchanged
        // ones; a disabled parameter keeps its value (the parameter refuses).
        const float v = root->hasAttribute(name) ? float(root->getStringAttribute(name).getDoubleValue())
                                                 : parameter->getValue();
        parameter->setValue(v);
        parameter->sendValueChangedMessageToListeners(v);
    }
}
