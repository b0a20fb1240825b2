// PipeWire runs its graph at 1024 frames by default, two periods per answered
// message make a read last seconds: with PADLOOM_PIPEWIRE_PERIOD set, Padloom
// asks for that period while a transfer runs, and gives the old one back when
// it ends. Whether the read itself succeeds is not asked here: at 64 frames on
// a busy machine PipeWire loses a message now and then.
#include "jack_fixture.h"

#include <jack/jack.h>

#include <atomic>
#include <memory>

namespace padloom::testing {
namespace {

// Another JACK client on the same PipeWire, noting every period the graph runs at.
class PeriodWatcher {
  public:
    PeriodWatcher() {
        client_.reset(jack_client_open("period-watcher", JackNoStartServer, nullptr));
        if (!client_) return;
        jack_set_buffer_size_callback(client_.get(), noted, this);
        jack_activate(client_.get());
    }
    bool open() const { return client_ != nullptr; }
    jack_nframes_t now() const { return jack_get_buffer_size(client_.get()); }
    jack_nframes_t shortest() const { return shortest_.load(); }

  private:
    static int noted(jack_nframes_t frames, void* self) {
        auto& shortest = static_cast<PeriodWatcher*>(self)->shortest_;
        jack_nframes_t seen = shortest.load();
        while (frames < seen && !shortest.compare_exchange_weak(seen, frames)) {
        }
        return 0;
    }
    struct Close {
        void operator()(jack_client_t* client) const { jack_client_close(client); }
    };
    std::unique_ptr<jack_client_t, Close> client_;
    std::atomic<jack_nframes_t> shortest_{~jack_nframes_t{0}};
};

TEST_F(PipeWireServer, AReadRunsAtTheAskedPeriodAndTheOldOneComesBack) {
    setenv("PADLOOM_PIPEWIRE_PERIOD", "64", 1);
    ASSERT_TRUE(start_unit({}));
    PeriodWatcher watcher;
    ASSERT_TRUE(watcher.open());
    const jack_nframes_t before = watcher.now();
    ASSERT_GT(before, 64u) << "PipeWire's default period is longer than the one asked for";
    RunningWorker ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    const auto start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::ReadAll{});
    const auto read = without_live(until_closing(ends.event_receiver));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(watcher.shortest(), 64u);
    // Padloom's client saw it before the command ended; others hear of it a little later.
    EXPECT_TRUE(
        test_support::wait_until([&] { return watcher.now() == before; }, std::chrono::seconds(2)))
        << "the period stayed at " << watcher.now();
    std::cout << "PipeWire's JACK, " << before << " frames outside transfers, "
              << watcher.shortest() << " during: " << describe(read.back()) << " after "
              << std::chrono::duration<double, std::milli>(took).count() << " ms\n";
    end_worker(ends);
}

} // namespace
} // namespace padloom::testing
