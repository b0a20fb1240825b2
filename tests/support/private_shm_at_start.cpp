// Linked into the test programs that start JACK servers: before main, while
// the process has one thread, it takes a /dev/shm of its own (private_shm.h).
#include "private_shm.h"

namespace {

const bool private_shm_taken = [] {
    padloom::test_support::take_private_shm_unless_shared();
    return true;
}();

} // namespace
