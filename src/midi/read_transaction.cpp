// Reading all 16 presets: one dump request, then every block the unit sends is
// stored and answered until each of the 160 blocks has been accepted, the unit
// falls silent, or no new block has come for too long.
#include "worker_inside.h"

#include "protocol/sysex.h"

#include <bitset>
#include <span>
#include <string>
#include <utility>

namespace padloom {
namespace {

constexpr std::size_t BLOCKS_EXPECTED = BLOCKS_PER_READ;
constexpr std::size_t PROGRESS_STEP = 10;
constexpr std::size_t BLOCKS_PER_PRESET = 10;
constexpr std::uint8_t FIRST_BLOCK_COMMAND = 2;
// A dump that ended with blocks still missing is asked for again this often.
constexpr std::size_t DUMPS_ASKED_AGAIN = 2;

// Which of the 160 blocks an accepted message was: preset number 1..16 and
// command 2..11, both already checked by apply_message.
std::size_t block_slot(std::uint8_t preset_number, std::uint8_t command) {
    return (preset_number - 1u) * BLOCKS_PER_PRESET + (command - FIRST_BLOCK_COMMAND);
}

// The unit sends its blocks in slot order, so the last slot's block ends a dump.
bool ends_a_dump(std::span<const std::uint8_t> block) {
    return block[7] == PRESET_COUNT &&
           block[6] == FIRST_BLOCK_COMMAND + static_cast<std::uint8_t>(BLOCKS_PER_PRESET - 1);
}

// A block that does not come within ask_again_after of our last reply may be
// lost, or that reply may be: a reject asks the unit to send the block in
// flight again. PipeWire's JACK drops what a client not run in time should
// have read; elsewhere a unit busy with its own playing, or a USB link, can
// still lose one, and a read that only waited would fail at the silence limit.
// Nothing may have been lost, only late: the unit then takes the reject for the
// block already on its way and sends that block once more. That copy is owed
// no reply (the reject was it), so it is not answered, and every reply of ours
// still meets the block it was meant for; a block of another kind or preset
// ends the copies.
class AskingAgain {
  public:
    explicit AskingAgain(const MidiWorker& worker) : worker_(worker), wait_(worker) {}

    // After a wait that brought nothing.
    bool due() const { return wait_.longer_than(worker_.timings.ask_again_after); }
    void asked() {
        ++asked_;
        wait_.restart();
    }
    // For every block that comes, just before it is answered (an answer the
    // input sent ahead went out earlier still): false for a copy that answers
    // a reject of ours.
    bool to_be_answered(std::span<const std::uint8_t> block) {
        wait_.restart();
        const std::pair<std::uint8_t, std::uint8_t> kind{block[6], block[7]};
        if (asked_ > 0) {
            copies_ = std::exchange(asked_, 0);
            first_after_asking_ = kind;
            return true;
        }
        if (copies_ > 0 && kind == first_after_asking_) {
            --copies_;
            return false;
        }
        copies_ = 0;
        return true;
    }

  private:
    const MidiWorker& worker_;
    UnitWait wait_;
    std::size_t asked_ = 0;  // rejects sent since the last block
    std::size_t copies_ = 0; // copies of first_after_asking_ that they may still bring
    std::pair<std::uint8_t, std::uint8_t> first_after_asking_{};
};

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
    // A block the unit sends twice is stored and answered again but counted
    // once, so the read never ends with a block still missing.
    std::bitset<BLOCKS_EXPECTED> seen;
    // The accepts are prepared in the same step as each message of ours that
    // calls forth a block: on a single processor the unit's answer comes before
    // this thread runs again, and an accept prepared after it would be refused,
    // and so would every one after (the worker answering each block itself).
    AnswersAhead ahead(worker);
    const auto accepts = [&] { return accepts_for_missing(seen); };
    if (auto sent = ahead.send_then(DUMP_REQUEST, accepts); !sent)
        return tl::unexpected("the request could not be sent: " + sent.error());

    std::size_t accepted = 0;
    auto last_new_block = worker.timings.now();
    UnitWait silence(worker);
    AskingAgain asking(worker);
    // Of the last block: what a reject for the block in flight carries.
    std::uint8_t last_preset = 1;
    // A unit left in the middle of a dump (by an editor that died) may not
    // hear our request: it waits for the reply to the block it sent last.
    // Asked again, it goes on with that dump, whose blocks are as good as any
    // (nothing can change its memory meanwhile), but which began before ours
    // and ends without the blocks before it; the dump is then asked for again.
    std::size_t dumps_asked_again = 0;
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
        // A slow one that gets on is never stopped.
        if (worker.timings.now() - last_new_block > worker.timings.progress_limit)
            return timed_out();
        if (window_closed(worker)) return tl::unexpected(std::string(CLOSING));
        if (!ahead.preparing()) ahead.prepare(accepts);
        auto message = next_incoming(worker, worker.timings.read_slice);
        if (!message) {
            // Silence is judged only after a wait that brought nothing: a
            // worker held up itself on a loaded machine first takes what came
            // meanwhile, and so are blocks the input has answered already.
            if (silence.longer_than(worker.timings.silence_limit) && !ahead.withdraw())
                return timed_out();
            if (asking.due()) {
                if (auto sent = worker.output->send(reject_reply(last_preset)); !sent)
                    return tl::unexpected("a request to the unit could not be sent: " +
                                          sent.error());
                asking.asked();
            }
            continue;
        }
        if (!is_device_message(*message)) {
            handle_incoming(worker, *message);
            continue;
        }
        if (!is_parameter_block(*message)) continue; // the unit's own replies
        silence.restart();
        last_preset = (*message)[7];
        const bool to_be_answered = asking.to_be_answered(*message);
        const auto stored = apply_message(bank, *message);
        if (stored) {
            const std::size_t slot = block_slot(*stored, (*message)[6]);
            if (!seen.test(slot)) {
                seen.set(slot);
                ++accepted;
                last_new_block = worker.timings.now();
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
        } else if (!to_be_answered) {
            continue;
        } else if (auto sent = ahead.send_then(
                       stored ? accept_reply(*stored) : reject_reply((*message)[7]), accepts);
                   !sent) {
            return tl::unexpected("an answer to the unit could not be sent: " + sent.error());
        }
        if (stored && ends_a_dump(*message) && accepted < BLOCKS_EXPECTED &&
            dumps_asked_again < DUMPS_ASKED_AGAIN) {
            ++dumps_asked_again;
            if (auto sent = ahead.send_then(DUMP_REQUEST, accepts); !sent)
                return tl::unexpected("the request could not be sent: " + sent.error());
        }
        if (accepted % PROGRESS_STEP == 0) {
            emit(worker, event::Status{"Reading\u2026 " + std::to_string(accepted) + " / " +
                                       std::to_string(BLOCKS_EXPECTED)});
        }
    }
    return bank;
}

} // namespace padloom
