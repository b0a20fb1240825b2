// Applies the input as one received message to a bank and checks that a
// refusal leaves the bank alone and a success touches only the named preset.
#include "protocol_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_apply_message",
                                    padloom::fuzzing::check_apply_message({data, size}));
    return 0;
}
