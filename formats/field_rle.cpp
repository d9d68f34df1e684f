// The arena and the grid without walls as RLE fields with their tables.
#include "formats/field_rle.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "engine/rule_set.h"
#include "engine/turmite.h"
#include "formats/ant_automaton.h"
#include "formats/rle_writer.h"

namespace virn {

namespace {

// Text without a colon, even empty text, gives one rule, so the list is never empty. "llrr:rl" is
// cut at 4 into "llrr", and the search goes on from 5 for "rl".
std::vector<std::string> splitRules(std::string_view text) {
    std::vector<std::string> rules;
    for (std::size_t from = 0;;) {
        const std::size_t colon = text.find(':', from);
        // On the last piece colon is npos, so the count is far larger than what remains and substr
        // stops at the end of the text.
        rules.push_back(upperCase(std::string(text.substr(from, colon - from))));
        if (colon == std::string_view::npos) return rules;
        from = colon + 1;
    }
}

std::string tooManyRules(std::size_t rules) {
    return "the ants follow " + std::to_string(rules) + " different rules; an RLE table holds at most " +
           std::to_string(maxAutomatonRules);
}

// "ant 3 stands ..." or "ants 3, 5 stand ...".
std::string antsText(const std::vector<int>& ants, const char* one, const char* many) {
    std::string text = ants.size() == 1 ? "ant" : "ants";
    for (std::size_t k = 0; k < ants.size(); ++k) text += (k ? ", " : " ") + std::to_string(ants[k]);
    return text + " " + (ants.size() == 1 ? one : many);
}

// An ant's cell of the arena (x and y counted from 0 inside the border), its index and heading.
struct AntCell {
    // index counts from 0 in the list of distinct rules that rulesOfAnts returns, not in the run's
    // own rule table.
    int x, y, index, heading;
};

// The ants' cells, the first ant of a cell holding it; the rest are said in `warning`.
std::vector<AntCell> antCells(const ProgramState& s, const std::vector<std::string>& used, std::string& warning) {
    const Arena& a = s.arena;
    const int width = a.right - a.left - 1, height = a.bottom - a.top - 1;
    std::vector<AntCell> cells;
    std::vector<int> shared, outside;
    // An entry of an edited file whose rules did not split is replayed without ants.
    const int ants = s.ruleTable.ruleCount >= 1 ? std::min(s.antCount, int(s.antTable.ants.size()) - 1) : 0;
    // Ants count from 1 and slot 0 of the table is passed over, which is why the bound above is
    // size() - 1. The two lists keep these numbers for the warning.
    for (int i = 1; i <= ants; ++i) {
        const Ant& ant = s.antTable.ants[std::size_t(i)];
        // The border occupies a.left and a.right, so the first inner column is a.left + 1. With
        // left 0 and right 101 the width is 100: x 1 becomes 0, x 100 becomes 99, and x 101
        // becomes 100, which is outside.
        const int x = ant.x - a.left - 1, y = ant.y - a.top - 1;
        if (x < 0 || y < 0 || x >= width || y >= height) {
            outside.push_back(i);
            continue;
        }
        // Compares with the ants placed so far, so the time grows with the square of their number.
        // Keeping cells distinct matters to arenaRle, which reads the colour under an ant from the
        // cell it then overwrites.
        if (std::any_of(cells.begin(), cells.end(), [&](const AntCell& c) { return c.x == x && c.y == y; })) {
            shared.push_back(i);
            continue;
        }
        // Ants take the rules in turn: with two rules, ants 1, 2, 3 follow rules 1, 2, 1. This
        // must stay in step with rulesOfAnts, which does the same counting from 0; otherwise the
        // search below could miss and give an index the table lacks.
        const std::string& rule = s.ruleTable.rules[std::size_t((i - 1) % s.ruleTable.ruleCount + 1)];
        const int index = int(std::find(used.begin(), used.end(), rule) - used.begin());
        // The mask keeps the heading in 0..3; a larger one would spill into the states of the next
        // colour.
        cells.push_back({x, y, index, ant.heading & 3});
    }
    // Both parts end in "; ", which arenaRle relies on when it cuts the last two characters.
    if (!shared.empty())
        warning += antsText(shared, "shares a cell with an earlier ant and is", "share cells with earlier ants and are") +
                   " left out; ";
    if (!outside.empty())
        warning += antsText(outside, "stands outside the arena and is", "stand outside the arena and are") + " left out; ";
    return cells;
}

// The smallest box holding every cell of the pages that is not in state 0, and the ant's cell.
GridBox occupiedBox(const UnboundedField& field, const std::vector<GridBox>& pages) {
    const GridPoint ant = field.position();
    // Starting from the ant's cell keeps the box from being empty: a grid with no coloured cell
    // gives a box of 1 x 1.
    GridBox box{ant.x, ant.y, ant.x, ant.y};
    std::uint8_t row[UnboundedField::pageSide];
    for (const GridBox& page : pages)
        for (std::int64_t y = page.top; y <= page.bottom; ++y) {
            field.rowStates(page.left, y, UnboundedField::pageSide, row);
            int first = 0, last = UnboundedField::pageSide - 1;
            while (first <= last && row[first] == 0) ++first;
            while (last >= first && row[last] == 0) --last;
            // In a blank row first has run past last, and the row must not widen the box.
            if (first > last) continue;
            box = {std::min(box.left, page.left + first), std::min(box.top, y), std::max(box.right, page.left + last),
                   std::max(box.bottom, y)};
        }
    return box;
}

// Row y of the box: the pages that cross it from left to right, the gaps between them empty,
// and the ant's state on its cell (which may lie outside every page, when the grid outgrew its
// memory as the ant stepped off the last page it could have).
void writeGridRow(RleWriter& writer, const UnboundedField& field, std::span<const GridBox> band, const GridBox& box,
                  std::int64_t y, int antState) {
    const GridPoint ant = field.position();
    std::uint8_t row[UnboundedField::pageSide];
    std::int64_t x = box.left;  // the next cell to write
    // Relies on x being the first unwritten cell and on end not lying before it. An ant met here
    // stands where no page holds a cell, so its state for colour 0 is used unchanged.
    auto upTo = [&](std::int64_t end) {  // empty cells before `end`, the ant among them
        if (ant.y == y && ant.x >= x && ant.x < end) {
            writer.cells(0, ant.x - x);
            writer.cells(antState, 1);
            x = ant.x + 1;
        }
        // The count is 0 when two pages touch, or when the ant stood on the cell just before end.
        writer.cells(0, end - x);
        x = std::max(x, end);
    };
    for (const GridBox& page : band) {
        // The box may cut through a page, so only the columns inside it are read; a page wholly to
        // one side gives from > to and is skipped.
        const std::int64_t from = std::max(page.left, box.left), to = std::min(page.right, box.right);
        if (from > to) continue;
        upTo(from);
        field.rowStates(from, y, int(to - from + 1), row);
        // antState was worked out for colour 0, and a step of one colour is 4 states. With 16
        // colours, index 0 and heading 1 it is 17, and on colour 5 it becomes 17 + 20 = 37.
        for (std::int64_t at = from; at <= to; ++at)
            writer.cells(ant.y == y && ant.x == at ? antState + 4 * row[at - from] : row[at - from], 1);
        x = to + 1;
    }
    upTo(box.right + 1);
    writer.endRow();
}

}  // namespace

// A rule that no ant reaches takes no index: LR, RL, LR gives LR, RL for five ants but only LR for
// one. The position in the result is the index in the table, so the order matters to antCells. No
// rules or no ants give an empty list.
std::vector<std::string> rulesOfAnts(const std::vector<std::string>& rules, int antCount) {
    std::vector<std::string> used;
    for (int i = 0; i < antCount && !rules.empty(); ++i) {
        const std::string& rule = rules[std::size_t(i) % rules.size()];
        if (std::find(used.begin(), used.end(), rule) == used.end()) used.push_back(rule);
    }
    return used;
}

// Counts the rules in use, not those in the text: four different rules pass with three ants and
// are refused with four.
std::string rleRefusal(std::string_view ruleSetText, int antCount) {
    const std::size_t used = rulesOfAnts(splitRules(ruleSetText), antCount).size();
    return used > std::size_t(maxAutomatonRules) ? tooManyRules(used) : std::string();
}

bool arenaRle(const ProgramState& s, const Screen& screen, std::string& text, std::string& error, std::string& warning) {
    warning.clear();
    std::vector<std::string> rules;
    for (int r = 1; r <= s.ruleTable.ruleCount; ++r) rules.push_back(s.ruleTable.rules[std::size_t(r)]);
    const std::vector<std::string> used = rulesOfAnts(rules, std::max(s.antCount, 0));
    // One rule takes 4 * 16 = 64 states on top of the 16 colours: three need 208, four would need
    // 272, over the 256 of a table. On this return `text` is left untouched.
    if (used.size() > std::size_t(maxAutomatonRules)) {
        error = tooManyRules(used.size());
        return false;
    }
    const AntAutomaton table = letterRuleAutomaton(used, s.colourShift, automatonName(used, s.colourShift));
    const Arena& a = s.arena;
    const int width = a.right - a.left - 1, height = a.bottom - a.top - 1;
    std::vector<std::uint8_t> cells(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            cells[std::size_t(y) * width + x] = std::uint8_t(screen.pixel(a.left + 1 + x, a.top + 1 + y) & 15);
    // Must come after the colours are filled in, since an ant's state includes the colour under
    // it.
    for (const AntCell& ant : antCells(s, used, warning)) {
        std::uint8_t& cell = cells[std::size_t(ant.y) * width + ant.x];
        cell = std::uint8_t(table.antState(ant.index, cell, ant.heading));
    }
    if (s.cleanserInterval != 0) warning += "the cleanser does not go with the file; ";
    // Drops the "; " after the last part.
    if (!warning.empty()) warning.erase(warning.size() - 2);
    text = "#C VIRN's arena after " + std::to_string(s.runIterations) + " iterations\n#C of " +
           s.ruleSetText.substr(0, 40) + ", colour shift " + std::to_string(s.colourShift) + "\n";
    // The writer works on the same string, so the "#C" lines are put there first, and the rule
    // section is appended only after finish().
    RleWriter writer(text, width, height,
                     table.name + ":T" + std::to_string(width) + "," + std::to_string(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) writer.cells(cells[std::size_t(y) * width + x], 1);
        writer.endRow();
    }
    writer.finish();
    appendRuleSection(table, text);
    return true;
}

}  // namespace virn

namespace virn {

namespace {

// Both the refusal and the writer get their table here, so the states counted are those of the
// table written.
AntAutomaton fieldAutomaton(const UnboundedField& field) {
    if (!field.letterRule()) return turmiteAutomaton(field.turmite());
    const std::vector<std::string> rules{turmiteLetters(field.turmite())};
    return letterRuleAutomaton(rules, 0, automatonName(rules, 0));
}

// "#C" lines that say what the field is: the rule (a long notation over several lines), the
// moves, and the start.
std::string fieldComments(const UnboundedField& field, std::string_view rule, std::int64_t moves) {
    std::string text;
    // A letter rule passed in turmite notation takes the other branch, which spells the notation
    // out in pieces of 66 characters: 150 characters give lines of 66, 66 and 18.
    if (field.letterRule() && !looksLikeTurmite(rule)) {
        text = "#C One VIRN ant of " + std::string(rule.substr(0, 16)) + " after " + std::to_string(moves) + " moves,\n";
    } else {
        for (std::size_t at = 0; at < rule.size(); at += 66) text += "#C " + std::string(rule.substr(at, 66)) + "\n";
        text += "#C One VIRN turmite of that table after " + std::to_string(moves) + " moves,\n";
    }
    const RandomStart& start = field.start();
    if (start.box == 0) return text + "#C started at 0,0 heading up on an empty grid\n";
    return text + "#C started at 0,0 heading up on the " + std::to_string(start.box) + " x " +
           std::to_string(start.box) + " square of start " + std::to_string(start.number) + " of seed " +
           std::to_string(start.seed) + "\n";
}

}  // namespace

std::string unboundedRleRefusal(const UnboundedField& field) {
    const AntAutomaton table = fieldAutomaton(field);
    // For example, 7 states and 8 colours need 8 + 4 * 8 * 7 = 232 and fit, while 8 states and 8
    // colours need 264 and do not.
    if (table.states() <= maxAutomatonStates) return "";
    return "a turmite of " + std::to_string(table.indices) + " states and " + std::to_string(table.colours) +
           " colours needs " + std::to_string(table.states()) + " states in an RLE table, which holds at most " +
           std::to_string(maxAutomatonStates);
}

std::string rleFileName(std::string_view rule) {
    if (rule.size() <= 200) return std::string(rule) + ".rle";
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Taking the bytes as unsigned char keeps those above 127 from being sign-extended; the
    // product wraps modulo 2^64, so equal rules give equal names.
    for (unsigned char c : rule) hash = (hash ^ c) * 0x100000001b3ull;
    char name[40];
    // The hash is padded to 16 digits, so the name has 28 characters and fits the buffer.
    std::snprintf(name, sizeof name, "turmite-%016llx.rle", (unsigned long long)hash);
    return name;
}

std::string unboundedFieldRle(const UnboundedField& field, std::string_view rule, std::int64_t moves) {
    const AntAutomaton table = fieldAutomaton(field);
    std::vector<GridBox> pages = field.pageBoxes();
    // The row loop below needs this order: by top so that it can move through the pages once, by
    // left because writeGridRow writes from left to right.
    std::sort(pages.begin(), pages.end(),
              [](const GridBox& p, const GridBox& q) { return p.top != q.top ? p.top < q.top : p.left < q.left; });
    const GridBox box = occupiedBox(field, pages);
    std::string text = fieldComments(field, rule, moves) + "#CXRLE Pos=" + std::to_string(box.left) + "," +
                       std::to_string(box.top) + " Gen=" + std::to_string(moves) + "\n";
    RleWriter writer(text, box.right - box.left + 1, box.bottom - box.top + 1, table.name);
    // The state for colour 0; writeGridRow adds the colour the ant really stands on.
    const int antState = table.antState(field.internalState(), 0, field.heading() & 3);
    auto band = pages.begin();
    for (std::int64_t y = box.top; y <= box.bottom; ++y) {
        while (band != pages.end() && band->bottom < y) ++band;
        // band to end are the pages that cross row y. Neither goes back above band, as y only
        // grows. In a gap between pages the range is empty, and the row is written as empty cells
        // and perhaps the ant.
        auto end = band;
        while (end != pages.end() && end->top <= y) ++end;
        // A pointer and a count: older standard libraries (the web page's) have no span of two iterators.
        const std::span<const GridBox> row(pages.data() + (band - pages.begin()), std::size_t(end - band));
        writeGridRow(writer, field, row, box, y, antState);
    }
    writer.finish();
    appendRuleSection(table, text);
    return text;
}

}  // namespace virn
