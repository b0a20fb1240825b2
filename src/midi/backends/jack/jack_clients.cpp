#include "jack_clients.h"

#include "jack_service.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace padloom {
namespace {

struct Entry {
    std::uintptr_t id = 0;
    jack_client_t* client = nullptr; // null while its open is under way
    JackLossCallback on_loss = nullptr;
    void* arg = nullptr;
    bool closing = false; // its owner is closing it: its loss is told no more
    int telling = 0;      // calls of on_loss under way
    pid_t told_by = 0;    // the thread of libjack's that told of its loss
    // Whether it hears of clients coming and going (set_client_news), whom to
    // tell, and the names of those it was told went: the last few, the first
    // of them the gone_base-th it was told of.
    bool hears = false;
    JackClientRegistrationCallback on_news = nullptr;
    void* news_arg = nullptr;
    std::vector<std::string> gone{};
    std::size_t gone_base = 0;
};

struct Book {
    std::mutex mutex;
    std::condition_variable lost_ones_closed;
    std::condition_variable told; // a call of on_loss ended, or a client was told one went
    std::list<Entry> open;
    std::uintptr_t last_id = 0;
    bool lost = false; // a client lost its server; cleared once none is open
};

// Never destroyed: libjack's threads may still call in while the process exits.
Book& book() {
    static Book* const instance = new Book;
    return *instance;
}

// Found by its id, not its address: a late call for a client already closed
// is ignored. No libjack call is made under the book's mutex, so this never
// waits on a close that waits for this very thread.
// libjack may tell of the loss while the client is being closed, on a thread
// of its own: a client being closed is not told, and a close waits for a call
// under way, so what on_loss reaches is never used after its owner let it go.
void client_lost(jack_status_t, const char*, void* id) {
    Book& b = book();
    std::unique_lock lock(b.mutex);
    for (Entry& entry : b.open) {
        if (entry.id != reinterpret_cast<std::uintptr_t>(id)) continue;
        b.lost = true;
        entry.told_by = static_cast<pid_t>(syscall(SYS_gettid));
        b.told.notify_all();
        if (entry.on_loss == nullptr || entry.closing) return;
        ++entry.telling;
        lock.unlock();
        entry.on_loss(entry.arg); // the entry stays while it is telling
        lock.lock();
        --entry.telling;
        b.told.notify_all();
        return;
    }
}

constexpr std::size_t GONE_KEPT = 16;

// libjack's thread that tells the client of others coming and going, after
// libjack has taken in the news itself.
void client_news(const char* name, int registered, void* id) {
    Book& b = book();
    JackClientRegistrationCallback on_news = nullptr;
    void* arg = nullptr;
    {
        std::lock_guard lock(b.mutex);
        for (Entry& entry : b.open) {
            if (entry.id != reinterpret_cast<std::uintptr_t>(id)) continue;
            if (registered == 0 && name != nullptr) {
                if (entry.gone.size() == GONE_KEPT) {
                    entry.gone.erase(entry.gone.begin());
                    ++entry.gone_base;
                }
                entry.gone.emplace_back(name);
                b.told.notify_all();
            }
            on_news = entry.on_news;
            arg = entry.news_arg;
        }
    }
    if (on_news != nullptr) on_news(name, registered, arg);
}

// Whether the entry was told that `name` went, among the news from the
// `since`-th on.
bool told_gone(const Entry& entry, const std::string& name, std::size_t since) {
    for (std::size_t i = std::max(since, entry.gone_base); i < entry.gone_base + entry.gone.size();
         ++i)
        if (entry.gone[i - entry.gone_base] == name) return true;
    return false;
}

// How long a close waits for news of a client's going, its peers' or its own
// to the others: it takes microseconds once the server has let that client go.
constexpr std::chrono::milliseconds GOING_TOLD_WAIT{1000};

// libjack writes to its server's socket, and once the server is gone that
// write raises SIGPIPE, which ends the process. libjack blocks it only in the
// thread that first opened a client; every thread that opens or closes one
// blocks it here, so a write to a gone server just fails.
void block_broken_pipe_signal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// libjack's thread that tells a client of its server's loss holds a lock of
// libjack's until it ends, and jack_client_close kills that thread (at any
// instruction: libjack's threads are cancelled asynchronously). Killed before it
// ends, it leaves the lock taken, and the close then waits on it for ever. So a
// client of a lost server is closed only once its loss was told and that thread
// is gone, or these bounds passed.
constexpr std::chrono::milliseconds LOSS_TOLD_WAIT{1000};
constexpr std::chrono::milliseconds TELLER_END_WAIT{1000};

void wait_for_thread_end(pid_t thread, std::chrono::milliseconds limit) {
    if (thread == 0 || thread == static_cast<pid_t>(syscall(SYS_gettid))) return;
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(thread);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::error_code error;
    // Nothing tells of a thread's end but its task going; it goes within
    // microseconds of the telling.
    while (std::filesystem::exists(task, error) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Under the mutex, after an entry went.
void forget_loss_when_none_open(Book& b) {
    if (!b.open.empty() || !b.lost) return;
    b.lost = false;
    b.lost_ones_closed.notify_all();
}

} // namespace

tl::expected<jack_client_t*, std::string> open_jack_client(const char* name,
                                                           std::chrono::milliseconds wait,
                                                           JackLossCallback on_loss, void* arg) {
    block_broken_pipe_signal();
    Book& b = book();
    std::unique_lock lock(b.mutex);
    if (!b.lost_ones_closed.wait_for(lock, wait, [&] { return !b.lost; }))
        return tl::unexpected(std::string(LOST_CLIENT_OPEN));
    // Counted from now: a loss during the open is this client's too.
    const std::uintptr_t id = ++b.last_id;
    const auto entry = b.open.insert(b.open.end(), Entry{id, nullptr, on_loss, arg});
    lock.unlock();
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
    lock.lock();
    if (client == nullptr) {
        b.open.erase(entry);
        forget_loss_when_none_open(b);
        return tl::unexpected(jack_status_text(status));
    }
    entry->client = client;
    lock.unlock();
    jack_on_info_shutdown(client, held_off<client_lost>, reinterpret_cast<void*>(id));
    return client;
}

void set_client_news(jack_client_t* client, JackClientRegistrationCallback on_news, void* arg) {
    Book& b = book();
    std::uintptr_t id = 0;
    {
        std::lock_guard lock(b.mutex);
        for (Entry& entry : b.open) {
            if (entry.client != client) continue;
            entry.hears = true;
            entry.on_news = on_news;
            entry.news_arg = arg;
            id = entry.id;
        }
    }
    if (id != 0)
        jack_set_client_registration_callback(client, held_off<client_news>,
                                              reinterpret_cast<void*>(id));
}

// The peers of a closing client that are gone from the server.
std::vector<std::string> gone_from_server(jack_client_t* client,
                                          std::span<const std::string> peers) {
    std::vector<std::string> gone;
    for (const std::string& peer : peers) {
        char* uuid = jack_get_uuid_for_client_name(client, peer.c_str());
        if (uuid == nullptr)
            gone.push_back(peer);
        else
            jack_free(uuid);
    }
    return gone;
}

void close_jack_client(jack_client_t* client, std::span<const std::string> peers) {
    block_broken_pipe_signal();
    Book& b = book();
    const std::string name = jack_get_client_name(client);
    std::unique_lock lock(b.mutex);
    auto entry = b.open.end();
    for (auto it = b.open.begin(); it != b.open.end(); ++it)
        if (it->client == client) entry = it;
    if (entry != b.open.end() && entry->hears && !b.lost && !peers.empty()) {
        lock.unlock();
        const std::vector<std::string> gone = gone_from_server(client, peers);
        lock.lock();
        b.told.wait_for(lock, GOING_TOLD_WAIT, [&] {
            return b.lost || std::all_of(gone.begin(), gone.end(), [&](const std::string& peer) {
                       return told_gone(*entry, peer, 0);
                   });
        });
    }
    pid_t teller = 0;
    if (entry != b.open.end()) {
        entry->closing = true;
        b.told.wait(lock, [&] { return entry->telling == 0; });
        if (b.lost) b.told.wait_for(lock, LOSS_TOLD_WAIT, [&] { return entry->told_by != 0; });
        teller = entry->told_by;
    }
    // The others to be told of this close, each from the news it has now on.
    std::vector<std::pair<std::uintptr_t, std::size_t>> others;
    if (!b.lost)
        for (const Entry& other : b.open)
            if (other.hears && other.client != nullptr && other.client != client && !other.closing)
                others.emplace_back(other.id, other.gone_base + other.gone.size());
    lock.unlock();
    wait_for_thread_end(teller, TELLER_END_WAIT);
    // Stops libjack's threads for it: no shutdown callback for it runs afterwards.
    jack_client_close(client);
    lock.lock();
    if (entry != b.open.end()) b.open.erase(entry);
    const auto all_told = [&] {
        if (b.lost) return true; // no news comes any more
        for (const auto& [id, since] : others)
            for (const Entry& other : b.open)
                if (other.id == id && !other.closing && !told_gone(other, name, since))
                    return false;
        return true;
    };
    b.told.wait_for(lock, GOING_TOLD_WAIT, all_told);
    forget_loss_when_none_open(b);
}

} // namespace padloom
