// Reads the input as a bank's JSON text: refused with a reason, or read back
// the same after writing it again.
#include "protocol_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_bank_json",
                                    padloom::fuzzing::check_bank_json({data, size}));
    return 0;
}
