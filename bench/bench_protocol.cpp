// Speed of the protocol paths that handle whole files: saving and loading a
// bank, and scanning a large noisy file.
#include "protocol/bank_json.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <benchmark/benchmark.h>

#include <random>

namespace padloom {
namespace {

PresetBank varied_bank() {
    PresetBank bank = default_bank();
    for (std::size_t p = 0; p < bank.size(); ++p) {
        for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot) {
            auto& record = bank[p].controls[slot];
            record.kind = static_cast<std::uint8_t>(p * 7 + slot);
            record.high = static_cast<std::uint8_t>((p + slot) % 128);
            if (slot >= 28) record.number = static_cast<std::uint8_t>(slot + p);
        }
    }
    return bank;
}

// Save the bank as a .syx file and scan it back: 160 messages, 7232 bytes.
void BM_SaveAndLoadBank(benchmark::State& state) {
    const PresetBank bank = varied_bank();
    for (auto _ : state) {
        const auto bytes = bank_to_syx(bank);
        const auto contents = parse_syx(bytes);
        benchmark::DoNotOptimize(contents.accepted);
    }
}
BENCHMARK(BM_SaveAndLoadBank)->Unit(benchmark::kMicrosecond);

// Random bytes (so stray F0 and F7 and other makers' messages abound) with a
// device block every 4 KiB, some of them refused.
std::vector<std::uint8_t> noisy_file(std::size_t size) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    const auto messages = encode_preset(varied_bank()[3], 4);
    std::size_t next = 0;
    for (std::size_t at = 1024; at + 80 < size; at += 4096) {
        auto message = messages[next++ % messages.size()];
        if (next % 7 == 0) message[9] ^= 1; // data no longer matches the checksum
        std::copy(message.begin(), message.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return bytes;
}

void BM_ParseNoisyFile(benchmark::State& state) {
    const auto bytes = noisy_file(static_cast<std::size_t>(state.range(0)));
    std::size_t blocks = 0;
    for (auto _ : state) {
        const auto contents = parse_syx(bytes);
        blocks = contents.accepted + contents.rejected;
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseNoisyFile)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 4 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A bank to JSON text and back, as `padloom convert` and `show --json` do.
void BM_BankToJson(benchmark::State& state) {
    const NamedBank bank{varied_bank(), {}};
    for (auto _ : state) benchmark::DoNotOptimize(bank_to_json(bank, NoteNaming::C3Is60));
}
BENCHMARK(BM_BankToJson)->Unit(benchmark::kMicrosecond);

void BM_BankFromJson(benchmark::State& state) {
    const std::string text = bank_to_json(NamedBank{varied_bank(), {}}, NoteNaming::C3Is60);
    for (auto _ : state) benchmark::DoNotOptimize(bank_from_json(text));
}
BENCHMARK(BM_BankFromJson)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
