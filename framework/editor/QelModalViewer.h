#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// The modal host over the editor. So far only the record with which views
// ask it for a preset dialog.
class QelModalViewer
{
public:
    // Keys: 0 dialog kind (0 save, 1 update, 2 edit, 3 delete, 4 replace),
    // 1 preset name, 2 preset note, 3 uuid of the preset acted on, 4 make
    // default.
    struct ModalSettings
    {
        bool flag = false;
        std::map<int, juce::var> values;

        static ModalSettings forPresetDialog(int kind) { return {true, {{0, juce::var(kind)}}}; }
        void set(int key, const std::string& text) { values[key] = juce::var(juce::String::fromUTF8(text.c_str())); }
        bool operator==(const ModalSettings& other) const { return flag == other.flag && values == other.values; }
    };
};
