// A reader of RLE fields and of the rule tables they carry, and a runner of such a table, written
// for the tests from the formats' published description and sharing nothing with the program's
// own writer or reader: what another program that reads these files would do with the program's.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace virn::testing {

// A field as the file gives it: width x height states, row after row, on a torus when the rule
// name has the suffix ":TW,H", else on a plane without bounds placed at (posX, posY).
struct CaField {
    std::int64_t width = 0, height = 0;
    std::string rule;  // the name without its suffix
    bool torus = false;
    std::int64_t posX = 0, posY = 0;  // from a "#CXRLE Pos=X,Y" line
    std::vector<int> cells;
    int at(std::int64_t x, std::int64_t y) const { return cells[std::size_t(y * width + x)]; }
};

// One transition: five places (cell, north, east, south, west) and the result, each either a
// state (>= 0) or a variable (-1 - its number).
struct CaTransition {
    int places[5];
    int result;
};

struct CaTable {
    int states = 0;
    std::vector<std::vector<bool>> vars;  // by number: which states each holds
    std::vector<CaTransition> transitions;
};

inline std::string caTrim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

inline std::vector<std::string> caLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The field of an RLE text; false with `error` set when it is not one.
inline bool readCaField(std::string_view text, CaField& f, std::string& error) {
    const std::vector<std::string> lines = caLines(text);
    std::size_t i = 0;
    for (; i < lines.size() && (lines[i].empty() || lines[i][0] == '#'); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("#CXRLE", 0) == 0) {
            const std::size_t pos = l.find("Pos=");
            if (pos != std::string::npos) std::sscanf(l.c_str() + pos, "Pos=%ld,%ld", &f.posX, &f.posY);
        }
    }
    if (i == lines.size()) return error = "no header", false;
    // The header: comma-separated key = value; the rule comes last, and its suffix holds a comma.
    std::string line = lines[i];
    std::string ruleText;
    if (const std::size_t r = line.find("rule"); r != std::string::npos) {
        const std::size_t eq = line.find('=', r);
        if (eq == std::string::npos) return error = "rule without =", false;
        ruleText = caTrim(line.substr(eq + 1));
        line = line.substr(0, r);
        line = line.substr(0, line.find_last_of(','));
    }
    if (!ruleText.empty()) line += ", rule = " + ruleText.substr(0, ruleText.find(':'));
    std::stringstream header(line);
    std::string part;
    bool sawX = false, sawY = false;
    if (const std::size_t colon = ruleText.find(':'); colon != std::string::npos) {
        long w = 0, h = 0;
        if (std::sscanf(ruleText.c_str() + colon, ":T%ld,%ld", &w, &h) != 2) return error = "bad grid suffix", false;
        f.torus = true;
        f.posX = w, f.posY = h;  // for the check below, once the size is known
    }
    while (std::getline(header, part, ',')) {
        const std::size_t eq = part.find('=');
        if (eq == std::string::npos) return error = "header part without =", false;
        const std::string key = caTrim(part.substr(0, eq)), value = caTrim(part.substr(eq + 1));
        if (key == "x") f.width = std::stoll(value), sawX = true;
        else if (key == "y") f.height = std::stoll(value), sawY = true;
        else if (key == "rule") f.rule = value;
    }
    if (!sawX || !sawY) return error = "no x or y", false;
    if (f.torus) {
        if (f.posX != f.width || f.posY != f.height) return error = "torus of another size", false;
        f.posX = f.posY = 0;
    }
    f.cells.assign(std::size_t(f.width * f.height), 0);
    std::string items;
    for (++i; i < lines.size() && (lines[i].empty() || lines[i][0] != '@'); ++i) items += lines[i];
    std::int64_t x = 0, y = 0;
    long count = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const char c = items[k];
        if (std::isspace((unsigned char)c)) continue;
        if (std::isdigit((unsigned char)c)) {
            count = count * 10 + (c - '0');
            continue;
        }
        const long n = count == 0 ? 1 : count;
        count = 0;
        if (c == '!') return true;
        if (c == '$') {
            y += n, x = 0;
            continue;
        }
        int state;
        if (c == 'b' || c == '.') state = 0;
        else if (c == 'o') state = 1;
        else if (c >= 'A' && c <= 'X') state = c - 'A' + 1;
        else if (c >= 'p' && c <= 'y' && k + 1 < items.size() && items[k + 1] >= 'A' && items[k + 1] <= 'X') {
            state = 24 * (c - 'p' + 1) + (items[k + 1] - 'A' + 1);
            ++k;
        } else {
            return error = std::string("bad tag ") + c, false;
        }
        if (y >= f.height || x + n > f.width) return error = "cells beyond the header's size", false;
        for (long j = 0; j < n; ++j) f.cells[std::size_t(y * f.width + x + j)] = state;
        x += n;
    }
    return error = "no !", false;
}

// The table of the file's @RULE; only von Neumann neighbours without symmetries are needed here.
inline bool readCaTable(std::string_view text, const std::string& rule, CaTable& t, std::string& error) {
    const std::vector<std::string> lines = caLines(text);
    std::size_t i = 0;
    while (i < lines.size() && caTrim(lines[i]) != "@RULE " + rule) ++i;
    if (i == lines.size()) return error = "no @RULE " + rule, false;
    while (i < lines.size() && caTrim(lines[i]) != "@TABLE") ++i;
    if (i == lines.size()) return error = "no @TABLE", false;
    std::map<std::string, int> names;
    for (++i; i < lines.size() && (lines[i].empty() || lines[i][0] != '@'); ++i) {
        const std::string line = caTrim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("n_states:", 0) == 0) {
            t.states = std::stoi(line.substr(9));
            continue;
        }
        if (line.rfind("neighborhood:", 0) == 0) {
            if (caTrim(line.substr(13)) != "vonNeumann") return error = "neighbourhood " + line, false;
            continue;
        }
        if (line.rfind("symmetries:", 0) == 0) {
            if (caTrim(line.substr(11)) != "none") return error = "symmetries " + line, false;
            continue;
        }
        if (line.rfind("var ", 0) == 0) {
            const std::size_t eq = line.find('='), open = line.find('{'), close = line.find('}');
            if (eq == std::string::npos || open == std::string::npos || close == std::string::npos)
                return error = "bad var " + line, false;
            std::vector<bool> members(std::size_t(t.states), false);
            std::stringstream list(line.substr(open + 1, close - open - 1));
            std::string m;
            while (std::getline(list, m, ',')) {
                m = caTrim(m);
                if (names.count(m)) {  // an earlier variable's members
                    const std::vector<bool>& v = t.vars[std::size_t(names[m])];
                    for (std::size_t s = 0; s < v.size(); ++s) members[s] = members[s] || v[s];
                } else {
                    const int s = std::stoi(m);
                    if (s < 0 || s >= t.states) return error = "member out of range " + m, false;
                    members[std::size_t(s)] = true;
                }
            }
            names[caTrim(line.substr(4, eq - 4))] = int(t.vars.size());
            t.vars.push_back(members);
            continue;
        }
        std::vector<std::string> tokens;
        if (line.find(',') == std::string::npos) {
            for (char c : line) tokens.push_back(std::string(1, c));
        } else {
            std::stringstream list(line);
            std::string token;
            while (std::getline(list, token, ',')) tokens.push_back(caTrim(token));
        }
        if (tokens.size() != 6) return error = "a transition of " + std::to_string(tokens.size()) + " places", false;
        CaTransition tr{};
        for (int k = 0; k < 6; ++k) {
            const std::string& token = tokens[std::size_t(k)];
            int value;
            if (names.count(token)) value = -1 - names[token];
            else if (!token.empty() && std::all_of(token.begin(), token.end(), ::isdigit)) value = std::stoi(token);
            else return error = "unknown name " + token, false;
            if (k < 5) tr.places[k] = value;
            else tr.result = value;
        }
        t.transitions.push_back(tr);
    }
    if (t.states < 2 || t.states > 256) return error = "n_states", false;
    return true;
}

// The new state of a cell with this neighbourhood: the first transition that matches, a variable
// standing for one state wherever it appears; the cell's own state when none does.
inline int caNext(const CaTable& t, const int (&n)[5]) {
    for (const CaTransition& tr : t.transitions) {
        int names[5], values[5], bound = 0;  // the variables bound so far, and their states
        auto valueOf = [&](int name) {
            for (int b = 0; b < bound; ++b)
                if (names[b] == name) return values[b];
            return -1;
        };
        bool match = true;
        for (int k = 0; k < 5 && match; ++k) {
            const int p = tr.places[k];
            if (p >= 0) {
                match = n[k] == p;
            } else if (const int v = valueOf(p); v >= 0) {
                match = v == n[k];
            } else {
                match = t.vars[std::size_t(-1 - p)][std::size_t(n[k])];
                names[bound] = p, values[bound] = n[k], ++bound;
            }
        }
        if (match) return tr.result >= 0 ? tr.result : valueOf(tr.result);
    }
    return n[0];
}

// Runs the field `generations` times, every cell at once from the generation before. A plane
// grows where a cell at its edge is not empty, which needs an empty neighbourhood to stay empty
// (false when it does not). Only the cells next to one that changed are looked at again: any
// other has the neighbourhood it had, and so the state it had.
inline bool runCa(CaField& f, const CaTable& t, int generations) {
    std::unordered_map<std::uint64_t, int> memo;
    auto next = [&](const int (&n)[5]) {
        std::uint64_t key = 0;
        for (int v : n) key = key << 8 | std::uint64_t(v);
        auto found = memo.find(key);
        if (found != memo.end()) return found->second;
        return memo[key] = caNext(t, n);
    };
    if (!f.torus && next({0, 0, 0, 0, 0}) != 0) return false;
    auto inside = [&](std::int64_t& x, std::int64_t& y) {
        if (f.torus) x = (x + f.width) % f.width, y = (y + f.height) % f.height;
        return x >= 0 && y >= 0 && x < f.width && y < f.height;
    };
    auto cell = [&](std::int64_t x, std::int64_t y) { return inside(x, y) ? f.at(x, y) : 0; };
    auto atEdge = [&](std::int64_t i) {
        const std::int64_t x = i % f.width, y = i / f.width;
        return x == 0 || y == 0 || x == f.width - 1 || y == f.height - 1;
    };
    std::vector<std::int64_t> dirty;
    bool grow = false;
    auto everyCell = [&] {
        dirty.clear();
        for (std::int64_t i = 0; i < f.width * f.height; ++i) {
            dirty.push_back(i);
            grow = grow || (!f.torus && f.cells[std::size_t(i)] != 0 && atEdge(i));
        }
    };
    everyCell();
    std::vector<int> seen(f.cells.size(), -1);  // the generation for which a cell is already listed
    for (int g = 0; g < generations; ++g) {
        if (grow || f.width == 0 || f.height == 0) {
            const std::int64_t m = 32, w = f.width + 2 * m, h = f.height + 2 * m;
            std::vector<int> grown(std::size_t(w * h), 0);
            for (std::int64_t y = 0; y < f.height; ++y)
                for (std::int64_t x = 0; x < f.width; ++x) grown[std::size_t((y + m) * w + x + m)] = f.at(x, y);
            f.cells = grown, f.width = w, f.height = h, f.posX -= m, f.posY -= m;
            grow = false;
            everyCell();
            seen.assign(f.cells.size(), -1);
        }
        std::vector<std::pair<std::int64_t, int>> changes;
        for (const std::int64_t i : dirty) {
            const std::int64_t x = i % f.width, y = i / f.width;
            const int n[5] = {cell(x, y), cell(x, y - 1), cell(x + 1, y), cell(x, y + 1), cell(x - 1, y)};
            const int v = next(n);
            if (v != f.cells[std::size_t(i)]) changes.push_back({i, v});
        }
        dirty.clear();
        for (const auto& [i, v] : changes) {
            f.cells[std::size_t(i)] = v;
            grow = grow || (!f.torus && v != 0 && atEdge(i));
            const std::int64_t x = i % f.width, y = i / f.width;
            const std::int64_t around[5][2] = {{x, y}, {x, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y}};
            for (const auto& place : around) {
                std::int64_t ax = place[0], ay = place[1];
                if (!inside(ax, ay)) continue;
                const std::int64_t j = ay * f.width + ax;
                if (seen[std::size_t(j)] != g) seen[std::size_t(j)] = g, dirty.push_back(j);
            }
        }
    }
    return true;
}

// The states that are not 0, by their place on the plane (x, y, state), for fields placed apart.
inline std::set<std::tuple<std::int64_t, std::int64_t, int>> caOccupied(const CaField& f) {
    std::set<std::tuple<std::int64_t, std::int64_t, int>> cells;
    for (std::int64_t y = 0; y < f.height; ++y)
        for (std::int64_t x = 0; x < f.width; ++x)
            if (f.at(x, y) != 0) cells.insert({f.posX + x, f.posY + y, f.at(x, y)});
    return cells;
}

}  // namespace virn::testing
