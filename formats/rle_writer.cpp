// The RLE pattern writer: runs, row ends and lines kept short.
#include "formats/rle_writer.h"

namespace virn {

namespace {

constexpr std::size_t maxLineLength = 70;

}  // namespace

std::string rleStateTag(int state) {
    if (state <= 0) return ".";
    if (state <= 24) return std::string(1, char('A' + state - 1));
    const int above = state - 25;
    return std::string{char('p' + above / 24), char('A' + above % 24)};
}

RleWriter::RleWriter(std::string& out, std::int64_t width, std::int64_t height, std::string_view rule) : out_(out) {
    out_ += "x = " + std::to_string(width) + ", y = " + std::to_string(height) + ", rule = ";
    out_ += rule;
    out_ += '\n';
    lineStart_ = out_.size();
}

void RleWriter::cells(int state, std::int64_t count) {
    if (count <= 0) return;
    if (state != runState_) flushRun(false);
    if (runLength_ == 0) runState_ = state;
    runLength_ += count;
}

void RleWriter::endRow() {
    flushRun(true);
    ++rowEnds_;
}

void RleWriter::finish() {
    flushRun(true);
    rowEnds_ = 0;  // the rows after the last cells are empty
    item(1, "!");
    out_ += '\n';
    lineStart_ = out_.size();
}

// The run gathered so far; empty cells at a row's end need not be written.
void RleWriter::flushRun(bool rowEnds) {
    if (runLength_ > 0 && !(rowEnds && runState_ == 0)) {
        if (rowEnds_ > 0) item(rowEnds_, "$");
        rowEnds_ = 0;
        item(runLength_, rleStateTag(runState_));
    }
    runLength_ = 0;
    runState_ = 0;
}

void RleWriter::item(std::int64_t count, std::string_view tag) {
    std::string text = count > 1 ? std::to_string(count) : std::string();
    text += tag;
    if (out_.size() - lineStart_ + text.size() > maxLineLength) {
        out_ += '\n';
        lineStart_ = out_.size();
    }
    out_ += text;
}

}  // namespace virn
