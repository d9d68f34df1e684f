// The programs' command lines: options parsed by CLI11, with each program's own usage text for
// --help, --version, and one line on standard error for a wrong command line.
#pragma once

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "version.h"

namespace virn {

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
        std::fprintf(stderr, "%s: %s; see %s --help\n", name.c_str(), error.what(), name.c_str());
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

// A shard "K/N" with 1 <= K <= N <= `most`; false for anything else.
inline bool parseShardOption(const std::string& text, int most, int& k, int& n) {
    char slash = 0, extra = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &k, &slash, &n, &extra) == 3 && slash == '/' && n >= 1 &&
           n <= most && k >= 1 && k <= n;
}

}  // namespace virn
