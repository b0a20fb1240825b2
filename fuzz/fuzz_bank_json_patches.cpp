// Reads a valid bank's JSON text changed by the patches the input lists, so
// that the reader's field checks see every kind of wrong value in every field.
#include "json_patch_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    padloom::fuzzing::stop_on_fault("fuzz_bank_json_patches",
                                    padloom::fuzzing::check_patched_bank_json({data, size}));
    return 0;
}
