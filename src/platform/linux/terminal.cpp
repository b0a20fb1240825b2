// The standard streams' descriptors, as POSIX numbers them.
#include "platform/terminal.h"

#include <unistd.h>

namespace padloom {

static_assert(STANDARD_INPUT == STDIN_FILENO);

bool is_terminal(StandardStream stream) {
    const int descriptor = stream == StandardStream::Input    ? STDIN_FILENO
                           : stream == StandardStream::Output ? STDOUT_FILENO
                                                              : STDERR_FILENO;
    return ::isatty(descriptor) != 0;
}

} // namespace padloom
