#pragma once

#include "framework/processor/TWLChecked.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// What a modal layer is opened with: whether Escape and the close button may
// close it, and the dialog's parameters by key: 0 dialog kind (0 save,
// 1 update, 2 edit, 3 delete, 4 replace), 1 preset name, 2 preset note,
// 3 uuid of the preset acted on, 4 make default. The editor names it
// QelModalViewer::ModalSettings.
struct QelModalSettings
{
    bool closable = false;
    std::map<int, juce::var> values;

    // A closable record holding only the dialog kind.
    static QelModalSettings forPresetDialog(int kind) { return {true, {{0, juce::var(kind)}}}; }

    // Stores a text under a key, replacing what the key held.
    void set(int key, const std::string& text) { values[key] = juce::var(juce::String::fromUTF8(text.c_str())); }

    // The value of a key as text; missing when the key is absent.
    TWLChecked<std::string> getText(int key) const
    {
        const auto found = values.find(key);
        if (found == values.end())
            return {};
        return found->second.toString().toStdString();
    }

    // Equal flags and equal maps (keys and juce::var values).
    bool operator==(const QelModalSettings& other) const
    {
        return closable == other.closable && values == other.values;
    }
    bool operator!=(const QelModalSettings& other) const { return !(*this == other); }
};
