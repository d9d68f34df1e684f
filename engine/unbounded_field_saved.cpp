// The unbounded field saved as bytes and restored from them: every page compressed, the ant, the
// moves and the clock of the pages' visits, each value checked on the way back.
#include "engine/unbounded_field.h"

#include <cstring>
#include <new>

#include "engine/unbounded_field_pages.h"

namespace virn {

using namespace unbounded;

// Every border cell a sentinel, every other cell a code of this rule's states, and the start
// flag on the start cell alone.
bool UnboundedField::validCells(const std::uint8_t* cells, bool startPage) const {
    for (int row = 0; row < pageStride; ++row)
        for (int col = 0; col < pageStride; ++col) {
            const unsigned code = cells[row * pageStride + col];
            const bool border = row == 0 || col == 0 || row == pageStride - 1 || col == pageStride - 1;
            const bool start = startPage && row * pageStride + col == startOffset;
            // With 2 cell states, plain cells may hold codes 0 to 2 and the start cell 0x40 to
            // 0x42. The flag is masked off before the range test and then required by itself.
            if (border ? code != sentinel : start ? (code & ~startFlag) > unsigned(states_) || !(code & startFlag)
                                                  : code > unsigned(states_))
                return false;
        }
    return true;
}

// Writes the counters and the ant, then the pages in pages_ order, then the hot list as indexes
// into that order. restore() reads in this same sequence, so the two must change together. The
// ant's page must be hot, since its offset is taken from the uncompressed cells.
void UnboundedField::save(ByteWriter& out) const {
    out.number(std::uint64_t(moves_));
    out.number(std::uint64_t(ticks_));
    out.number(std::uint64_t(heading_));
    out.number(std::uint64_t(internalState()));
    // The scratch buffer counts towards bytesUsed_, so its existence is saved to keep the memory
    // limit falling at the same move.
    out.number(scratch_.empty() ? 0 : 1);
    out.number(pages_.size());
    out.number(std::uint64_t(page_->index));
    out.number(std::uint64_t(cell_ - page_->hot->bytes));
    // At LZ4's worst-case size, packing a page cannot fail for want of room.
    std::vector<std::uint8_t> packing(packBound());
    for (const Page& page : pages_) {
        out.signedNumber(page.px);
        out.signedNumber(page.py);
        out.number(std::uint64_t(page.lastHere));
        out.number((page.hot ? 1 : 0) | (page.keptHot ? 2 : 0));
        if (page.hot) out.bytes(packing.data(), packCells(page.hot->bytes, packing.data(), packing.size()));
        else out.bytes(page.packed.get(), page.packedSize);
    }
    // Newest first: this order decides which pages are compressed first when memory runs short.
    for (const Page* page = newest_; page; page = page->older) out.number(std::uint64_t(page->index));
}

bool UnboundedField::restore(ByteReader& in) {
    pages_.clear();
    table_ = std::make_unique<PageTable>();
    newest_ = oldest_ = page_ = nullptr;
    cell_ = nullptr;
    hotCount_ = 0, packedBytes_ = 0;
    witness_ = nullptr;
    scratch_ = {};
    scratchOf_ = nullptr;
    outOfMemory_ = backAtStart_ = false;
    bytesUsed_ = table_->slots.size() * sizeof(Page*) + square_.size();  // as the constructor counts them
    moves_ = in.number(0, std::int64_t(1) << 62);
    // Undoing a move lowers moves_ but still advances ticks_, so the clock is never behind the
    // move count.
    ticks_ = in.number(moves_, std::int64_t(1) << 62);
    heading_ = int(in.number(0, 3));
    base_ = int(in.number(0, rule_.states - 1)) * codesPerState;
    const bool scratch = in.number(0, 1) == 1;
    const std::int64_t count = in.number(1, std::int64_t(memoryBytes_ / sizeof(Page)) + 1);
    const std::int64_t current = in.number(0, count - 1), offset = in.number(0, pageBytes - 1);
    if (in.failed()) return false;
    // Cold pages are unpacked here to be checked. LZ4's bound exceeds its input size, so all 256 *
    // 256 = 65536 bytes of a page fit.
    scratch_.resize(packBound());
    if (scratch) bytesUsed_ += heldFor(packBound());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t px = in.signedNumber(), py = in.signedNumber(), lastHere = in.number(0, ticks_);
        const std::int64_t flags = in.number(0, 3);
        const bool hot = (flags & 1) != 0;
        const std::string_view data = in.bytes(packBound());
        // A filled slot means these coordinates came before; a second page there would be refused.
        if (in.failed() || px > maxPageCoordinate || px < -maxPageCoordinate || py > maxPageCoordinate || py < -maxPageCoordinate || *table_->find(px, py)) return false;
        auto cells = std::unique_ptr<Cells>(hot ? new (std::nothrow) Cells : nullptr);
        std::uint8_t* into = hot ? (cells ? cells->bytes : nullptr) : scratch_.data();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        // The order matters: validCells() reads a whole page, which is there only once unpacking
        // has succeeded.
        if (!into || !unpackCells(bytes, data.size(), into) || !validCells(into, px == 0 && py == 0)) return false;
        Page& page = *addPage(px, py);
        page.lastHere = lastHere;
        page.keptHot = (flags & 2) != 0;
        if (hot) {
            page.hot = std::move(cells);
            ++hotCount_;
            bytesUsed_ += hotPageBytes();
        } else {
            page.packed.reset(new (std::nothrow) std::uint8_t[data.size()]);
            if (!page.packed || data.empty() || !scratch) return false;
            std::memcpy(page.packed.get(), bytes, data.size());
            page.packedSize = std::uint32_t(data.size());
            // The summary is not saved but derived again from the unpacked cells.
            page.summary = summarize(into);
            // summarize() is static and cannot see the starting square, so with one the flag is
            // worked out again.
            if (!square_.empty()) page.summary.settled = settledPage(page, into);
            packedBytes_ += data.size();
            bytesUsed_ += heldFor(data.size());
        }
        if (bytesUsed_ > memoryBytes_) return false;
    }
    if (!scratch) scratch_ = {};
    if (!*table_->find(0, 0)) return false;  // the start cell's page, with its flag checked
    for (std::int64_t i = 0; i < hotCount_; ++i) {
        Page& page = pages_[std::size_t(in.number(0, count - 1))];
        // A page already linked has an older neighbour or is the tail, so this refuses repeats.
        // hotCount_ distinct hot pages then make the list complete.
        if (in.failed() || !page.hot || page.older || oldest_ == &page) return false;
        // Each page joins at the old end, so indexes 4, 7, 2 leave 4 newest and 2 oldest.
        page.newer = oldest_;
        (oldest_ ? oldest_->older : newest_) = &page;
        oldest_ = &page;
    }
    // The start cell's offset 32896, for example, gives row 128 and column 128. Rows and columns 0
    // and 255 are border, where the ant cannot stand.
    const int row = int(offset / pageStride), col = int(offset % pageStride);
    page_ = &pages_[std::size_t(current)];
    if (in.failed() || !page_->hot || row < 1 || row > pageSide || col < 1 || col > pageSide) return page_ = nullptr, false;
    cell_ = page_->hot->bytes + offset;
    return true;
}

}  // namespace virn
