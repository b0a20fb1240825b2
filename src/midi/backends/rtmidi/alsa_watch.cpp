// The ALSA sequencer's side of the watch. RtMidi does not hand over the
// system's announce port, so a small client of our own subscribes to it and
// sleeps in poll() on the sequencer's descriptors and a stop eventfd. After
// each announcement of a client or port starting or ending, it lists the
// ports as RtMidi would name them.
#include "midi/backends/service_watch.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace padloom {
namespace {

constexpr const char* WATCH_CLIENT_NAME = "Padloom watch";

// A port change counts as well, since it can alter a port's name or capabilities and so the lists.
// Other events, such as subscriptions being made, do not lead to a new listing.
bool is_announcement(const snd_seq_event_t& event) {
    switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return true;
    default:
        return false;
    }
}

// Owns the sequencer handle and the thread that reads it. The callback runs on that thread, so one
// that blocks also holds up the destructor's join. Nothing is told at the start: the first news
// follows the first announcement.
class AlsaWatch final : public ServiceWatch {
  public:
    AlsaWatch(snd_seq_t* seq, NewsCallback on_news)
        : seq_(seq), on_news_(std::move(on_news)), stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          thread_([this] { run(); }) {}

    ~AlsaWatch() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(stop_, &one, sizeof one);
        // The thread may still be polling or querying the sequencer, so the handle and the eventfd
        // are closed only after it has ended.
        thread_.join();
        snd_seq_close(seq_);
        close(stop_);
    }

  private:
    void run() {
        // Slot 0 is the stop eventfd and the rest belong to the sequencer: with one sequencer
        // descriptor there are two entries, and the library fills from the second.
        std::vector<pollfd> fds(
            1 + static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq_, POLLIN)));
        fds[0] = {stop_, POLLIN, 0};
        snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(fds.size() - 1),
                                 POLLIN);
        while (true) {
            if (poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents != 0) return;
            bool changed = false;
            snd_seq_event_t* event = nullptr;
            // Reads until the nonblocking handle has nothing left, because the library may already
            // have buffered events that poll would no longer signal. A burst also costs one
            // listing: a client start and two port starts read together give a single report.
            while (snd_seq_event_input(seq_, &event) >= 0 && event != nullptr)
                changed = changed || is_announcement(*event);
            if (changed) report();
        }
    }

    void report() {
        ServiceNews news;
        const int self = snd_seq_client_id(seq_);
        snd_seq_client_info_t* client = nullptr;
        snd_seq_port_info_t* port = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // Each query moves on to the next higher number, so -1 makes the search begin at 0; the
        // port search is reset the same way for every client.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq_, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq_, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
                std::string name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                                   snd_seq_port_info_get_name(port);
                const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
                const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
                // Both bits are required, as a port without the subscription bit cannot be
                // connected to by others. A port that goes both ways lands in both lists, so the
                // name is copied here and moved only in the line after.
                if ((caps & readable) == readable) news.sources.emplace_back(name);
                if ((caps & writable) == writable) news.destinations.emplace_back(std::move(name));
            }
        }
        on_news_(std::move(news));
    }

    snd_seq_t* seq_;
    NewsCallback on_news_;
    int stop_;
    std::thread thread_; // last: starts once everything it uses exists
};

} // namespace

std::unique_ptr<ServiceWatch> watch_alsa_sequencer(NewsCallback on_news) {
    snd_seq_t* seq = nullptr;
    // Nonblocking mode is what lets the thread's read loop end when the queue is empty, instead of
    // waiting there where the stop eventfd could not wake it.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return nullptr;
    snd_seq_set_client_name(seq, WATCH_CLIENT_NAME);
    // The port must be writable for announcements to be delivered to it; the no-export flag keeps
    // other clients from routing to it.
    const int port = snd_seq_create_simple_port(seq, "announcements",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0 ||
        snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
        snd_seq_close(seq);
        return nullptr;
    }
    // From here the watch owns the handle and closes it; the failure paths above close it
    // themselves.
    return std::make_unique<AlsaWatch>(seq, std::move(on_news));
}

} // namespace padloom
