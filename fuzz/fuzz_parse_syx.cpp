// Scans the input as the content of a .syx file and checks the counts and the
// presets it yields.
#include "protocol_checks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = padloom::fuzzing::check_parse_syx({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_parse_syx: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
