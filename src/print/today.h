// The date a sheet is printed on, as it prints it: "2027-01-04", local time.
#pragma once

#include <string>

namespace padloom {

// Empty when the clock cannot be read.
std::string date_today();

} // namespace padloom
