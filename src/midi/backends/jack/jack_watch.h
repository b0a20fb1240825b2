// The news of a JACK client that carries the connection: for a command, which
// only needs to learn that its unit or the server went, so a second client of
// its own for the watch (opened, activated and closed one after the other with
// the connection's, as libjack does them) is not worth its time.
#pragma once

#include "midi/midi_backend.h"

#include <jack/jack.h>

#include <atomic>
#include <thread>

namespace padloom {

class JackClientWatch {
  public:
    explicit JackClientWatch(NewsCallback on_news);
    ~JackClientWatch();
    JackClientWatch(const JackClientWatch&) = delete;
    JackClientWatch& operator=(const JackClientWatch&) = delete;

    // On the opened client before its activation: registers the port callback
    // and starts telling on_news, on a thread of its own, what changed.
    void attach(jack_client_t* client);
    // The client's registration callback (self: the watch), which its owner
    // sets: a client came or went.
    static void client_changed(const char* name, int registered, void* self);
    // Before the client closes; nothing is told afterwards.
    void stop();
    // A JackLossCallback (self: the watch) for the client's open.
    static void lost(void* self);

  private:
    void run();

    NewsCallback on_news_;
    int stop_;
    int changed_;
    std::atomic<bool> lost_{false};
    jack_client_t* client_ = nullptr;
    std::thread thread_;
};

} // namespace padloom
