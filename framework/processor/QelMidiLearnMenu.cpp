/*
 * Builds the menu as plain data: each item carries its text, tick and, where a click should forget
 * mappings, a closure. The closures hold their own copies of `clear` and the keys, so they stay
 * usable after the map passed in has changed or gone. The learn item carries only an id, so its
 * click has to be handled by whoever receives that id.
 */
#include "framework/processor/QelMidiLearnMenu.h"

#include "product/TWLParamDescriptors.h"

std::vector<QelMenuItem> buildMidiLearnMenu(const QelMidiMap& map, bool learnActive,
                                            const std::function<void(std::vector<QelMidiKey>)>& clear)
{
    std::vector<QelMenuItem> items;
    if (!map.empty())
    {
        std::vector<QelMidiKey> all;
        for (const auto& [key, index] : map)
            all.push_back(key);
        QelMenuItem clearAll;
        clearAll.text = "Clear All";
        clearAll.action = [clear, all] { clear(all); };
        items.push_back(std::move(clearAll));
    }

    QelMenuItem mapped;
    mapped.text = "Mapped (" + std::to_string(map.size()) + ") ";
    mapped.isSubMenu = true;
    for (const auto& [key, index] : map)
    {
        QelMenuItem item;
        // An index outside the descriptor table still gets an item, with nothing after the colon,
        // so its source can be cleared.
        const char* name = index >= 0 && index < int32_t(paramDescriptors.size()) ? paramDescriptors[size_t(index)].name
                                                                                  : nullptr;
        item.text = midiSourceName(key) + ": " + (name != nullptr ? name : "");
        item.ticked = true;
        item.action = [clear, key = key] { clear({key}); };
        mapped.subMenu.push_back(std::move(item));
    }
    items.push_back(std::move(mapped));

    QelMenuItem separator;
    separator.isSeparator = true;
    items.push_back(std::move(separator));

    QelMenuItem learn;
    learn.id = midiLearnItemId;
    learn.text = "MIDI Learn\xE2\x80\xA6"; // a single ellipsis character
    learn.ticked = learnActive;
    items.push_back(std::move(learn));
    return items;
}
