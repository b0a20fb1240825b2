// Applies the input as one received message to a bank and checks that a
// refusal leaves the bank alone and a success touches only the named preset.
#include "protocol_checks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = padloom::fuzzing::check_apply_message({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_apply_message: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
