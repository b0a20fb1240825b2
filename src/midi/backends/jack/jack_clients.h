// Every JACK client of this process opens and closes here. Once one of them
// has lost its server, libjack's next jack_client_open in the process closes
// and deletes every client the process still has ("server was closed but
// clients are still allocated"), while their owners, on other threads, still
// hold them: their next call or their own close reads freed memory. So after a
// loss no client opens until each client open at that moment has been closed.
#pragma once

#include <jack/jack.h>
#include <pthread.h>
#include <tl/expected.hpp>

#include <chrono>
#include <span>
#include <string>
#include <type_traits>

namespace padloom {

// What libjack is given for each callback of ours that it calls on a thread of
// its own: `held_off<callback>`. libjack stops those threads by cancelling them
// asynchronously, at any instruction, and a cancel that lands in our C++ code
// (in a container's move, a lock's release) leaves it half done or ends the
// process. So the cancel is held off while the callback runs and takes effect
// as the state is given back, after the callback returned: in this frame,
// which has nothing left to destroy and is not noexcept, so that the thread
// unwinds on into libjack's own frames as from a cancel landing there. Given
// back by a destructor instead, which is noexcept, the unwinding ended the
// process ("terminate called without an active exception").
template <auto callback> struct HeldOff;

template <class Result, class... Args, Result (*callback)(Args...)> struct HeldOff<callback> {
    static Result call(Args... args) {
        int before = PTHREAD_CANCEL_ENABLE;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &before);
        if constexpr (std::is_void_v<Result>) {
            callback(args...);
            pthread_setcancelstate(before, nullptr);
        } else {
            const Result result = callback(args...);
            pthread_setcancelstate(before, nullptr);
            return result;
        }
    }
};

template <auto callback> inline constexpr auto held_off = &HeldOff<callback>::call;

// Called on libjack's thread when a client opened here loses its server; null for none.
using JackLossCallback = void (*)(void* arg);

// How long an open after a loss waits for the lost server's clients to be
// closed: the worker closes its connection on the news of the stop, the watch
// its own client at once.
inline constexpr std::chrono::milliseconds LOST_CLIENTS_WAIT{2000};

// What an open refused for a client of a lost server still open says.
inline constexpr const char* LOST_CLIENT_OPEN = "a client of the stopped JACK server is still open";

// Both block SIGPIPE in the calling thread (see jack_clients.cpp).

// Opens a client named `name`, never starting a server. After a loss it first
// waits up to `wait` for the lost server's clients to be closed; when they are
// not, it is refused without asking libjack. `on_loss` is told when this client
// loses its server. libjack's complaints come back as the reason.
tl::expected<jack_client_t*, std::string> open_jack_client(const char* name,
                                                           std::chrono::milliseconds wait,
                                                           JackLossCallback on_loss = nullptr,
                                                           void* arg = nullptr);

// Sets the client's registration callback (before its activation; null for
// none): from then on the client hears of clients coming and going, which its
// close and the other clients' closes wait for (see close_jack_client). It is
// called on libjack's thread with the cancel held off, as `on_loss` is.
void set_client_news(jack_client_t* client, JackClientRegistrationCallback on_news, void* arg);

// Deactivates and closes a client opened with open_jack_client; any thread.
// `peers` are the clients it works with.
//
// libjack kills the client's thread that takes in other clients' coming and
// going at any instruction, and while it does so that thread holds a lock that
// the close itself then takes: killed there, it leaves the close waiting for
// ever. That news comes just when a close is most likely (the unit went, or
// the unit closes its other client), so a client that hears first waits to be
// told of each peer that is gone from the server.
//
// The clients of a process also share libjack's table of the clients'
// semaphores, by the server's number for each client, which the server gives
// the next client to open: a client told late of another's going takes the
// semaphore of the one that got its number, whose process thread then
// crashes. So a close returns once the process's other clients that hear were
// told of it, and only then may the next client open.
void close_jack_client(jack_client_t* client, std::span<const std::string> peers = {});

} // namespace padloom
