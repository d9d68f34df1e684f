// A pool of worker threads for work made of many independent items: each worker takes the next item
// from one shared counter, and the calling thread waits for the end on a condition variable.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace virn::atlas {

struct PoolRun {
    std::int64_t count = 0;  // items 0 .. count-1
    int workers = 1;         // threads started: at most one an item, at least one
    // Does item `item` on worker `worker` (0 .. workers-1; a worker's items never run at once, so
    // per-worker state indexed by it needs no lock). False ends this worker early: a stop.
    std::function<bool(int worker, std::int64_t item)> work;
    // Called on the calling thread about every `interval` while the workers run, and once after they
    // have all ended; it may tell the workers to stop (through state they poll). May be empty.
    std::function<void()> tick;
    std::chrono::milliseconds interval{200};
};

// Runs every item on the workers and returns once every worker has ended, with the number of items
// done (count unless a worker stopped). The calling thread wakes as soon as the last item is done,
// not at the next tick.
std::int64_t runPool(const PoolRun& run);

}  // namespace virn::atlas
