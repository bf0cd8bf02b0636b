#include "platform/ui/TerminationSignals.h"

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

TEST_F(TerminationSignalsTest, ASignalIsServedOnTheEventLoopAndTheHandlersBeforeComeBack) {
    struct sigaction original {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &original);
    {
        std::vector<int> served;
        TTerminationSignals signals([&](int signal) { served.push_back(signal); });
        EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
        std::raise(SIGHUP);
        EXPECT_TRUE(served.empty()) << "served inside the signal handler";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (served.empty() && std::chrono::steady_clock::now() < deadline)
            uitest::ProcessEvents();
        EXPECT_EQ(served, std::vector<int>{SIGHUP});
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    sigaction(SIGHUP, &original, nullptr);
}

} // namespace
} // namespace ui
