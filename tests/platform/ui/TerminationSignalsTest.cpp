#include "platform/ui/desktop/TerminationSignals.h"

#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <vector>

namespace ui {
namespace {

class TerminationSignalsTest : public uitest::UiTest {};

// The handler `sigaction` reports for the signal now.
void (*HandlerOf(int signal))(int) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// SIGHUP is ignored from the start here, as under nohup: it stays so.
TEST_F(TerminationSignalsTest, ASignalIsServedOnTheEventLoopAndAnIgnoredOneStaysIgnored) {
    struct sigaction original {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &original);
    {
        std::vector<int> served;
        TTerminationSignals signals([&](int signal) { served.push_back(signal); });
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        EXPECT_TRUE(served.empty()) << "served inside the signal handler";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (served.empty() && std::chrono::steady_clock::now() < deadline)
            uitest::ProcessEvents();
        EXPECT_EQ(served, std::vector<int>{SIGTERM});
    }
    // The handlers from before come back.
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    sigaction(SIGHUP, &original, nullptr);
}

} // namespace
} // namespace ui
