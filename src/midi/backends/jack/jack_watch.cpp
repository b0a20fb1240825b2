// JACK's side of the watch: a client of its own without ports, so it can be
// there while no connection is. Its callbacks run on JACK's notification
// thread and only ring an eventfd; the watch's thread then lists the ports.
// A server that stops is followed by waiting on its socket to appear again
// (inotify on its folder), then the client opens anew.
#include "jack_watch.h"

#include "jack_clients.h"
#include "jack_service.h"
#include "midi/backends/service_watch.h"

#include <jack/jack.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>

namespace padloom {
namespace {

constexpr const char* WATCH_CLIENT_NAME = "Padloom watch";

void ring(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
}

void drain(int fd) {
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

std::vector<PortName> as_names(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

class JackWatch final : public ServiceWatch {
  public:
    explicit JackWatch(NewsCallback on_news)
        : on_news_(std::move(on_news)), socket_(jack_server_socket()),
          stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          changed_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          inotify_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (inotify_ >= 0)
            inotify_add_watch(inotify_, socket_.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
        thread_ = std::thread([this] { run(); });
    }

    ~JackWatch() override {
        ring(stop_);
        thread_.join();
        close_client();
        for (int fd : {stop_, changed_, inotify_})
            if (fd >= 0) close(fd);
    }

  private:
    void run() {
        // A loaded server refuses now and then; without one there is nothing to retry.
        std::error_code error;
        if (!open_client(std::filesystem::exists(socket_, error)
                             ? std::span<const std::chrono::milliseconds>(JACK_OPEN_BACKOFF)
                             : std::span<const std::chrono::milliseconds>()))
            return; // told to stop while waiting
        while (true) {
            pollfd fds[] = {{stop_, POLLIN, 0}, {changed_, POLLIN, 0}, {inotify_, POLLIN, 0}};
            if (poll(fds, inotify_ >= 0 ? 3 : 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents != 0) return;
            if (fds[1].revents != 0) {
                drain(changed_);
                if (shut_down_.exchange(false)) {
                    close_client();
                    on_news_(ServiceNews{false, {}, {}});
                } else if (client_ != nullptr) {
                    report();
                }
            }
            if (inotify_ >= 0 && fds[2].revents != 0) {
                drain(inotify_);
                std::error_code error;
                if (client_ == nullptr && std::filesystem::exists(socket_, error) &&
                    !open_client(JACK_OPEN_BACKOFF))
                    return; // told to stop while waiting
            }
        }
    }

    // Opens the client, retrying after each pause; false when told to stop meanwhile.
    // Only the first attempt waits for a stopped server's clients to be closed.
    bool open_client(std::span<const std::chrono::milliseconds> pauses) {
        auto pause = pauses.begin();
        while (
            !try_open(pause == pauses.begin() ? LOST_CLIENTS_WAIT : std::chrono::milliseconds(0))) {
            if (pause == pauses.end()) return true;
            pollfd stop{stop_, POLLIN, 0};
            if (poll(&stop, 1, static_cast<int>((pause++)->count())) > 0) return false;
        }
        report();
        return true;
    }

    bool try_open(std::chrono::milliseconds wait) {
        auto client = open_jack_client(WATCH_CLIENT_NAME, wait, server_stopped, this);
        if (!client) return false;
        jack_set_port_registration_callback(*client, held_off<port_registered>, this);
        set_client_news(*client, client_registered, this); // held off there
        if (jack_activate(*client) != 0) {
            close_jack_client(*client);
            return false;
        }
        client_ = *client;
        return true;
    }

    void close_client() {
        if (client_ == nullptr) return;
        close_jack_client(client_);
        client_ = nullptr;
    }

    void report() {
        on_news_(ServiceNews{true, as_names(jack_midi_ports(client_, JackPortIsOutput)),
                             as_names(jack_midi_ports(client_, JackPortIsInput))});
    }

    static void port_registered(jack_port_id_t, int, void* self) {
        ring(static_cast<JackWatch*>(self)->changed_);
    }
    static void client_registered(const char*, int, void* self) {
        ring(static_cast<JackWatch*>(self)->changed_);
    }
    static void server_stopped(void* self) {
        auto* watch = static_cast<JackWatch*>(self);
        watch->shut_down_.store(true);
        ring(watch->changed_);
    }

    NewsCallback on_news_;
    std::filesystem::path socket_;
    int stop_;
    int changed_;
    int inotify_;
    std::atomic<bool> shut_down_{false};
    jack_client_t* client_ = nullptr; // the watch's thread only, and the destructor after it
    std::thread thread_;              // last: starts once everything it uses exists
};

void ring_changed(jack_port_id_t, int, void* changed) {
    ring(*static_cast<int*>(changed));
}

} // namespace

std::unique_ptr<ServiceWatch> watch_jack(NewsCallback on_news) {
    return std::make_unique<JackWatch>(std::move(on_news));
}

JackClientWatch::JackClientWatch(NewsCallback on_news)
    : on_news_(std::move(on_news)), stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      changed_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

JackClientWatch::~JackClientWatch() {
    stop();
    for (int fd : {stop_, changed_})
        if (fd >= 0) close(fd);
}

void JackClientWatch::attach(jack_client_t* client) {
    client_ = client;
    jack_set_port_registration_callback(client, held_off<ring_changed>, &changed_);
    thread_ = std::thread([this] { run(); });
}

void JackClientWatch::stop() {
    if (!thread_.joinable()) return;
    ring(stop_);
    thread_.join();
}

void JackClientWatch::client_changed(const char*, int, void* self) {
    ring(static_cast<JackClientWatch*>(self)->changed_);
}

void JackClientWatch::lost(void* self) {
    auto* watch = static_cast<JackClientWatch*>(self);
    watch->lost_.store(true);
    ring(watch->changed_);
}

// What connecting found is known: only changes are told.
void JackClientWatch::run() {
    while (true) {
        pollfd fds[] = {{stop_, POLLIN, 0}, {changed_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) return;
        drain(changed_);
        if (lost_.load()) {
            on_news_(ServiceNews{false, {}, {}});
            return; // a lost client has nothing more to say
        }
        on_news_(ServiceNews{true, as_names(jack_midi_ports(client_, JackPortIsOutput)),
                             as_names(jack_midi_ports(client_, JackPortIsInput))});
    }
}

} // namespace padloom
