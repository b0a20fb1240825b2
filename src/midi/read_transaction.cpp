// Reading all 16 presets: one dump request, then every block the unit sends is
// stored and answered until each of the 160 blocks has been accepted, the unit
// falls silent, or the read has taken too long in all.
#include "midi_worker.h"

#include "protocol/sysex.h"

#include <bitset>
#include <string>

namespace padloom {
namespace {

constexpr std::size_t BLOCKS_EXPECTED = BLOCKS_PER_READ;
constexpr std::size_t PROGRESS_STEP = 10;
constexpr std::size_t BLOCKS_PER_PRESET = 10;
constexpr std::uint8_t FIRST_BLOCK_COMMAND = 2;

// Which of the 160 blocks an accepted message was: preset number 1..16 and
// command 2..11, both already checked by apply_message.
std::size_t block_slot(std::uint8_t preset_number, std::uint8_t command) {
    return (preset_number - 1u) * BLOCKS_PER_PRESET + (command - FIRST_BLOCK_COMMAND);
}

} // namespace

tl::expected<PresetBank, std::string> read_all_presets(MidiWorker& worker, ProgressSpan progress) {
    if (!worker.output) return tl::unexpected(not_connected(worker, "not connected"));
    PresetBank bank = default_bank();
    if (auto sent = worker.output->send(DUMP_REQUEST); !sent)
        return tl::unexpected("the request could not be sent: " + sent.error());

    // A block the unit sends twice is stored and answered again but counted
    // once, so the read never ends with a block still missing.
    std::bitset<BLOCKS_EXPECTED> seen;
    std::size_t accepted = 0;
    const auto started = worker.timings.now();
    UnitWait silence(worker);
    const auto timed_out = [&] {
        return tl::unexpected("timed out after " + std::to_string(accepted) + " of " +
                              std::to_string(BLOCKS_EXPECTED) + " messages");
    };
    while (accepted < BLOCKS_EXPECTED) {
        // The unit's going, once known, is the reason, though news that came
        // late under load may arrive after the silence limit has passed.
        if (!worker.output) return tl::unexpected(not_connected(worker, "not connected"));
        // A unit that keeps sending blocks it never completes (the same one
        // again, or ones it refuses) would otherwise hold the worker for ever.
        if (worker.timings.now() - started > worker.timings.read_limit) return timed_out();
        if (window_closed(worker)) return tl::unexpected(std::string(CLOSING));
        auto message = next_incoming(worker, worker.timings.read_slice);
        if (!message) {
            // Silence is judged only after a wait that brought nothing: a
            // worker held up itself on a loaded machine first takes what came meanwhile.
            if (silence.longer_than(worker.timings.silence_limit)) return timed_out();
            continue;
        }
        if (!is_device_message(*message)) {
            handle_incoming(worker, *message);
            continue;
        }
        if (!is_parameter_block(*message)) continue; // the unit's own replies
        silence.restart();
        const auto stored = apply_message(bank, *message);
        if (stored) {
            const std::size_t slot = block_slot(*stored, (*message)[6]);
            if (!seen.test(slot)) {
                seen.set(slot);
                ++accepted;
                emit(worker, event::Progress{progress.before + accepted, progress.total});
            }
        }
        const auto answer = stored ? accept_reply(*stored) : reject_reply((*message)[7]);
        if (auto sent = worker.output->send(answer); !sent)
            return tl::unexpected("an answer to the unit could not be sent: " + sent.error());
        if (accepted % PROGRESS_STEP == 0) {
            emit(worker, event::Status{"Reading\u2026 " + std::to_string(accepted) + " / " +
                                       std::to_string(BLOCKS_EXPECTED)});
        }
    }
    return bank;
}

} // namespace padloom
