#pragma once

// The MIDI map: which parameter a MIDI source (message type and number)
// drives, and its stored text form. JUCE-free so that the message-thread
// copies can be read and written anywhere.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class QelMidiMessageType : int32_t
{
    pitchBend = 0, // number -1
    controller = 1,
    note = 2, // polyphonic pressure included
    other = 3,
};

using QelMidiKey = std::pair<QelMidiMessageType, int32_t>;
// Source -> parameter index 0..22, ordered by type, then number.
using QelMidiMap = std::map<QelMidiKey, int32_t>;

// A source a map may hold: pitch bend with number -1, a controller or a note
// with 0..127. Learning and reading stored text admit nothing else, so every
// held note number can name a note.
bool isValidMidiSource(QelMidiMessageType type, int32_t number);

// Compact JSON: [[[type,number],index],...] in map order; [] when empty.
std::string midiMapToJson(const QelMidiMap& map);

// Text that is not JSON, or not an array, gives the empty map. Elements are
// read in order; the first that is not [[int,int],int] ends the reading and
// keeps what came before. Entries with a parameter index outside 0..22 or a
// source that isValidMidiSource refuses are left out.
QelMidiMap midiMapFromJson(const std::string& text);

// "Pitch Bend", "CC #74", "Note Db4" (note 60 is C4); other sources: empty.
std::string midiSourceName(const QelMidiKey& key);
