// The batch programs' bar on a terminal.
#include "platform/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/move_rate.h"

namespace virn {

namespace {
// The bar draws its filled part as a prefix of this string, so it must be exactly as long as the
// bar is wide; the assertion stops the build when the two drift apart.
constexpr char filledCells[] = "##############################";
static_assert(sizeof filledCells - 1 == ProgressBar::cells);
}  // namespace

void ProgressBar::compose(const char* counted, const char* speedUnit, std::int64_t done, std::int64_t total,
                          double seconds, double work, char* text, std::size_t size, const char* detail) {
    if (size == 0) return;
    // Brings a count below zero or past the total into range, so the filled part never exceeds the
    // bar; a total of zero or less counts as finished.
    done = std::clamp<std::int64_t>(done, 0, std::max<std::int64_t>(total, 0));
    // With 12 of 40 done this gives 12 * 30 / 40 = 9 filled cells.
    const int filled = total > 0 ? int(done * cells / total) : cells;
    char count[48];
    if (counted) std::snprintf(count, sizeof count, "%lld/%lld %s", (long long)done, (long long)total, counted);
    else std::snprintf(count, sizeof count, "%3d%%", total > 0 ? int(done * 100 / total) : 100);
    char speed[48] = "";
    if (speedUnit) {
        char rate[32];
        formatRate(seconds > 0 ? work / seconds : 0, rate, sizeof rate);
        std::snprintf(speed, sizeof speed, "  %s %s", rate, speedUnit);
    }
    // The time left at the speed so far: steps left as long as the steps done took.
    const long left = done > 0 && total > done ? long(seconds * double(total - done) / double(done) + 0.5) : 0;
    // 125 seconds print as "2:05 left" and 3725 as "1:02:05 left".
    char remaining[32];
    if (left < 3600) std::snprintf(remaining, sizeof remaining, "%ld:%02ld left", left / 60, left % 60);
    else std::snprintf(remaining, sizeof remaining, "%ld:%02ld:%02ld left", left / 3600, left / 60 % 60, left % 60);
    // The precision takes the first `filled` characters and the width pads them with blanks to the
    // full bar, so the closing bracket never moves.
    std::snprintf(text, size, "[%-*.*s] %s%s  %s%s%s", cells, filled, filledCells, count, speed, remaining,
                  detail && *detail ? "  | " : "", detail && *detail ? detail : "");
}

void ProgressBar::show(std::int64_t done, std::int64_t total, double work, const char* detail) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char text[capacity];
    compose(counted_, speedUnit_, done, total, seconds, work, text, sizeof text, detail);
    if (std::strcmp(text, shown_) == 0) return;
    // The blanks after the text cover a longer one drawn before.
    const int cover = std::max(3, int(std::strlen(shown_)) - int(std::strlen(text)));
    // The carriage return without a newline leaves the cursor on this line, so the next draw
    // overwrites it.
    std::fprintf(stderr, "\r%s%*s", text, cover, "");
    std::fflush(stderr);
    std::memcpy(shown_, text, sizeof shown_);
}

void ProgressBar::end() {
    if (shown_[0] == 0) return;
    std::fputc('\n', stderr);
    // An empty record differs from whatever is composed next, so an unchanged bar is still drawn
    // again, and a second end writes no further newline.
    shown_[0] = 0;
}

}  // namespace virn
