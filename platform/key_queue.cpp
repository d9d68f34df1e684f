// The window's queue of keys and clicks.
#include "platform/key_queue.h"

#include <cstdint>

namespace virn {

void KeyQueue::push(Key key) {
    if (key.isClose() && count_ > 0 && keys_[(head_ + count_ - 1) % capacity].isClose()) return;
    if (count_ == capacity) return;
    keys_[(head_ + count_) % capacity] = key;
    ++count_;
}

void KeyQueue::pushText(const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        // The lead byte gives the number of continuation bytes, and the mask keeps its payload
        // bits: 0xC3 gives extra 1 and 3, then 0xA9 makes 3 << 6 | 0x29 = 233.
        const int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
        std::uint32_t code = extra == 0 ? *p : *p & (0x3F >> extra);
        ++p;
        // A sequence cut short ends at the first byte that is not a continuation, the closing zero
        // included, so the scan stays inside the text.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) code = (code << 6) | (*p & 0x3F);
        if (code >= 32 && code <= 126) push(Key::character(char(code)));
        else if (code >= 160 && code <= 255 && fontDraws(static_cast<unsigned char>(code)))
            push(Key::character(char(code)));
    }
}

void KeyQueue::pushClick(int x, int y) {
    // In a full queue the slot computed below would be head_ itself, and the write would replace
    // the pixel of a click still waiting there.
    if (!clicksWanted_ || count_ == capacity) return;
    const std::size_t slot = (head_ + count_) % capacity;
    clickAt_[slot][0] = x;
    clickAt_[slot][1] = y;
    push(Key::click);
}

void KeyQueue::wantClicks(bool wanted) {
    clicksWanted_ = wanted;
    if (wanted) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // Closes the gaps in place: kept never exceeds i, so no unread key is overwritten, and
        // clickAt_ can stay since no click remains.
        const std::size_t from = (head_ + i) % capacity, to = (head_ + kept) % capacity;
        if (keys_[from] == Key::click) continue;
        keys_[to] = keys_[from];
        ++kept;
    }
    count_ = kept;
}

bool KeyQueue::lastClick(int& x, int& y) const {
    if (!clicked_) return false;
    x = clickX_;
    y = clickY_;
    return true;
}

}  // namespace virn
