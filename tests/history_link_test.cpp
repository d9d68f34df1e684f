// Links that carry a history: the text of the bytes and back, and the texts that are refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/history_link.h"

namespace virn {
namespace {

const std::string history = "VIRN HIST V1\r\n 800 \r\n 600 \r\n 19 \r\n 1 \r\nLLRR\r\n";

TEST(HistoryLinkTest, BytesComeBackFromTheirLinkText) {
    // The last text needs its length of 3, since it begins with a zero byte that would otherwise
    // end it. The long run of x shows that the text carries far more than a short history.
    for (const std::string& bytes : {history, std::string(), std::string(100000, 'x'), std::string("\0\xFF\x01", 3)}) {
        const std::string text = linkTextOf(bytes);
        // This is the URL-safe base64 alphabet without padding, so the text can stand in a link
        // without escapes.
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        // The old content must be gone after the call, which matters most for the empty history:
        // its link has to give back an empty string.
        std::string back = "stale";
        ASSERT_TRUE(bytesOfLinkText(text, back, 1 << 20)) << bytes.size();
        EXPECT_EQ(back, bytes);
    }
}

TEST(HistoryLinkTest, TextsThatAreNoWholeStreamAreRefused) {
    const std::string text = linkTextOf(history);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"padding", text + "=="},
        {"standard base64's letters", text.substr(0, 4) + "+/" + text.substr(6)},
        {"one character over a group", text + "A"},
        {"cut short", text.substr(0, text.size() - 4)},
        {"more after the stream", text + "AAAA"},
        {"not a zlib stream", "SGVsbG8gd29ybGQ"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_FALSE(bytesOfLinkText(c.text, bytes, 1 << 20)) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
}

// The stream unpacks to 3 MiB, three times the first limit. The second call shows that a result of
// exactly the limit's size is still accepted.
TEST(HistoryLinkTest, ABombStopsAtTheLimit) {
    const std::string text = linkTextOf(std::string(3u << 20, '\0'));  // a few kilobytes of text
    std::string bytes;
    EXPECT_FALSE(bytesOfLinkText(text, bytes, 1u << 20));
    EXPECT_TRUE(bytesOfLinkText(text, bytes, 3u << 20));
}

}  // namespace
}  // namespace virn
