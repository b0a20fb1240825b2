// JACK keeps what one user's servers and clients share in /dev/shm, locked by
// one System V semaphore: a registry with room for eight servers, each
// server's socket, and the socket a client listens on while it opens, which is
// named after the client alone. Tests that run side by side, each with servers
// of its own, meet there: two clients of one name ("Padloom", jack_wait's
// "wait") opening at the same moment on two servers take each other's socket
// and both opens fail, and a ninth server finds no slot. A test process that
// takes a /dev/shm and IPC namespace of its own, which the servers, units and
// programs it starts inherit, meets no other.
#pragma once

#include <optional>
#include <string>

namespace padloom::test_support {

// Moves this process into a mount namespace with an empty /dev/shm of its own,
// then into an IPC namespace of its own; as an ordinary user, inside a user
// namespace of its own that keeps the user's ids. Only while the process has
// one thread. The reason when it could not (the process then shares both).
std::optional<std::string> take_private_shm();

// The same, unless PADLOOM_TESTS_SHARE_SHM=1 asks to share (to look at a test's
// server from outside); what stopped it is said on standard error.
void take_private_shm_unless_shared();

} // namespace padloom::test_support
