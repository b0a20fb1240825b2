// The system's MIDI services, in the order they are tried: the first that is
// available and opens serves the connection, and the watch follows the same
// one. PADLOOM_MIDI_API, naming one of them, leaves only that one.
#include "midi/midi_backend.h"

#include "midi/backends/rtmidi/rtmidi_backend.h"
#include "midi/backends/service_watch.h"
#if defined(PADLOOM_HAVE_JACK)
#include "midi/backends/jack/jack_backend.h"
#endif

#include <unistd.h>

#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace padloom {
namespace {

using OpenedClients = tl::expected<std::unique_ptr<MidiClients>, std::string>;

struct MidiService {
    std::string_view name; // as PADLOOM_MIDI_API names it
    // Whether trying it makes sense at all.
    bool (*available)();
    // The reason is CLIENT_FAILED when it cannot be opened; the next is tried then.
    OpenedClients (*open_clients)(const NoticeCallback& on_notice, const NewsCallback& on_news);
    // Null where it cannot be watched. A watch that cannot start (null) passes
    // the watching on to the next service.
    std::unique_ptr<ServiceWatch> (*watch)(NewsCallback on_news);
    // Its clients tell the service's news themselves (MidiBackend::news_from_clients).
    bool clients_bring_news;
};

bool always() {
    return true;
}

// Without the sequencer device RtMidi and ALSA would only print complaints.
[[maybe_unused]] bool sequencer_device_open() {
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

template <RtMidiService service>
OpenedClients on_rtmidi(const NoticeCallback&, const NewsCallback&) {
    return open_rtmidi_clients(service);
}

#if defined(__APPLE__)
constexpr MidiService SERVICES[] = {
    {"coremidi", always, on_rtmidi<RtMidiService::CoreMidi>, nullptr, false},
};
#elif defined(__linux__)
// The ALSA sequencer, or JACK where the sequencer cannot be opened.
constexpr MidiService SERVICES[] = {
#if defined(PADLOOM_HAVE_ALSA)
    {"alsa", sequencer_device_open, on_rtmidi<RtMidiService::AlsaSequencer>, watch_alsa_sequencer,
     false},
#else
    {"alsa", sequencer_device_open, on_rtmidi<RtMidiService::AlsaSequencer>, nullptr, false},
#endif
#if defined(PADLOOM_HAVE_JACK)
    // JACK's client hears of ports and of the server's end by itself.
    {"jack", always,
     [](const NoticeCallback& on_notice, const NewsCallback& on_news) {
         return open_jack_clients(on_notice, on_news);
     },
     watch_jack, true},
#else
    {"jack", always, on_rtmidi<RtMidiService::Jack>, nullptr, false},
#endif
};
#else
constexpr MidiService SERVICES[] = {
    {"default", always, on_rtmidi<RtMidiService::SystemDefault>, nullptr, false},
};
#endif

// The services to try, in order, that are available now.
std::vector<const MidiService*> services_to_try() {
    const char* forced = std::getenv("PADLOOM_MIDI_API");
    const std::string_view choice = forced ? forced : "";
    bool named = false;
    for (const auto& service : SERVICES) named = named || service.name == choice;
    std::vector<const MidiService*> services;
    for (const auto& service : SERVICES)
        if ((!named || service.name == choice) && service.available()) services.push_back(&service);
    return services;
}

class SystemBackend final : public MidiBackend {
  public:
    tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() override {
        for (const MidiService* service : services_to_try()) {
            auto clients = service->open_clients(on_notice_, on_news_);
            if (clients) return clients;
        }
        return tl::unexpected(std::string(CLIENT_FAILED));
    }
    void set_notice_callback(NoticeCallback on_notice) override {
        on_notice_ = std::move(on_notice);
    }

    // The sequencer's announcements need a client of their own.
    bool news_from_clients(NewsCallback on_news) override {
        const auto services = services_to_try();
        if (services.empty() || !services.front()->clients_bring_news) return false;
        on_news_ = std::move(on_news);
        return true;
    }

    // The service create_clients would use, watched even while it is not running.
    std::unique_ptr<ServiceWatch> watch(NewsCallback on_news) override {
        for (const MidiService* service : services_to_try()) {
            if (service->watch == nullptr) return nullptr;
            if (auto watch = service->watch(on_news)) return watch;
        }
        return nullptr;
    }

  private:
    NoticeCallback on_notice_;
    NewsCallback on_news_;
};

} // namespace

std::shared_ptr<MidiBackend> make_system_backend() {
    return std::make_shared<SystemBackend>();
}

} // namespace padloom
