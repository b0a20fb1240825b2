// A private JACK server on the dummy driver, for one test.
#pragma once

#include "process.h"

#include <filesystem>
#include <optional>
#include <string>

namespace padloom::test_support {

// jackd under `name`, once it answers. On a loaded machine jackd can give up
// on its own start ("JackMessageBuffer::Create cannot start thread": a thread
// of its own not running within its limit) and then never answers; it is
// stopped and started again, up to three starts, all logged to `log`. Absent
// when no start answered.
std::optional<Process> start_jack_server(const std::string& name, const std::filesystem::path& log);

} // namespace padloom::test_support
