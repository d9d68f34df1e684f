// The atlas's workers, the history file of each run, and the shards with their manifests.
#include "atlas/atlas_work.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "formats/history_file.h"
#include "platform/files.h"
#include "platform/png_writer.h"

namespace virn::atlas {

namespace {

// Makes atlas tiles on several threads, and splits a big atlas into shard folders that can later
// be joined into one picture. The usual path is shardPositions for the chosen positions, runTiles
// for their cells, then writeShard; mergeShards reads such folders back and composes the mosaic.
// Positions count from 0 in memory but from 1 in manifests, tile names and messages. An empty cell
// stands for a position not made or not yet read, and both the duplicate and the missing checks of
// a merge rest on that.
constexpr const char* manifestMagic = "VIRN ATLAS SHARD V1";
constexpr const char* manifestName = "manifest.txt";

// This line is never parsed back: addShard compares it as text, so a changed order or format here
// makes earlier shards mismatch new ones. The number of workers and the history folder are left
// out, so shards may differ in them.
std::string settingsLine(const Settings& s) {
    std::ostringstream out;
    out << "settings " << s.iterations << ' ' << s.ants << ' ' << s.seed << ' ' << s.colourShift << ' '
        << s.screenMode << ' ' << s.scale;
    return out.str();
}

// The order of the fields must stay that of parseLayout, which reads this line back.
std::string layoutLine(const Layout& l) {
    std::ostringstream out;
    out << "layout " << l.tileWidth << ' ' << l.tileHeight << ' ' << l.labelLines << ' ' << l.cellWidth << ' '
        << l.cellHeight << ' ' << l.columns << ' ' << l.count;
    return out.str();
}

bool parseLayout(const std::string& line, Layout& l) {
    std::istringstream in(line);
    std::string word;
    in >> word >> l.tileWidth >> l.tileHeight >> l.labelLines >> l.cellWidth >> l.cellHeight >> l.columns >> l.count;
    // The count sizes the cell table of a merge, so a damaged manifest can ask for at most 1048576
    // entries.
    return word == "layout" && !in.fail() && l.cellWidth > 0 && l.cellHeight > 0 && l.columns > 0 && l.count >= 0 &&
           l.count <= 1 << 20;
}

// Position 0 gives tile-000001.png and position 41 gives tile-000042.png.
std::string tileName(int position) {
    char name[32];
    std::snprintf(name, sizeof name, "tile-%06d.png", position + 1);
    return name;
}

bool writeHistory(const TileRun& run, const std::string& folder, std::string& error) {
    const std::string path = folder + "/" + historyName(run.state().ruleSetText);
    SaveFile file;
    if (file.open(path)) {
        writeHistoryFile(run.state(), file);
        if (file.commit()) return true;
    }
    error = path + ": " + file.error();
    return false;
}

// Body of one worker thread. It takes the next untaken index of job.chosen until none are left or
// a stop is asked for, and reuses one TileRun for all its tiles.
void work(const Job& job, const Layout& layout, Progress& progress, std::atomic<std::size_t>& next, Outcome& outcome) {
    TileRun run(job.settings);
    if (!run.ready()) progress.stop.store(true);  // no screen of that mode: nothing can be made
    for (;;) {
        // The atomic increment hands each index to one worker only, so no lock is needed and a
        // slow tile holds up no other worker.
        const std::size_t at = next.fetch_add(1);
        if (at >= job.chosen.size() || progress.stop.load()) return;
        const int position = job.chosen[at];
        const AtlasRule& rule = job.rules[std::size_t(position)];
        // A run that does not complete leaves its cell empty and is not counted in done, which is
        // how runTiles comes to report the outcome as stopped.
        if (!run.run(rule.ruleSet, progress.stop, progress.antSteps)) return;
        // Each worker writes only the slots of the positions it took: no two share one.
        outcome.cells[std::size_t(position)] = drawCell(layout, downscaleArena(run.state(), run.screen(), job.settings.scale), rule.label);
        // A history that fails to write leaves only its message in errors; the tile still counts
        // as done.
        if (!job.histories.empty()) writeHistory(run, job.histories, outcome.errors[std::size_t(position)]);
        progress.done.fetch_add(1);
    }
}

// The settings and layout lines are kept as text for comparing shards, and the layout also parsed
// for its numbers. The tiles pair a position from 0 with a file name in the shard's folder.
struct Manifest {
    std::string settings;
    Layout layout;
    std::string layoutText;
    std::vector<std::pair<int, std::string>> tiles;
};

bool readManifest(const std::string& folder, Manifest& m, std::string& error) {
    std::string bytes;
    if (!readWholeFile(folder + "/" + manifestName, bytes)) {
        error = folder + ": no shard manifest (the shard did not finish)";
        return false;
    }
    LineReader reader(bytes);
    // The header lines are read in the order writeShard writes them, even after a mismatch; the
    // flag gathers the failures into one message at the end.
    bool good = reader.next() == manifestMagic;
    m.settings = std::string(reader.next());
    m.layoutText = std::string(reader.next());
    good = good && m.settings.rfind("settings ", 0) == 0 && parseLayout(m.layoutText, m.layout);
    reader.next();  // the shard's K/N, for people reading the folder
    while (good && !reader.atEnd()) {
        std::istringstream in{std::string(reader.next())};
        int position = 0;
        std::string file;
        // The range check lets addShard index its cells by position unchecked. A name holding a
        // slash is refused, as tiles lie directly in the shard's folder.
        if (!(in >> position >> file) || position < 1 || position > m.layout.count || file.find('/') != std::string::npos)
            good = false;
        else
            m.tiles.emplace_back(position - 1, file);
    }
    if (!good) error = folder + "/" + manifestName + ": not a valid shard manifest";
    return good;
}

bool readCell(const std::string& path, const Layout& layout, std::vector<std::uint8_t>& cell, std::string& error) {
    int width = 0, height = 0;
    if (!readIndexedPng(path, width, height, cell, error)) {
        error = path + ": " + error;
        return false;
    }
    if (width == layout.cellWidth && height == layout.cellHeight) return true;
    error = path + ": a tile of the wrong size";
    return false;
}

bool addShard(const std::string& folder, Manifest& first, std::vector<std::vector<std::uint8_t>>& cells, std::string& error) {
    Manifest m;
    if (!readManifest(folder, m, error)) return false;
    // Empty settings mean no shard has been taken yet, since readManifest accepts only a line that
    // starts with "settings ". The first shard fixes the layout and the number of cells; the later
    // ones must match both lines exactly, so their positions fit the same table.
    if (first.settings.empty()) {
        first = m;
        cells.assign(std::size_t(m.layout.count), {});
    } else if (m.settings != first.settings || m.layoutText != first.layoutText) {
        error = folder + ": a shard of another atlas (other rules or settings)";
        return false;
    }
    for (const auto& [position, file] : m.tiles) {
        std::vector<std::uint8_t>& cell = cells[std::size_t(position)];
        // A filled cell means the position was given before, by another shard or earlier in this
        // manifest.
        if (!cell.empty()) {
            error = folder + ": position " + std::to_string(position + 1) + " is in two shards";
            return false;
        }
        if (!readCell(folder + "/" + file, first.layout, cell, error)) return false;
    }
    return true;
}

}  // namespace

std::vector<int> shardPositions(int count, int k, int n) {
    std::vector<int> positions;
    // With count 10, shard 3 of 3 has k % n = 0 and takes p = 3, 6, 9, returned as 2, 5, 8.
    // Dealing positions out in turn keeps the shards within one tile of each other in size.
    for (int p = 1; p <= count; ++p)
        if (n <= 1 || p % n == k % n) positions.push_back(p - 1);
    return positions;
}

std::string historyName(const std::string& ruleSet) {
    std::string name = ruleSet;
    for (char& c : name)
        if (c == ':') c = '_';
    return name + historyExtension;
}

Outcome runTiles(const Job& job, const Layout& layout, Progress& progress, void (*tick)(void*), void* context) {
    Outcome outcome;
    // Sized before any thread starts: the workers fill slots by position and must never cause a
    // reallocation.
    outcome.cells.resize(job.rules.size());
    outcome.errors.resize(job.rules.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // Eight workers for three tiles become three threads. With nothing chosen one thread still
    // starts, finds index 0 past the end and returns.
    const int count = std::max(1, std::min<int>(job.workers, int(job.chosen.size())));
    for (int i = 0; i < count; ++i) workers.emplace_back(work, std::cref(job), std::cref(layout), std::ref(progress), std::ref(next), std::ref(outcome));
    while (progress.done.load() < int(job.chosen.size()) && !progress.stop.load()) {
        if (tick) tick(context);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The threads hold references to next and outcome, which live in this call, so all must end
    // before it returns, after a stop too.
    for (std::thread& worker : workers) worker.join();
    // Judged by the tiles finished, not by the stop flag: a stop that comes after the last tile
    // still gives a complete outcome.
    outcome.stopped = progress.done.load() < int(job.chosen.size());
    if (tick) tick(context);
    return outcome;
}

// Needs a made cell in the outcome for every chosen position, as each is written at the layout's
// cell size.
bool writeShard(const std::string& folder, const Job& job, const Layout& layout, const Outcome& outcome, int k, int n,
                std::string& error) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    SaveFile manifest;
    // Opened before the tiles, so an unusable folder is reported before any picture is encoded;
    // the commit waits until all of them are written.
    if (failed || !manifest.open(folder + "/" + manifestName)) {
        error = folder + ": " + (failed ? failed.message() : manifest.error());
        return false;
    }
    manifest.writeLine(manifestMagic);
    manifest.writeLine(settingsLine(job.settings));
    manifest.writeLine(layoutLine(layout));
    manifest.writeLine("shard " + std::to_string(k) + "/" + std::to_string(n));
    for (int position : job.chosen) {
        const std::string name = tileName(position);
        const std::vector<std::uint8_t>& cell = outcome.cells[std::size_t(position)];
        if (!writeIndexedPng(cell.data(), layout.cellWidth, layout.cellHeight, folder + "/" + name, error)) {
            error = folder + "/" + name + ": " + error;
            return false;
        }
        manifest.writeLine(std::to_string(position + 1) + " " + name);
    }
    if (manifest.commit()) return true;
    error = folder + "/" + manifestName + ": " + manifest.error();
    return false;
}

bool mergeShards(const std::vector<std::string>& folders, const std::string& out, std::string& error) {
    Manifest first;
    std::vector<std::vector<std::uint8_t>> cells;
    for (const std::string& folder : folders)
        if (!addShard(folder, first, cells, error)) return false;
    int missing = 0, firstMissing = 0;
    // Only the first gap sets firstMissing, as missing is still 0 there. With cells 2 and 4 of 4
    // empty, missing ends at 2 and firstMissing at 2.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].empty() && missing++ == 0) firstMissing = int(i) + 1;
    if (missing > 0) {
        error = std::to_string(missing) + " of " + std::to_string(cells.size()) + " positions are in no shard (the first: " +
                std::to_string(firstMissing) + ")";
        return false;
    }
    const std::vector<std::uint8_t> mosaic = composeMosaic(first.layout, cells);
    if (writeIndexedPng(mosaic.data(), first.layout.width(), first.layout.height(), out, error)) return true;
    error = out + ": " + error;
    return false;
}

}  // namespace virn::atlas
