// The "tf-midi" thread: connects at once, then runs one command at a time and
// interprets stray messages and the MIDI service's news while idle.

// GCC 12 reports the vector inside a moved-out WorkerCommand as uninitialized
// once the queue's receive is inlined here; it is a known false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "worker_inside.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>

namespace padloom {
namespace {

void name_this_thread() {
#if defined(__APPLE__)
    pthread_setname_np("tf-midi");
#else
    pthread_setname_np(pthread_self(), "tf-midi");
#endif
}

// For as long as it lives: the output knows a transfer runs, and the worker
// waits on the input's own wake-up where the input lends it. Whatever was
// closed meanwhile has forgotten both.
class TransferUnderWay {
  public:
    explicit TransferUnderWay(MidiWorker& worker)
        : worker_(worker), output_(worker.output.get()), input_(worker.input.get()) {
        if (output_ != nullptr) output_->transfer_started();
        if (input_ != nullptr) worker.delivery_taken = input_->take_delivery();
    }
    ~TransferUnderWay() {
        if (input_ != nullptr && worker_.input.get() == input_ && worker_.delivery_taken)
            input_->give_back_delivery();
        worker_.delivery_taken = false;
        if (output_ != nullptr && worker_.output.get() == output_) output_->transfer_ended();
    }
    TransferUnderWay(const TransferUnderWay&) = delete;
    TransferUnderWay& operator=(const TransferUnderWay&) = delete;

  private:
    MidiWorker& worker_;
    MidiOutput* output_;
    MidiInput* input_;
};

CommandKind kind_of(const WorkerCommand& command) {
    if (std::holds_alternative<command::Connect>(command)) return CommandKind::Connect;
    if (std::holds_alternative<command::ReadAll>(command)) return CommandKind::Read;
    return CommandKind::Write;
}

// Names the command under way for as long as it lives.
class Running {
  public:
    Running(MidiWorker& worker, CommandKind kind) : worker_(worker) { worker.running = kind; }
    ~Running() { worker_.running = CommandKind::None; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

  private:
    MidiWorker& worker_;
};

void run_command(MidiWorker& worker, WorkerCommand& command) {
    const Running running(worker, kind_of(command));
    std::optional<TransferUnderWay> transfer;
    if (!std::holds_alternative<command::Connect>(command)) transfer.emplace(worker);
    std::visit(
        [&](auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, command::Connect>) {
                connect(worker);
            } else if constexpr (std::is_same_v<C, command::ReadAll>) {
                auto bank = read_all_presets(worker);
                if (bank)
                    emit(worker, event::PresetsRead{*bank});
                else
                    emit(worker, event::Error{"Read failed: " + bank.error()});
            } else {
                if (c.read_first) {
                    auto bank = read_all_presets(worker);
                    if (!bank) {
                        emit(worker, event::Error{"Write stopped before it began: reading the "
                                                  "unit's presets first failed: " +
                                                  bank.error()});
                        return;
                    }
                    emit(worker, event::ReadBeforeWrite{*bank});
                }
                write_presets(worker, c.presets);
            }
        },
        command);
}

} // namespace

void emit(MidiWorker& worker, WorkerEvent event) {
    std::visit(
        [&](auto& e) {
            if constexpr (requires { e.closes; }) e.closes = worker.running;
        },
        event);
    worker.events.send(std::move(event));
    if (worker.repaint) worker.repaint();
}

// Between commands the thread sleeps on the doorbell, which the command queue
// and the incoming queue both ring: it wakes for a command or a received
// message and at no other time, connected or not.
bool window_closed(const MidiWorker& worker) {
    return worker.commands && worker.commands->senders_gone();
}

void run(MidiWorker& worker, Receiver<WorkerCommand> commands) {
    start_watch(worker);
    worker.commands = &commands;
    {
        // The window awaits the first connect as though it had asked for it.
        const Running first(worker, CommandKind::Connect);
        connect(worker);
    }
    while (true) {
        const std::uint64_t seen = worker.doorbell->rung();
        // News first: a command runs against the ports as they are now, so a
        // unit that vanished during the last command is reported before it.
        if (worker.news) {
            if (auto news = worker.news->try_recv()) {
                take_service_news(worker, *news);
                continue;
            }
        }
        auto command = commands.try_recv();
        if (command) {
            // What is still queued when the window closes is never started.
            if (!window_closed(worker)) run_command(worker, *command);
            continue;
        }
        if (command.error() == RecvError::Closed) break;
        if (auto message = take_waiting(worker)) {
            handle_incoming(worker, *message);
            continue;
        }
        ask_identity_again(worker);
        if (worker.ask_identity_again_at)
            worker.doorbell->wait_past_until(seen, *worker.ask_identity_again_at);
        else
            worker.doorbell->wait_past(seen);
    }
    close_connection(worker);
    worker.watch.reset();
    worker.commands = nullptr;
}

WorkerEnds spawn_worker(RepaintFn repaint, std::shared_ptr<MidiBackend> backend,
                        WorkerTimings timings, Watching watching) {
    MidiWorker worker;
    worker.watching = watching;
    worker.repaint = std::move(repaint);
    worker.backend = std::move(backend);
    worker.timings = std::move(timings);
    auto [command_sender, command_receiver] = make_queue<WorkerCommand>(worker.doorbell);
    auto [event_sender, event_receiver] = make_event_queue();
    worker.events = std::move(event_sender);
    // What connecting meets on the way goes to the log; it runs on the worker's thread.
    worker.backend->set_notice_callback(
        [events = worker.events](std::string text) { events.send(event::Log{std::move(text)}); });
    try {
        std::thread thread(
            [worker = std::move(worker), commands = std::move(command_receiver)]() mutable {
                name_this_thread();
                run(worker, std::move(commands));
            });
        return {std::move(command_sender), std::move(event_receiver),
                WorkerThread(std::move(thread))};
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "midi thread could not be started: %s\n", error.what());
        std::abort();
    }
}

WorkerEnds spawn_worker(RepaintFn repaint, Watching watching) {
    return spawn_worker(std::move(repaint), make_system_backend(), WorkerTimings{}, watching);
}

} // namespace padloom
