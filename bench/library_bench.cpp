// Render speed of the example songs of the library (library/songs), beside
// the shipped song: sample by sample (way 0), by blocks on one thread
// (way 1) and on two (way 2). "realtime_factor" is seconds of sound per
// second of work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_loader.h"
#include "synth/random.h"

namespace {

void renderLibrarySong(benchmark::State& state, const std::string& path)
{
    const FolderLibrary library({VORNEL_LIBRARY_DIR});
    LoadedSong loaded;
    std::string error;
    if (!loadSongFile(path, loaded, error, &library)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::int16_t> image;
    double seconds = 0.0;
    for (auto _ : state) {
        restartRandom();
        Sequencer sequencer;
        sequencer.renderPath = state.range(0) == 0 ? RenderPath::samples : RenderPath::blocks;
        sequencer.setRenderThreads(state.range(0) == 2 ? 2 : 1);
        const RenderOutput output = sequencer.start(*loaded.song);
        image.resize(output.sampleCount);
        while (stepRow(sequencer, image.data(), output)) {
        }
        benchmark::DoNotOptimize(image.data());
        seconds += output.sampleCount / 44100.0;
    }
    state.counters["song_seconds"] = static_cast<double>(image.size()) / 44100.0;
    state.counters["realtime_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// One benchmark per song, registered when the program starts.
const bool registered = [] {
    std::vector<std::filesystem::path> songs;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(std::string(VORNEL_LIBRARY_DIR) + "/songs", error)) {
        songs.push_back(item.path());
    }
    std::sort(songs.begin(), songs.end());
    for (const auto& song : songs) {
        benchmark::RegisterBenchmark(("BM_RenderLibrarySong/" + song.stem().string()).c_str(), renderLibrarySong,
                                     song.string())
            ->ArgName("way")
            ->DenseRange(0, 2)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
