#include "jack_server.h"

namespace padloom::test_support {

std::optional<Process> start_jack_server(const std::string& name,
                                         const std::filesystem::path& log) {
    constexpr int STARTS = 3;
    for (int start = 0; start < STARTS; ++start) {
        Process jackd = Process::start(
            {"jackd", "-S", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "64"},
            {}, log);
        if (run_command({"jack_wait", "-s", name, "-w", "-t", "10"}, {"JACK_NO_START_SERVER=1"}) ==
                0 &&
            jackd.running())
            return jackd;
        jackd.stop();
    }
    return std::nullopt;
}

} // namespace padloom::test_support
