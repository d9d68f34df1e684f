// Running the atlas's tiles on many workers at once, and the shards a big atlas is split into.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "atlas/atlas_rules.h"
#include "atlas/atlas_tiles.h"

namespace virn::atlas {

struct Job {
    Settings settings;
    std::vector<AtlasRule> rules;  // the whole list
    std::vector<int> chosen;       // positions in it (from 0) that this run makes
    int workers = 1;
    std::string histories;         // a folder for each run's history file, or "" for none
};

// What the workers report while they go, and the flag that stops them.
struct Progress {
    std::atomic<int> done{0};
    std::atomic<std::int64_t> antSteps{0};
    std::atomic<bool> stop{false};
};

struct Outcome {
    std::vector<std::vector<std::uint8_t>> cells;  // one per list position; empty when not made
    std::vector<std::string> errors;               // histories that could not be written
    bool stopped = false;
};

// The chosen rules of a shard: positions p (from 1) with p = k modulo n; every one without shards.
std::vector<int> shardPositions(int count, int k, int n);

// Runs every chosen rule, one at a time on each of `workers` threads that all end before it returns;
// the cells do not depend on the number of workers. The calling thread calls `tick` about five
// times a second while it waits.
Outcome runTiles(const Job& job, const Layout& layout, Progress& progress, void (*tick)(void*), void* context);

// The history file name of a rule set: its text with ':' as '_', and the history extension.
std::string historyName(const std::string& ruleSet);

// Writes the shard's cells and its manifest into `folder` (made when missing); the manifest is
// written last, so a folder without one is no shard. False with `error` set on failure.
bool writeShard(const std::string& folder, const Job& job, const Layout& layout, const Outcome& outcome,
                int k, int n, std::string& error);

// Assembles shards made with the same settings and list into the mosaic one run would give,
// and writes it as `out`. False with `error` set when a shard is unreadable, made differently,
// or positions are missing or twice.
bool mergeShards(const std::vector<std::string>& folders, const std::string& out, std::string& error);

}  // namespace virn::atlas
