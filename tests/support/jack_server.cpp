#include "jack_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace padloom::test_support {

namespace {

// JACK's registry of servers, as libjack 1.9 lays it out in shared memory: a
// header, then eight slots of a process id and a name; one SysV semaphore
// locks it.
constexpr const char* REGISTRY = "/dev/shm/jack-shm-registry";
constexpr key_t REGISTRY_LOCK_KEY = 0x282929;
constexpr std::uint32_t REGISTRY_MAGIC = 0x4a41434b; // "JACK"
constexpr std::size_t HEADER_BYTES = 24;
constexpr std::size_t SLOT_BYTES = 264;
constexpr std::size_t SLOTS = 8;

// A change of -1 takes the lock and 1 gives it back. SEM_UNDO makes the kernel reverse the change
// if this process dies while holding it.
bool lock_registry(int semaphore, short change) {
    sembuf operation{0, change, SEM_UNDO};
    while (semop(semaphore, &operation, 1) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Calls `visit` with each slot's bytes, under the registry's lock; false when
// there is no registry of this layout.
template <class Visit> bool with_registry_slots(Visit&& visit) {
    const int semaphore = semget(REGISTRY_LOCK_KEY, 0, 0);
    if (semaphore < 0) return false; // no registry yet
    const int fd = open(REGISTRY, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    constexpr std::size_t wanted = HEADER_BYTES + SLOTS * SLOT_BYTES;
    if (fstat(fd, &info) != 0 || static_cast<std::size_t>(info.st_size) < wanted) {
        close(fd);
        return false;
    }
    void* mapped = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) return false;
    auto* bytes = static_cast<unsigned char*>(mapped);
    std::uint32_t magic = 0;
    std::uint32_t header_length = 0;
    std::memcpy(&magic, bytes, sizeof magic);
    std::memcpy(&header_length, bytes + 16, sizeof header_length);
    // Another layout is left alone.
    const bool known = magic == REGISTRY_MAGIC && header_length == wanted;
    if (known && lock_registry(semaphore, -1)) {
        for (std::size_t slot = 0; slot < SLOTS; ++slot)
            visit(bytes + HEADER_BYTES + slot * SLOT_BYTES);
        lock_registry(semaphore, 1);
    }
    munmap(mapped, wanted);
    return known;
}

pid_t slot_pid(const unsigned char* entry) {
    pid_t pid = 0;
    std::memcpy(&pid, entry, sizeof pid);
    return pid;
}

bool alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

// Whether another server can start: a slot is free, or no registry is there yet.
bool registry_has_room() {
    std::size_t taken = 0;
    const bool known = with_registry_slots([&](unsigned char* entry) {
        if (alive(slot_pid(entry))) ++taken;
    });
    return !known || taken < SLOTS;
}

} // namespace

void free_slots_of_dead_servers() {
    with_registry_slots([](unsigned char* entry) {
        const pid_t pid = slot_pid(entry);
        if (pid > 0 && !alive(pid)) std::memset(entry, 0, SLOT_BYTES);
    });
}

std::optional<Process> start_jack_server(const std::string& name,
                                         const std::filesystem::path& log) {
    constexpr int STARTS = 3;
    for (int start = 0; start < STARTS; ++start) {
        free_slots_of_dead_servers();
        // Eight servers at once is all the registry holds: a test started
        // beside seven others waits for one of them to end, rather than failing.
        wait_until(registry_has_room, std::chrono::seconds(90));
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
