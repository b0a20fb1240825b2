// The unit's messages as the tests of the activity and the hints make them.
#pragma once

#include "editor/editor_state.h"
#include "midi/events.h"
#include "protocol/drumkit.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace padloom {
namespace {

event::Incoming incoming(std::initializer_list<std::uint8_t> bytes) {
    event::Incoming message;
    message.length = bytes.size();
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 3), message.bytes.begin());
    return message;
}

// Presets 1-6 drum kits; preset 8's pad 1 plays note 99 and knob C1 sends CC 70, on channel 5.
void load_hint_bank(EditorApp& app) {
    for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
        app.bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
    app.bank[7].controls[note_slot(0)] = {5, KIND_NOTE, 127, 0, 99};
    app.bank[7].controls[knob_slot(0)] = {5, 70, 127, 0, 0};
    app.bank_loaded = true;
}

} // namespace
} // namespace padloom
