// The pattern part of an RLE file, the form in which fields of cells are exchanged with other
// programs: comment lines, the header, then the cells as runs of states row after row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace virn {

// The largest cell state an RLE field can hold.
inline constexpr int maxRleState = 255;

// The tag of a state in a field of more than two states: "." for 0, "A".."X" for 1..24, and a
// prefix letter "p".."y" for each further block of 24 ("pA" is 25, "yO" 255).
std::string rleStateTag(int state);

// Writes one field into `out`. Runs of one state are merged, what ends a row in state 0 is left
// out, empty rows are counted before a "$", and no line is longer than 70 characters.
class RleWriter {
public:
    // Appends the header "x = W, y = H, rule = RULE" (RULE with its grid suffix, if any).
    RleWriter(std::string& out, std::int64_t width, std::int64_t height, std::string_view rule);

    // `count` cells of `state` (0..maxRleState) continue the current row.
    void cells(int state, std::int64_t count);
    // Ends the current row; the rest of it is state 0.
    void endRow();
    // Ends the pattern with "!" and a line end; rows not written are state 0.
    void finish();

private:
    void flushRun(bool rowEnds);
    void item(std::int64_t count, std::string_view tag);

    std::string& out_;
    std::size_t lineStart_ = 0;  // where the line being written begins in out_
    int runState_ = 0;
    std::int64_t runLength_ = 0;
    std::int64_t rowEnds_ = 0;  // row ends not yet written: written only before cells that follow
};

}  // namespace virn
