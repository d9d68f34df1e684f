// The bar the batch programs (virn-render, virn-atlas, virn-census) show on a terminal during a
// long task: how much is done, the speed, and the time left, redrawn in place on standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace virn {

class ProgressBar {
public:
    static constexpr int cells = 30;
    static constexpr std::size_t capacity = 256;

    // `counted`: what the task's steps are ("rules": "12/40 rules"); nullptr shows the share in
    // percent instead. `speedUnit`: what the work counts a second ("ant-steps/s"); nullptr for no
    // speed.
    ProgressBar(const char* counted, const char* speedUnit) : counted_(counted), speedUnit_(speedUnit) {}

    // The bar for `done` of `total` steps, with `work` (ant-steps, moves) done so far for the
    // speed, and `detail` after it when not empty; drawn only when what it shows changed.
    void show(std::int64_t done, std::int64_t total, double work = 0, const char* detail = nullptr);
    // Ends the bar's line when one is drawn, so that what is written next starts a line of its
    // own; the next show draws the bar afresh below it.
    void end();

    // The bar's text after `seconds` of the task: "[#####     ] 12/40 rules  1.5 M ant-steps/s
    // 2:05 left", then "  | " and the detail when there is one, cut to `size` characters with its
    // terminating zero.
    static void compose(const char* counted, const char* speedUnit, std::int64_t done, std::int64_t total,
                        double seconds, double work, char* text, std::size_t size, const char* detail = nullptr);

private:
    const char* counted_;
    const char* speedUnit_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    char shown_[capacity] = "";  // "" while no bar is drawn on the current line
};

}  // namespace virn
