// Feeds the input to the MIDI byte-stream assembler whole and in pieces and
// checks the messages that come out.
#include "assembler_checks.h"
#include "protocol_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_midi_assembler",
                                    padloom::fuzzing::check_assembler({data, size}));
    return 0;
}
