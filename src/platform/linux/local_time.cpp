// Local time through POSIX's reentrant localtime_r.
#include "platform/local_time.h"

namespace padloom {

std::optional<std::tm> local_time(std::time_t moment) {
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) return std::nullopt;
    return local;
}

} // namespace padloom
