#include "editor/unit_session.h"

#include "editor/difference_text.h"
#include "editor/editor_threads.h"
#include "editor/preset_words.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <variant>

namespace padloom {

namespace {

using namespace std::chrono_literals;

// The worker ends every command with a result or an error of its own within
// its time limits; this only guards against a worker that is gone.
constexpr auto COMMAND_LIMIT = 10min;
// The worker asks for the identity a second time after its own limit.
constexpr auto IDENTITY_WAIT = 3s;
// A worker cut off while it opens or closes a JACK client leaves the client
// half there; a synchronous server then waits for it on every cycle, and every
// program on that server stalls. Seen under load after a connect that took
// longer than the command waits: the worker was still opening. So a command
// waits far longer for the MIDI service's goodbye than the window does.
constexpr auto GOODBYE_LIMIT = 30s;

std::atomic<bool> worker_left_running{false};

UnitProblem failed(std::string text) {
    return {UnitFailure::Failed, std::move(text), {}};
}

// The next event that ends the command, passing progress on; other events
// (live playing, log lines) are of no interest to a script.
// Log lines (what connecting met on the way, dropped data) are kept for a
// failure's details.
template <class Done>
tl::expected<WorkerEvent, UnitProblem>
wait_for(Receiver<WorkerEvent>& events, const Done& done, const ProgressFn& progress,
         std::chrono::steady_clock::duration limit, std::vector<std::string>& log) {
    auto problem = [&](UnitProblem p) {
        p.details.insert(p.details.begin(), log.begin(), log.end());
        return tl::unexpected(std::move(p));
    };
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= 0s) return problem(failed("The MIDI worker did not answer."));
        auto event = events.recv_for(left);
        if (!event) {
            if (event.error() == RecvError::Closed)
                return problem(failed("The MIDI worker stopped."));
            continue;
        }
        if (const auto* p = std::get_if<event::Progress>(&*event)) {
            if (progress) progress(p->done, p->total);
            continue;
        }
        if (auto* l = std::get_if<event::Log>(&*event)) {
            log.push_back(std::move(l->text));
            continue;
        }
        if (const auto* e = std::get_if<event::Error>(&*event)) return problem(failed(e->text));
        if (const auto* u = std::get_if<event::Unplugged>(&*event)) return problem(failed(u->text));
        if (done(*event)) return std::move(*event);
    }
}

} // namespace

tl::expected<UnitSession, UnitProblem> UnitSession::open(std::chrono::milliseconds limit) {
    // A command has no use for a unit plugged in later: its worker needs no
    // watch of its own, which would open a second client first.
    UnitSession session(spawn_worker(nullptr, Watching::WhileConnected));
    auto outcome = wait_for(
        session.ends_.event_receiver,
        [](const WorkerEvent& e) {
            return std::holds_alternative<event::Connected>(e) ||
                   std::holds_alternative<event::NotFound>(e);
        },
        nullptr, limit, session.log_);
    // A MIDI service that cannot be opened, or a worker that does not answer,
    // is a failure of its own: no advice about plugging in the unit fits it.
    if (!outcome) return tl::unexpected(std::move(outcome.error()));
    if (std::holds_alternative<event::NotFound>(*outcome))
        return tl::unexpected(UnitProblem{UnitFailure::NotFound, "Trigger Finger not found.", {}});
    session.port_ = std::get<event::Connected>(*outcome).port_name;
    // The unit's answer to the identity request shows that messages cross
    // both ways: a command sent before the new connection carries anything
    // could wait out its whole time limit. A unit that never answers it is
    // still tried.
    (void)wait_for(
        session.ends_.event_receiver,
        [](const WorkerEvent& e) { return std::holds_alternative<event::Firmware>(e); }, nullptr,
        IDENTITY_WAIT, session.log_);
    return session;
}

void UnitSession::close() {
    ends_.command_sender = Sender<WorkerCommand>();
}

UnitSession::~UnitSession() {
    close();
    // A MIDI service that hangs on goodbye does not hold the command for ever.
    if (!join_within(ends_.thread, GOODBYE_LIMIT)) worker_left_running = true;
}

bool a_worker_was_left_running() {
    return worker_left_running;
}

tl::expected<PresetBank, UnitProblem> UnitSession::read_all(const ProgressFn& progress) {
    ends_.command_sender.send(command::ReadAll{});
    auto outcome = wait_for(
        ends_.event_receiver,
        [](const WorkerEvent& e) { return std::holds_alternative<event::PresetsRead>(e); },
        progress, COMMAND_LIMIT, log_);
    if (!outcome) return tl::unexpected(std::move(outcome.error()));
    return *std::get<event::PresetsRead>(*outcome).presets;
}

tl::expected<PresetBank, UnitProblem>
UnitSession::write(const PresetBank& bank, const std::vector<std::size_t>& indices,
                   NoteNaming naming, const ProgressFn& progress,
                   const std::function<void(const PresetBank&)>& before) {
    command::Write write;
    write.read_first = before != nullptr;
    std::vector<SentPreset> sent;
    for (std::size_t index : indices) {
        if (index >= PRESET_COUNT) continue;
        write.presets.push_back({index, bank[index]});
        sent.push_back({index, bank[index]});
    }
    ends_.command_sender.send(std::move(write));
    auto outcome = wait_for(
        ends_.event_receiver,
        [&](const WorkerEvent& e) {
            if (const auto* read = std::get_if<event::ReadBeforeWrite>(&e); read && before)
                before(*read->presets);
            return std::holds_alternative<event::VerifyResult>(e);
        },
        progress, COMMAND_LIMIT, log_);
    if (!outcome) return tl::unexpected(std::move(outcome.error()));
    const auto& result = std::get<event::VerifyResult>(*outcome);
    if (!result.differing.empty()) {
        // In preset order, as the window's log gives them.
        std::vector<std::size_t> differing = result.differing;
        std::sort(differing.begin(), differing.end());
        differing.erase(std::unique(differing.begin(), differing.end()), differing.end());
        return tl::unexpected(UnitProblem{
            UnitFailure::Differs, "Read-back differs for " + preset_list_text(differing) + ".",
            verify_difference_lines(sent, *result.presets, differing, naming)});
    }
    return *result.presets;
}

} // namespace padloom
