// The MIDI I/O layer on RtMidi. Every RtMidi object gets an error callback, so
// RtMidi neither prints nor throws past this file; a reported error turns the
// call that caused it into a failure.
#include "midi_backend.h"

#include <rtmidi/RtMidi.h>
#if defined(PADLOOM_HAVE_JACK)
#include <jack/jack.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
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

// Linux: the ALSA sequencer, or JACK where the sequencer cannot be opened;
// PADLOOM_MIDI_API=alsa or =jack allows only that one.
std::vector<RtMidi::Api> candidate_apis() {
#if defined(__APPLE__)
    return {RtMidi::MACOSX_CORE};
#elif defined(__linux__)
    const char* forced = std::getenv("PADLOOM_MIDI_API");
    const std::string_view choice = forced ? forced : "";
    if (choice == "alsa") return {RtMidi::LINUX_ALSA};
    if (choice == "jack") return {RtMidi::UNIX_JACK};
    return {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};
#else
    return {RtMidi::UNSPECIFIED};
#endif
}

// RtMidi reports a service it cannot open (and the system libraries complain)
// on standard error before an error callback can be set, so the service is
// looked at before RtMidi is asked to open it.
#if defined(PADLOOM_HAVE_JACK)
void ignore_jack_message(const char*) {}

// The server's period, when a server answers.
std::optional<std::chrono::microseconds> jack_server_period() {
    jack_set_error_function(ignore_jack_message);
    jack_set_info_function(ignore_jack_message);
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(CLIENT_NAME, JackNoStartServer, &status);
    if (probe == nullptr) return std::nullopt;
    const jack_nframes_t frames = jack_get_buffer_size(probe);
    const jack_nframes_t rate = jack_get_sample_rate(probe);
    jack_client_close(probe);
    if (rate == 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(std::uint64_t{frames} * 1000000u / rate);
}
#else
std::optional<std::chrono::microseconds> jack_server_period() {
    return std::chrono::microseconds(0);
}
#endif

bool jack_server_running() {
    return jack_server_period().has_value();
}

// A JACK connection made by openPort takes effect at the start of a later
// cycle; a message sent before then is lost (the identity request goes out
// right after connecting). Two periods cover it; ALSA connects at once.
void let_jack_connection_settle(RtMidi::Api api) {
    if (api != RtMidi::UNIX_JACK) return;
    const std::optional<std::chrono::microseconds> period = jack_server_period();
    if (!period) return;
    std::this_thread::sleep_for(std::min(2 * *period, std::chrono::microseconds(100000)));
}

bool service_available(RtMidi::Api api) {
    if (api == RtMidi::LINUX_ALSA) return access("/dev/snd/seq", R_OK | W_OK) == 0;
    if (api == RtMidi::UNIX_JACK) return jack_server_running();
    return true;
}

// RtMidi's JACK side connects lazily and only warns when no server runs, so
// the port count is asked for at once to learn whether the client is usable.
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

template <class Port> std::vector<PortName> list_names(RtPort<Port>& client) {
    std::vector<PortName> names;
    try {
        client.sink->clear();
        const unsigned count = client.port->getPortCount();
        if (client.sink->failed) return names;
        for (unsigned i = 0; i < count; ++i) {
            client.sink->clear();
            std::string name = client.port->getPortName(i);
            names.push_back(client.sink->failed ? PortName{} : PortName{std::move(name)});
        }
    } catch (const RtMidiError&) {
    }
    return names;
}

void deliver(double, std::vector<unsigned char>* message, void* user) {
    if (message == nullptr) return;
    (*static_cast<MessageCallback*>(user))(MidiBytes(message->begin(), message->end()));
}

class RtInput final : public MidiInput {
  public:
    RtInput(MessageCallback on_message, RtPort<RtMidiIn> client)
        : on_message_(std::move(on_message)), client_(std::move(client)) {}
    ~RtInput() override {
        try {
            client_.port->cancelCallback();
            client_.port->closePort();
        } catch (const RtMidiError&) {
        }
    }
    MessageCallback* callback() { return &on_message_; }
    RtPort<RtMidiIn>& client() { return client_; }

  private:
    MessageCallback on_message_; // declared first: outlives the port that calls it
    RtPort<RtMidiIn> client_;
};

class RtOutput final : public MidiOutput {
  public:
    explicit RtOutput(RtPort<RtMidiOut> client) : client_(std::move(client)) {}
    ~RtOutput() override {
        try {
            client_.port->closePort();
        } catch (const RtMidiError&) {
        }
    }
    int send(std::span<const std::uint8_t> message) override {
        client_.sink->clear();
        try {
            client_.port->sendMessage(message.data(), message.size());
        } catch (const RtMidiError&) {
            return 1;
        }
        return client_.sink->failed ? 1 : 0;
    }

  private:
    RtPort<RtMidiOut> client_;
};

class RtClients final : public MidiClients {
  public:
    RtClients(RtPort<RtMidiIn> input_side, RtPort<RtMidiOut> output_side)
        : input_side_(std::move(input_side)), output_side_(std::move(output_side)) {}

    std::vector<PortName> source_names() override {
        return input_side_ ? list_names(*input_side_) : std::vector<PortName>{};
    }
    std::vector<PortName> destination_names() override {
        return output_side_ ? list_names(*output_side_) : std::vector<PortName>{};
    }

    tl::expected<std::unique_ptr<MidiInput>, std::string>
    open_input(std::size_t source, MessageCallback on_message) override {
        if (!input_side_) return tl::unexpected(std::string(INPUT_CREATE_FAILED));
        auto input = std::make_unique<RtInput>(std::move(on_message), std::move(*input_side_));
        input_side_.reset();
        auto& client = input->client();
        client.sink->clear();
        try {
            client.port->ignoreTypes(false, false, false);
            client.port->setCallback(deliver, input->callback());
            client.port->openPort(static_cast<unsigned>(source), INPUT_PORT_NAME);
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
    open_output(std::size_t destination) override {
        if (!output_side_) return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        RtPort<RtMidiOut> client = std::move(*output_side_);
        output_side_.reset();
        client.sink->clear();
        try {
            client.port->openPort(static_cast<unsigned>(destination), OUTPUT_PORT_NAME);
        } catch (const RtMidiError& error) {
            record_error(error.getType(), error.getMessage(), client.sink.get());
        }
        if (client.sink->failed || !client.port->isPortOpen())
            return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        let_jack_connection_settle(client.port->getCurrentApi());
        return std::make_unique<RtOutput>(std::move(client));
    }

  private:
    std::optional<RtPort<RtMidiIn>> input_side_;
    std::optional<RtPort<RtMidiOut>> output_side_;
};

class RtBackend final : public MidiBackend {
  public:
    tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() override {
        for (RtMidi::Api api : candidate_apis()) {
            if (!service_available(api)) continue;
            auto input_side = open_client<RtMidiIn>(api);
            if (!input_side) continue;
            auto output_side = open_client<RtMidiOut>(api);
            if (!output_side) continue;
            return std::make_unique<RtClients>(std::move(*input_side), std::move(*output_side));
        }
        return tl::unexpected(std::string(CLIENT_FAILED));
    }
};

} // namespace

std::shared_ptr<MidiBackend> make_rtmidi_backend() {
    return std::make_shared<RtBackend>();
}

} // namespace padloom
