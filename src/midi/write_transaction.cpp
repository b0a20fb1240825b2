// Writing presets message by message, each confirmed by the unit before the
// next goes out, then reading everything back and comparing.
#include "worker_inside.h"

#include "protocol/preset_diff.h"
#include "protocol/sysex.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace padloom {
namespace {

constexpr int SENDS_PER_MESSAGE = 3;
constexpr const char* NO_REPLY = "no reply from the unit";
// Nine parameter blocks and the settings message.
constexpr std::size_t MESSAGES_PER_PRESET = PARAMETER_BLOCKS.size() + 1;

// A reply decides only for the message just sent: it must carry that
// message's preset number in byte 7, which the unit echoes. An accept for
// another preset taken as the verdict would skip a rejected message and report
// a preset as written that is not.
bool answers(std::span<const std::uint8_t> reply, const SysexMessage& message) {
    return reply[7] == message[7]; // both are device messages: at least 9 bytes
}

// Before every send. Replies already waiting answer something sent earlier. And
// after a failed write the unit may still be answering the message that failed:
// for one reply limit its replies are void, so the next write waits that out.
// Other messages are handled as usual meanwhile.
void clear_the_line(MidiWorker& worker) {
    if (auto until = worker.replies_void_until) {
        while (worker.output && worker.timings.now() <= *until) {
            auto message = next_incoming(worker, worker.timings.write_slice);
            if (message && !is_device_message(*message)) handle_incoming(worker, *message);
        }
        worker.replies_void_until.reset();
    }
    drop_waiting_replies(worker);
}

// The rest of a preset from message `from` on, for the input to send each
// message the moment the accept of the one before comes.
std::vector<PreparedAnswer> rest_of_preset(std::span<const SysexMessage> messages,
                                           std::size_t from) {
    std::vector<PreparedAnswer> chain;
    for (std::size_t i = from; i + 1 < messages.size(); ++i)
        chain.push_back(next_on_accept(messages[i], messages[i + 1]));
    return chain;
}

// Sends while connected, preparing the rest of the preset in the same step;
// the reason is the one a failed send reports.
tl::expected<void, std::string> send_to_unit(MidiWorker& worker, AnswersAhead& ahead,
                                             const SysexMessage& message,
                                             const PreparedAnswers::Build& rest) {
    clear_the_line(worker);
    if (!worker.output) return tl::unexpected(not_connected(worker, "the unit is not connected"));
    return ahead.send_then(message, rest);
}

// Whether the next message went out already, sent by the input on the accept,
// and how that send went.
using NextSent = std::optional<tl::expected<void, std::string>>;

// Sends message `i` of a preset, unless the input sent it already, and waits
// for the unit's verdict on it, repeating after a rejection. The messages
// after it are prepared, as one chain for the whole preset, for the input to
// send each the moment the accept of the one before comes: prepared again
// for each message, the next would often be too late on a single processor,
// where the accept comes before this thread runs again. Messages that are not
// the unit's replies are handled meanwhile.
tl::expected<NextSent, std::string> send_confirmed(MidiWorker& worker, AnswersAhead& ahead,
                                                   std::span<const SysexMessage> messages,
                                                   std::size_t i, NextSent already) {
    const SysexMessage& message = messages[i];
    const SysexMessage* next = i + 1 < messages.size() ? &messages[i + 1] : nullptr;
    const auto rest = [&] { return rest_of_preset(messages, i); };
    int sends = 1;
    if (already) {
        if (!*already) return tl::unexpected(already->error());
        if (!ahead.preparing()) ahead.prepare(rest);
    } else if (auto sent = send_to_unit(worker, ahead, message, rest); !sent) {
        return tl::unexpected(sent.error());
    }
    UnitWait wait(worker);
    // Where the service may lose messages, the message goes out again when no
    // verdict came within ask_again_after: it or the verdict may be gone. The
    // unit stores a block it gets twice alike, but it may answer both copies,
    // and its second verdict must not be taken for the next message's: after a
    // verdict on a message sent again its replies are void for one reply limit.
    UnitWait unanswered(worker);
    bool sent_again = false;
    while (true) {
        if (!worker.output)
            return tl::unexpected(not_connected(worker, "the unit is not connected"));
        // Other messages (a unit playing notes) may never leave a wait empty.
        // A verdict the input acted on already is still taken first.
        if (wait.past_stall_limit() && !ahead.withdraw())
            return tl::unexpected(std::string(NO_REPLY));
        auto reply = next_incoming(worker, worker.timings.write_slice);
        if (!reply) {
            // Judged only after a wait that brought nothing: a worker held up
            // itself on a loaded machine first takes the reply that came meanwhile.
            if (wait.longer_than(worker.timings.reply_limit) && !ahead.withdraw())
                return tl::unexpected(std::string(NO_REPLY));
            // The wait may have taken the news that the unit went.
            if (worker.output && worker.output->may_lose_messages() &&
                unanswered.longer_than(worker.timings.ask_again_after)) {
                if (auto sent = worker.output->send(message); !sent)
                    return tl::unexpected(sent.error());
                sent_again = true;
                unanswered.restart();
            }
            continue;
        }
        if (!is_device_message(*reply)) {
            handle_incoming(worker, *reply);
            continue;
        }
        if (!answers(*reply, message)) continue;
        if (std::exchange(sent_again, false))
            worker.replies_void_until = worker.timings.now() + worker.timings.reply_limit;
        unanswered.restart();
        switch ((*reply)[6]) {
        case REPLY_ACCEPT:
            if (auto released = ahead.released_by_last()) {
                if (next == nullptr || released->answer != *next)
                    return tl::unexpected(std::string("a message went out out of turn"));
                return NextSent{std::move(released->sent)};
            }
            return NextSent{};
        case REPLY_GAVE_UP:
            return tl::unexpected(std::string("the unit gave up"));
        case REPLY_REJECT:
            if (sends == SENDS_PER_MESSAGE)
                return tl::unexpected(std::string("the unit kept rejecting the checksum"));
            if (auto sent = send_to_unit(worker, ahead, message, rest); !sent)
                return tl::unexpected(sent.error());
            ++sends;
            wait.restart();
            break;
        default:
            break;
        }
    }
}

// Refuses the whole command before anything is sent.
std::optional<std::string> out_of_range_entry(std::span<const command::WriteEntry> entries) {
    for (const auto& entry : entries) {
        if (entry.index >= PRESET_COUNT)
            return "Write failed: preset index " + std::to_string(entry.index) + " is out of range";
    }
    return std::nullopt;
}

} // namespace

// The unit's accept of `message`, for the input to send the next message on.
// Any other of the unit's replies gives the next message up: the worker then
// judges that reply itself, and sends whatever it calls for.
PreparedAnswer next_on_accept(std::span<const std::uint8_t> message, MidiBytes next) {
    auto fit = [preset_number = message[7], next = std::move(next)](
                   std::span<const std::uint8_t> reply, MidiBytes& answer) mutable {
        if (!is_device_message(reply)) return ReplyFit::PassesBy; // handled as ever
        if (reply[7] != preset_number || reply[6] != REPLY_ACCEPT) return ReplyFit::Spoils;
        answer = std::move(next); // released once only
        return ReplyFit::Releases;
    };
    return {std::move(fit)};
}

void write_presets(MidiWorker& worker, std::span<const command::WriteEntry> entries) {
    if (auto refusal = out_of_range_entry(entries)) {
        emit(worker, event::Error{std::move(*refusal)});
        return;
    }
    ProgressSpan progress{0, entries.size() * MESSAGES_PER_PRESET + BLOCKS_PER_READ};
    for (const auto& entry : entries) {
        const auto number = static_cast<std::uint8_t>(entry.index + 1);
        const std::string preset_text = std::to_string(number);
        const auto messages = encode_preset(entry.preset, number);
        // Only within a preset: closing waits for the preset under way, and the
        // next one's first message must not have gone out by then.
        NextSent next_sent;
        AnswersAhead ahead(worker);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            emit(worker,
                 event::Status{"Writing preset " + preset_text + ": " + std::to_string(i + 1) +
                               " / " + std::to_string(messages.size())});
            auto confirmed = send_confirmed(worker, ahead, messages, i, std::move(next_sent));
            if (!confirmed) {
                ahead.withdraw(); // nothing more of this preset goes out
                worker.replies_void_until = worker.timings.now() + worker.timings.reply_limit;
                emit(worker, event::Error{"Write failed on preset " + preset_text + ": " +
                                          confirmed.error()});
                return;
            }
            next_sent = std::move(*confirmed);
            emit(worker, event::Progress{++progress.before, progress.total});
        }
        emit(worker, event::Log{"Wrote preset " + preset_text});
        // Closing waits for a whole preset, never for the rest of the list.
        if (window_closed(worker)) {
            emit(worker, event::Error{"Write stopped after preset " + preset_text + ": " +
                                      std::string(CLOSING)});
            return;
        }
    }

    emit(worker, event::Status{"Verifying\u2026"});
    auto read_back = read_all_presets(worker, progress);
    if (!read_back) {
        emit(worker, event::Error{"Written, but the read-back failed: " + read_back.error()});
        return;
    }
    std::vector<std::size_t> differing;
    for (const auto& entry : entries) {
        if (presets_differ((*read_back)[entry.index], entry.preset))
            differing.push_back(entry.index);
    }
    emit(worker, event::VerifyResult{*read_back, std::move(differing)});
}

// What the unit keeps of what the preset's messages carry: the rule the window
// marks by and the verification's lines name fields by, so a write that
// differs always says where.
bool presets_differ(const Preset& read_back, const Preset& written) {
    return diff_presets(written, read_back, Compare::KeptByUnit).any();
}

} // namespace padloom
