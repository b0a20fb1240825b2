// The system's MIDI layer for the fuzz targets: a service with no ports, so a
// command that needs the unit is told at once that none is plugged in, and
// nothing leaves the process.
#include "midi/midi_backend.h"

namespace padloom {
namespace {

class NoPorts : public MidiClients {
  public:
    std::vector<PortName> source_names() override { return {}; }
    std::vector<PortName> destination_names() override { return {}; }
    tl::expected<std::unique_ptr<MidiInput>, std::string> open_input(const std::string&,
                                                                     MessageCallback) override {
        return tl::unexpected(std::string(INPUT_CONNECT_FAILED));
    }
    tl::expected<std::unique_ptr<MidiOutput>, std::string>
    open_output(const std::string&) override {
        return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
    }
};

class NoUnitBackend : public MidiBackend {
  public:
    tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() override {
        return std::make_unique<NoPorts>();
    }
};

} // namespace

std::shared_ptr<MidiBackend> make_system_backend() {
    return std::make_shared<NoUnitBackend>();
}

} // namespace padloom
