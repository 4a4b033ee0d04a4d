/*
 * Runs job(i) for each index by letting threads, the caller among them, claim indices from a
 * shared atomic counter. A throwing job sets a flag that stops further claims; the exception of
 * the lowest failing index is kept and rethrown after every thread has joined.
 */
#include "drapeon/sequence/frame_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

void runFrames(int count, int threads, const std::function<void(int index)>& job) {
    if (count <= 0) return;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    // Starting at count means no failure yet, since any failing index is lower.
    int errorIndex = count;
    std::exception_ptr error;

    auto worker = [&] {
        while (!failed.load()) {
            const int i = next.fetch_add(1);
            if (i >= count) return;
            try {
                job(i);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (i < errorIndex) {
                    errorIndex = i;
                    error = std::current_exception();
                }
                failed = true;
            }
        }
    };
    const int n = std::clamp(threads, 1, count);
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace cli
