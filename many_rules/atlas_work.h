// Running the atlas's tiles on many workers at once into a mosaic streamed to its picture, and
// the shards a big atlas is split into.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "many_rules/atlas_rules.h"
#include "many_rules/atlas_tiles.h"

namespace virn::atlas {

struct Job {
    Settings settings;
    std::vector<AtlasRule> rules;  // the whole list
    std::vector<int> chosen;       // positions in it (from 0) that this run makes, in order
    int workers = 1;
    std::string histories;         // a folder for each run's history file, or "" for none
    std::string runId;             // marks a shard's tiles as this run's (newRunId)
};

// What the workers report while they go, the flag that stops them, and what they wrote.
struct Progress {
    std::atomic<int> done{0};
    std::atomic<std::int64_t> antSteps{0};
    std::atomic<bool> stop{false};
    std::atomic<int> historiesWritten{0};
    std::atomic<int> tilesWritten{0};  // a shard's tile files
    std::mutex errorsHeld;
    std::vector<std::string> errors;   // histories that could not be written, under errorsHeld
};

// Called on the calling thread about five times a second while the workers run.
using Tick = void (*)(void* context);

// The chosen rules of a shard: positions p (from 1) with p = k modulo n; every one without shards.
std::vector<int> shardPositions(int count, int k, int n);

// The history file name of a rule set: its text with ':' as '_', and the history extension.
std::string historyName(const std::string& ruleSet);

// A mark unlikely ever to be drawn twice, for the tiles and manifest of one shard run.
std::string newRunId();

// Runs every rule of the list on `job.workers` threads and writes the mosaic to `out` as it goes,
// a row of tiles at a time, so that what is held follows the workers and one row of tiles, not the
// list. The layout and the target are checked before the first tile. The picture does not depend
// on the number of workers. False when it was not written: `error` says why, or is "" when
// `progress.stop` stopped the work; the target is then as it was.
bool writeMosaic(const Job& job, const Layout& layout, const std::string& out, Progress& progress, Tick tick,
                 void* context, std::string& error);

// Runs the chosen rules and writes each cell into `folder` (made when missing) as it is made, with
// the run's id in it, then the manifest, so that a folder without one is no finished shard. The
// manifest's target is opened before the first tile. False with `error` set on failure, or ""
// when stopped (the tiles written are counted in `progress`).
bool writeShard(const std::string& folder, const Job& job, const Layout& layout, int k, int n, Progress& progress,
                Tick tick, void* context, std::string& error);

// What a shard's manifest says: the settings, layout and rule list (its identity) of the whole
// atlas, the run that wrote the tiles, and the positions whose tiles the folder holds.
struct ShardManifest {
    std::string folder, settings, layoutText, rules, runId;
    Layout layout;
    std::vector<int> positions;  // from 0, in the manifest's order
};

// Reads a manifest of `folder` from its bytes: every figure of the layout checked by checkLayout,
// each tile line naming the tile of its own position. False with `error` set otherwise.
bool parseShardManifest(std::string_view bytes, const std::string& folder, ShardManifest& manifest,
                        std::string& error);

// Assembles shards made with the same settings and list (the manifests' rules lines name it) into
// the mosaic one run would give, and writes it as `out`, a row of tiles at a time. Every manifest
// figure is checked before any tile is read; each tile must be the one its manifest names for its
// position, of the cell's size and of the manifest's run. False with `error` set when a shard is
// unreadable, made differently, of mixed runs, or positions are missing or twice; nothing is
// written then.
bool mergeShards(const std::vector<std::string>& folders, const std::string& out, std::string& error);

}  // namespace virn::atlas
