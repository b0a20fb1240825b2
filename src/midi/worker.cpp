// Placeholder worker until the MIDI link lands: reports that no unit was found.
#include "worker.h"

namespace padloom {

WorkerEnds spawn_worker(RepaintFn repaint) {
    auto [command_sender, command_receiver] = make_queue<WorkerCommand>();
    auto [event_sender, event_receiver] = make_queue<WorkerEvent>();
    event_sender.send(event::NotFound{});
    if (repaint) repaint();
    return {std::move(command_sender), std::move(event_receiver)};
}

} // namespace padloom
