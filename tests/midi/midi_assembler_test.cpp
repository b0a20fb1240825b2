// The byte-stream assembler over a table of streams, its size limit, the
// drop notes of the input stream around it, and the fuzzer's kept inputs.
#include "midi/input_stream.h"
#include "midi/midi_assembler.h"

#include "assembler_checks.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace padloom {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;

// One assembler takes all the chunks of a case in order, so a message may begin in one chunk and
// end in a later one. Messages are listed in the order they complete: a real-time byte comes
// before the message it interrupts.
struct StreamCase {
    std::string name;
    std::vector<Bytes> chunks; // as the service hands them over
    std::vector<Bytes> messages;
    // An entry names only the counts it expects to move; the others keep their defaults and are
    // compared too.
    AssemblerCounts counts;
};

// The assembler is the caller's, so its counts can be read afterwards. Each message is copied out
// of its span, which owns no bytes.
std::vector<Bytes> assemble_all(MidiAssembler& assembler, const std::vector<Bytes>& chunks) {
    std::vector<Bytes> messages;
    for (const auto& chunk : chunks)
        assemble(assembler, chunk, [&](std::span<const std::uint8_t> m) {
            messages.emplace_back(m.begin(), m.end());
        });
    return messages;
}

// A SysEx head with no 0xF7: it stays open until something else ends it, as the 0x90 of NOTE or
// the 0xF0 of IDENTITY does.
const Bytes CUT{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x02, 0x01};
const Bytes NOTE{0x90, 0x24, 0x64};
const Bytes IDENTITY{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

// Puts several messages into a single chunk, so that their borders fall inside one call instead of
// between two.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Cases print as their names, so test listings stay readable.
void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name;
}

class AssemblerStream : public ::testing::TestWithParam<StreamCase> {};

// The counts are compared one by one, so a failure names the count that is off.
TEST_P(AssemblerStream, DeliversWholeMessages) {
    const StreamCase& c = GetParam();
    MidiAssembler assembler;
    EXPECT_EQ(assemble_all(assembler, c.chunks), c.messages);
    EXPECT_EQ(assembler.counts.cut_sysex, c.counts.cut_sysex);
    EXPECT_EQ(assembler.counts.oversized_sysex, c.counts.oversized_sysex);
    EXPECT_EQ(assembler.counts.cut_short, c.counts.cut_short);
    EXPECT_EQ(assembler.counts.stray, c.counts.stray);
}

// The counts follow the bytes. In WholeSysexWithANoteInside, 0x90 cuts the SysEx begun by F0 7E
// (cut_sysex 1), 90 24 64 is delivered, and the last F7 has nothing left to end (stray 1). In
// SystemCommonEndsRunningStatus, F3 01 is whole, so the 24 64 after it has no status to run on:
// two stray bytes, counted singly.
INSTANTIATE_TEST_SUITE_P(
    Streams, AssemblerStream,
    ::testing::Values(
        StreamCase{"NoteOnWhole", {NOTE}, {NOTE}, {}},
        StreamCase{"NoteSplitAcrossChunks", {{0x90}, {0x24}, {0x64}}, {NOTE}, {}},
        StreamCase{"SysexInPieces", {{0xF0, 0x7E, 0x7F}, {0x06, 0x01}, {0xF7}}, {IDENTITY}, {}},
        StreamCase{"CutSysexThenNote", {CUT, NOTE}, {NOTE}, {.cut_sysex = 1}},
        StreamCase{"CutSysexNoteAndReplyInOneChunk",
                   {joined({CUT, NOTE, IDENTITY})},
                   {NOTE, IDENTITY},
                   {.cut_sysex = 1}},
        StreamCase{"SysexCutByAnotherSysex", {CUT, IDENTITY}, {IDENTITY}, {.cut_sysex = 1}},
        StreamCase{"ClockInsideSysexInPieces",
                   {{0xF0, 0x7E, 0x7F}, {0xF8}, {0x06, 0x01, 0xF8, 0xF7}},
                   {{0xF8}, {0xF8}, IDENTITY},
                   {}},
        StreamCase{
            "RealTimeInsideNote", {{0x90, 0xF8, 0x24, 0xFE, 0x64}}, {{0xF8}, {0xFE}, NOTE}, {}},
        StreamCase{"RunningStatus",
                   {{0x90, 0x24, 0x64, 0x26}, {0x00, 0x28, 0x7F}},
                   {NOTE, {0x90, 0x26, 0x00}, {0x90, 0x28, 0x7F}},
                   {}},
        StreamCase{"RunningStatusOfTwoByteMessages",
                   {{0xC0, 0x05, 0x06, 0xD1, 0x40}},
                   {{0xC0, 0x05}, {0xC0, 0x06}, {0xD1, 0x40}},
                   {}},
        StreamCase{"RealTimeKeepsRunningStatus",
                   {{0xB0, 0x01, 0x40, 0xF8, 0x02, 0x41}},
                   {{0xB0, 0x01, 0x40}, {0xF8}, {0xB0, 0x02, 0x41}},
                   {}},
        StreamCase{"SystemCommonEndsRunningStatus",
                   {{0x90, 0x24, 0x64, 0xF3, 0x01, 0x24, 0x64}},
                   {NOTE, {0xF3, 0x01}},
                   {.stray = 2}},
        StreamCase{"SysexEndsRunningStatus",
                   {{0x90, 0x24, 0x64}, IDENTITY, {0x24, 0x64}},
                   {NOTE, IDENTITY},
                   {.stray = 2}},
        StreamCase{"SystemCommonMessages",
                   {{0xF1, 0x10, 0xF2, 0x01, 0x02, 0xF6}},
                   {{0xF1, 0x10}, {0xF2, 0x01, 0x02}, {0xF6}},
                   {}},
        StreamCase{"NoteCutShortByAnother",
                   {{0x90, 0x24, 0x80, 0x24, 0x00}},
                   {{0x80, 0x24, 0x00}},
                   {.cut_short = 1}},
        StreamCase{"StrayDataF7AndUndefined",
                   {{0x24, 0x64, 0xF7, 0xF4, 0xF5, 0x01}, NOTE},
                   {NOTE},
                   {.stray = 6}},
        StreamCase{"EmptySysex", {{0xF0, 0xF7}}, {{0xF0, 0xF7}}, {}},
        // A chunk that is one whole SysEx is taken at once only where its bytes
        // one by one would give the same.
        StreamCase{"WholeSysexCutsANoteShortOfData",
                   {{0x90, 0x24}, IDENTITY},
                   {IDENTITY},
                   {.cut_short = 1}},
        StreamCase{"WholeSysexWithANoteInside",
                   {{0xF0, 0x7E, 0x90, 0x24, 0x64, 0xF7}},
                   {NOTE},
                   {.cut_sysex = 1, .stray = 1}},
        StreamCase{"WholeSysexWithAClockInside",
                   {{0xF0, 0x7E, 0xF8, 0x7F, 0xF7}},
                   {{0xF8}, {0xF0, 0x7E, 0x7F, 0xF7}},
                   {}},
        StreamCase{"WholeSysexThenRunningStatusData",
                   {{0x90, 0x24, 0x64}, IDENTITY, {0x26, 0x00}, NOTE},
                   {NOTE, IDENTITY, NOTE},
                   {.stray = 2}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// The size includes both the 0xF0 and the 0xF7, so it must be at least 2. The filler is below
// 0x80, so it is plain data and cannot cut the message.
Bytes sysex_of_size(std::size_t size) {
    Bytes bytes(size, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// The limit is inclusive and counts the framing bytes. One assembler takes all three messages, so
// the note also shows that it recovers after the drop.
TEST(AssemblerLimit, SysexOfTheLimitPassesOneMoreIsDropped) {
    MidiAssembler assembler;
    auto messages = assemble_all(
        assembler, {sysex_of_size(MAX_SYSEX_BYTES), sysex_of_size(MAX_SYSEX_BYTES + 1), NOTE});
    // An assertion, because the lines below index both messages and would read past the end if one
    // were absent.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].size(), MAX_SYSEX_BYTES);
    EXPECT_EQ(messages[1], NOTE);
    EXPECT_EQ(assembler.counts.oversized_sysex, 1u);
    // A SysEx too long that reaches its own 0xF7 counts as oversized only, not also as cut.
    EXPECT_EQ(assembler.counts.cut_sysex, 0u);
}

// 16 MiB of a SysEx that never ends, then a note: memory stays at the limit
// and the note still arrives.
TEST(AssemblerLimit, EndlessSysexKeepsMemoryBounded) {
    MidiAssembler assembler;
    std::vector<Bytes> messages;
    // 0x22 is a data byte, so no chunk can end the SysEx; 4096 chunks of 4096 bytes make the 16
    // MiB.
    const Bytes chunk(4096, 0x22);
    auto collect = [&](std::span<const std::uint8_t> m) {
        messages.emplace_back(m.begin(), m.end());
    };
    assemble(assembler, Bytes{0xF0}, collect);
    for (int i = 0; i < 4096; ++i) {
        assemble(assembler, chunk, collect);
        // Capacity is the memory really held, which size would understate when the vector grows
        // ahead of its contents. Asserting stops the loop at the first chunk that breaks the
        // bound.
        ASSERT_LE(assembler.sysex.capacity(), MAX_SYSEX_BYTES);
    }
    assemble(assembler, NOTE, collect);
    EXPECT_THAT(messages, ElementsAre(NOTE));
    // Thousands of chunks arrive past the limit, yet the message counts once, and the note that
    // finally ends it adds no second one.
    EXPECT_EQ(assembler.counts.oversized_sysex, 1u);
}

// For channel messages the low four bits are the channel and do not change the length: 0xAF is as
// long as any 0xA0 message. Zero means no fixed length, either because 0xF7 ends the message
// (0xF0) or because the byte is no status at all (0x7F).
TEST(AssemblerLimit, MessageLengths) {
    EXPECT_EQ(message_length(0x80), 3u);
    EXPECT_EQ(message_length(0xAF), 3u);
    EXPECT_EQ(message_length(0xC3), 2u);
    EXPECT_EQ(message_length(0xDF), 2u);
    EXPECT_EQ(message_length(0xEF), 3u);
    EXPECT_EQ(message_length(0xF8), 1u);
    EXPECT_EQ(message_length(0xF0), 0u);
    EXPECT_EQ(message_length(0x7F), 0u);
}

// --- Input stream: messages out, one note per burst of drops ---------------

struct Notes {
    std::vector<Bytes> messages;
    std::vector<std::string> notes;
    // Both callbacks hold this, so a Notes must stay where it was made: a copy's stream would
    // still write to the first one's lists. The lists are declared before the stream and so
    // outlive it.
    InputStream stream{[this](MidiBytes m) { messages.push_back(std::move(m)); },
                       [this](std::string text) { notes.push_back(std::move(text)); }};
};

// Both callbacks write to one list, since two separate lists could not show which came first.
TEST(InputStream, CutSysexIsNotedBeforeTheMessageThatCutIt) {
    std::vector<std::string> order;
    InputStream stream([&](MidiBytes) { order.push_back("message"); },
                       [&](std::string text) { order.push_back(text); });
    stream.feed(joined({CUT, NOTE}), StreamClock::time_point{});
    EXPECT_THAT(order, ElementsAre(CUT_SYSEX_LOG, "message"));
    EXPECT_EQ(stream.counts().cut_sysex, 1u);
}

TEST(InputStream, OneNotePerBurst) {
    Notes n;
    const StreamClock::time_point t0{};
    // Times are passed in, so nothing sleeps. The 50 drops are 100 ms apart and span 4.9 s, all
    // one burst; the next drop, at 30 s, follows a gap of about 25 s.
    for (int i = 0; i < 50; ++i)
        n.stream.feed(joined({CUT, NOTE}), t0 + std::chrono::milliseconds(i * 100));
    EXPECT_EQ(n.notes.size(), 1u);
    EXPECT_EQ(n.messages.size(), 50u);
    // A drop after a quiet gap starts the next burst, whatever its kind.
    n.stream.feed(sysex_of_size(MAX_SYSEX_BYTES + 5), t0 + std::chrono::seconds(30));
    n.stream.lost(3, t0 + std::chrono::seconds(60));
    // A loss of zero messages is no drop: it adds no note, even after a gap long enough to start a
    // new burst.
    n.stream.lost(0, t0 + std::chrono::seconds(90));
    EXPECT_THAT(n.notes, ElementsAre(CUT_SYSEX_LOG, OVERSIZED_SYSEX_LOG, LOST_MESSAGES_LOG));
}

// Pieces on either side of a loss are never joined: the identity reply's
// head, a lost piece, then another message's tail would make one SysEx.
struct LossCase {
    const char* name;
    std::vector<Bytes> before; // fed before the loss
    std::vector<Bytes> after;  // fed after it
    std::vector<Bytes> messages;
    AssemblerCounts counts;
};

void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

class InputStreamLoss : public ::testing::TestWithParam<LossCase> {};

// Everything happens at t0, so all the drops of a case belong to one burst. Where the loss also
// cuts an open message, the single note expected is the one about the loss, not the one about the
// cut.
TEST_P(InputStreamLoss, EndsWhatWasOpen) {
    const LossCase& c = GetParam();
    Notes n;
    const StreamClock::time_point t0{};
    for (const auto& chunk : c.before) n.stream.feed(chunk, t0);
    n.stream.lost(1, t0);
    for (const auto& chunk : c.after) n.stream.feed(chunk, t0);
    EXPECT_EQ(n.messages, c.messages);
    // The lost message itself shows in none of the counts: NothingOpen expects them all at their
    // defaults and still gets its note.
    EXPECT_EQ(n.stream.counts(), c.counts);
    EXPECT_THAT(n.notes, ElementsAre(LOST_MESSAGES_LOG));
}

// In SysexHeadThenTail the loss closes F0 7E 7F 06 (cut_sysex 1), so 02 31 2E F7 belongs to
// nothing: four stray bytes. In RunningStatusIsForgotten, 25 64 would have been a second note
// under the 0x90 before the loss; now both bytes are stray.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputStreamLoss,
    ::testing::Values(
        LossCase{"SysexHeadThenTail",
                 {{0xF0, 0x7E, 0x7F, 0x06}},
                 {{0x02, 0x31, 0x2E, 0xF7}, NOTE},
                 {NOTE},
                 {.cut_sysex = 1, .stray = 4}},
        LossCase{
            "SysexHeadThenWholeSysex", {{0xF0, 0x7E}}, {IDENTITY}, {IDENTITY}, {.cut_sysex = 1}},
        LossCase{"ChannelMessageHead",
                 {{0x90, 0x24}},
                 {{0x64}, NOTE},
                 {NOTE},
                 {.cut_short = 1, .stray = 1}},
        LossCase{"RunningStatusIsForgotten", {NOTE}, {{0x25, 0x64}}, {NOTE}, {.stray = 2}},
        LossCase{"NothingOpen", {IDENTITY}, {NOTE}, {IDENTITY, NOTE}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart to the drop tests: three whole messages in one chunk, a real-time byte among
// them, arrive in order without a note.
TEST(InputStream, WholeMessagesNeedNoNote) {
    Notes n;
    n.stream.feed(joined({IDENTITY, NOTE, {0xF8}}), StreamClock::time_point{});
    EXPECT_THAT(n.messages, ElementsAre(IDENTITY, NOTE, Bytes{0xF8}));
    EXPECT_TRUE(n.notes.empty());
}

// --- The fuzzer's kept inputs ---------------------------------------------

TEST(AssemblerFuzzCorpus, KeptInputsKeepTheirProperties) {
    namespace fs = std::filesystem;
    // Counted because an empty directory would otherwise pass with nothing checked.
    std::size_t replayed = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(PADLOOM_FUZZ_CORPUS) / "fuzz_midi_assembler")) {
        // Binary mode, so that no platform translates line-end bytes within an input.
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The check returns an empty string when all holds, otherwise text that is printed with
        // the input's path. The loop goes on, so one run reports every failing input.
        EXPECT_EQ(fuzzing::check_assembler(input), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}

} // namespace
} // namespace padloom
