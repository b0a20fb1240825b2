// Runs the command line on the argument vector the input holds, in a scratch
// folder, with no MIDI and no display (command_line_checks.h).
#include "command_line_checks.h"
#include "protocol_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_command_line",
                                    padloom::fuzzing::check_command_line({data, size}));
    return 0;
}
