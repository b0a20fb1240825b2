// The library at the size of a long-used one: 10 000 banks (about 72 MB of
// preset data), generated once into a scratch folder. Opening, a search per
// keystroke and keeping a read in the history, each beside the same on an
// empty library, and beside a read by the worker against the in-process
// unit, which answers at once (the real unit takes about 400 ms).
#include "all_presets.h"
#include "doubles/in_process_unit.h"
#include "library/library_store.h"
#include "midi/worker_inside.h"
#include "protocol/drumkit.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int BANKS = 10000;
constexpr std::array<const char*, 12> WORDS{"kick",   "snare", "hats",   "toms", "bells", "live",
                                            "studio", "dub",   "techno", "jazz", "bass",  "keys"};

// Bank `n`: every one different, in several presets, as banks kept over years are.
NamedBank bank_number(int n) {
    NamedBank bank;
    for (std::size_t k = 0; k < PRESET_COUNT; ++k)
        bank.presets[k] =
            drumkit_preset(static_cast<std::uint8_t>((n + static_cast<int>(k) * 7) % 112));
    bank.presets[n % 16].channel = static_cast<std::uint8_t>(n / 16 % 16);
    bank.presets[(n / 16) % 16].transpose = static_cast<std::int8_t>(n / 256 % 24 - 12);
    bank.presets[15].controls[note_slot(n % 16)].number = static_cast<std::uint8_t>(n / 4096);
    bank.names[0] = WORDS[static_cast<std::size_t>(n) % WORDS.size()];
    return bank;
}

std::string name_of(int n) {
    return std::string(WORDS[static_cast<std::size_t>(n) % WORDS.size()]) + " " +
           WORDS[static_cast<std::size_t>(n / 12) % WORDS.size()] + " set " + std::to_string(n);
}

class Folder {
  public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "padloom-bench-library-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Generated once per run; removed at exit.
const fs::path& big_library() {
    static Folder folder;
    static const fs::path path = [] {
        const fs::path file = folder.path() / "big" / "library.sqlite3";
        auto store = open_library(file);
        if (!store) std::abort();
        // Generating is not what is measured: no waiting for the disk.
        (void)store->db.execute("PRAGMA synchronous = OFF");
        const LibraryTime start{std::chrono::seconds{1700000000}};
        for (int n = 0; n < BANKS; ++n) {
            const auto kept =
                keep_bank(*store, bank_number(n), name_of(n), start + std::chrono::minutes(n));
            if (!kept) std::abort();
            if (n % 10 == 0)
                (void)set_tags(*store, kept->id,
                               {WORDS[static_cast<std::size_t>(n / 10) % WORDS.size()]});
            if (n % 7 == 0)
                (void)set_note(
                    *store, kept->id,
                    "recorded at the " +
                        std::string(WORDS[static_cast<std::size_t>(n / 7) % WORDS.size()]) +
                        " session");
        }
        (void)store->db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
        return file;
    }();
    return path;
}

const fs::path& empty_library() {
    static Folder folder;
    static const fs::path path = [] {
        const fs::path file = folder.path() / "empty" / "library.sqlite3";
        if (!open_library(file)) std::abort();
        return file;
    }();
    return path;
}

void BM_Open(benchmark::State& state, const fs::path& (*library)()) {
    const fs::path& path = library();
    for (auto _ : state) {
        auto store = open_library(path);
        if (!store) {
            state.SkipWithError(store.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(store->path);
    }
}
BENCHMARK_CAPTURE(BM_Open, empty, empty_library)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, banks_10000, big_library)->Unit(benchmark::kMillisecond);

// The share of the file's pages in the page cache, by mincore.
double resident_share(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    struct stat info {};
    double share = 0;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> in_core((size + page - 1) / page);
            if (::mincore(map, size, in_core.data()) == 0) {
                std::size_t resident = 0;
                for (const unsigned char flag : in_core) resident += flag & 1u;
                share = static_cast<double>(resident) / static_cast<double>(in_core.size());
            }
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return share;
}

// Asks the kernel to forget the file's cached pages; written ones are synced
// first, since only clean pages can be dropped. Needs no root.
void drop_from_cache(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return;
    (void)::fdatasync(fd);
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// What the window waits for before the library tab shows anything: opening
// the file and the first screenful of the listing. Cold: the file and its log
// out of the page cache before each opening, as after a reboot; warm beside it.
void BM_OpenAndFirstListing(benchmark::State& state, bool cold) {
    const fs::path& path = big_library();
    double resident = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (const char* side : {"", "-wal", "-shm"}) drop_from_cache(path.string() + side);
            resident += resident_share(path);
            state.ResumeTiming();
        }
        auto store = open_library(path);
        if (!store) {
            state.SkipWithError(store.error().c_str());
            break;
        }
        EntryQuery first;
        first.limit = 500;
        const auto listed = list_entries(*store, first);
        if (!listed || listed->size() != 500) {
            state.SkipWithError("the first listing failed");
            break;
        }
        benchmark::DoNotOptimize(listed->data());
    }
    // Near 0 when the pages were really dropped: otherwise "cold" means nothing.
    if (cold)
        state.counters["resident_share_before_open"] =
            resident / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_OpenAndFirstListing, banks_10000_warm, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndFirstListing, banks_10000_cold, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Typing "kick snare" one key at a time: each iteration is one keystroke's
// listing, newest first, every match or the first screenfuls.
void BM_SearchKeystroke(benchmark::State& state, const fs::path& (*library)(), std::size_t limit) {
    auto store = open_library(library());
    if (!store) return state.SkipWithError(store.error().c_str());
    const std::string typed = "kick snare";
    std::size_t key = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        key = key % typed.size() + 1;
        const auto entries =
            list_entries(*store, {std::nullopt, typed.substr(0, key), {}, false, limit});
        if (!entries) return state.SkipWithError(entries.error().text.c_str());
        found = entries->size();
    }
    state.counters["last_found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_SearchKeystroke, empty, empty_library, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, banks_10000, big_library, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, banks_10000_first_500, big_library, 500)
    ->Unit(benchmark::kMillisecond);

// The panel opening: every entry, no search.
void BM_ListAll(benchmark::State& state, const fs::path& (*library)()) {
    auto store = open_library(library());
    if (!store) return state.SkipWithError(store.error().c_str());
    for (auto _ : state) {
        const auto entries = list_entries(*store, {});
        if (!entries) return state.SkipWithError(entries.error().text.c_str());
        benchmark::DoNotOptimize(entries->data());
    }
}
BENCHMARK_CAPTURE(BM_ListAll, banks_10000, big_library)->Unit(benchmark::kMillisecond);

// A read kept in the history: a bank never seen (a new entry), or the same
// bank again (a date only). Each on the library's own connection, as its
// thread keeps it, synced as always.
void BM_KeepRead(benchmark::State& state, const fs::path& (*library)(), bool new_bank) {
    auto store = open_library(library());
    if (!store) return state.SkipWithError(store.error().c_str());
    static int next = BANKS * 2;
    const NamedBank same = bank_number(BANKS + 1);
    const LibraryTime now{std::chrono::seconds{1800000000}};
    for (auto _ : state) {
        state.PauseTiming();
        const NamedBank bank = new_bank ? bank_number(next++) : same;
        state.ResumeTiming();
        const auto kept = add_history(*store, bank, read_label(), now);
        if (!kept) return state.SkipWithError(kept.error().text.c_str());
    }
}
BENCHMARK_CAPTURE(BM_KeepRead, empty_new_bank, empty_library, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeepRead, banks_10000_new_bank, big_library, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeepRead, banks_10000_same_bank, big_library, false)
    ->Unit(benchmark::kMillisecond);

// What the history entry is kept beside: a whole read by the window's worker,
// against the in-process unit: the program's part of a read only.
void BM_ReadAllPresets(benchmark::State& state) {
    auto unit = make_in_process_unit({});
    auto ends = spawn_worker(nullptr, unit.backend, WorkerTimings{});
    for (auto _ : state) {
        ends.command_sender.send(command::ReadAll{});
        bool read = false;
        while (auto event = ends.event_receiver.recv_for(10s)) {
            if (std::holds_alternative<event::PresetsRead>(*event)) {
                read = true;
                break;
            }
            if (std::holds_alternative<event::Error>(*event)) break;
        }
        if (!read) return state.SkipWithError("the read failed");
    }
    ends.command_sender = Sender<WorkerCommand>{};
    while (ends.event_receiver.recv_for(10s)) {
    }
}
BENCHMARK(BM_ReadAllPresets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
