// Scans the input as the content of a .syx file and checks the counts and the
// presets it yields.
#include "protocol_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_parse_syx",
                                    padloom::fuzzing::check_parse_syx({data, size}));
    return 0;
}
