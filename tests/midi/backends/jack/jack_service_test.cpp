// The JACK layer's retries of a client open that failed, and its reasons. Nothing here opens a
// real client: libjack can block on its metadata database's lock, so that is
// left to the system tests and their private servers.
#if defined(PADLOOM_HAVE_JACK)
#include "midi/backends/jack/jack_service.h"

#include <jack/types.h>
#include <tl/expected.hpp>

#include <gtest/gtest.h>

namespace padloom {
namespace {

using namespace std::chrono_literals;

struct RetryCase {
    const char* name;
    int failures_before_success;
    bool opened;
    int calls;
    std::vector<std::string> log;
};

void PrintTo(const RetryCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenRetry : public ::testing::TestWithParam<RetryCase> {};

// Each refusal is logged with its reason and the pause after it.
TEST_P(OpenRetry, BacksOffAndLogsEachReason) {
    const std::chrono::milliseconds pauses[] = {1ms, 2ms, 3ms};
    int calls = 0;
    std::vector<std::string> log;
    const auto opened = open_with_backoff(
        [&]() -> tl::expected<int, std::string> {
            if (++calls > GetParam().failures_before_success) return calls;
            return tl::unexpected("refusal " + std::to_string(calls));
        },
        pauses, [&](std::string text) { log.push_back(std::move(text)); });
    EXPECT_EQ(opened.has_value(), GetParam().opened);
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_EQ(log, GetParam().log);
}

const std::string REFUSED = "JACK refused Padloom's client: refusal ";

INSTANTIATE_TEST_SUITE_P(Cases, OpenRetry,
                         ::testing::Values(RetryCase{"OpensAtOnce", 0, true, 1, {}},
                                           RetryCase{"OpensOnTheThirdTry",
                                                     2,
                                                     true,
                                                     3,
                                                     {REFUSED + "1; trying again in 1 ms",
                                                      REFUSED + "2; trying again in 2 ms"}},
                                           RetryCase{"GivesUpAfterTheLastPause",
                                                     9,
                                                     false,
                                                     4,
                                                     {REFUSED + "1; trying again in 1 ms",
                                                      REFUSED + "2; trying again in 2 ms",
                                                      REFUSED + "3; trying again in 3 ms",
                                                      REFUSED + "4; giving up"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JackStatusText, NamesEveryReasonGiven) {
    EXPECT_EQ(jack_status_text(JackFailure | JackServerFailed),
              "no JACK server answered"); // JackFailure only says that something did
    EXPECT_EQ(jack_status_text(JackNameNotUnique | JackInitFailure),
              "the client name is taken, the client could not be initialized");
    EXPECT_EQ(jack_status_text(0), "the open failed (status 0)");
}

} // namespace
} // namespace padloom
#endif
