// Noticing the unit go and come back from the MIDI service's own news, not
// from a command timing out: the watch's thread hands each announcement to
// the worker through a queue that rings its doorbell.
#include "worker_inside.h"

#include <string>
#include <utility>

namespace padloom {

void start_watch(MidiWorker& worker) {
    auto [sender, receiver] = make_queue<ServiceNews>(worker.doorbell);
    worker.news_sender = sender;
    worker.news = std::move(receiver);
    NewsCallback on_news = [sender = std::move(sender), wake = worker.news_wake](ServiceNews news) {
        sender.send(std::move(news));
        wake->wake();
    };
    if (worker.watching == Watching::WhileConnected && worker.backend->news_from_clients(on_news))
        return;
    worker.watch = worker.backend->watch(std::move(on_news));
}

void take_service_news(MidiWorker& worker, const ServiceNews& news) {
    // The same name connect looks for, or a unit behind PADLOOM_PORT counts as gone.
    const std::string wanted = wanted_port_name();
    const bool listed = news.running && find_device_port(news.sources, wanted).has_value() &&
                        find_device_port(news.destinations, wanted).has_value();
    // Only a unit that was not listed before starts a connect: Padloom's own
    // ports coming and going announce themselves too, and a connect that
    // failed must not be retried on its own news for ever.
    const bool was_listed = std::exchange(worker.unit_listed, listed);
    // Told before the ports are closed: closing waits for the server, which may
    // first wait out a client that died without closing (JACK's client timeout).
    // The watch and the connection's own client may both tell of one stop.
    if (!news.running && std::exchange(worker.service_stopped, true)) return;
    if (news.running) worker.service_stopped = false;
    if (!news.running) {
        emit(worker, event::Unplugged{SERVICE_STOPPED_TEXT});
        close_connection(worker);
        worker.gone_because = "the MIDI service stopped";
        return;
    }
    if (worker.output) {
        if (listed) return;
        emit(worker, event::Unplugged{UNPLUGGED_TEXT});
        close_connection(worker);
        worker.gone_because = "the unit was unplugged";
        return;
    }
    if (listed && !was_listed) connect(worker);
}

bool take_waiting_news(MidiWorker& worker) {
    if (!worker.news || !worker.output) return false;
    while (worker.output) {
        auto news = worker.news->try_recv();
        if (!news) return false;
        take_service_news(worker, *news);
    }
    return true;
}

} // namespace padloom
