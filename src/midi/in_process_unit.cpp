// Fake MIDI layer around the virtual unit. Everything here runs on the thread
// that drives the backend (the worker); the test side sees only the report queue.
#include "in_process_unit.h"

namespace padloom {
namespace {

// State shared through one shared_ptr by the backend, its clients and the open ports, so the
// unit's memory and plugged state outlive any single connection. It has no lock, because it is
// touched on the driving thread alone.
struct UnitSide {
    VirtualUnit unit;
    InProcessSetup setup;
    Sender<UnitReport> reports;
    MessageCallback to_program; // the open input on the unit's source, if any
    // Raised by each successful open_input; the latest input holds the current number.
    std::size_t input_generation = 0;
};

// Ports without a name keep their place in the list, since a position here is the index that
// visible_port resolves.
std::vector<PortName> visible_names(const UnitSide& side, const std::vector<FakePort>& ports) {
    std::vector<PortName> names;
    for (const auto& port : ports) {
        if (port.is_unit && side.unit.unplugged) continue; // its ports are gone
        names.push_back(port.name);
    }
    return names;
}

// Index among the visible ports back to the configured port.
const FakePort& visible_port(const UnitSide& side, const std::vector<FakePort>& ports,
                             std::size_t index) {
    for (const auto& port : ports) {
        if (port.is_unit && side.unit.unplugged) continue;
        if (index-- == 0) return port;
    }
    return ports.back();
}

class FakeInput final : public MidiInput {
  public:
    FakeInput(std::shared_ptr<UnitSide> side, std::size_t generation)
        : side_(std::move(side)), generation_(generation) {}
    ~FakeInput() override {
        // An older input may be destroyed after a newer one was opened: input 1 then finds
        // generation 2 and leaves the newer callback in place.
        if (side_->input_generation == generation_) side_->to_program = nullptr;
    }

  private:
    std::shared_ptr<UnitSide> side_;
    std::size_t generation_;
};

class FakeOutput final : public MidiOutput {
  public:
    FakeOutput(std::shared_ptr<UnitSide> side, bool to_unit)
        : side_(std::move(side)), to_unit_(to_unit) {}

    int send(std::span<const std::uint8_t> message) override {
        // Another port accepts the message without a report or a reply.
        if (!to_unit_) return 0;
        if (side_->unit.unplugged) return 1; // the system refuses: the port is gone
        // Reported before the unit acts, so Received comes ahead of the PresetStored it may cause.
        side_->reports.send(unit_report::Received{MidiBytes(message.begin(), message.end())});
        UnitAnswer answer = unit_receive(side_->unit, message);
        // Replies are delivered inside send(), so they have reached the callback before the caller
        // gets its result.
        for (auto& reply : answer.messages)
            if (side_->to_program) side_->to_program(std::move(reply));
        if (answer.preset_stored)
            side_->reports.send(unit_report::PresetStored{side_->unit.memory});
        return 0;
    }

  private:
    std::shared_ptr<UnitSide> side_;
    bool to_unit_;
};

class FakeClients final : public MidiClients {
  public:
    explicit FakeClients(std::shared_ptr<UnitSide> side) : side_(std::move(side)) {}

    std::vector<PortName> source_names() override {
        return visible_names(*side_, side_->setup.sources);
    }
    std::vector<PortName> destination_names() override {
        return visible_names(*side_, side_->setup.destinations);
    }

    tl::expected<std::unique_ptr<MidiInput>, std::string>
    open_input(std::size_t source, MessageCallback on_message) override {
        // Checked before any state changes: a failed open leaves the previous input's callback and
        // generation untouched.
        if (side_->setup.input_fails) return tl::unexpected(*side_->setup.input_fails);
        const bool from_unit = visible_port(*side_, side_->setup.sources, source).is_unit;
        const std::size_t generation = ++side_->input_generation;
        // Copied here, as the report below takes the original; through it the test side can
        // deliver messages of its own.
        side_->to_program = from_unit ? on_message : nullptr;
        side_->reports.send(unit_report::InputOpened{source, std::move(on_message)});
        return std::make_unique<FakeInput>(side_, generation);
    }

    tl::expected<std::unique_ptr<MidiOutput>, std::string>
    open_output(std::size_t destination) override {
        if (side_->setup.output_fails) return tl::unexpected(*side_->setup.output_fails);
        const bool to_unit = visible_port(*side_, side_->setup.destinations, destination).is_unit;
        side_->reports.send(unit_report::OutputOpened{destination});
        return std::make_unique<FakeOutput>(side_, to_unit);
    }

  private:
    std::shared_ptr<UnitSide> side_;
};

class FakeBackend final : public MidiBackend {
  public:
    explicit FakeBackend(std::shared_ptr<UnitSide> side) : side_(std::move(side)) {}
    tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() override {
        if (side_->setup.clients_fail) return tl::unexpected(std::string(CLIENT_FAILED));
        // Every set of clients works on the same unit, so a reconnect finds the presets written
        // earlier.
        return std::make_unique<FakeClients>(side_);
    }

  private:
    std::shared_ptr<UnitSide> side_;
};

} // namespace

InProcessUnit make_in_process_unit(VirtualUnit unit, InProcessSetup setup) {
    auto [sender, receiver] = make_queue<UnitReport>();
    // The generation starts at 0, so the first input opened is number 1.
    auto side = std::make_shared<UnitSide>(
        UnitSide{std::move(unit), std::move(setup), std::move(sender), nullptr, 0});
    return {std::make_shared<FakeBackend>(std::move(side)), std::move(receiver)};
}

} // namespace padloom
