/*
 * Builds the worker's event queue and the rule by which a new event joins those still waiting.
 * Controller moves and note hits replace their earlier match, activity messages are capped, and
 * other events are simply appended.
 */
#include "midi/events.h"

#include <algorithm>
#include <iterator>

namespace padloom {

namespace {

// The value is not compared: a waiting move to 10 gives way to a later one to 90.
bool same_controller(const WorkerEvent& waiting, const event::ControlChange& change) {
    const auto* c = std::get_if<event::ControlChange>(&waiting);
    return c && c->controller == change.controller && c->channel == change.channel;
}

bool same_note(const WorkerEvent& waiting, const event::NoteOn& note) {
    const auto* n = std::get_if<event::NoteOn>(&waiting);
    return n && n->note == note.note && n->channel == note.channel;
}

// Drops the waiting event `same` finds, so the new one goes to the end: the
// window then sees the moves and hits in the order of their latest.
template <class Same> void drop_earlier(std::deque<WorkerEvent>& waiting, Same same) {
    const auto found = std::find_if(waiting.rbegin(), waiting.rend(), same);
    // A reverse iterator's base() is one element further on, hence the step. In A, B, C with B
    // found, found.base() is C and next(found).base() is B.
    if (found != waiting.rend()) waiting.erase(std::next(found).base());
}

} // namespace

void join_worker_event(std::deque<WorkerEvent>& waiting, WorkerEvent&& event) {
    if (const auto* change = std::get_if<event::ControlChange>(&event)) {
        drop_earlier(waiting, [&](const WorkerEvent& e) { return same_controller(e, *change); });
    } else if (const auto* note = std::get_if<event::NoteOn>(&event)) {
        drop_earlier(waiting, [&](const WorkerEvent& e) { return same_note(e, *note); });
    } else if (std::holds_alternative<event::Incoming>(event)) {
        const auto is_message = [](const WorkerEvent& e) {
            return std::holds_alternative<event::Incoming>(e);
        };
        // At the limit the oldest message goes first, so the count stays at 16 after the append.
        if (static_cast<std::size_t>(std::count_if(waiting.begin(), waiting.end(), is_message)) >=
            LIVE_MESSAGES_KEPT)
            waiting.erase(std::find_if(waiting.begin(), waiting.end(), is_message));
    }
    // Last, because `change` and `note` point into `event`.
    waiting.push_back(std::move(event));
}

std::pair<Sender<WorkerEvent>, Receiver<WorkerEvent>> make_event_queue() {
    return make_queue<WorkerEvent>(nullptr, join_worker_event);
}

} // namespace padloom
