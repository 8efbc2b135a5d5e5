#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelOutsideInput.h"

#include <algorithm>
#include <memory>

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
// The chunk's XML as JUCE's own reader takes it (more than 8 bytes, the magic
// number, a length above 0, at most the bytes present), and only when the
// text is a complete document. JUCE's parser accepts some truncated texts
// (cut inside the root's attribute list it returns the attributes read so
// far): a chunk cut short must change nothing rather than restore half. The
// text passes the outside-input guard first: JUCE's reader recurses per
// element and expands DTD entities without bound.
std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;
    const int length = int(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return nullptr;
    const char* const xml = static_cast<const char*>(data) + 8;
    const int xmlBytes = std::min(sizeInBytes - 8, length);
    if (!QelOutsideInput::xmlAcceptable({xml, size_t(xmlBytes)}))
        return nullptr;
    const juce::String text = juce::String::fromUTF8(xml, xmlBytes);
    if (!text.trimEnd().endsWithChar('>'))
        return nullptr;
    juce::XmlDocument document(text);
    std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
    return document.getLastParseError().isEmpty() ? std::move(root) : nullptr;
}

// A parameter's value attribute: "_" and its index, in every format (the
// LV2's host ids differ from the index texts).
juce::String valueAttribute(int parameterIndex)
{
    return "_" + juce::String(parameterIndex);
}
} // namespace

void QelAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    juce::XmlElement root(stateTag);
    root.addChildElement(new juce::XmlElement(pluginState.getElement()));
    for (juce::AudioProcessorParameter* parameter : getParameters())
        root.setAttribute(valueAttribute(parameter->getParameterIndex()), double(parameter->getValue()));
    copyXmlToBinary(root, destination);
}

void QelAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const std::unique_ptr<juce::XmlElement> root = readStateXml(data, sizeInBytes);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(stateTag))
        return;

    // The plug-in state first: its replacement reloads the MIDI map.
    if (const juce::XmlElement* restored = firstChildNamed(*root, pluginStateTag))
        pluginState.replace(*restored);

    for (juce::AudioProcessorParameter* parameter : getParameters())
    {
        const int index = parameter->getParameterIndex();
        // States saved by the LV2 before its attributes were named by index
        // hold "_p<index>" (its host id).
        juce::String name = valueAttribute(index);
        if (!root->hasAttribute(name))
            name = "_p" + juce::String(index);
        // Every value is sent to the host and the listeners, also unchanged
        // ones; a disabled parameter keeps its value (the parameter refuses).
        const float v = root->hasAttribute(name) ? float(root->getStringAttribute(name).getDoubleValue())
                                                 : parameter->getValue();
        parameter->setValue(v);
        parameter->sendValueChangedMessageToListeners(v);
    }
}
