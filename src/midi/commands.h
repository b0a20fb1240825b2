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
// With read_first, the worker reads all 16 presets before writing anything
// and sends them as ReadBeforeWrite, so that what the write replaces can be
// kept; a failed read stops the write before it starts.
struct Write {
    std::vector<WriteEntry> presets;
    bool read_first = false;
};
} // namespace command

using WorkerCommand = std::variant<command::Connect, command::ReadAll, command::Write>;

} // namespace padloom
