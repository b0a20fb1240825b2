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

// The accept for each block still missing, in the order the unit sends them:
// the input gives it the moment that block arrives whole and checks out.
// Whatever else the unit sends ends them (a block again, out of turn, or one
// that does not check out), and the worker answers it itself.
std::vector<PreparedAnswer> accepts_for_missing(const std::bitset<BLOCKS_PER_READ>& seen) {
    std::vector<std::uint8_t> missing; // slots, in order
    for (std::size_t slot = 0; slot < BLOCKS_PER_READ; ++slot)
        if (!seen.test(slot)) missing.push_back(static_cast<std::uint8_t>(slot));
    if (missing.empty()) return {};
    const std::size_t replies = missing.size();
    auto fit = [missing = std::move(missing), next = std::size_t{0}](
                   std::span<const std::uint8_t> message, MidiBytes& answer) mutable {
        if (!is_parameter_block(message)) return ReplyFit::PassesBy; // the worker drops those
        const auto preset_number = static_cast<std::uint8_t>(missing[next] / BLOCKS_PER_PRESET + 1);
        const auto command =
            static_cast<std::uint8_t>(missing[next] % BLOCKS_PER_PRESET + FIRST_BLOCK_COMMAND);
        if (message[6] != command || message[7] != preset_number ||
            check_message(message) != preset_number)
            return ReplyFit::Spoils;
        ++next;
        answer = accept_reply(preset_number);
        return ReplyFit::Releases;
    };
    return {{std::move(fit), replies}};
}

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
    AnswersAhead ahead(worker);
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
        if (!ahead.preparing()) ahead.prepare([&] { return accepts_for_missing(seen); });
        auto message = next_incoming(worker, worker.timings.read_slice);
        if (!message) {
            // Silence is judged only after a wait that brought nothing: a
            // worker held up itself on a loaded machine first takes what came
            // meanwhile, and so are blocks the input has answered already.
            if (silence.longer_than(worker.timings.silence_limit) && !ahead.withdraw())
                return timed_out();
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
        if (auto released = ahead.released_by_last()) {
            // The input judged the block by the same checks; should it ever
            // differ, the unit has had an answer this read did not give.
            if (!stored || !is_reply_to(released->answer, REPLY_ACCEPT, *stored))
                return tl::unexpected(std::string("the block was answered otherwise than read"));
            if (!released->sent)
                return tl::unexpected("an answer to the unit could not be sent: " +
                                      released->sent.error());
        } else if (auto sent = worker.output->send(stored ? accept_reply(*stored)
                                                          : reject_reply((*message)[7]));
                   !sent) {
            return tl::unexpected("an answer to the unit could not be sent: " + sent.error());
        }
        if (accepted % PROGRESS_STEP == 0) {
            emit(worker, event::Status{"Reading\u2026 " + std::to_string(accepted) + " / " +
                                       std::to_string(BLOCKS_EXPECTED)});
        }
    }
    return bank;
}

} // namespace padloom
