// Opens a valid library damaged as the input lists, and lists, loads, exports
// and keeps through the library's own code.
#include "library_file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_library_file",
                                    padloom::fuzzing::check_library_file({data, size}));
    return 0;
}
