// loadFile over 500 files of a few KiB each: answered from "datapack.dat"
// (index built once per run, then one read per entry) against the same
// files read as plain files. Each iteration starts a fresh run, so the
// archive numbers include indexing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "tests/support/temp_dir.h"
#include "tools/pack.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

constexpr int kFileCount = 500;

// The files as plain files in one directory, packed into the other.
struct Corpus {
    TempDir plainDir;
    TempDir archiveDir;
    std::vector<std::string> names;
    std::size_t totalBytes = 0;

    Corpus() {
        std::mt19937 random(1759);
        std::string list;
        for (int i = 0; i < kFileCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "./data/part%03d/file%03d.bin", i / 50, i);
            std::string bytes(2048 + random() % 4096, '\0');
            for (char& c : bytes) c = static_cast<char>(random());
            plainDir.write(name, bytes);
            names.push_back(name);
            list += std::string(name) + "\n";
            totalBytes += bytes.size();
        }
        plainDir.write("datapack.txt", list);
        ScopedCwd cwd(plainDir.path());
        if (runPackCommand({"datapack.txt", (archiveDir.path() / "datapack.dat").string()}) != 0) std::abort();
    }
};

const Corpus& corpus() {
    static const Corpus instance;
    return instance;
}

void loadEveryName(benchmark::State& state, const std::filesystem::path& dir, LoadResult expected) {
    const Corpus& files = corpus();
    ScopedCwd cwd(dir);
    std::vector<unsigned char> data;
    for (auto _ : state) {
        resetDataPack();
        for (const std::string& name : files.names) {
            if (loadFile(name, data) != expected) state.SkipWithError("unexpected load result");
            benchmark::DoNotOptimize(data.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.totalBytes));
    resetDataPack();
}

void BM_LoadEveryNameFromArchive(benchmark::State& state) {
    loadEveryName(state, corpus().archiveDir.path(), LoadResult::FromArchive);
}

void BM_LoadEveryNameFromPlainFiles(benchmark::State& state) {
    loadEveryName(state, corpus().plainDir.path(), LoadResult::FromFile);
}

// One request on a fresh run: the cost of indexing the archive.
void BM_IndexArchiveAndLoadOne(benchmark::State& state) {
    const Corpus& files = corpus();
    ScopedCwd cwd(files.archiveDir.path());
    std::vector<unsigned char> data;
    for (auto _ : state) {
        resetDataPack();
        if (loadFile(files.names.back(), data) != LoadResult::FromArchive)
            state.SkipWithError("unexpected load result");
        benchmark::DoNotOptimize(data.data());
    }
    resetDataPack();
}

BENCHMARK(BM_LoadEveryNameFromArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEveryNameFromPlainFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexArchiveAndLoadOne)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
