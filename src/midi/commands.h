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

// The command an event closes. The worker runs one command at a time, in the
// order they were sent, so the kind names it. None: what nobody asked for, as
// the worker's own connect when the unit comes back.
enum class CommandKind { None, Connect, Read, Write };

} // namespace padloom
