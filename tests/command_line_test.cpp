// The programs' command lines: help and version on standard output with status 0, a wrong
// command line named in one line on standard error with status 2, and a picture on standard output.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/history_picture.h"
#include "platform/png_writer.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"
#include "version.h"

namespace virn {
namespace {

using Outcome = testing::ProgramOutcome;

// Runs a program of the build with the arguments, without a display.
Outcome run(const std::string& program, const std::string& arguments, const testing::TempFolder& folder) {
    return testing::runCapturing("DISPLAY= SDL_VIDEODRIVER= " + testing::builtProgram(program) + " " + arguments,
                                 folder.path("stderr"));
}

int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

class CommandLineTest : public ::testing::Test, protected testing::TempFolder {};

TEST_F(CommandLineTest, HelpVersionAndWrongOptions) {
    const std::string version = std::string(" ") + virnVersion + "\n";
    const struct {
        const char* program;
        const char* arguments;
        int status;
        std::string out;  // the start of standard output
        const char* err;  // a part of the one line on standard error; "" when it stays empty
    } cases[] = {
        {"virn", "--help", 0, "Usage: virn [FILE]\n", ""},
        {"virn", "-h", 0, "Usage: virn [FILE]\n", ""},
        {"virn", "--version", 0, "virn" + version, ""},
        {"virn", "--zoom", 2, "", "--zoom"},
        {"virn", "a.vrn b.vrn", 2, "", "b.vrn"},
        {"virn-render", "--help", 0, "Usage: virn-render FILE.vrn -o OUT.png\n", ""},
        {"virn-render", "--version", 0, "virn-render" + version, ""},
        {"virn-render", "--frobnicate in.vrn -o out.png", 2, "", "--frobnicate"},
        {"virn-render", "in.vrn -o", 2, "", "-o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        Outcome out = run(c.program, c.arguments, *this);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.out.substr(0, c.out.size()), c.out);
        if (c.status == 2) {
            EXPECT_TRUE(out.out.empty()) << out.out;
        }
        if (*c.err == 0) {
            EXPECT_EQ(out.err, "");
        } else {
            EXPECT_NE(out.err.find(c.err), std::string::npos) << out.err;
            EXPECT_NE(out.err.find("--help"), std::string::npos) << out.err;
            EXPECT_EQ(lineCount(out.err), 1) << out.err;
        }
    }
}

TEST_F(CommandLineTest, RenderToStandardOutputWritesThePictureOnly) {
    writeFile("one.vrn", "VIRN HIST V1\r\n 640\r\n 480\r\n 18\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 500 \r\n 320 \r\n 240 \r\n 0 \r\n");
    ASSERT_EQ(run("virn-render", path("one.vrn") + " -o " + path("file.png"), *this).status, 0);
    Outcome out = run("virn-render", path("one.vrn") + " -o -", *this);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, readFile("file.png"));
    EXPECT_FALSE(std::filesystem::exists(path("-")));
}

}  // namespace
}  // namespace virn
