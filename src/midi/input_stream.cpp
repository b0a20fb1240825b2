#include "input_stream.h"

#include <utility>

namespace padloom {

bool starts_burst(DropBursts& bursts, StreamClock::time_point now) {
    const bool starts = !bursts.last_drop || now - *bursts.last_drop >= DROP_BURST_GAP;
    bursts.last_drop = now;
    return starts;
}

InputStream::InputStream(MessageCallback on_message, NoticeCallback on_notice)
    : on_message_(std::move(on_message)), on_notice_(std::move(on_notice)) {}

void InputStream::feed(std::span<const std::uint8_t> chunk,
                       std::optional<StreamClock::time_point> now) {
    const auto noted_at = [&] { return now ? *now : StreamClock::now(); };
    // RtMidi hands over each SysEx whole on the sequencer: no byte of it needs
    // a look of its own, and on a slow processor the look costs a reply's time.
    if (const auto whole = assemble_whole_sysex(assembler_, chunk); !whole.empty()) {
        if (on_message_) on_message_(MidiBytes(whole.begin(), whole.end()));
        return;
    }
    for (std::uint8_t byte : chunk) {
        const AssemblerCounts before = assembler_.counts;
        const auto message = assemble_byte(assembler_, byte);
        // A cut SysEx is only known once the next status byte arrives, so its
        // note goes out ahead of the message that byte starts.
        if (assembler_.counts.cut_sysex != before.cut_sysex) note(CUT_SYSEX_LOG, noted_at());
        if (assembler_.counts.oversized_sysex != before.oversized_sysex)
            note(OVERSIZED_SYSEX_LOG, noted_at());
        if (!message.empty() && on_message_) on_message_(MidiBytes(message.begin(), message.end()));
    }
}

void InputStream::lost(std::size_t messages, StreamClock::time_point now) {
    if (messages == 0) return;
    break_stream(assembler_);
    note(LOST_MESSAGES_LOG, now);
}

void InputStream::note(const char* text, StreamClock::time_point now) {
    if (starts_burst(bursts_, now) && on_notice_) on_notice_(text);
}

} // namespace padloom
