// Speed of the MIDI byte-stream assembler on what a unit sends: a whole bank
// dump (160 SysEx blocks, 7232 bytes) and a stream of notes and knob moves.
// A unit sends at most about 3 KB/s over USB MIDI; the figures are in MB/s.
#include "doubles/virtual_unit.h"
#include "midi/midi_assembler.h"
#include "protocol/syx_file.h"

#include <benchmark/benchmark.h>

namespace padloom {
namespace {

std::vector<std::uint8_t> note_stream(std::size_t messages) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t n = 0; n < messages; ++n) {
        const auto message = stream_message(n);
        bytes.insert(bytes.end(), message.begin(), message.end());
    }
    return bytes;
}

void run(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    MidiAssembler assembler;
    for (auto _ : state) {
        std::size_t messages = 0;
        assemble(assembler, bytes, [&](std::span<const std::uint8_t>) { ++messages; });
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_AssembleBankDump(benchmark::State& state) {
    run(state, bank_to_syx(default_bank()));
}
BENCHMARK(BM_AssembleBankDump)->Unit(benchmark::kMicrosecond);

void BM_AssembleNoteStream(benchmark::State& state) {
    run(state, note_stream(10000));
}
BENCHMARK(BM_AssembleNoteStream)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
