// File name entry: completion with the default extension, the overwrite question, and saves that
// fail without harming the file already there.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dialogue/sections.h"
#include "dialogue/file_name_entry.h"
#include "platform/file_ops.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace virn {
namespace {

using testing::Session;

TEST(FileNameEntryTest, CompletionTable) {
    struct Case {
        const char* typed;
        const char* completed;
    };
    const Case cases[] = {
        {"runs", "runs.vrn"},
        {"  runs  ", "runs.vrn"},
        {"data/runs", "data/runs.vrn"},
        {"my.dir/runs", "my.dir/runs.vrn"},
        {"runs.old", "runs.old"},
        {"runs.", "runs."},
        {"data/", "data/.vrn"},
        {"a\\b.c\\d", "a\\b.c\\d"},
        {"    ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(completeFileName(c.typed, ".vrn"), c.completed) << c.typed;
}

class FileDialogueTest : public ::testing::Test, protected testing::TempFolder {
protected:
    FileOpsGuard faultsGoWithTheTest;
    void SetUp() override { setPattern(); }
    void setPattern() {
        s.state.startPattern.patternEntries[1] = "P 100 100 3";
        s.state.patternCount = 1;
    }
    // Notes whether row 1 showed `text` at the next pause; gives up after a few checks.
    void expectRowOne(std::string text, bool& seen) {
        s.platform.waitUntil([this, text, &seen, checks = 0]() mutable {
            if (s.screen.row(1).find(text) != std::string::npos) seen = true;
            return seen || ++checks > 3;
        });
    }

    static constexpr const char* saved = "VIRN PATTERN V1\r\n 1\r\nP 100 100 3\r\n";
    Session s;
};

TEST_F(FileDialogueTest, OnlyTheFirstCommaSeparatedFieldIsTheName) {
    s.platform.type(path("a,b"));
    EXPECT_EQ(runSection(s.ctx, Section::patternSave), Section::rulePrompt);
    EXPECT_EQ(readFile("a.ptn"), saved);
    EXPECT_FALSE(std::filesystem::exists(path("a,b.ptn")));
}

TEST_F(FileDialogueTest, OverwriteQuestion) {
    struct Case {
        const char* reply;
        bool overwrites;
    };
    const Case cases[] = {
        {"y", true}, {"   yes", true}, {"Y", true}, {"n", false}, {"x", false}, {"", false}, {" no, yes", false},
    };
    for (const Case& c : cases) {
        writeFile("old.ptn", "old contents");
        bool asked = false;
        s.platform.type(path("old"));
        expectRowOne("File " + path("old.ptn") + " exists, overwrite? ", asked);
        s.platform.type(c.reply);
        if (!c.overwrites) s.platform.type("");  // asked for a name again: leave
        Section next = runSection(s.ctx, Section::patternSave);
        EXPECT_TRUE(asked) << c.reply;
        EXPECT_EQ(next, c.overwrites ? Section::rulePrompt : Section::patternMenu) << c.reply;
        EXPECT_EQ(readFile("old.ptn"), c.overwrites ? saved : "old contents") << c.reply;
        EXPECT_TRUE(s.platform.scriptDone()) << c.reply;
    }
}

// Every step of a save that can fail: the failure is reported, the name asked again, and the
// file already there is left exactly as it was.
TEST_F(FileDialogueTest, FailedSaveLeavesTheExistingFileAndAsksAgain) {
    using Fail = void (*)(FileOps&);
    const Fail failures[] = {
        [](FileOps& ops) { ops.openat = [](int, const char*, int, mode_t) { errno = EACCES; return -1; }; },
        [](FileOps& ops) { ops.write = [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }; },
        [](FileOps& ops) { ops.fsync = [](int) { errno = EIO; return -1; }; },
        [](FileOps& ops) { ops.renameat = [](int, const char*, int, const char*) { errno = EXDEV; return -1; }; },
    };
    for (Fail fail : failures) {
        writeFile("keep.ptn", "precious");
        restoreFileOps();
        fail(fileOps());
        bool reported = false;
        s.platform.type(path("keep")).type("y");
        expectRowOne("Can't save to " + path("keep.ptn"), reported);
        s.platform.type("");
        EXPECT_EQ(runSection(s.ctx, Section::patternSave), Section::patternMenu);
        restoreFileOps();
        EXPECT_TRUE(reported);
        EXPECT_EQ(readFile("keep.ptn"), "precious");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
    }
}

TEST_F(FileDialogueTest, UnwritablePlacesAreReportedThenAnotherNameSaves) {
    std::filesystem::create_directory(path("folder.ptn"));
    bool reported = false;
    s.platform.type(path("folder"));
    expectRowOne("Can't save to " + path("folder.ptn"), reported);
    s.platform.type(path("missing/dir/x"));
    s.platform.type(path("good"));
    EXPECT_EQ(runSection(s.ctx, Section::patternSave), Section::rulePrompt);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(std::filesystem::is_directory(path("folder.ptn")));
    EXPECT_EQ(readFile("good.ptn"), saved);
}

// Letters beyond ASCII that the font draws are typed, shown in their own glyphs and become the
// name in UTF-8; a code the font has no glyph for is refused as a key.
TEST_F(FileDialogueTest, TypedNamesKeepTheLettersTheFontDraws) {
    struct Case {
        const char* typed;   // Latin-1, as the keyboard delivers it
        const char* onDisk;  // UTF-8
    } cases[] = {
        {"caf\xE9", "caf\xC3\xA9.ptn"},
        {"\xC5ngstr\xF6m", "\xC3\x85ngstr\xC3\xB6m.ptn"},
        {"a\x85\xA0" "b", "ab.ptn"},  // a control code and the no-break space: nothing to draw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onDisk);
        s.platform.type(path(c.typed));
        Section next = runSection(s.ctx, Section::patternSave);
        EXPECT_EQ(next, Section::rulePrompt);
        EXPECT_EQ(readFile(c.onDisk), saved);
        std::filesystem::remove(path(c.onDisk));
    }
    // The typed letters are echoed in their own glyphs: row 1 holds their codes.
    std::string row;
    for (char ch : path("\xE9t\xE9")) s.platform.key(ch);
    s.platform.waitUntil([&] { return row = s.screen.row(1), true; });
    s.platform.key(keyEnter);
    EXPECT_EQ(runSection(s.ctx, Section::patternSave), Section::rulePrompt);
    EXPECT_NE(row.find("\xE9t\xE9"), std::string::npos) << row;
}

}  // namespace
}  // namespace virn
