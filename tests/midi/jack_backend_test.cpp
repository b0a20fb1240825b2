// The JACK layer's retry of a client open that failed. Nothing here opens a
// real client: libjack can block on its metadata database's lock, so that is
// left to the system tests and their private servers.
#if defined(PADLOOM_HAVE_JACK)
#include "midi/jack_backend.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

using namespace std::chrono_literals;

struct RetryCase {
    const char* name;
    int failures_before_success;
    bool opened;
    int calls;
};

void PrintTo(const RetryCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(OpenRetry, TriesOnceMoreAfterAFailure) {
    int calls = 0;
    const bool opened =
        open_retrying_once([&] { return ++calls > GetParam().failures_before_success; }, 1ms);
    EXPECT_EQ(opened, GetParam().opened);
    EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenRetry,
                         ::testing::Values(RetryCase{"OpensAtOnce", 0, true, 1},
                                           RetryCase{"OpensOnTheRetry", 1, true, 2},
                                           RetryCase{"GivesUpAfterTheRetry", 2, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace padloom
#endif
