// The unbounded field's pages as the field's own files see them: the codes of the cells, the page
// records, the table that finds them, and the compressor of the cold pages.
#pragma once

#include <lz4.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/unbounded_field.h"

namespace virn {

namespace unbounded {

// A cell holds 0 until the ant first leaves it, then 1 + its state: so the visited cells can be
// counted afterwards at no cost to the step. The border holds the sentinel. The start cell also
// carries startFlag, so that the ant's loop stops there too and the return to the start is seen.
constexpr std::uint8_t sentinel = 0xff;
constexpr std::uint8_t startFlag = 0x40;
// The ant's loop leaves on every code from here up: the sentinel and the start cell.
constexpr unsigned firstExitCode = startFlag;
constexpr int pageBytes = UnboundedField::pageStride * UnboundedField::pageStride;
constexpr int startOffset = (1 + UnboundedField::pageOrigin) * UnboundedField::pageStride + 1 + UnboundedField::pageOrigin;
// Pages further out than this are refused when a field is restored: no run gets near it, and
// every box computed from them stays far from overflow.
constexpr std::int64_t maxPageCoordinate = std::int64_t(1) << 48;

// What the allocator takes for a block of `bytes`: its header and its rounding to 16.
inline std::size_t heldFor(std::size_t bytes) { return (bytes + 16 + 15) / 16 * 16; }

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline std::uint64_t mixKey(std::int64_t px, std::int64_t py) {
    std::uint64_t k = std::uint64_t(px) * 0x9e3779b97f4a7c15ull ^ std::uint64_t(py) * 0xc2b2ae3d27d4eb4full;
    return k ^ (k >> 29);
}

// The compressor for cold pages.
inline std::size_t packBound() { return std::size_t(LZ4_compressBound(pageBytes)); }

inline std::size_t packCells(const std::uint8_t* cells, std::uint8_t* out, std::size_t capacity) {
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(cells), reinterpret_cast<char*>(out), pageBytes,
                                          int(capacity));
    return size > 0 ? std::size_t(size) : 0;
}

inline bool unpackCells(const std::uint8_t* packed, std::size_t size, std::uint8_t* cells) {
    return LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(cells), int(size),
                               pageBytes) == pageBytes;
}

}  // namespace unbounded

struct UnboundedField::Cells {
    std::uint8_t bytes[unbounded::pageBytes];
};

// What a cold page keeps of its cells uncompressed: the visited ones and their box in the page's
// rows and columns (1 to pageSide), and whether every cell is in state 0.
struct UnboundedField::Summary {
    std::int32_t cells = 0;
    std::int16_t left = 0, top = 0, right = -1, bottom = -1;
    bool settled = true;
};

struct UnboundedField::Page {
    std::unique_ptr<Cells> hot;                // the cells and their border, while hot
    std::unique_ptr<std::uint8_t[]> packed;    // compressed, while cold
    std::uint32_t packedSize = 0;
    Summary summary;                           // while cold
    Page* neighbour[4] = {};  // by heading: above, right, below, left; null until looked up
    Page* newer = nullptr;    // the hot pages' list
    Page* older = nullptr;
    std::int64_t px = 0, py = 0;
    std::int64_t lastHere = 0;  // the move when the ant last entered it
    // The ant came back to it after it went cold, or most of its cells are visited: a page of
    // the ant's own ground, which only a want of memory compresses again.
    bool keptHot = false;
    std::int64_t index = 0;     // in pages_
};

// Open addressing by page coordinates; doubles when half full, which happens only as pages are
// entered, never within a move.
struct UnboundedField::PageTable {
    std::vector<Page*> slots = std::vector<Page*>(64, nullptr);
    std::size_t count = 0;

    Page** find(std::int64_t px, std::int64_t py) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = unbounded::mixKey(px, py) & mask;; i = (i + 1) & mask) {
            Page*& slot = slots[i];
            if (!slot || (slot->px == px && slot->py == py)) return &slot;
        }
    }
    bool growsOnNext() const { return (count + 1) * 2 > slots.size(); }
    void grow() {
        std::vector<Page*> old(slots.size() * 2, nullptr);
        old.swap(slots);
        for (Page* page : old)
            if (page) *find(page->px, page->py) = page;
    }
};

namespace unbounded {

// Loops the compiler turns into vector code: the nonzero codes of a row, and whether any of them
// holds a state other than 0.
inline int visitedIn(const std::uint8_t* line, int count) {
    int visited = 0;
    for (int i = 0; i < count; ++i) visited += line[i] != 0;
    return visited;
}

inline bool movedIn(const std::uint8_t* line, int count) {
    unsigned moved = 0;
    for (int i = 0; i < count; ++i) moved |= unsigned((line[i] & ~startFlag) > 1);
    return moved != 0;
}

}  // namespace unbounded

}  // namespace virn
