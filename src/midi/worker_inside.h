// The inside of the MIDI worker, shared by the files that run on its thread
// (worker_loop.cpp, connection.cpp, service_news.cpp, unit_wait.cpp and the
// read and write transactions) and by the tests: the worker record, its time
// limits, and what each of those files does with it. The window and the
// commands hold only the worker's ends (worker_thread.h).
#pragma once

#include "midi_backend.h"
#include "prepared_answers.h"
#include "worker_thread.h"

#include <bitset>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace padloom {

using std::chrono::milliseconds;
using WorkerClock = std::chrono::steady_clock;

// Real values by default; tests shorten them.
struct WorkerTimings {
    milliseconds reply_limit{1500};   // per send while writing
    milliseconds silence_limit{2500}; // since the last block while reading
    // Since the last block a read had not yet, however busy the unit is: a
    // read as such may take as long as the unit needs (a slow one, 200 ms a
    // block, takes 32 s), one that no longer gets anywhere ends.
    milliseconds progress_limit{10000};
    // The reply and silence limits count the service's own time where it keeps
    // one (JACK), so a stalled server uses them up only by this, on the clock below.
    milliseconds stall_limit{10000};
    // How long a read waits for the next block before it takes it (or our
    // answer) as lost and asks again, on every service; a write does so where
    // the service may lose messages. The unit answers within two cycles (about
    // 43 ms at PipeWire's 1024 frames).
    milliseconds ask_again_after{500};
    milliseconds write_slice{20};
    milliseconds read_slice{50};
    // What the time limits are measured on; tests substitute a clock they move themselves.
    std::function<WorkerClock::time_point()> now = WorkerClock::now;
};

// The prepared answers of the open input, which a worker waits on while they
// go out (next_incoming): the service's news, told on the watch's thread,
// wake it there as they ring the doorbell of a worker that waits on that.
struct NewsWake {
    std::mutex mutex;
    PreparedAnswers* answers = nullptr; // under mutex; cleared before the input closes

    void set(PreparedAnswers* open) {
        std::lock_guard lock(mutex);
        answers = open;
    }
    void wake() {
        std::lock_guard lock(mutex);
        if (answers != nullptr) answers->interrupt();
    }
};

// Owned by the worker thread. output, input and incoming are all present
// (connected) or all absent.
struct MidiWorker {
    Sender<WorkerEvent> events;
    RepaintFn repaint;
    std::shared_ptr<MidiBackend> backend;
    WorkerTimings timings;
    std::unique_ptr<MidiOutput> output;
    std::unique_ptr<MidiInput> input;
    std::optional<Receiver<MidiBytes>> incoming;
    // Messages taken from `incoming` since the connection opened: prepared
    // answers name the messages that released them by this count.
    std::uint64_t taken = 0;
    // While a transfer runs the worker may have taken the input's delivery
    // (MidiInput::take_delivery): it then waits on the input itself.
    bool delivery_taken = false;
    // Rung by the command queue and by every incoming queue: the idle worker sleeps on it.
    std::shared_ptr<Doorbell> doorbell = std::make_shared<Doorbell>();
    // After a failed write, or a verdict on a message sent again, the unit's
    // replies are void until then (see write_transaction.cpp).
    std::optional<WorkerClock::time_point> replies_void_until;
    // What the MIDI service announces (service_news.cpp), from the watch and the connection.
    std::optional<Receiver<ServiceNews>> news;
    // The same queue, for the connection's own news that its service stopped:
    // the watch may not be there, or not yet.
    Sender<ServiceNews> news_sender;
    std::shared_ptr<NewsWake> news_wake = std::make_shared<NewsWake>();
    std::unique_ptr<ServiceWatch> watch;
    Watching watching = Watching::Always;
    bool unit_listed = false;     // in the last news
    bool service_stopped = false; // the last news said so
    // Why the service's news ended the connection ("the unit was unplugged"), until the next
    // connect.
    std::optional<std::string> gone_because;
    // An identity request went out unanswered: it is sent once more then.
    std::optional<std::chrono::steady_clock::time_point> ask_identity_again_at;
    // The window's command queue, while run() serves it.
    const Receiver<WorkerCommand>* commands = nullptr;
    // The command under way, which the closing events it sends name.
    CommandKind running = CommandKind::None;
};

// The window has closed its command queue: Padloom is closing. A write stops
// after the preset on its way, a read at once.
bool window_closed(const MidiWorker& worker);
inline constexpr std::string_view CLOSING = "Padloom is closing";

// Pushes the event (a closed queue is ignored), then asks for a repaint. A
// closing event is stamped with the command under way.
void emit(MidiWorker& worker, WorkerEvent event);

// The thread's main loop; returns when the command queue is closed.
void run(MidiWorker& worker, Receiver<WorkerCommand> commands);

// Starts the detached "tf-midi" thread on the given MIDI layer and time limits.
WorkerEnds spawn_worker(RepaintFn repaint, std::shared_ptr<MidiBackend> backend,
                        WorkerTimings timings, Watching watching = Watching::Always);

// connection.cpp
inline constexpr std::string_view DEVICE_NAME = "trigger finger";
// Index of the first name that contains `wanted` (ASCII lower case) in any case.
std::optional<std::size_t> find_device_port(std::span<const PortName> names,
                                            std::string_view wanted = DEVICE_NAME);
// What a port's name must contain: PADLOOM_PORT when set and not empty (for a
// unit behind another name, such as a raw-MIDI bridge), else DEVICE_NAME.
std::string wanted_port_name();
void connect(MidiWorker& worker);
// The one repeat of an unanswered identity request, when its time has come.
void ask_identity_again(MidiWorker& worker);
void close_connection(MidiWorker& worker);
// The reason a command gives for a missing connection: what ended it, if the
// service's news did, else `otherwise`.
std::string not_connected(const MidiWorker& worker, std::string_view otherwise);
void handle_incoming(MidiWorker& worker, std::span<const std::uint8_t> message);
// The dotted firmware text of an identity reply, UTF-8; absent for other messages.
std::optional<std::string> firmware_version(std::span<const std::uint8_t> message);

// Waits up to `slice` for one received message; sleeps the slice when no input is open.
// The service's news that came in meanwhile is taken first, so a command that
// waits notices at once when its unit goes away (the connection is then closed).
std::optional<MidiBytes> next_incoming(MidiWorker& worker, milliseconds slice);
// Hands every waiting message that is not one of the unit's protocol messages
// to handle_incoming and drops the rest; never waits.
void drop_waiting_replies(MidiWorker& worker);
// The next message already waiting, counted in `taken`; never waits.
std::optional<MidiBytes> take_waiting(MidiWorker& worker);

// Answers a transaction prepares for the input to send by itself the moment
// their replies arrive (prepared_answers.h), where the input can; given up
// when this ends, or when the connection closes.
class AnswersAhead {
  public:
    explicit AnswersAhead(MidiWorker& worker) : worker_(worker) {}
    ~AnswersAhead() { withdraw(); }
    AnswersAhead(const AnswersAhead&) = delete;
    AnswersAhead& operator=(const AnswersAhead&) = delete;

    // The messages that arrive after those taken so far are judged by `answers`
    // in turn. False where the input sends none, or when more has arrived than
    // was taken (`build` is then not called).
    bool prepare(const PreparedAnswers::Build& build);
    // Sends `message`, preparing in the same step what `build` makes, the
    // answers to the replies it calls forth; where the input sends none, only
    // sends.
    tl::expected<void, std::string> send_then(std::span<const std::uint8_t> message,
                                              const PreparedAnswers::Build& build);
    bool preparing() const;
    // What went out for the message taken last, if the input answered it.
    std::optional<ReleasedAnswer> released_by_last();
    // Gives up what is still prepared. True when answers went out for
    // messages that are still to be taken: a transaction takes them before it
    // gives up waiting.
    bool withdraw();

  private:
    PreparedAnswers* answers() const;
    MidiWorker& worker_;
};

// service_news.cpp
inline constexpr const char* UNPLUGGED_TEXT = "The unit was unplugged";
inline constexpr const char* SERVICE_STOPPED_TEXT = "The MIDI service stopped";
// Starts following the backend's announcements; news rings the doorbell.
void start_watch(MidiWorker& worker);
// A connection whose unit went away (or whose service stopped) is closed and
// reported; a unit that appears while none is connected is connected to.
void take_service_news(MidiWorker& worker, const ServiceNews& news);
// While connected, the news waiting now; true when it ended the connection.
// A unit appearing is left for the idle loop to connect to, never mid-command.
bool take_waiting_news(MidiWorker& worker);

// unit_wait.cpp
// A wait for the unit's answer. Measured on the service's own time where it
// keeps one: a server that stalls holds the answer and that time alike, so it
// uses up no limit (on a loaded machine the server can stall for seconds). Else,
// and for the stall limit, on WorkerTimings::now.
class UnitWait {
  public:
    explicit UnitWait(const MidiWorker& worker);
    void restart();
    // More than `limit` waited, or more than the stall limit on the worker's clock.
    bool longer_than(milliseconds limit) const;
    bool past_stall_limit() const;

  private:
    const MidiWorker& worker_;
    WorkerClock::time_point started_;
    std::optional<std::chrono::nanoseconds> service_started_;
};

// read_transaction.cpp
inline constexpr std::size_t BLOCKS_PER_READ = 160;
// Where a read's blocks fall in the progress of the whole command.
struct ProgressSpan {
    std::size_t before = 0;
    std::size_t total = BLOCKS_PER_READ;
};
tl::expected<PresetBank, std::string> read_all_presets(MidiWorker& worker,
                                                       ProgressSpan progress = {});
// The answers a read prepares: the accept of each block not yet `seen`.
std::vector<PreparedAnswer> accepts_for_missing(const std::bitset<BLOCKS_PER_READ>& seen);

// write_transaction.cpp
void write_presets(MidiWorker& worker, std::span<const command::WriteEntry> entries);
// What a write prepares while `message` waits for its verdict: `next`, on the accept.
PreparedAnswer next_on_accept(std::span<const std::uint8_t> message, MidiBytes next);
bool presets_differ(const Preset& read_back, const Preset& written);

} // namespace padloom
