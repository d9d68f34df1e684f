// Text from outside (file names, option values, lines of a rules file) made safe to print on a
// terminal: no escape sequence or other control character reaches it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace virn {

// The text with control characters and bytes above 127 as \xHH, and cut to about `most`
// characters with "..." when longer.
inline std::string printable(std::string_view text, std::size_t most = 60) {
    std::string out;
    for (unsigned char c : text.substr(0, most)) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
    }
    if (text.size() > most) out += "...";
    return out;
}

// A file name as the programs print it: escaped, and cut only when absurdly long.
inline std::string printableName(std::string_view name) { return printable(name, 1000); }

}  // namespace virn
