// Finding the unit among the system's ports, connecting to it, and turning
// pad, knob and identity messages into events.
#include "worker_inside.h"

#include "protocol/midi_wire.h"
#include "protocol/sysex.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <thread>

namespace padloom {
namespace {

// A server under load may carry a connection only some cycles after it was
// made, and a message sent before is lost; the unit answers within milliseconds.
constexpr std::chrono::milliseconds IDENTITY_REPLY_LIMIT{1000};

// Only ASCII letters are folded: no other character lower-cases to a letter of
// DEVICE_NAME on its own, so full Unicode lower-casing finds the same matches.
std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The Latin-1 characters with the Unicode White_Space property.
bool is_white_space(std::uint8_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0;
}

void append_latin1_as_utf8(std::string& text, std::uint8_t c) {
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Every message but the timing ones (clock, active sensing), for the activity view.
void report_activity(MidiWorker& worker, std::span<const std::uint8_t> message) {
    if (message.empty() || message[0] >= REAL_TIME_FIRST) return;
    event::Incoming incoming;
    incoming.length = message.size();
    std::copy_n(message.begin(), std::min(message.size(), incoming.bytes.size()),
                incoming.bytes.begin());
    emit(worker, incoming);
}

} // namespace

std::optional<std::size_t> find_device_port(std::span<const PortName> names,
                                            std::string_view wanted) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] && ascii_lower(*names[i]).find(wanted) != std::string::npos) return i;
    }
    return std::nullopt;
}

std::string wanted_port_name() {
    const char* chosen = std::getenv("PADLOOM_PORT");
    if (chosen == nullptr || *chosen == '\0') return std::string(DEVICE_NAME);
    return ascii_lower(chosen);
}

void close_connection(MidiWorker& worker) {
    worker.ask_identity_again_at.reset();
    worker.delivery_taken = false;
    worker.news_wake->set(nullptr);
    worker.output.reset();
    worker.input.reset();
    worker.incoming.reset();
    worker.taken = 0;
}

std::string not_connected(const MidiWorker& worker, std::string_view otherwise) {
    return worker.gone_because.value_or(std::string(otherwise));
}

void connect(MidiWorker& worker) {
    close_connection(worker);
    worker.gone_because.reset();
    worker.replies_void_until.reset(); // the old connection's replies went with its queue
    auto clients = worker.backend->create_clients();
    if (!clients) {
        emit(worker, event::Error{CLIENT_FAILED});
        return;
    }
    const auto sources = (*clients)->source_names();
    const auto destinations = (*clients)->destination_names();
    const std::string wanted = wanted_port_name();
    const auto source = find_device_port(sources, wanted);
    const auto destination = find_device_port(destinations, wanted);
    if (!source || !destination) {
        emit(worker, event::NotFound{});
        return;
    }
    // Names, not positions: the lists may change before the ports are opened.
    const std::string source_name = *sources[*source];
    std::string port_name = *destinations[*destination];

    auto [sender, receiver] = make_queue<MidiBytes>(worker.doorbell);
    // The input's drop notes go straight to the log, from the input's own thread.
    (*clients)->set_notice_callback([events = worker.events, repaint = worker.repaint](auto text) {
        if (events.send(event::Log{std::move(text)}) && repaint) repaint();
    });
    // Heard by the connection's own client, so a stop is told even while the
    // watch's client is not open (its first open, or after a restart).
    (*clients)->set_loss_callback([news = worker.news_sender, wake = worker.news_wake] {
        news.send(ServiceNews{false, {}, {}});
        wake->wake();
    });
    auto input =
        (*clients)->open_input(source_name, [sender = std::move(sender)](MidiBytes message) {
            sender.send(std::move(message));
        });
    auto output = (*clients)->open_output(port_name);
    if (!input) {
        emit(worker, event::Error{"Could not open input: " + input.error()});
        return; // the opened output closes here
    }
    if (!output) {
        emit(worker, event::Error{"Could not open output: " + output.error()});
        return;
    }
    worker.output = std::move(*output);
    worker.input = std::move(*input);
    worker.news_wake->set(worker.input->prepared_answers());
    worker.incoming = std::move(receiver);
    emit(worker, event::Connected{std::move(port_name)});
    worker.output->send(IDENTITY_REQUEST);
    worker.ask_identity_again_at = std::chrono::steady_clock::now() + IDENTITY_REPLY_LIMIT;
}

void ask_identity_again(MidiWorker& worker) {
    if (!worker.ask_identity_again_at ||
        std::chrono::steady_clock::now() < *worker.ask_identity_again_at)
        return;
    worker.ask_identity_again_at.reset();
    if (!worker.output) return;
    emit(worker, event::Log{"No answer to the identity request; asking once more"});
    worker.output->send(IDENTITY_REQUEST);
}

std::optional<std::string> firmware_version(std::span<const std::uint8_t> message) {
    constexpr std::size_t end = IDENTITY_REVISION_AT + IDENTITY_REVISION_BYTES;
    if (message.size() < end ||
        !std::equal(IDENTITY_REPLY_START.begin(), IDENTITY_REPLY_START.end(), message.begin()))
        return std::nullopt;
    auto first = message.begin() + IDENTITY_REVISION_AT;
    auto last = message.begin() + end;
    while (first != last && is_white_space(*first)) ++first;
    while (last != first && is_white_space(*(last - 1))) --last;
    std::string version;
    for (auto it = first; it != last; ++it) {
        if (it != first) version.push_back('.');
        append_latin1_as_utf8(version, *it);
    }
    return version;
}

void handle_incoming(MidiWorker& worker, std::span<const std::uint8_t> message) {
    report_activity(worker, message);
    if (message.size() < 3) return;
    const std::uint8_t status = message[0] >> 4;
    const auto channel = static_cast<std::uint8_t>((message[0] & 0x0F) + 1);
    if (status == CONTROL_CHANGE_KIND) {
        emit(worker, event::ControlChange{message[1], message[2], channel});
    } else if (status == NOTE_ON_KIND) {
        if (message[2] != 0) emit(worker, event::NoteOn{message[1], channel});
    } else if (auto version = firmware_version(message)) {
        worker.ask_identity_again_at.reset();
        emit(worker, event::Firmware{std::move(*version)});
    }
}

std::optional<MidiBytes> take_waiting(MidiWorker& worker) {
    if (!worker.incoming) return std::nullopt;
    auto message = worker.incoming->try_recv();
    if (!message) return std::nullopt;
    ++worker.taken;
    return std::move(*message);
}

std::optional<MidiBytes> next_incoming(MidiWorker& worker, milliseconds slice) {
    if (take_waiting_news(worker)) return std::nullopt;
    PreparedAnswers* answers = worker.input ? worker.input->prepared_answers() : nullptr;
    if (worker.incoming && worker.delivery_taken) {
        auto message = worker.incoming->try_recv();
        if (message) {
            ++worker.taken;
            return std::move(*message);
        }
        if (message.error() == RecvError::Empty) {
            worker.input->deliver_for(slice); // into the queue, on this thread
            return take_waiting(worker);
        }
    } else if (worker.incoming && answers != nullptr && answers->preparing()) {
        // The input gives the prepared answers by itself: the worker need not
        // wake for each reply, only once they are all out or given up.
        if (auto message = take_waiting(worker)) return message;
        answers->wait_while_preparing(slice); // or until news come (NewsWake)
        return take_waiting(worker);
    } else if (worker.incoming) {
        // What is waiting already is taken without reading the clock for a wait.
        if (auto message = take_waiting(worker)) return message;
        auto message = worker.incoming->recv_for(slice);
        if (message) {
            ++worker.taken;
            return std::move(*message);
        }
        if (message.error() == RecvError::Empty) return std::nullopt;
    }
    // Nothing can arrive without an input: let the slice pass instead.
    std::this_thread::sleep_for(slice);
    return std::nullopt;
}

void drop_waiting_replies(MidiWorker& worker) {
    while (auto message = take_waiting(worker))
        if (!is_device_message(*message)) handle_incoming(worker, *message);
}

PreparedAnswers* AnswersAhead::answers() const {
    return worker_.input ? worker_.input->prepared_answers() : nullptr;
}

bool AnswersAhead::prepare(const PreparedAnswers::Build& build) {
    PreparedAnswers* answers = this->answers();
    return answers != nullptr && answers->prepare(build, worker_.taken);
}

tl::expected<void, std::string> AnswersAhead::send_then(std::span<const std::uint8_t> message,
                                                        const PreparedAnswers::Build& build) {
    PreparedAnswers* answers = this->answers();
    if (answers == nullptr) return worker_.output->send(message);
    return answers->send_then(message, build, worker_.taken);
}

bool AnswersAhead::preparing() const {
    PreparedAnswers* answers = this->answers();
    return answers != nullptr && answers->preparing();
}

std::optional<ReleasedAnswer> AnswersAhead::released_by_last() {
    PreparedAnswers* answers = this->answers();
    if (answers == nullptr) return std::nullopt;
    return answers->released_by(worker_.taken);
}

bool AnswersAhead::withdraw() {
    PreparedAnswers* answers = this->answers();
    return answers != nullptr && answers->withdraw(worker_.taken);
}

} // namespace padloom
