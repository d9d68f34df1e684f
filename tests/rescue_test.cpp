// The rescue file kept when the display goes away: the history under a fresh dated name that
// never replaces a file, and no file when there is no run to keep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "dialogue/driver.h"
#include "dialogue/rescue.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

namespace fs = std::filesystem;

std::string datedName(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "virn-rescue-%Y%m%d-%H%M%S.vrn", &local);
    return stamp;
}

struct RescueTest : ::testing::Test, testing::TempFolder {
    fs::path previous = fs::current_path();
    void SetUp() override { fs::current_path(dir); }
    void TearDown() override { fs::current_path(previous); }
};

TEST_F(RescueTest, TheHistoryGoesToAFreshNameAndNothingIsReplaced) {
    testing::Session s;
    s.state.historyCount = 1;
    s.state.runRecorded = true;
    s.state.runIterations = 1234;  // the run in progress: settled into its entry
    HistoryEntry& e = s.state.historyLog.entries[1];
    e.ruleSetText = "RL";
    e.antCount = 1;
    s.state.historyLog.antStart(1, 1) = {400, 300, 0};
    // Files already named after this second and the next: the rescue must take another name.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t : {now, now + 1}) writeFile(datedName(t), "someone else's file");
    std::string where, error;
    ASSERT_TRUE(saveRescueHistory(s.state, where, error)) << error;
    for (std::time_t t : {now, now + 1}) EXPECT_EQ(readFile(datedName(t)), "someone else's file");
    EXPECT_EQ(where.rfind("virn-rescue-", 0), 0u) << where;
    const std::string bytes = readFile(where);
    EXPECT_EQ(bytes.rfind("VIRN HIST V1\r\n", 0), 0u);
    EXPECT_NE(bytes.find(" 1234 \r\n"), std::string::npos) << bytes;
}

// A logout or shutdown sends SIGTERM and then, seconds later, SIGKILL; the end of the login sends
// SIGHUP. Either way the runs are saved first: SIGTERM's error screen still follows, SIGHUP ends
// the program with status 129. Without a run there is nothing to save.
TEST_F(RescueTest, TheSignalsOfALogoutSaveTheRunsFirst) {
    const struct {
        int code;
        bool run;
        int status;  // -1: the program goes on, on the error screen
    } cases[] = {{failTerminate, true, -1}, {failHangup, true, 129}, {failHangup, false, 129}, {failInterrupt, true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.run ? " after a run" : " before any run"));
        for (const auto& file : fs::directory_iterator(dir)) fs::remove(file);
        testing::Session s;
        s.platform.key(' ');  // the intro: New and the rule prompt
        if (c.run) s.platform.type("LR").type("").type("").waitPolls(500);
        s.platform.waitUntil([&] { return Platform::pendingSignal = c.code, true; }).waitPolls(5);
        int status = -1;
        try {
            status = runProgram(s.ctx);
        } catch (const ScriptExhausted&) {
        }
        Platform::pendingSignal = 0;
        EXPECT_EQ(status, c.status);
        int rescued = 0;
        for (const auto& file : fs::directory_iterator(dir)) {
            ++rescued;
            EXPECT_EQ(file.path().filename().string().rfind("virn-rescue-", 0), 0u);
            EXPECT_EQ(readFile(file.path().filename().string()).rfind("VIRN HIST V1\r\n", 0), 0u);
        }
        EXPECT_EQ(rescued, c.run && c.code != failInterrupt ? 1 : 0);
        if (c.status < 0) {
            EXPECT_EQ(s.text(1).rfind("Error: " + std::to_string(c.code) + "  at -1", 0), 0u) << s.text(1);
        }
    }
}

TEST_F(RescueTest, NoRunMeansNoFile) {
    testing::Session s;
    std::string where, error;
    EXPECT_FALSE(saveRescueHistory(s.state, where, error));
    EXPECT_TRUE(where.empty());
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace virn
