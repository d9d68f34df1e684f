// The signal handlers: interrupts become a pending failure code, crashes a one-line report and a
// non-zero exit status.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/failure.h"
#include "dialogue/signals.h"
#include "platform/platform.h"

namespace virn {
namespace {

// Raises real signals and checks what the installed handlers leave behind. Interrupts must return
// to the caller with a code in the static Platform::pendingSignal; crash signals end the process,
// so each is raised in a child.
TEST(Signals, InterruptsSetThePendingCode) {
    installSignalHandlers();
    const struct {
        int signal, code;
    } cases[] = {{SIGINT, failInterrupt}, {SIGTERM, failTerminate}, {SIGQUIT, failQuit}, {SIGHUP, failHangup}};
    for (const auto& c : cases) {
        // Cleared first, so a code left by the previous case cannot pass for this one.
        Platform::pendingSignal = 0;
        std::raise(c.signal);
        EXPECT_EQ(Platform::pendingSignal, c.code) << c.signal;
    }
    Platform::pendingSignal = 0;
}

TEST(SignalsDeathTest, CrashesReportAndExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int signal, code;
        const char* report;
    } cases[] = {
        {SIGSEGV, failSegmentation, "virn: failure 12 \\(memory access fault\\)"},
        {SIGILL, failIllegalInstruction, "virn: failure 10 \\(illegal instruction\\)"},
        {SIGFPE, failArithmetic, "virn: failure 11 \\(arithmetic fault\\)"},
        {SIGABRT, failAbort, "virn: failure 14 \\(abnormal termination\\)"},
    };
    for (const auto& c : cases) {
        // Death by the signal itself fails here: the child must exit normally with the code. The
        // report is a regex searched for in stderr, hence the escaped parentheses.
        EXPECT_EXIT(
            {
                installSignalHandlers();
                std::raise(c.signal);
            },
            ::testing::ExitedWithCode(c.code), c.report)
            << c.signal;
    }
}

}  // namespace
}  // namespace virn
