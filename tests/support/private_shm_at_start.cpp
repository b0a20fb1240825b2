// Linked into the test programs that start JACK servers: before main, while
// the process has one thread, it takes a /dev/shm of its own (private_shm.h).
// PADLOOM_TESTS_SHARE_SHM=1 leaves it shared, to look at a test's server from outside.
#include "private_shm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const bool private_shm_taken = [] {
    const char* share = std::getenv("PADLOOM_TESTS_SHARE_SHM");
    if (share != nullptr && std::strcmp(share, "1") == 0) return false;
    if (const auto why = padloom::test_support::take_private_shm()) {
        std::fprintf(stderr, "note: this test shares /dev/shm with the others (%s)\n",
                     why->c_str());
        return false;
    }
    return true;
}();

} // namespace
