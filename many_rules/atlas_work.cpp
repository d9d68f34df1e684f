// The atlas's workers, the history file of each run, the mosaic streamed a row of tiles at a time,
// and the shards with their manifests and merge.
//
// Sections: the manifest's lines; the tiles the workers make; the window of rows of tiles the
// mosaic is written from; the mosaic; the shard; reading manifests; the merge.
#include "many_rules/atlas_work.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "many_rules/worker_pool.h"
#include "engine/arena_pictures.h"
#include "formats/history_file.h"
#include "platform/files.h"
#include "platform/png_writer.h"

namespace virn::atlas {

namespace {

// ---- the manifest's lines -------------------------------------------------------------------

constexpr const char* manifestMagic = "VIRN ATLAS SHARD V3";
constexpr const char* manifestName = "manifest.txt";
constexpr const char* runKeyword = "virn-atlas-run";  // the text chunk of a tile that holds its run's id
constexpr std::size_t maxRunIdLength = 64;

std::string settingsLine(const Settings& s) {
    std::ostringstream out;
    out << "settings " << s.iterations << ' ' << s.ants << ' ' << s.seed << ' ' << s.colourShift << ' '
        << s.screenMode << ' ' << s.scale;
    return out.str();
}

// The whole list's identity: its count and a hash of every rule set and label in order, so that
// shards of two lists with the same settings and layout are told apart.
std::string rulesLine(const std::vector<AtlasRule>& rules) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](std::string_view text) {
        for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
        hash = (hash ^ '\n') * 0x100000001b3ull;
    };
    for (const AtlasRule& rule : rules) {
        add(rule.ruleSet);
        add(rule.label);
    }
    char line[64];
    std::snprintf(line, sizeof line, "rules %zu %016llx", rules.size(), static_cast<unsigned long long>(hash));
    return line;
}

std::string layoutLine(const Layout& l) {
    std::ostringstream out;
    out << "layout " << l.tileWidth << ' ' << l.tileHeight << ' ' << l.labelLines << ' ' << l.cellWidth << ' '
        << l.cellHeight << ' ' << l.columns << ' ' << l.count;
    return out.str();
}

// A figure out of an int's range fails the stream, so every figure read is a plain int; whether
// they make a layout is checkLayout's question.
bool parseLayout(const std::string& line, Layout& l) {
    std::istringstream in(line);
    std::string word, rest;
    in >> word >> l.tileWidth >> l.tileHeight >> l.labelLines >> l.cellWidth >> l.cellHeight >> l.columns >> l.count;
    return word == "layout" && !in.fail() && !(in >> rest);
}

std::string tileName(int position) {
    char name[32];
    std::snprintf(name, sizeof name, "tile-%06d.png", position + 1);
    return name;
}

// ---- the tiles the workers make -------------------------------------------------------------

// Each worker's own field, made on its first rule; the history file of each run.
class TileMaker {
public:
    TileMaker(const Job& job, const Layout& layout, Progress& progress)
        : job_(job), layout_(layout), progress_(progress), runs_(std::size_t(std::max(1, job.workers))) {}

    // The cell of the job's chosen item, at `position` in the list. False when stopped.
    bool make(int worker, std::int64_t item, int& position, std::vector<std::uint8_t>& cell) {
        std::unique_ptr<TileRun>& run = runs_[std::size_t(worker)];
        if (!run) run = std::make_unique<TileRun>(job_.settings);
        if (!run->ready()) progress_.stop.store(true);  // no screen of that mode: nothing can be made
        position = job_.chosen[std::size_t(item)];
        const AtlasRule& rule = job_.rules[std::size_t(position)];
        if (progress_.stop.load() || !run->run(rule.ruleSet, progress_.stop, progress_.antSteps)) return false;
        cell = drawCell(layout_, downscaleArena(run->state(), run->screen(), job_.settings.scale), rule.label);
        if (!job_.histories.empty()) writeHistory(*run);
        progress_.done.fetch_add(1);
        return true;
    }

private:
    void writeHistory(const TileRun& run) {
        const std::string path = job_.histories + "/" + historyName(run.state().ruleSetText);
        SaveFile file;
        if (file.open(path)) {
            writeHistoryFile(run.state(), file);
            if (file.commit()) {
                progress_.historiesWritten.fetch_add(1);
                return;
            }
        }
        std::lock_guard<std::mutex> lock(progress_.errorsHeld);
        progress_.errors.push_back(path + ": " + file.error());
    }

    const Job& job_;
    const Layout& layout_;
    Progress& progress_;
    std::vector<std::unique_ptr<TileRun>> runs_;  // a worker touches only its own slot
};

PoolRun poolFor(const Job& job, Tick tick, void* context) {
    PoolRun pool;
    pool.count = std::int64_t(job.chosen.size());
    pool.workers = job.workers;
    if (tick) pool.tick = [tick, context] { tick(context); };
    return pool;
}

// ---- the window of rows of tiles the mosaic is written from ---------------------------------

// The rows of tiles from the one being written on: enough that every worker can place the cell it
// makes while the first of them fills, since the workers take the positions in order.
class CellWindow {
public:
    CellWindow(const Layout& layout, int workers)
        : layout_(layout), held_((std::max(1, workers) + layout.columns - 1) / layout.columns + 2),
          slots_(std::size_t(held_) * std::size_t(layout.columns)), filled_(std::size_t(held_), 0) {}

    // Places a worker's cell, first waiting for its row to come into the window. False when stopped.
    bool put(int position, std::vector<std::uint8_t>&& cell, const std::atomic<bool>& stop) {
        const int row = position / layout_.columns;
        std::unique_lock<std::mutex> lock(mutex_);
        while (row >= first_ + held_) {
            if (stop.load()) return false;
            roomMade_.wait_for(lock, std::chrono::milliseconds(50));
        }
        slot(row, position % layout_.columns) = std::move(cell);
        ++filled_[std::size_t(row % held_)];
        rowFilled_.notify_all();
        return true;
    }

    // Waits until every cell of the row is in. False when stopped first.
    bool waitRow(int row, const std::atomic<bool>& stop) {
        const int cells = std::min(layout_.columns, layout_.count - row * layout_.columns);
        std::unique_lock<std::mutex> lock(mutex_);
        while (filled_[std::size_t(row % held_)] < cells) {
            if (stop.load()) return false;
            rowFilled_.wait_for(lock, std::chrono::milliseconds(50));
        }
        return true;
    }

    // The cell at `column` of a row waited for, or null where the last row has no tile.
    const std::uint8_t* cell(int row, int column) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::vector<std::uint8_t>& cell = slot(row, column);
        return cell.empty() ? nullptr : cell.data();
    }

    // The row is written: its slots take the row `held` further on.
    void release(int row) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int c = 0; c < layout_.columns; ++c) std::vector<std::uint8_t>().swap(slot(row, c));
        filled_[std::size_t(row % held_)] = 0;
        first_ = row + 1;
        roomMade_.notify_all();
    }

private:
    std::vector<std::uint8_t>& slot(int row, int column) {
        return slots_[std::size_t(row % held_) * std::size_t(layout_.columns) + std::size_t(column)];
    }

    const Layout& layout_;
    const int held_;
    std::mutex mutex_;
    std::condition_variable roomMade_, rowFilled_;
    int first_ = 0;  // the row being written
    std::vector<std::vector<std::uint8_t>> slots_;
    std::vector<int> filled_;
};

// The mosaic's rows for the picture writer, from the window.
struct MosaicRows {
    const Layout& layout;
    CellWindow& window;
    const std::atomic<bool>& stop;
    std::vector<const std::uint8_t*> cells;
    int current = -1;

    static bool row(void* context, int y, std::uint8_t* pixels) {
        auto& rows = *static_cast<MosaicRows*>(context);
        const int cellRow = rows.layout.cellRowOf(y);
        if (cellRow >= 0 && cellRow != rows.current) {
            if (rows.current >= 0) rows.window.release(rows.current);
            if (!rows.window.waitRow(cellRow, rows.stop)) return false;
            rows.current = cellRow;
            for (int c = 0; c < rows.layout.columns; ++c) rows.cells[std::size_t(c)] = rows.window.cell(cellRow, c);
        }
        composeMosaicRow(rows.layout, y, rows.cells.data(), pixels);
        return true;
    }
};

// ---- reading manifests ----------------------------------------------------------------------

bool invalidManifest(const ShardManifest& m, std::string& error, const std::string& why) {
    error = m.folder + "/" + manifestName + ": not a valid shard manifest (" + why + ")";
    return false;
}

// The tile lines: each "P tile-P.png" once, P a position of the layout.
bool readTileLines(LineReader& reader, ShardManifest& m, std::string& error) {
    while (!reader.atEnd()) {
        const std::string line(reader.next());
        if (line.empty() && reader.atEnd()) break;
        std::istringstream in(line);
        int position = 0;
        std::string file, rest;
        if (!(in >> position >> file) || (in >> rest) || position < 1 || position > m.layout.count)
            return invalidManifest(m, error, "a tile line out of place: " + line.substr(0, 60));
        if (file != tileName(position - 1))
            return invalidManifest(m, error, "position " + std::to_string(position) + " names " + file.substr(0, 60));
        m.positions.push_back(position - 1);
    }
    return true;
}

bool readManifest(const std::string& folder, ShardManifest& m, std::string& error) {
    std::string bytes;
    if (!readWholeFile(folder + "/" + manifestName, bytes)) {
        error = folder + ": no shard manifest (the shard did not finish)";
        return false;
    }
    return parseShardManifest(bytes, folder, m, error);
}

}  // namespace

bool parseShardManifest(std::string_view bytes, const std::string& folder, ShardManifest& m, std::string& error) {
    m = ShardManifest{};
    m.folder = folder;
    LineReader reader(bytes);
    if (reader.next() != manifestMagic) return invalidManifest(m, error, "not a shard of this version");
    m.settings = std::string(reader.next());
    m.layoutText = std::string(reader.next());
    m.rules = std::string(reader.next());
    if (m.settings.rfind("settings ", 0) != 0 || !parseLayout(m.layoutText, m.layout) || m.rules.rfind("rules ", 0) != 0)
        return invalidManifest(m, error, "no settings, layout and rules");
    std::string why;
    if (!checkLayout(m.layout, why)) return invalidManifest(m, error, why);
    reader.next();  // the shard's K/N, for people reading the folder
    const std::string_view run = reader.next();
    if (run.rfind("run ", 0) != 0 || run.size() <= 4 || run.size() - 4 > maxRunIdLength)
        return invalidManifest(m, error, "no run id");
    m.runId = std::string(run.substr(4));
    return readTileLines(reader, m, error);
}

std::vector<int> shardPositions(int count, int k, int n) {
    std::vector<int> positions;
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

std::string newRunId() {
    std::random_device device;
    const auto now = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    char id[40];
    std::snprintf(id, sizeof id, "%016llx%08x", static_cast<unsigned long long>(now), device());
    return id;
}

// ---- the mosaic -----------------------------------------------------------------------------

bool writeMosaic(const Job& job, const Layout& layout, const std::string& out, Progress& progress, Tick tick,
                 void* context, std::string& error) {
    if (!checkLayout(layout, error)) return false;
    IndexedPngRows picture;
    if (!picture.open(out, layout.width(), layout.height(), error)) return false;
    CellWindow window(layout, job.workers);
    TileMaker maker(job, layout, progress);
    PoolRun pool = poolFor(job, tick, context);
    pool.work = [&](int worker, std::int64_t item) {
        int position = 0;
        std::vector<std::uint8_t> cell;
        return maker.make(worker, item, position, cell) && window.put(position, std::move(cell), progress.stop);
    };
    std::thread workers([&pool] { runPool(pool); });
    MosaicRows rows{layout, window, progress.stop, std::vector<const std::uint8_t*>(std::size_t(layout.columns)), -1};
    const bool written = picture.write({}, MosaicRows::row, &rows, error);
    if (!written) progress.stop.store(true);  // a failed write ends the workers too
    workers.join();
    return written;
}

// ---- the shard ------------------------------------------------------------------------------

bool writeShard(const std::string& folder, const Job& job, const Layout& layout, int k, int n, Progress& progress,
                Tick tick, void* context, std::string& error) {
    if (!checkLayout(layout, error)) return false;
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    SaveFile manifest;
    if (failed || !manifest.open(folder + "/" + manifestName)) {
        error = folder + ": " + (failed ? failed.message() : manifest.error());
        return false;
    }
    TileMaker maker(job, layout, progress);
    const std::vector<PngText> mark{PngText{runKeyword, job.runId, false}};
    std::mutex failureHeld;
    std::string failure;
    PoolRun pool = poolFor(job, tick, context);
    pool.work = [&](int worker, std::int64_t item) {
        int position = 0;
        std::vector<std::uint8_t> cell;
        if (!maker.make(worker, item, position, cell)) return false;
        const std::string path = folder + "/" + tileName(position);
        std::string why;
        // The tiles reach the disk together before the manifest: two flushes for each of many
        // thousand tiles would cost more than their runs.
        SaveFile tile;
        if (!tile.open(path)) why = tile.error();
        tile.deferSync();
        if (why.empty() && writeIndexedPng(cell.data(), layout.cellWidth, layout.cellHeight, tile, path, why, mark)) {
            progress.tilesWritten.fetch_add(1);
            return true;
        }
        std::lock_guard<std::mutex> lock(failureHeld);
        if (failure.empty()) failure = path + ": " + why;
        progress.stop.store(true);
        return false;
    };
    runPool(pool);
    // Whole or not at all: the manifest only once every tile is written, whatever stopped it.
    if (progress.tilesWritten.load() < int(job.chosen.size())) {
        error = failure;
        return false;
    }
    if (!syncFolderFileSystem(folder)) {
        error = folder + ": the tiles cannot be flushed to the disk";
        return false;
    }
    for (const std::string& line : {std::string(manifestMagic), settingsLine(job.settings), layoutLine(layout),
                                    rulesLine(job.rules), "shard " + std::to_string(k) + "/" + std::to_string(n),
                                    "run " + job.runId})
        manifest.writeLine(line);
    for (int position : job.chosen) manifest.writeLine(std::to_string(position + 1) + " " + tileName(position));
    if (manifest.commit()) return true;
    error = folder + "/" + manifestName + ": " + manifest.error();
    return false;
}

// ---- the merge ------------------------------------------------------------------------------

namespace {

// The mosaic's rows for the picture writer, each row of tiles read from its shards as it comes.
struct MergedRows {
    const Layout& layout;
    const std::vector<ShardManifest>& shards;
    const std::vector<int>& owner;  // the shard of each position
    std::vector<std::vector<std::uint8_t>> cells;
    std::vector<const std::uint8_t*> pointers;
    int current = -1;
    std::string error;

    bool readTile(int position, std::vector<std::uint8_t>& cell) {
        const ShardManifest& shard = shards[std::size_t(owner[std::size_t(position)])];
        const std::string path = shard.folder + "/" + tileName(position);
        std::string bytes, run;
        int width = 0, height = 0;
        if (!readWholeFile(path, bytes)) error = path + ": cannot be read";
        else if (!readPngSize(bytes, width, height) || width != layout.cellWidth || height != layout.cellHeight)
            error = path + ": not a tile of this atlas's size";
        else if (!readPngText(bytes, runKeyword, run, maxRunIdLength) || run != shard.runId)
            error = path + ": a tile of another run than its manifest's (the folder was written again)";
        else if (!readIndexedPng(std::string_view(bytes), width, height, cell, error))
            error = path + ": " + error;
        else
            return true;
        return false;
    }

    static bool row(void* context, int y, std::uint8_t* pixels) {
        auto& rows = *static_cast<MergedRows*>(context);
        const int cellRow = rows.layout.cellRowOf(y);
        if (cellRow >= 0 && cellRow != rows.current) {
            rows.current = cellRow;
            for (int c = 0; c < rows.layout.columns; ++c) {
                const int position = cellRow * rows.layout.columns + c;
                std::vector<std::uint8_t>& cell = rows.cells[std::size_t(c)];
                cell.clear();
                if (position < rows.layout.count && !rows.readTile(position, cell)) return false;
                rows.pointers[std::size_t(c)] = cell.empty() ? nullptr : cell.data();
            }
        }
        composeMosaicRow(rows.layout, y, rows.pointers.data(), pixels);
        return true;
    }
};

// Every shard of one atlas, each position in exactly one of them.
bool planMerge(const std::vector<ShardManifest>& shards, std::vector<int>& owner, std::string& error) {
    const ShardManifest& first = shards.front();
    owner.assign(std::size_t(first.layout.count), -1);
    for (std::size_t s = 0; s < shards.size(); ++s) {
        if (shards[s].settings != first.settings || shards[s].layoutText != first.layoutText ||
            shards[s].rules != first.rules) {
            error = shards[s].folder + ": a shard of another atlas (other rules or settings) than " + first.folder;
            return false;
        }
        for (int position : shards[s].positions) {
            if (owner[std::size_t(position)] >= 0) {
                error = shards[s].folder + ": position " + std::to_string(position + 1) + " is in two shards";
                return false;
            }
            owner[std::size_t(position)] = int(s);
        }
    }
    int missing = 0, firstMissing = 0;
    for (std::size_t i = 0; i < owner.size(); ++i)
        if (owner[i] < 0 && missing++ == 0) firstMissing = int(i) + 1;
    if (missing == 0) return true;
    error = std::to_string(missing) + " of " + std::to_string(owner.size()) + " positions are in no shard (the first: " +
            std::to_string(firstMissing) + ")";
    return false;
}

}  // namespace

bool mergeShards(const std::vector<std::string>& folders, const std::string& out, std::string& error) {
    std::vector<ShardManifest> shards(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (!readManifest(folders[i], shards[i], error)) return false;
    std::vector<int> owner;
    if (shards.empty() || !planMerge(shards, owner, error)) return false;
    const Layout& layout = shards.front().layout;
    IndexedPngRows picture;
    if (!picture.open(out, layout.width(), layout.height(), error)) return false;
    MergedRows rows{layout, shards, owner, std::vector<std::vector<std::uint8_t>>(std::size_t(layout.columns)),
                    std::vector<const std::uint8_t*>(std::size_t(layout.columns)), -1, ""};
    if (picture.write({}, MergedRows::row, &rows, error)) return true;
    if (error.empty()) error = rows.error;
    return false;
}

}  // namespace virn::atlas
