// `padloom COMMAND …`: the unit and bank files from a shell or a script, with
// no window, no toolkit and no display. The same worker, transactions and
// texts as the window.
#pragma once

namespace padloom {

// Exit statuses: success (for diff: no difference); the operation failed,
// differences were found, or no MIDI service could be opened; a usage or
// input error (also: no unit found, a library path that is not there).
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// The whole command line, program name first. Messages go to standard error.
int run_command_tool(int argc, char** argv);

} // namespace padloom
