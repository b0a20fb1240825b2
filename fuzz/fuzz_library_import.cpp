// Imports the input as a .syx file into a library and checks that it is
// refused with a reason or kept once and loaded back unchanged.
#include "library_checks.h"
#include "protocol_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_library_import",
                                    padloom::fuzzing::check_library_import({data, size}));
    return 0;
}
