// The standard streams as this system has them: whether one is a terminal, and
// the descriptor standard input is read from. Each system's face implements
// it (linux/terminal.cpp).
#pragma once

namespace padloom {

enum class StandardStream { Input, Output, Error };

bool is_terminal(StandardStream stream);

// The same on every system the program builds for.
inline constexpr int STANDARD_INPUT = 0;

} // namespace padloom
