// The MIDI layer on RtMidi: the ALSA sequencer, CoreMIDI, and JACK where
// libjack is not built in. Every RtMidi object gets an error callback, so
// RtMidi neither prints nor throws past this file; a reported error turns the
// call that caused it into a failure.
#include "rtmidi_backend.h"

#include "midi/input_stream.h"
#include "midi/prepared_answers.h"

#include <cstdint>
#include <optional>
#include <rtmidi/RtMidi.h>
#include <string_view>
#include <utility>

namespace padloom {
namespace {

struct ErrorSink {
    bool failed = false;
    std::string message;

    void clear() {
        failed = false;
        message.clear();
    }
};

void record_error(RtMidiError::Type, const std::string& message, void* user) {
    auto* sink = static_cast<ErrorSink*>(user);
    sink->failed = true;
    sink->message = message;
}

// The RtMidi object and the sink its error callback writes to; the sink lives
// on the heap so that moving the pair keeps the callback's pointer valid.
template <class Port> struct RtPort {
    std::unique_ptr<ErrorSink> sink = std::make_unique<ErrorSink>();
    std::unique_ptr<Port> port;
};

// The port count is asked for at once to learn whether the client is usable.
template <class Port> std::optional<RtPort<Port>> open_client(RtMidi::Api api) {
    RtPort<Port> client;
    try {
        client.port = std::make_unique<Port>(api, CLIENT_NAME);
        client.port->setErrorCallback(record_error, client.sink.get());
        client.port->getPortCount();
    } catch (const RtMidiError&) {
        return std::nullopt;
    }
    if (client.sink->failed) return std::nullopt;
    return client;
}

// RtMidi names a sequencer port "client:port client-number:port-number". Ports
// of a client named like ours are Padloom's (ours, once a port is opened, or
// another copy's), never a unit: they are left out of every list.
bool is_padloom_port(const std::string& name) {
    const std::string prefix = std::string(CLIENT_NAME) + ":";
    return name.compare(0, prefix.size(), prefix) == 0;
}

struct ListedPort {
    unsigned index = 0; // RtMidi's position, good only until the ports change
    PortName name;
};

template <class Port> std::vector<ListedPort> list_ports(RtPort<Port>& client) {
    std::vector<ListedPort> ports;
    try {
        client.sink->clear();
        const unsigned count = client.port->getPortCount();
        if (client.sink->failed) return ports;
        for (unsigned i = 0; i < count; ++i) {
            client.sink->clear();
            std::string name = client.port->getPortName(i);
            if (client.sink->failed) {
                ports.push_back({i, PortName{}});
            } else if (!is_padloom_port(name)) {
                ports.push_back({i, std::move(name)});
            }
        }
    } catch (const RtMidiError&) {
    }
    return ports;
}

template <class Port> std::vector<PortName> list_names(RtPort<Port>& client) {
    std::vector<PortName> names;
    for (auto& port : list_ports(client)) names.push_back(std::move(port.name));
    return names;
}

// RtMidi opens by position only: the position is taken from a fresh list just
// before opening, as close to the moment as RtMidi allows.
template <class Port>
std::optional<unsigned> position_of(RtPort<Port>& client, const std::string& name) {
    for (const auto& port : list_ports(client))
        if (port.name == name) return port.index;
    return std::nullopt;
}

// RtMidi's own joining of messages is not trusted: on ALSA a SysEx cut short
// takes the following message into itself, so what it hands over is taken
// apart again by the assembler.
void deliver(double, std::vector<unsigned char>* message, void* user) {
    if (message == nullptr) return;
    static_cast<InputStream*>(user)->feed(*message);
}

// RtMidi's input thread answers what the worker prepared (prepared_answers.h):
// on the sequencer every reply otherwise waits for the worker's thread to be
// woken and run, which on a single processor costs more than the rest of the
// exchange.
class RtInput final : public MidiInput {
  public:
    RtInput(InputStream stream, RtPort<RtMidiIn> client, std::shared_ptr<PreparedAnswers> answers)
        : answers_(std::move(answers)), stream_(std::move(stream)), client_(std::move(client)) {}
    // closePort() stops and joins RtMidi's ALSA thread, after which the callback
    // cannot run. cancelCallback() first would race that thread: RtMidi clears
    // the callback pointer before the flag the thread checks, so it could call null.
    ~RtInput() override {
        try {
            client_.port->closePort();
        } catch (const RtMidiError&) {
        }
    }
    InputStream* stream() { return &stream_; }
    RtPort<RtMidiIn>& client() { return client_; }
    PreparedAnswers* prepared_answers() override { return answers_.get(); }

  private:
    // Declared first: they outlive the port whose thread uses them.
    std::shared_ptr<PreparedAnswers> answers_;
    InputStream stream_;
    RtPort<RtMidiIn> client_;
};

// Every send, the worker's and those RtMidi's input thread makes for it, runs
// under the lock of the prepared answers: RtMidiOut is never used by two
// threads at once, and once this output is closing the input sends nothing.
class RtOutput final : public MidiOutput {
  public:
    RtOutput(RtPort<RtMidiOut> client, std::shared_ptr<PreparedAnswers> answers)
        : client_(std::move(client)), answers_(std::move(answers)) {
        answers_->attach_output(
            [this](std::span<const std::uint8_t> message) { return send_now(message); });
    }
    ~RtOutput() override {
        answers_->detach_output();
        try {
            client_.port->closePort();
        } catch (const RtMidiError&) {
        }
    }
    tl::expected<void, std::string> send(std::span<const std::uint8_t> message) override {
        return answers_->send(message);
    }

  private:
    tl::expected<void, std::string> send_now(std::span<const std::uint8_t> message) {
        client_.sink->clear();
        try {
            client_.port->sendMessage(message.data(), message.size());
        } catch (const RtMidiError& error) {
            record_error(error.getType(), error.getMessage(), client_.sink.get());
        }
        if (client_.sink->failed)
            return tl::unexpected("the MIDI service refused it (" + client_.sink->message + ")");
        return {};
    }

    RtPort<RtMidiOut> client_;
    std::shared_ptr<PreparedAnswers> answers_;
};

class RtClients final : public MidiClients {
  public:
    RtClients(RtPort<RtMidiIn> input_side, RtPort<RtMidiOut> output_side)
        : input_side_(std::move(input_side)), output_side_(std::move(output_side)) {}

    void set_notice_callback(NoticeCallback on_notice) override {
        on_notice_ = std::move(on_notice);
    }

    std::vector<PortName> source_names() override {
        return input_side_ ? list_names(*input_side_) : std::vector<PortName>{};
    }
    std::vector<PortName> destination_names() override {
        return output_side_ ? list_names(*output_side_) : std::vector<PortName>{};
    }

    tl::expected<std::unique_ptr<MidiInput>, std::string>
    open_input(const std::string& source, MessageCallback on_message) override {
        if (!input_side_) return tl::unexpected(std::string(INPUT_CREATE_FAILED));
        const auto position = position_of(*input_side_, source);
        if (!position) return tl::unexpected(std::string(INPUT_CONNECT_FAILED));
        auto input = std::make_unique<RtInput>(
            InputStream(looked_at_first(answers_, std::move(on_message)), std::move(on_notice_)),
            std::move(*input_side_), answers_);
        input_side_.reset();
        auto& client = input->client();
        client.sink->clear();
        try {
            client.port->ignoreTypes(false, false, false);
            client.port->setCallback(deliver, input->stream());
            client.port->openPort(*position, INPUT_PORT_NAME);
        } catch (const RtMidiError& error) {
            record_error(error.getType(), error.getMessage(), client.sink.get());
        }
        if (!client.sink->failed && client.port->isPortOpen()) return input;
        const bool opened = client.port->isPortOpen();
        const bool connecting = client.sink->message.find("connect") != std::string::npos;
        return tl::unexpected(
            std::string(opened || connecting ? INPUT_CONNECT_FAILED : INPUT_CREATE_FAILED));
    }

    tl::expected<std::unique_ptr<MidiOutput>, std::string>
    open_output(const std::string& destination) override {
        if (!output_side_) return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        const auto position = position_of(*output_side_, destination);
        if (!position) return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        RtPort<RtMidiOut> client = std::move(*output_side_);
        output_side_.reset();
        client.sink->clear();
        try {
            client.port->openPort(*position, OUTPUT_PORT_NAME);
        } catch (const RtMidiError& error) {
            record_error(error.getType(), error.getMessage(), client.sink.get());
        }
        if (client.sink->failed || !client.port->isPortOpen())
            return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        return std::make_unique<RtOutput>(std::move(client), answers_);
    }

  private:
    std::optional<RtPort<RtMidiIn>> input_side_;
    std::optional<RtPort<RtMidiOut>> output_side_;
    NoticeCallback on_notice_;
    std::shared_ptr<PreparedAnswers> answers_ = std::make_shared<PreparedAnswers>();
};

} // namespace

tl::expected<std::unique_ptr<MidiClients>, std::string> open_rtmidi_clients(RtMidiService service) {
    const RtMidi::Api api = [service] {
        switch (service) {
        case RtMidiService::AlsaSequencer:
            return RtMidi::LINUX_ALSA;
        case RtMidiService::Jack:
            return RtMidi::UNIX_JACK;
        case RtMidiService::CoreMidi:
            return RtMidi::MACOSX_CORE;
        case RtMidiService::SystemDefault:
            break;
        }
        return RtMidi::UNSPECIFIED;
    }();
    auto input_side = open_client<RtMidiIn>(api);
    if (!input_side) return tl::unexpected(std::string(CLIENT_FAILED));
    auto output_side = open_client<RtMidiOut>(api);
    if (!output_side) return tl::unexpected(std::string(CLIENT_FAILED));
    return std::make_unique<RtClients>(std::move(*input_side), std::move(*output_side));
}

} // namespace padloom
