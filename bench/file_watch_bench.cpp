// What hot reload costs a main-loop pass: FileWatch::takeChanges with 200
// files in 20 directories watched and nothing changed (one non-blocking
// read), against a pass after one file was saved (events read and matched).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/file_watch.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FileWatch;
using testing_support::ScopedCwd;
using testing_support::TempDir;

constexpr int kFileCount = 200;

std::string fileName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "fx/part%02d/effect%03d.fx", i / 10, i);
    return name;
}

struct WatchedDemo {
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    FileWatch watch;

    WatchedDemo() {
        for (int i = 0; i < kFileCount; ++i) {
            dir.write(fileName(i), "code=layer\n");
            watch.watch(fileName(i));
        }
    }
};

void BM_PassWithNothingChanged(benchmark::State& state) {
    WatchedDemo demo;
    uint32_t now = 0;
    for (auto _ : state) benchmark::DoNotOptimize(demo.watch.takeChanges(++now));
}
BENCHMARK(BM_PassWithNothingChanged);

void BM_PassAfterASave(benchmark::State& state) {
    WatchedDemo demo;
    uint32_t now = 0;
    for (auto _ : state) {
        state.PauseTiming();
        demo.dir.write(fileName(static_cast<int>(now % kFileCount)), "code=layer\n");
        state.ResumeTiming();
        benchmark::DoNotOptimize(demo.watch.takeChanges(now));
        now += FileWatch::kSettleMs;
    }
}
BENCHMARK(BM_PassAfterASave);

}  // namespace

BENCHMARK_MAIN();
