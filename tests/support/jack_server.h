// A private JACK server on the dummy driver, for one test.
#pragma once

#include "process.h"

#include <filesystem>
#include <optional>
#include <string>

namespace padloom::test_support {

// JACK's registry has room for eight servers and frees the slot of one that
// was killed (rather than stopped) only when a server of the same name starts;
// test servers all have names of their own, so slots of servers whose process
// is gone are freed here, under the registry's lock. A registry of another
// layout is left alone.
void free_slots_of_dead_servers();

// jackd under `name`, once it answers, with the slots of dead servers freed
// first and, while all eight slots belong to running servers, after one of
// them has ended (within a minute and a half). On a loaded machine jackd can
// give up on its own start ("JackMessageBuffer::Create cannot start thread": a
// thread of its own not running within its limit) and then never answers; it
// is stopped and started again, up to three starts, all logged to `log`.
// Absent when no start answered.
std::optional<Process> start_jack_server(const std::string& name, const std::filesystem::path& log);

} // namespace padloom::test_support
