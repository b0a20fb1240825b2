// A moment in the user's local time, as this system's C library gives it, safe
// on any thread. Each system's face implements it (linux/local_time.cpp).
#pragma once

#include <ctime>
#include <optional>

namespace padloom {

// None when the system cannot say.
std::optional<std::tm> local_time(std::time_t moment);

} // namespace padloom
