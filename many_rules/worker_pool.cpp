// The worker pool: a shared item counter, and a condition variable that the last worker signals.
#include "many_rules/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace virn::atlas {

namespace {

struct Shared {
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> done{0};
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;  // under mutex
};

void workLoop(const PoolRun& run, Shared& shared, int worker) {
    for (;;) {
        const std::int64_t item = shared.next.fetch_add(1);
        if (item >= run.count || !run.work(worker, item)) break;
        shared.done.fetch_add(1);
    }
    // The count falls under the lock so that the waiting thread cannot miss the last signal.
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (--shared.running == 0) shared.ended.notify_all();
}

}  // namespace

std::int64_t runPool(const PoolRun& run) {
    Shared shared;
    const int count = int(std::max<std::int64_t>(1, std::min<std::int64_t>(run.workers, run.count)));
    shared.running = count;
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) threads.emplace_back(workLoop, std::cref(run), std::ref(shared), i);
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (shared.running > 0) {
            if (shared.ended.wait_for(lock, run.interval, [&] { return shared.running == 0; })) break;
            if (!run.tick) continue;
            lock.unlock();
            run.tick();
            lock.lock();
        }
    }
    for (std::thread& thread : threads) thread.join();
    if (run.tick) run.tick();
    return shared.done.load();
}

}  // namespace virn::atlas
