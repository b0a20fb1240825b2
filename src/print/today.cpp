/*
 * Formats the current local date, returning empty text if the conversion or the formatting fails.
 */
#include "print/today.h"

#include <array>
#include <ctime>

namespace padloom {

std::string date_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Room for the ten characters and the terminator.
    std::array<char, 16> text{};
    if (!::localtime_r(&now, &local) ||
        std::strftime(text.data(), text.size(), "%Y-%m-%d", &local) == 0)
        return {};
    return text.data();
}

} // namespace padloom
