// How long the worker has waited for the unit, in the time that matters: the
// service's own where it keeps one, as a server that does not run carries no
// answer either.
#include "worker_inside.h"

namespace padloom {
namespace {

std::optional<std::chrono::nanoseconds> service_time(const MidiWorker& worker) {
    return worker.output ? worker.output->service_time() : std::nullopt;
}

} // namespace

UnitWait::UnitWait(const MidiWorker& worker) : worker_(worker) {
    restart();
}

void UnitWait::restart() {
    started_ = worker_.timings.now();
    service_started_ = service_time(worker_);
}

bool UnitWait::past_stall_limit() const {
    return worker_.timings.now() - started_ > worker_.timings.stall_limit;
}

bool UnitWait::longer_than(milliseconds limit) const {
    if (past_stall_limit()) return true;
    const auto service_now = service_time(worker_);
    if (service_started_ && service_now) return *service_now - *service_started_ > limit;
    return worker_.timings.now() - started_ > limit;
}

} // namespace padloom
