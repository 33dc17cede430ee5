// Cost of the application event queue against a std::mutex guarding a
// std::deque of the same entries: four threads post 100,000 user events each
// while the benchmark's own thread, the user-interface thread, takes them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/benchstart.h"
#include "platform/qberrors.h"
#include "windows/eventq.h"

namespace {

constexpr int32 kPosters = 4;
constexpr int32 kEach = 100000;

void EnsureQueue() {
    EnsurePlatform(PlatformLevel::threads);
    static std::once_flag once;
    std::call_once(once, [] {
        if (WInitializeEvents(1) != mgNoErr || !gWEventQ) abort();
        gAppInitialized = 1;
    });
}

// Starts the posters, each calling post(thread, i) for its events, and takes
// with take() until every event has come; aborts when one is lost.
template <class Post, class Take>
void PostAndTake(Post post, Take take) {
    std::vector<std::thread> posters;
    for (int32 t = 0; t < kPosters; t++)
        posters.emplace_back([t, &post] {
            for (int32 i = 0; i < kEach; i++) post(t, i);
        });
    int64_t sum = 0;
    for (int32 taken = 0; taken < kPosters * kEach;) {
        WEvent e;
        if (take(&e)) {
            taken++;
            sum += WEventUserArg(e, 0);
        } else {
            std::this_thread::yield();
        }
    }
    for (std::thread &p : posters) p.join();
    if (sum != int64_t(kPosters) * kEach * (kEach - 1) / 2) abort();
    benchmark::DoNotOptimize(sum);
}

void BM_PostTakeProject(benchmark::State &state) {
    EnsureQueue();
    for (auto _ : state)
        PostAndTake(
            [](int32 t, int32 i) {
                WEvent e = WMakeUserEvent(kWAppWindow, t, i, 0, 0, 0, 0);
                if (WPostEvent(&e, 0, kWPostAnyLoop) != mgNoErr) abort();
            },
            [](WEvent *e) { return WGetAppEvent(e); });
}

void BM_PostTakeReference(benchmark::State &state) {
    std::mutex lock;
    std::deque<WEventQEntry> queue;
    for (auto _ : state)
        PostAndTake(
            [&](int32 t, int32 i) {
                std::lock_guard<std::mutex> guard(lock);
                queue.push_back(WEventQEntry{kWLevelAnyLoop, WMakeUserEvent(0, t, i, 0, 0, 0, 0)});
            },
            [&](WEvent *e) {
                std::lock_guard<std::mutex> guard(lock);
                if (queue.empty()) return false;
                *e = queue.front().event;
                queue.pop_front();
                return true;
            });
}

BENCHMARK(BM_PostTakeProject)->Name("eventq/post_take_4x100k/project")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostTakeReference)->Name("eventq/post_take_4x100k/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
