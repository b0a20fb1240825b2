// For the shell tests: frees the registry slots of JACK servers that were
// killed, so the server a test starts next finds room.
#include "jack_server.h"

int main() {
    padloom::test_support::free_slots_of_dead_servers();
    return 0;
}
