#pragma once

// State chunks that a host may hand over and that JUCE's XML reader cannot
// hold: each crashed the host in setStateInformation before the outside-input
// guard refused it. Made from a real chunk's XML, so that nothing but the
// hostile part would stop a restore.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The text framed as a state chunk: JUCE's XML magic number and the text's
// length (little-endian), the text, a zero byte.
inline std::string stateChunkOfText(const std::string& text)
{
    std::string chunk;
    for (const uint32_t word : {uint32_t(0x21324356), uint32_t(text.size())})
        for (int shift = 0; shift < 32; shift += 8)
            chunk += char((word >> shift) & 0xff);
    return chunk + text + '\0';
}

// Named hostile variants of a chunk's XML text (its root element closed by an
// end tag): elements nested 200,000 deep inside the root, and a DOCTYPE whose
// entity expands itself, used in an attribute.
inline std::vector<std::pair<const char*, std::string>> hostileStateTexts(const std::string& stateXml)
{
    const std::string rootEnd = "</MYPLUGINSETTINGS>";
    std::string deep = stateXml;
    std::string nested;
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";
    for (int i = 0; i < 200000; ++i)
        nested += "</a>";
    deep.insert(deep.rfind(rootEnd), nested);

    std::string entity = stateXml;
    const size_t root = entity.find("<MYPLUGINSETTINGS");
    entity.insert(root + std::string("<MYPLUGINSETTINGS").size(), " x=\"&a;\"");
    entity.insert(root, "<!DOCTYPE MYPLUGINSETTINGS [<!ENTITY a \"x&a;\">]>");
    return {{"elements nested 200,000 deep", deep}, {"self-expanding entity", entity}};
}
