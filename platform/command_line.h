// The programs' command lines: options parsed by CLI11, with each program's own usage text for
// --help, --version, and one line on standard error for a wrong command line.
#pragma once

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/printable.h"
#include "version.h"

namespace virn {

// What a wrong command line is told, from the option library's complaint: escaped, and an option
// given without its value said in words rather than as the library's type ("INT:INT in [1 - 4096]").
inline std::string commandLineComplaint(const CLI::ParseError& error) {
    const std::string what = error.what();
    const auto colon = what.find(": ");
    const std::string missing = " missing";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && colon != std::string::npos && what.size() > missing.size() &&
        what.compare(what.size() - missing.size(), missing.size(), missing) == 0)
        return printableName(what.substr(0, colon)) + ": the value is missing";
    return printableName(what);
}

// Parses `argv` into the options added to `app`, with -h/--help and --version added here.
// Returns -1 when the program goes on; otherwise the exit status: 0 after the usage text or the
// version (on standard output), 2 after a wrong command line.
inline int parseCommandLine(CLI::App& app, int argc, char** argv, const char* usage) {
    bool help = false, version = false;
    app.set_help_flag();
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    const std::string name = app.get_name();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "%s: %s; see %s --help\n", name.c_str(), commandLineComplaint(error).c_str(), name.c_str());
        return 2;
    }
    if (help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (version) {
        std::printf("%s %s\n", name.c_str(), virnVersion);
        return 0;
    }
    return -1;
}

// A whole count written as digits or as 1e8, from 0 to `most`; false for anything else.
inline bool parseWholeCount(const std::string& text, double most, std::int64_t& value) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(number >= 0 && number <= most) || number != std::floor(number)) return false;
    value = std::int64_t(number);
    return true;
}

// A shard "K/N", both plain decimal digits, with 1 <= K <= N <= `most`; false for anything else
// (a number too large for an int included: it is refused, never wrapped).
inline bool parseShardOption(const std::string& text, int most, int& k, int& n) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return false;
    const auto whole = [](std::string_view digits, long long& value) {
        if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        value = std::stoll(std::string(digits));
        return true;
    };
    long long shard = 0, shards = 0;
    if (!whole(std::string_view(text).substr(0, slash), shard) || !whole(std::string_view(text).substr(slash + 1), shards) ||
        shards < 1 || shards > most || shard < 1 || shard > shards)
        return false;
    k = int(shard);
    n = int(shards);
    return true;
}

}  // namespace virn
