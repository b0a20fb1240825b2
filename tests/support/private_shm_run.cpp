// For the shell tests: runs a command with a /dev/shm of its own
// (private_shm.h), or as it is when that cannot be had.
#include "private_shm.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: padloom_private_shm COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    padloom::test_support::take_private_shm_unless_shared();
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
