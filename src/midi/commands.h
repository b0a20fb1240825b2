// What the application asks of the MIDI worker. Presets travel by value.
#pragma once

#include "protocol/preset.h"

#include <cstddef>
#include <variant>
#include <vector>

namespace padloom {

namespace command {
struct Connect {};
struct ReadAll {};
struct WriteEntry {
    std::size_t index = 0; // preset index 0..15
    Preset preset;
};
// Writes the entries in list order, then reads everything back and compares.
struct Write {
    std::vector<WriteEntry> presets;
};
} // namespace command

using WorkerCommand = std::variant<command::Connect, command::ReadAll, command::Write>;

} // namespace padloom
