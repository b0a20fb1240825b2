/*
 * Asks libjack and the environment about the server and turns the answers into plain C++ values.
 * Listing ports needs an open client; the socket path, the PipeWire check and the status text do
 * not, so they also serve before an open or after a failed one.
 */
#include "jack_service.h"

#include <jack/jack.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace padloom {

std::vector<std::string> jack_midi_ports(jack_client_t* client, unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (ports == nullptr) return names;
    for (const char** name = ports; *name != nullptr; ++name) {
        jack_port_t* port = jack_port_by_name(client, *name);
        // A port that vanished after the listing looks up as null and its name stays in the
        // result.
        if (port != nullptr && jack_port_is_mine(client, port)) continue;
        names.emplace_back(*name);
    }
    jack_free(ports);
    return names;
}

std::filesystem::path jack_server_socket() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    // An empty variable counts as unset: user 1000 then gets /dev/shm/jack_default_1000_0.
    const std::string server = name != nullptr && *name != '\0' ? name : "default";
    return std::filesystem::path("/dev/shm") /
           ("jack_" + server + "_" + std::to_string(getuid()) + "_0");
}

bool served_by_pipewire() {
    const char* version = jack_get_version_string();
    return version != nullptr && std::strstr(version, "PipeWire") != nullptr;
}

std::string jack_status_text(unsigned status) {
    static constexpr std::pair<unsigned, const char*> KNOWN[] = {
        {JackServerFailed, "no JACK server answered"},
        {JackServerError, "the server failed to talk with the client"},
        {JackNameNotUnique, "the client name is taken"},
        {JackNoSuchClient, "no such client"},
        {JackInitFailure, "the client could not be initialized"},
        {JackShmFailure, "shared memory could not be reached"},
        {JackVersionError, "the server speaks another protocol version"},
        {JackBackendError, "the server's back end failed"},
        {JackClientZombie, "the client was declared a zombie"},
        {JackInvalidOption, "an option was refused"},
        {JackLoadFailure, "a client could not be loaded"},
    };
    std::string text;
    for (const auto& [bit, words] : KNOWN) {
        // The status is a set of bits, so several reasons can apply and are joined in table order.
        // JackFailure alone has no entry here and falls through to the text with the bare number.
        if ((status & bit) == 0) continue;
        if (!text.empty()) text += ", ";
        text += words;
    }
    return text.empty() ? "the open failed (status " + std::to_string(status) + ")" : text;
}

} // namespace padloom
