// The window's queue of keys and clicks, without a window: typed text as keys, one close request
// for two, a full queue, and clicks only while the dialogue asks for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_queue.h"

namespace virn {
namespace {

std::vector<Key> drained(KeyQueue& queue) {
    std::vector<Key> keys;
    while (!queue.empty()) keys.push_back(queue.pop());
    return keys;
}

std::vector<Key> charactersOf(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(Key::character(c));
    return keys;
}

TEST(KeyQueueTest, TypedTextBecomesOneKeyACharacter) {
    const struct {
        const char* name;
        const char* utf8;
        std::string expected;  // the keys' characters, Latin-1 beyond ASCII
    } cases[] = {
        {"ASCII as it is", "Ab 1~", "Ab 1~"},
        {"letters the font draws, as Latin-1", "caf\xC3\xA9 \xC3\x85", "caf\xE9 \xC5"},
        {"a character beyond Latin-1 is refused whole", "a\xE2\x82\xAC" "b", "ab"},
        {"so is one of four bytes", "\xF0\x9F\x98\x80x", "x"},
        {"control characters give no key", "a\tb\x7F", "ab"},
        {"a sequence cut short gives no key", "a\xC3", "a"},
    };
    for (const auto& c : cases) {
        KeyQueue queue;
        queue.pushText(c.utf8);
        EXPECT_EQ(drained(queue), charactersOf(c.expected)) << c.name;
    }
}

TEST(KeyQueueTest, KeysKeepTheirOrderAndTwoCloseRequestsInARowAreOne) {
    KeyQueue queue;
    queue.push(Key::closeRequest());
    queue.push(Key::closeRequest());  // the close button sends a window close and a quit
    queue.push(Key::up);
    queue.push(Key::closeRequest());
    EXPECT_EQ(drained(queue), (std::vector<Key>{Key::closeRequest(), Key::up, Key::closeRequest()}));
    EXPECT_EQ(queue.pop(), Key{});
}

TEST(KeyQueueTest, AFullQueueDropsWhatComesAfter) {
    KeyQueue queue;
    for (std::size_t i = 0; i < KeyQueue::capacity + 5; ++i) queue.push(Key::character(char('a' + i % 26)));
    const std::vector<Key> keys = drained(queue);
    ASSERT_EQ(keys.size(), KeyQueue::capacity);
    EXPECT_EQ(keys.back(), Key::character(char('a' + (KeyQueue::capacity - 1) % 26)));
}

// Around the ring's end, so that the slots of the keys and of the clicks' pixels wrap.
TEST(KeyQueueTest, ClicksComeOnlyWhileWantedAndGoWhenNoLongerWanted) {
    KeyQueue queue;
    for (std::size_t i = 0; i < KeyQueue::capacity - 2; ++i) queue.push(Key::enter);
    drained(queue);
    int x = -1, y = -1;
    queue.pushClick(1, 2);
    EXPECT_TRUE(queue.empty()) << "a click no one asked for";

    queue.wantClicks(true);
    queue.push(Key::character('a'));
    queue.pushClick(10, 20);
    queue.push(Key::character('b'));
    queue.pushClick(30, 40);
    EXPECT_FALSE(queue.lastClick(x, y));
    EXPECT_EQ(queue.pop(), Key::character('a'));
    EXPECT_EQ(queue.pop(), Key::click);
    ASSERT_TRUE(queue.lastClick(x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 20));

    queue.pushClick(50, 60);
    queue.push(Key::character('c'));
    queue.wantClicks(false);
    EXPECT_EQ(drained(queue), (std::vector<Key>{Key::character('b'), Key::character('c')}));
    ASSERT_TRUE(queue.lastClick(x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 20)) << "the last click polled stays known";

    queue.wantClicks(true);
    queue.pushClick(70, 80);
    EXPECT_EQ(queue.pop(), Key::click);
    ASSERT_TRUE(queue.lastClick(x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(70, 80));
}

}  // namespace
}  // namespace virn
