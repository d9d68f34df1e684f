// What the census's progress bar shows beside the rules done: for the rule that has run longest,
// its moves of the limit, its speed and its time left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "many_rules/census_run.h"

namespace virn::atlas {

class CensusProgress {
public:
    CensusProgress(const CensusList& list, CensusShard shard, std::int64_t moveLimit);
    // A look at the run, `seconds` after it started.
    void look(const CensusRun& run, double seconds);
    // The longest running rule as of the last look; "" when none runs.
    const std::string& detail() const { return detail_; }

private:
    struct Seen {
        std::int64_t run = -1, moves = 0;  // the run's moves when it was first seen on its worker
        double seconds = 0;
    };
    std::string ruleText(const CensusRun::WorkerState& state, const Seen& seen, double seconds) const;

    const CensusList& list_;
    CensusShard shard_;
    std::int64_t moveLimit_;
    std::vector<Seen> seen_;  // by worker
    std::string detail_;
};

// A count of moves in three figures: 987654 as it is, 98765432 as 9.88e7.
std::string shortCount(std::int64_t count);

// Seconds as h:mm:ss.
std::string clockTime(double seconds);

}  // namespace virn::atlas
